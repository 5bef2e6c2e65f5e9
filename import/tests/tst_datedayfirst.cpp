/*
 * Checks how DateText reads dates once a day above 12 has settled the order as day first, on
 * single texts and then through CSV imports. The learnt order and the century window are static
 * members of DateText, so each slot starts from what the one before left behind. Qt Test runs the
 * slots in the order they are declared: firstDateFixesDayFirst needs the order still unknown and
 * settles it, and dates and centuryWindow then read ambiguous texts such as 1.2.03 with it.
 * csvLearnsPerRun resets the order itself.
 */
#include "datetext.h"
#include "importtesthelpers.h"
#include "yrndate.h"
#include "yrnimporttarget.h"
#include "yrnschemacontext.h"

#include <QTest>

// Dates in a process that learns "day first" from its first date. The learnt order holds for
// the whole process, so this test runs on its own.
class TestDateDayFirst : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstDateFixesDayFirst();
    void dates_data();
    void dates();
    void centuryWindow();
    void csvLearnsPerRun();
};

// Returns the date even when parse fails; on the fresh DateText that is 0/0/0, which the tests
// take as the mark of a refused text.
static YRNDate dateOf(const char* text, bool* valid = nullptr)
{
    DateText date(false);
    const bool parsed = date.parse(text);
    if (valid)
        *valid = parsed;
    return date.toDate();
}

void TestDateDayFirst::firstDateFixesDayFirst()
{
    QCOMPARE(DateText::s_DateOrder, int(DateText::OrderUnknown));
    // 31 cannot be a month, so this one text settles the order.
    QCOMPARE(dateOf("31.12.99"), YRNDate(31, 12, 1999));
    QCOMPARE(DateText::s_DateOrder, int(DateText::DayFirst));
    bool valid = true;
    // With the order settled, 31 would have to be the month: the text is refused instead of being
    // read month first, and the order stays.
    QCOMPARE(dateOf("12/31/2024", &valid), YRNDate(0, 0, 0));
    QVERIFY(!valid);
    QCOMPARE(DateText::s_DateOrder, int(DateText::DayFirst));
}

void TestDateDayFirst::dates_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::newRow("two-digit year in the window") << QByteArray("1.2.03") << 1 << 2 << 2003;
    // The window starts at 30 here: a two-digit 30 still becomes 2030, while 31 falls back to
    // 1931.
    QTest::newRow("window start") << QByteArray("1.2.30") << 1 << 2 << 2030;
    QTest::newRow("beyond the window") << QByteArray("1.2.31") << 1 << 2 << 1931;
    QTest::newRow("four digits") << QByteArray("1.2.1931") << 1 << 2 << 1931;
    QTest::newRow("three digits stay") << QByteArray("1.2.003") << 1 << 2 << 3;
    QTest::newRow("leap day") << QByteArray("29.02.2024") << 29 << 2 << 2024;
    QTest::newRow("words before") << QByteArray("am 15.03.2024") << 15 << 3 << 2024;
    QTest::newRow("time behind joins the year") << QByteArray("15.03.2024 10:00") << 0 << 0 << 0;
    QTest::newRow("rest after the year") << QByteArray("15.03.2024.99") << 15 << 3 << 2024;
    QTest::newRow("apostrophe without the rule") << QByteArray("25.12'05") << 25 << 12 << 2005;
    QTest::newRow("year first") << QByteArray("2024-03-15") << 15 << 3 << 2024;
    QTest::newRow("year first, points") << QByteArray("2019.04.19.") << 19 << 4 << 2019;
    // A leading year is followed by month and day even with day first learnt, so 15 is refused as
    // a month.
    QTest::newRow("year first, no such month") << QByteArray("2024-15-03") << 0 << 0 << 0;
    QTest::newRow("two numbers") << QByteArray("15.03") << 0 << 0 << 0;
    QTest::newRow("no separator") << QByteArray("15032024") << 0 << 0 << 0;
    QTest::newRow("no such day") << QByteArray("30.02.2024") << 0 << 0 << 0;
    QTest::newRow("no leap day") << QByteArray("29.02.2023") << 0 << 0 << 0;
    QTest::newRow("huge numbers") << QByteArray("99999999999999.9999999999999.99999999999999") << 0 << 0 << 0;
    QTest::newRow("empty") << QByteArray("") << 0 << 0 << 0;
}

void TestDateDayFirst::dates()
{
    QFETCH(QByteArray, text);
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QCOMPARE(dateOf(text.constData()), YRNDate(unsigned(day), unsigned(month), unsigned(year)));
}

void TestDateDayFirst::centuryWindow()
{
    DateText date(false);
    QVERIFY(date.parse("5.6.7"));
    QCOMPARE(date.toText(), std::string("05.06.2007"));
    // A null text fails and leaves the date parsed before in place.
    QVERIFY(!date.parse(nullptr));
    QCOMPARE(date.toText(), std::string("05.06.2007"));

    // The facade takes the window from the target's schema context.
    QTemporaryDir folder;
    auto target = YRNImportTarget::create();
    target->getSchemaContext()->setCenturyWindowStart(10);
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eDatum } });
    const std::string path = ImportTest::writeFile(folder, "d.csv", "1.2.11\n1.2.10\n");
    QCOMPARE(ImportTest::run(facade, path, target.get(), true, ';', &columns), Import::eImportSimulated);
    QCOMPARE(ImportTest::rows(facade.getLastSimulatedImport()), QStringList({ "01.02.1911", "01.02.2010" }));
    QCOMPARE(DateText::s_CenturyWindowStart, uint16_t(10));
    // The run left the target's window start, 10, in the static member; without putting 30 back,
    // later two-digit years would be read with it.
    DateText::s_CenturyWindowStart = 30;
}

void TestDateDayFirst::csvLearnsPerRun()
{
    // A file written month first, read after day first was learnt elsewhere: the run learns from
    // its own dates, so none turns round.
    DateText::resetDateOrder();
    // Teaches the process day first, under which 02/01 would be 2 January and 02/15 no date at
    // all.
    QVERIFY(DateText(false).parse("31.12.2024"));
    QTemporaryDir folder;
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eBetrag } });
    const std::string path = ImportTest::writeFile(folder, "us.csv", "02/01/2024;1\n02/03/2024;2\n02/15/2024;3\n");
    QCOMPARE(DateText::s_DateOrder, int(DateText::DayFirst));
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(ImportTest::rowCount(target.get()), 3);
    QCOMPARE(ImportTest::cell(target.get(), 1, "Datum"), QStringLiteral("01.02.2024"));
    QCOMPARE(ImportTest::cell(target.get(), 2, "Datum"), QStringLiteral("03.02.2024"));
    QCOMPARE(ImportTest::cell(target.get(), 3, "Datum"), QStringLiteral("15.02.2024"));
}

QTEST_GUILESS_MAIN(TestDateDayFirst)
#include "tst_datedayfirst.moc"
