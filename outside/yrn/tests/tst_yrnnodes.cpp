#include "datatype.h"
#include "node.h"
#include "nodetable.h"
#include "yrnimporttarget.h"
#include "yrnschemacontext.h"
#include "yrnstringfunctions.h"

#include <QTest>

// The data-manager stand-in that imports write into: values, dates, nodes and tables.
class TestYrnNodes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void displayTexts_data();
    void displayTexts();
    void integerReads();
    void daysOfMonths_data();
    void daysOfMonths();
    void valueNodes();
    void tables();
    void importTarget();
    void strip();
};

void TestYrnNodes::displayTexts_data()
{
    QTest::addColumn<DataType>("value");
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << DataType() << true << QByteArray("");
    QTest::newRow("text") << DataType("Miete") << true << QByteArray("Miete");
    QTest::newRow("integer") << DataType(-42) << true << QByteArray("-42");
    // The amount is rounded to two places, with dots between the thousands and a comma before the
    // decimals: -1234567.891 gives "-1.234.567,89".
    QTest::newRow("amount grouped") << DataType(YRNCurrency(-1234567.891)) << true << QByteArray("-1.234.567,89");
    QTest::newRow("amount plain") << DataType(YRNCurrency(1234.5)) << false << QByteArray("1234,50");
    QTest::newRow("small amount") << DataType(YRNCurrency(80)) << true << QByteArray("80,00");
    // The value rounds to zero but keeps its sign as a floating-point number, so plain formatting
    // would show "-0,00".
    QTest::newRow("no negative zero") << DataType(-0.001) << true << QByteArray("0,00");
    QTest::newRow("infinite") << DataType(HUGE_VAL) << true << QByteArray("");
    QTest::newRow("date") << DataType(YRNDate(5, 3, 2024)) << true << QByteArray("05.03.2024");
    // A default YRNDate is still a date value, unlike the empty DataType above, but it has no day
    // to show.
    QTest::newRow("zero date") << DataType(YRNDate()) << true << QByteArray("");
    QTest::newRow("truth") << DataType(true) << true << QByteArray("1");
}

void TestYrnNodes::displayTexts()
{
    QFETCH(DataType, value);
    QFETCH(bool, grouped);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(value.asString(grouped, 2)), text);
}

void TestYrnNodes::integerReads()
{
    int small = 0;
    long long large = 0;
    QVERIFY(DataType(7).get(small));
    QCOMPARE(small, 7);
    // 5000000000 is above 2147483647, the largest 32-bit int, so the read has to fail and not cut
    // the number off. The same value fits into a long long.
    QVERIFY(!DataType(5000000000LL).get(small));
    QVERIFY(DataType(5000000000LL).get(large));
    QCOMPARE(large, 5000000000LL);
    // Reading does not convert: the text "7" is no integer, and an empty value does not count as
    // 0.
    QVERIFY(!DataType("7").get(small));
    QVERIFY(!DataType().get(large));
    DataType text;
    text = std::string("Wert");
    QCOMPARE(text.getType(), DataType::String);
    QCOMPARE(text.getString(), std::string("Wert"));
}

void TestYrnNodes::daysOfMonths_data()
{
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("exists");
    QTest::newRow("leap year") << 29 << 2 << 2024 << true;
    QTest::newRow("no leap year") << 29 << 2 << 2023 << false;
    // Years divisible by 100 are leap years only if 400 divides them too: 1900 is none, while 2000
    // in the next row is one.
    QTest::newRow("century") << 29 << 2 << 1900 << false;
    QTest::newRow("fourth century") << 29 << 2 << 2000 << true;
    QTest::newRow("april") << 31 << 4 << 2024 << false;
    QTest::newRow("month 13") << 1 << 13 << 2024 << false;
    QTest::newRow("day 0") << 0 << 1 << 2024 << false;
    QTest::newRow("year 0") << 1 << 1 << 0 << false;
}

void TestYrnNodes::daysOfMonths()
{
    QFETCH(int, day);
    QFETCH(int, month);
    QFETCH(int, year);
    QFETCH(bool, exists);
    // DayWithinMonth takes the month before the day, unlike the columns here and the YRNDate
    // constructor. Swapped arguments would still compile.
    QCOMPARE(YRNDate::DayWithinMonth(unsigned(month), unsigned(day), unsigned(year)) != 0, exists);
}

void TestYrnNodes::valueNodes()
{
    Node root("root");
    Node* name = root.addValue("Name", DataType::String);
    name->setMaximumLength(3);
    QCOMPARE(root.getNode("Name"), name);
    // Node names are compared with case, unlike the symbols of the file environment, and a null
    // name finds nothing.
    QVERIFY(!root.getNode("name"));
    QVERIFY(!root.getNode(nullptr));
    QVERIFY(root.set(DataType("abc"), "Name"));
    QVERIFY(!root.set(DataType("abcd"), "Name"));
    QVERIFY(!root.set(DataType(1), "Name"));
    QVERIFY(!root.set(DataType("x"), "Missing"));
    // The refused calls before this must leave the stored value alone. "abcd" is over the maximum
    // length of 3 and is neither stored nor shortened.
    QCOMPARE(root.get("Name").getString(), std::string("abc"));
    name->setAcceptsEmpty(false);
    QVERIFY(!name->setValue(DataType()));
    QVERIFY(!root.setValue(DataType("a group takes no value")));
    QCOMPARE(root.getNodeAt(0), name);
    QVERIFY(!root.getNodeAt(1));
    QVERIFY(!root.getNodeAt(-1));

    // A node without a context of its own gets the one of its parent, so the pointer is null until
    // root has one. Setting it on root afterwards reaches the child that already exists.
    QVERIFY(!name->getSchemaContext());
    root.setSchemaContext(std::make_unique<YRNSchemaContext>());
    QCOMPARE(name->getSchemaContext(), root.getSchemaContext());
    QCOMPARE(name->getSchemaContext()->getCenturyWindowStart(), uint16_t(30));
}

void TestYrnNodes::tables()
{
    NodeTable table("Rows", { { "A", DataType::String, 0, true }, { "B", DataType::Integer, 0, false } });
    QCOMPARE(table.getRowCount(), uint16_t(0));
    // create returns the number of the new row, or 0 if it refuses. Rows count from 1 and may not
    // leave a gap, so position 2 works only once row 1 exists.
    QCOMPARE(table.create(0), uint16_t(0));
    QCOMPARE(table.create(2), uint16_t(0));
    QCOMPARE(table.create(1), uint16_t(1));
    QCOMPARE(table.create(2), uint16_t(2));
    QVERIFY(table.getRow(1)->set(DataType("first"), "A"));
    QVERIFY(table.getRow(2)->set(DataType("second"), "A"));
    // A row in the middle moves the later ones on.
    QCOMPARE(table.create(2), uint16_t(2));
    QCOMPARE(table.getRow(3)->get("A").getString(), std::string("second"));
    QVERIFY(!table.getRow(0));
    QVERIFY(!table.getRow(4));
    // Row 2 is the empty one inserted above. Removing it moves "second" from row 3 back to row 2,
    // so row numbers must not be kept across create or destroy.
    QVERIFY(table.destroy(table.getRow(2), true));
    QCOMPARE(table.getRowCount(), uint16_t(2));
    QCOMPARE(table.getRow(2)->get("A").getString(), std::string("second"));
    Node stranger("x");
    // A node that is no row of this table must be refused, and so must a null pointer.
    QVERIFY(!table.destroy(&stranger, true));
    QVERIFY(!table.destroy(nullptr, true));
    table.setMaximumRowCount(2);
    // Position 3 would be the next free one after two rows, so it is the maximum alone that
    // refuses it.
    QCOMPARE(table.create(3), uint16_t(0));
}

void TestYrnNodes::importTarget()
{
    const auto target = YRNImportTarget::create();
    // The cast gives null both for a missing node and for one that is no table, so the two checks
    // below cover either case.
    auto* dataSets = dynamic_cast<NodeTable*>(target->getNode("DataSets"));
    auto* sessions = dynamic_cast<NodeTable*>(target->getNode("Importsessions"));
    QVERIFY(dataSets);
    QVERIFY(sessions);
    QCOMPARE(dataSets->create(1), uint16_t(1));
    Node* row = dataSets->getRow(1);
    // Columns are addressed by text, so a renamed one would still compile. The message names the
    // column that is missing.
    for (const char* column : { "Empfaenger", "Kategorie", "Unterkategorie", "Verwendungszweck", "Buchungstext",
             "Datum", "Betrag", "ImportID", "UniqueID" })
        QVERIFY2(row->getNode(column), column);
    // A row may lack its date and amount, but ImportID does not accept an empty value.
    QVERIFY(row->set(DataType(YRNDate()), "Datum"));
    QVERIFY(row->set(DataType(), "Betrag"));
    QVERIFY(!row->set(DataType(), "ImportID"));
    long long next = 0;
    QVERIFY(target->getNode("NextImportID")->getValue().get(next));
    QCOMPARE(next, 1LL);
    QVERIFY(target->getSchemaContext());
}

void TestYrnNodes::strip()
{
    using namespace YRNStringFunctions;
    QCOMPARE(YRNStringFunctions::strip("  a b  ", StripBoth, ' '), std::string("a b"));
    QCOMPARE(YRNStringFunctions::strip("xxax", StripLeading, 'x'), std::string("ax"));
    QCOMPARE(YRNStringFunctions::strip("xxax", StripTrailing, 'x'), std::string("xxa"));
    // When every character is stripped, the search from both ends must stop at an empty text and
    // not run past it.
    QCOMPARE(YRNStringFunctions::strip("xxx", StripBoth, 'x'), std::string());
    QCOMPARE(compareNoCase("Abc", "aBC"), 0);
    // A text that is the beginning of a longer one sorts before it.
    QVERIFY(compareNoCase("ab", "abc") < 0);
}

QTEST_GUILESS_MAIN(TestYrnNodes)
#include "tst_yrnnodes.moc"
