/*
 * Checks month-first reading: a CSV import learns the order from the file's own dates, and
 * DateText objects made afterwards read with it. The order is a static member of DateText and Qt
 * Test runs the slots as declared, so laterDates and apostropheYear depend on
 * csvLearnsBeforeConverting. The last slot also checks which century a year behind an apostrophe
 * falls in.
 */
#include "datetext.h"
#include "importtesthelpers.h"
#include "yrndate.h"
#include "yrnimporttarget.h"

#include <QTest>

// Dates in a process that learns "month first". The learnt order holds for the whole process,
// so this test runs on its own; its first slot starts from an unknown order.
class TestDateMonthFirst : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void csvLearnsBeforeConverting();
    void laterDates();
    void apostropheYear();
};

void TestDateMonthFirst::csvLearnsBeforeConverting()
{
    QCOMPARE(DateText::s_DateOrder, int(DateText::OrderUnknown));
    QTemporaryDir folder;
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eBetrag } });
    // Only 02/15 shows the order, as 15 is no month. The two rows before it fit both orders, so
    // the dates must be looked through before the first row is converted.
    const std::string path = ImportTest::writeFile(folder, "us.csv", "02/01/2024;1\n02/03/2024;2\n02/15/2024;3\n");
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(DateText::s_DateOrder, int(DateText::MonthFirst));
    QCOMPARE(ImportTest::cell(target.get(), 1, "Datum"), QStringLiteral("01.02.2024"));
    QCOMPARE(ImportTest::cell(target.get(), 2, "Datum"), QStringLiteral("03.02.2024"));
    QCOMPARE(ImportTest::cell(target.get(), 3, "Datum"), QStringLiteral("15.02.2024"));
}

void TestDateMonthFirst::laterDates()
{
    DateText date(false);
    QVERIFY(date.parse("12/31/2024"));
    QCOMPARE(date.toDate(), YRNDate(31, 12, 2024));
    QVERIFY(date.parse("05.03.2024"));
    QCOMPARE(date.toDate(), YRNDate(3, 5, 2024));
    // toText keeps the numbers in the order written, while toDate reads them as 3 May.
    QCOMPARE(date.toText(), std::string("05.03.2024"));
    DateText dayFirst(false);
    QVERIFY(!dayFirst.parse("31.12.2024"));
    QCOMPARE(dayFirst.toDate(), YRNDate(0, 0, 0));
}

void TestDateMonthFirst::apostropheYear()
{
    DateText withRule(true);
    QVERIFY(withRule.parse("12/25'05"));
    QCOMPARE(withRule.toDate(), YRNDate(25, 12, 2005));
    QVERIFY(withRule.apostropheYear);
    DateText withoutRule(false);
    QVERIFY(withoutRule.parse("12/25'05"));
    QVERIFY(!withoutRule.apostropheYear);
    QCOMPARE(withoutRule.toDate(), YRNDate(25, 12, 2005));
    DateText lateYear(true);
    // With the rule, '45 becomes 2045; the plain 45 below lies beyond the window and gives 1945.
    // The '05 texts above give 2005 either way.
    QVERIFY(lateYear.parse("12/25'45"));
    QCOMPARE(lateYear.toDate(), YRNDate(25, 12, 2045));
    DateText plainLateYear(false);
    QVERIFY(plainLateYear.parse("12/25/45"));
    QCOMPARE(plainLateYear.toDate(), YRNDate(25, 12, 1945));
}

QTEST_GUILESS_MAIN(TestDateMonthFirst)
#include "tst_datemonthfirst.moc"
