// ctest-labels: widget
#include "finoracenterstartup.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLocale>
#include <QTest>

// The hub's start-up makes German the process's default locale, whatever the system's locale is:
// dates, numbers and calendars of every later widget (the receipt manager's included) are German.
class TestGermanLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void germanWhateverTheSystemLocale_data();
    void germanWhateverTheSystemLocale();
};

void TestGermanLocale::germanWhateverTheSystemLocale_data()
{
    QTest::addColumn<QLocale>("systemLocale");
    QTest::newRow("C") << QLocale::c();
    QTest::newRow("English") << QLocale(QLocale::English, QLocale::UnitedStates);
}

void TestGermanLocale::germanWhateverTheSystemLocale()
{
    QFETCH(QLocale, systemLocale);
    QLocale::setDefault(systemLocale);
    QCOMPARE(QLocale().toString(QDate(2024, 2, 25), QStringLiteral("d MMM yyyy")), QStringLiteral("25 Feb 2024"));

    FinoraCenterStartup::applyGermanLocale();
    const QLocale locale;
    QCOMPARE(locale.language(), QLocale::German);
    QCOMPARE(locale.territory(), QLocale::Germany);
    QCOMPARE(locale.toString(QDate(2024, 2, 25), QLocale::ShortFormat), QStringLiteral("25.02.24"));
    QCOMPARE(locale.toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    QCOMPARE(locale.toDate(QStringLiteral("01.01.2025"), QStringLiteral("dd.MM.yyyy")), QDate(2025, 1, 1));

    // Widgets made afterwards: German month names and weeks that begin on Monday.
    QCalendarWidget calendar;
    QCOMPARE(calendar.locale().language(), QLocale::German);
    QCOMPARE(calendar.firstDayOfWeek(), Qt::Monday);
    QCOMPARE(calendar.locale().monthName(12), QStringLiteral("Dezember"));
    QDateEdit edit(QDate(2026, 12, 14));
    QCOMPARE(edit.text(), QStringLiteral("14.12.26"));
    QCOMPARE(edit.locale().dayName(1), QStringLiteral("Montag"));
}

QTEST_MAIN(TestGermanLocale)
#include "tst_germanlocale.moc"
