#include "datetext.h"
#include "delimiterstatistics.h"
#include "droppedcharacters.h"
#include "gleanercsv.h"
#include "gleanerstarmoney.h"
#include "importrecordsetimpl.h"
#include "linefields.h"

#include <QRandomGenerator>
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
    void splitAsTheRuleReads_data();
    void splitAsTheRuleReads();
    void droppedCharactersOfEveryField_data();
    void droppedCharactersOfEveryField();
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
    // A field that does not begin with a quote is taken as it stands, its quotes too.
    QTest::newRow("around the quotes") << ',' << QByteArray("ab\"cd\"e,f") << QStringList { "ab\"cd\"e", "f" };
    QTest::newRow("empty quoted") << ',' << QByteArray("\"\",x") << QStringList { "", "x" };
    QTest::newRow("empty middle") << ';' << QByteArray("a;;b") << QStringList { "a", "", "b" };
    QTest::newRow("empty last") << ';' << QByteArray("a;b;") << QStringList { "a", "b", "" };
    QTest::newRow("tab") << '\t' << QByteArray("1\t2,5\t3") << QStringList { "1", "2,5", "3" };
    QTest::newRow("no delimiter") << '\0' << QByteArray("a;b,c") << QStringList { "a;b,c" };
    QTest::newRow("open quote") << ';' << QByteArray("a;\"b;c") << QStringList { "a", "b;c" };
    // A quote that is not doubled closes its field only before the delimiter, the line end or blanks
    // up to either; any other is a character of the field, and the delimiters after it, too.
    QTest::newRow("undoubled quotes and a delimiter inside the quotes")
        << ';' << QByteArray("\"01.03.2024\";\"Kabel 3\" Stecker; Rohr 2\" 15 mm\";\"-12,50\"")
        << QStringList { "01.03.2024", "Kabel 3\" Stecker; Rohr 2\" 15 mm", "-12,50" };
    // Toggling on every quote would put " 15" into the amount column.
    QTest::newRow("a number after a delimiter inside the quotes")
        << ';' << QByteArray("\"01.03.2024\";\"Rohr 2\" lang; 15; Muffe 3\" breit\";\"-12,50\"")
        << QStringList { "01.03.2024", "Rohr 2\" lang; 15; Muffe 3\" breit", "-12,50" };
    QTest::newRow("undoubled quote before a blank")
        << ';' << QByteArray("\"Schraube 5\" Stahl\";\"-5,00\"") << QStringList { "Schraube 5\" Stahl", "-5,00" };
    QTest::newRow("inch mark in an unquoted field")
        << ';' << QByteArray("01.03.2024;Rohr 2\" 15;-3,00") << QStringList { "01.03.2024", "Rohr 2\" 15", "-3,00" };
    QTest::newRow("blanks before the delimiters")
        << ';' << QByteArray(" \"a\" ; \t\"b;c\"\t ;d ") << QStringList { "a ", "b;c\t ", "d " };
    QTest::newRow("tab delimiter after a closing quote")
        << '\t' << QByteArray("\"a\"\t\"b \" c\"\t\"1,5\"") << QStringList { "a", "b \" c", "1,5" };
    QTest::newRow("line feed and CR inside the quotes")
        << ';' << QByteArray("a;\"x\ny\rz\";b") << QStringList { "a", "x\ny\rz", "b" };
    // Not closed by the rule on a line that stands alone: every quote closes its field.
    QTest::newRow("quoted word at the start of a field")
        << ';' << QByteArray("a;\"Miete\" Januar;1") << QStringList { "a", "Miete Januar", "1" };
    QTest::newRow("stray quote after an inch mark") << ';' << QByteArray("07.03.2024;\"Rohr 2\" und \"Kabel;-5,00")
                                                    << QStringList { "07.03.2024", "Rohr 2 und \"Kabel", "-5,00" };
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

namespace {

// The reading of a complete line, written out plainly: a field is in quotes when it begins with a
// quote after blanks; in it a doubled quote is one quote, and a quote closes it only before blanks
// up to the delimiter or the line end (with everyQuoteCloses, any quote closes it); what follows
// the closing quote up to the delimiter belongs to the field. Answers the fields and whether a
// field in quotes was left open.
std::pair<QList<QByteArray>, bool> referenceFields(const QByteArray& line, char delimiter, bool everyQuoteCloses)
{
    const auto isDelimiter = [delimiter](char character) { return delimiter != 0 && character == delimiter; };
    const auto isBlank
        = [delimiter](char character) { return (character == ' ' || character == '\t') && character != delimiter; };
    const qsizetype size = line.size();
    QList<QByteArray> fields;
    qsizetype position = 0;
    for (;;) {
        qsizetype start = position;
        while (start < size && isBlank(line[start]))
            ++start;
        QByteArray field;
        if (start < size && line[start] == '"') {
            qsizetype index = start + 1;
            bool closed = false;
            while (index < size && !closed) {
                if (line[index] != '"') {
                    field += line[index++];
                } else if (!everyQuoteCloses && index + 1 < size && line[index + 1] == '"') {
                    field += '"';
                    index += 2;
                } else {
                    qsizetype next = index + 1;
                    while (next < size && isBlank(line[next]))
                        ++next;
                    closed = everyQuoteCloses || next == size || isDelimiter(line[next]);
                    if (!closed)
                        field += '"';
                    ++index;
                }
            }
            if (!closed)
                return { fields << field, true };
            while (index < size && !isDelimiter(line[index]))
                field += line[index++];
            position = index;
        } else {
            while (position < size && !isDelimiter(line[position]))
                field += line[position++];
        }
        fields << field;
        if (position >= size)
            return { fields, false };
        ++position;
    }
}

QList<QByteArray> referenceFields(const QByteArray& line, char delimiter)
{
    auto [fields, open] = referenceFields(line, delimiter, false);
    if (open)
        fields = referenceFields(line, delimiter, true).first;
    return fields;
}

} // namespace

void TestImportParsers::splitAsTheRuleReads_data()
{
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QByteArrayList>("lines");
    const QByteArrayList table { "\"Datum\";\"Verwendungszweck\";\"Betrag\"",
        "\"01.03.2024\";\"Kabel 3\" Stecker; Rohr 2\" 15 mm\";\"-12,50\"", "\"02.03.2024\";\"Miete\";\"-700,00\"",
        "03.03.2024;Rohr 2\" 15;-3,00", "\"04.03.2024\" ;\"Strom; Abschlag\"  ;\"-50,00\" ",
        "\"05.03.2024\";\"Schraube 5\" Stahl\";\"-5,00\"", "07.03.2024;\"Rohr 2\" und \"Kabel;-5,00",
        "08.03.2024;Zoll 12\";-8,00", "\"09.03.2024\";\"Miete \"\"M\xE4rz\"\"\";\"-9,00\"",
        "\"10.03.2024\";\"Kabel;\"-10,00\"", "\"01.03.2024\";\"Rohr 2\" lang; 15; Muffe 3\" breit\";\"-12,50\"",
        "11.03.2024;\"Miete;-11,00", "a;\"\"\"\";\"\"\" \";\" \"\"\"", "\";\";\";\"" };
    for (const char delimiter : { ';', ',', '\t' })
        QTest::addRow("table, delimiter %d", delimiter) << delimiter << table;
    // Lines of the characters that matter, and lines of bank-like fields of every kind.
    QRandomGenerator random(59);
    const QByteArray characters = "a1 \t\"\"\";;,";
    QByteArrayList mixed;
    for (int line = 0; line < 4000; ++line) {
        QByteArray text;
        const int length = random.bounded(30);
        for (int index = 0; index < length; ++index)
            text += characters[random.bounded(int(characters.size()))];
        mixed << text;
    }
    const QByteArrayList kinds { "Miete", "\"Miete\"", " \"Miete\" ", "\"Kabel 3\" Stecker\"", "\"a;b\"", "\"x\"\"y\"",
        "Rohr 2\" 15", "\"open", "", "\"\"", "\"2\" ;\"", "\"Miete\" Januar", "-12,50", "\"-12,50\"" };
    QByteArrayList fields;
    for (int line = 0; line < 4000; ++line) {
        QByteArray text;
        const int count = 1 + random.bounded(6);
        for (int index = 0; index < count; ++index)
            text += (index ? ";" : "") + kinds[random.bounded(int(kinds.size()))];
        fields << text;
    }
    for (const char delimiter : { ';', ',' }) {
        QTest::addRow("generated characters, delimiter %d", delimiter) << delimiter << mixed;
        QTest::addRow("generated fields, delimiter %d", delimiter) << delimiter << fields;
    }
}

void TestImportParsers::splitAsTheRuleReads()
{
    // The reader's split of a complete line against the reading written out above.
    QFETCH(char, delimiter);
    QFETCH(QByteArrayList, lines);
    GleanerCSV reader;
    reader.setDelimiter(delimiter);
    for (const QByteArray& line : lines) {
        const int count = reader.splitLine(line.toStdString());
        QList<QByteArray> found;
        for (int index = 0; index < count; ++index)
            found << QByteArray(reader.field(index));
        const QList<QByteArray> expected = referenceFields(line, delimiter);
        if (found != expected)
            QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3")
                                 .arg(QString::fromLatin1(line), QString::fromLatin1(found.join('|')),
                                     QString::fromLatin1(expected.join('|')))));
    }
}

void TestImportParsers::droppedCharactersOfEveryField_data()
{
    splitAsTheRuleReads_data();
    QTest::addRow("over line ends") << ';'
                                    << QByteArrayList { "a;\"x\ny\";b", "\"a\n\";\"\n\"\"\n\";\n",
                                           "\"x\"\"\ny\" ;\"1\n2\" z" };
}

void TestImportParsers::droppedCharactersOfEveryField()
{
    // A character dropped before every byte of a complete line and at the end of each of its file
    // lines comes back in the field whose place the split gives for it, and in none other: between
    // the delimiters before and after the field, its own characters kept as the split reads them.
    QFETCH(char, delimiter);
    QFETCH(QByteArrayList, lines);
    LineFields split;
    for (const QByteArray& line : lines) {
        DroppedCharacters dropped;
        int lineNumber = 7;
        for (const QByteArray& fileLine : line.split('\n')) {
            std::vector<DroppedCharacters::Character> characters;
            for (qsizetype place = 0; place <= fileLine.size(); ++place)
                characters.push_back({ std::size_t(place), U'\u2212' });
            dropped.add(lineNumber++, std::move(characters));
        }
        const std::string text = line.toStdString();
        const int count = split.split(text, delimiter, UnknownRowInfo::fieldLimit);
        qsizetype inserted = 0;
        for (int column = 0; column < count; ++column) {
            const LineFields::Place place = split.place(column);
            // Each character of the field is the byte of the line at its place (a doubled quote at
            // the first of its two).
            const QByteArray field(split.field(column));
            QCOMPARE(qsizetype(place.characters.size()), field.size());
            for (qsizetype index = 0; index < field.size(); ++index)
                QCOMPARE(text.at(place.characters[std::size_t(index)]), field.at(index));
            std::string value;
            QVERIFY(dropped.valueText(7, text, place.begin, place.end, place.characters, value));
            QByteArray kept = QByteArray::fromStdString(value);
            inserted += kept.count('-') - field.count('-');
            kept.replace('-', "");
            if (kept != QByteArray(field).replace('-', ""))
                QFAIL(qPrintable(QStringLiteral("%1, field %2: %3 instead of %4")
                                     .arg(QString::fromLatin1(line))
                                     .arg(column)
                                     .arg(QString::fromLatin1(value.c_str()), QString::fromLatin1(field))));
        }
        QCOMPARE(inserted, line.size() + 1);
    }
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
