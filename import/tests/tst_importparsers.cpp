#include "datetext.h"
#include "delimiterstatistics.h"
#include "gleanercsv.h"
#include "gleanerstarmoney.h"
#include "importrecordsetimpl.h"

#include <QTest>

#include <vector>

// The building blocks of the readers that need no file: record sets, amounts, the line splitter
// and the delimiter statistics.
class TestImportParsers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyRecordSet();
    void raggedRows();
    void headerRow();
    void parseAmount_data();
    void parseAmount();
    void splitLine_data();
    void splitLine();
    void splitLongLine();
    void starMoneyFieldCount();
    void starMoneyUnquote_data();
    void starMoneyUnquote();
    void delimiter_data();
    void delimiter();
};

void TestImportParsers::emptyRecordSet()
{
    const ImportRecordSetImpl records;
    QCOMPARE(records.getColumnCount(), 0);
    QCOMPARE(records.getRowCount(), 0);
    QCOMPARE(records.getValue(0, 0), std::string());
    QCOMPARE(records.getValue(-1, -1), std::string());
    QCOMPARE(records.getHeader(0), std::string());
    QCOMPARE(records.findColumn(""), -1);
    QVERIFY(!records.hasHeader());
}

void TestImportParsers::raggedRows()
{
    ImportRecordSetImpl records;
    QCOMPARE(records.addRow(3), 0);
    QCOMPARE(records.addRow(5), 1);
    QCOMPARE(records.addRow(4), 2);
    QCOMPARE(records.getColumnCount(), 5);
    QVERIFY(records.setCell(0, 2, "a", false));
    QVERIFY(!records.setCell(0, 4, "outside the first row", false));
    QVERIFY(records.setCell(2, 4, "c", false));
    QVERIFY(!records.setCell(3, 0, "no such row", false));
    QCOMPARE(records.getValue(0, 2), std::string("a"));
    QCOMPARE(records.getValue(0, 4), std::string());
    QCOMPARE(records.getValue(2, 4), std::string("c"));
    QCOMPARE(records.getValue(1, 4), std::string());
    QCOMPARE(records.findColumn("a"), 2);
    QCOMPARE(records.findColumn("c"), -1);
}

void TestImportParsers::headerRow()
{
    ImportRecordSetImpl records;
    records.addRow(2);
    records.addRow(2);
    QVERIFY(!records.setCell(1, 0, "Kopf", true));
    QVERIFY(!records.hasHeader());
    QCOMPARE(records.getValue(1, 0), std::string());
    QVERIFY(records.setCell(0, 1, "Betrag", true));
    QVERIFY(records.setCell(1, 1, "12,50", false));
    QVERIFY(records.hasHeader());
    QCOMPARE(records.getRowCount(), 1);
    QCOMPARE(records.getHeader(1), std::string("Betrag"));
    QCOMPARE(records.getHeader(2), std::string());
    QCOMPARE(records.getValue(0, 1), std::string("12,50"));
    QCOMPARE(records.findColumn("Betrag"), 1);
}

void TestImportParsers::parseAmount_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("amount");
    QTest::newRow("german groups") << QByteArray("1.234,56") << 1234.56;
    QTest::newRow("english groups") << QByteArray("1,234.56") << 1234.56;
    QTest::newRow("currency word") << QByteArray("12,50 EUR") << 12.5;
    QTest::newRow("negative one decimal") << QByteArray("-12,5") << -12.5;
    QTest::newRow("point one decimal") << QByteArray("12.5") << 12.5;
    QTest::newRow("point before three digits") << QByteArray("1.234") << 1.234;
    QTest::newRow("trailing minus") << QByteArray("12,50-") << -12.5;
    QTest::newRow("trailing minus with groups") << QByteArray("1.234,56-") << -1234.56;
    QTest::newRow("trailing minus after a blank") << QByteArray("12,00 -") << -12.0;
    QTest::newRow("minus on both sides") << QByteArray("-12,00-") << -12.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("letters only") << QByteArray("abc") << 0.0;
    QTest::newRow("minus only") << QByteArray("-") << 0.0;
    QTest::newRow("tiny") << QByteArray("0." + QByteArray(400, '0') + "1") << 0.0;
}

void TestImportParsers::parseAmount()
{
    QFETCH(QByteArray, text);
    QFETCH(double, amount);
    QCOMPARE(::parseAmount(text.constData()), amount);
}

void TestImportParsers::splitLine_data()
{
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("quoted delimiter") << ';' << QByteArray("a;b;\"c;d\";e") << QStringList { "a", "b", "c;d", "e" };
    QTest::newRow("doubled quote") << ';' << QByteArray("\"x\"\"y\";z") << QStringList { "x\"y", "z" };
    QTest::newRow("around the quotes") << ',' << QByteArray("ab\"cd\"e,f") << QStringList { "cde", "f" };
    QTest::newRow("empty quoted") << ',' << QByteArray("\"\",x") << QStringList { "", "x" };
    QTest::newRow("empty middle") << ';' << QByteArray("a;;b") << QStringList { "a", "", "b" };
    QTest::newRow("empty last") << ';' << QByteArray("a;b;") << QStringList { "a", "b", "" };
    QTest::newRow("tab") << '\t' << QByteArray("1\t2,5\t3") << QStringList { "1", "2,5", "3" };
    QTest::newRow("no delimiter") << '\0' << QByteArray("a;b,c") << QStringList { "a;b,c" };
    QTest::newRow("open quote") << ';' << QByteArray("a;\"b;c") << QStringList { "a", "b;c" };
}

void TestImportParsers::splitLine()
{
    QFETCH(char, delimiter);
    QFETCH(QByteArray, line);
    QFETCH(QStringList, fields);
    GleanerCSV reader;
    reader.setDelimiter(delimiter);
    const int count = reader.splitLine(line.data());
    QStringList found;
    for (int index = 0; index < count; ++index)
        found << QString::fromLatin1(reader.field(index));
    QCOMPARE(found, fields);
    QVERIFY(!reader.field(count));
}

void TestImportParsers::splitLongLine()
{
    QByteArray line;
    for (int index = 0; index < 60; ++index)
        line += QByteArray::number(index) + ',';
    line.chop(1);
    GleanerCSV reader;
    QCOMPARE(reader.splitLine(line.data()), UnknownRowInfo::fieldLimit);
    QVERIFY(reader.getErrorMessage().empty());
}

void TestImportParsers::starMoneyFieldCount()
{
    QByteArray twenty = QByteArray("x|").repeated(19) + "x";
    QByteArray twentyTwo = QByteArray("x|").repeated(21) + "x";
    QByteArray twentyOne = QByteArray("x|").repeated(20) + "x";
    GleanerStarMoney reader;
    QCOMPARE(reader.splitLine(twentyOne.data()), 21);
    QCOMPARE(reader.splitLine(twenty.data()), 0);
    QVERIFY(reader.getErrorMessage().find("Erwartete Werte:21    Vorhandene Werte 20") != std::string::npos);
    QCOMPARE(reader.splitLine(twentyTwo.data()), 0);
    QVERIFY(reader.getErrorMessage().find("Erwartete Werte:21    Vorhandene Werte 22") != std::string::npos);
}

void TestImportParsers::starMoneyUnquote_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("pair") << QByteArray("\"Miete\"") << QByteArray("Miete");
    QTest::newRow("one quote") << QByteArray("\"") << QByteArray("\"");
    QTest::newRow("two quotes") << QByteArray("\"\"") << QByteArray("");
    QTest::newRow("one side") << QByteArray("\"Miete") << QByteArray("\"Miete");
    QTest::newRow("none") << QByteArray("Miete") << QByteArray("Miete");
}

void TestImportParsers::starMoneyUnquote()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, result);
    QCOMPARE(QByteArray::fromStdString(GleanerStarMoney::unquote(text.constData())), result);
}

void TestImportParsers::delimiter_data()
{
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<char>("delimiter");
    QTest::newRow("semicolons") << QByteArrayList { "a;b;c", "1;2;3" } << ';';
    QTest::newRow("tie goes to the comma") << QByteArrayList { "a,b;c", "d,e;f" } << ',';
    QTest::newRow("unequal commas") << QByteArrayList { "a,b,c", "a,b,c,d" } << '\0';
    QTest::newRow("one line") << QByteArrayList { "a;b" } << ';';
    QTest::newRow("odd last line differs") << QByteArrayList { "a;b;c", "d;e;f", "g;h" } << '\0';
    QTest::newRow("other character") << QByteArrayList { "x~y~z", "1~2~3" } << '~';
    QTest::newRow("spaces") << QByteArrayList { "eins zwei drei", "vier fuenf sechs" } << ' ';
    QTest::newRow("tabs") << QByteArrayList { "a\tb", "c\td", "e\tf" } << '\t';
    QTest::newRow("quoted fields do not count") << QByteArrayList { "\"a;b\";c", "d;e" } << ';';
    QTest::newRow("quoted amounts with commas") << QByteArrayList { "\"Name\",\"Brutto\",\"Netto\"",
        "\"A\",\"-100,00\",\"-100,00\"", "\"B\",\"1,00\",\"1,00\"" }
                                                << ',';
    // A quote inside a field that began otherwise opens nothing; a quoted field over lines counts
    // as one line with them, unless it is not closed until the end of the file or within the
    // longest line: then its first line is left out and the lines after it count on their own.
    QTest::newRow("inch mark") << QByteArrayList { "a;Monitor 27\" Zoll;1", "b;c;2" } << ';';
    QTest::newRow("inch mark after a space") << QByteArrayList { "a;Monitor 27 \" Zoll;1", "b;c;2" } << ';';
    QTest::newRow("quoted field over lines") << QByteArrayList { "a;\"b", "c\";d", "e;f;g" } << ';';
    QTest::newRow("quoted field open at the end") << QByteArrayList { "a;b;c", "d;\"e;f", "g;h;i" } << ';';
    QByteArrayList longField { "x;\"y" };
    for (int line = 0; line < 300; ++line)
        longField << QByteArray(25, 'c') + ";d";
    longField << "e\";f"
              << "g;h";
    QTest::newRow("quoted field open beyond the longest line") << longField << ';';
    // Read again without the first line, the second opens a field that runs beyond it, too.
    QByteArrayList twoOpen { "\"", "x\";\"z" };
    for (int length = 8; length < 8000; length += 29)
        twoOpen << QByteArray(26, 'c') + ";d";
    twoOpen << QByteArray(198, 'c') + ";d"
            << "e\";f"
            << "g;h";
    QTest::newRow("two quoted fields open beyond the longest line") << twoOpen << ';';
    // A quote opens no field where a field cannot begin, wherever the next quote stands.
    QTest::newRow("two stray marks a few lines apart")
        << QByteArrayList { "a;Monitor 27\" Zoll;1", "b;c;2", "d;e;3", "f;4;Monitor 27\"", "g;h;5", "i;j;6" } << ';';
    // A quote in a field in quotes that is not doubled closes it only before a delimiter, blanks or
    // the end of the line.
    QTest::newRow("undoubled quote in a quoted field")
        << QByteArrayList { "\"a\";\"Schraube 5\" Stahl; verzinkt\";\"1\"", "\"b\";\"c\";\"2\"" } << ';';
    QTest::newRow("undoubled quote in a quoted field over lines")
        << QByteArrayList { "\"a\";\"Kabel", "2\" lang\";\"1\"", "\"b\";\"c\";\"2\"" } << ';';
    QTest::newRow("closing quote before blanks and a delimiter")
        << QByteArrayList { "\"a\" ;\"b\"  ;\"c; d\"", "\"e\";\"f\";\"g\"" } << ';';
    // Not closed on its line and the splitter outside quotes at its end, the line stands alone and is
    // counted as the splitter reads it.
    QTest::newRow("quoted word at the start of every purpose")
        << QByteArrayList { "a;\"Miete\" Januar;1", "b;\"Strom\" Abschlag;2", "c;\"Gas\" Abschlag;3" } << ';';
    QTest::newRow("no lines") << QByteArrayList {} << '\0';
    QTest::newRow("high bytes are not counted") << QByteArrayList { "\xE4;\xF6", "\xFC;\xFC\xFC" } << ';';
}

void TestImportParsers::delimiter()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(char, delimiter);
    DelimiterStatistics statistics;
    statistics.clear();
    for (const QByteArray& line : lines)
        statistics.addLine(line.constData());
    statistics.finish();
    QCOMPARE(statistics.bestDelimiter(), delimiter);
}

QTEST_GUILESS_MAIN(TestImportParsers)
#include "tst_importparsers.moc"
