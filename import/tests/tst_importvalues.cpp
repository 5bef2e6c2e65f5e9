/*
 * Feeds amount and date texts, and then whole bank files built around them, into the import code
 * and compares what comes out with tables of expected values. The direct tests call the amount and
 * date functions with one text per row. The file tests write a probe file into a temporary folder,
 * run the import over it and read the bookings back from the target of a real run or from the
 * record set of a dry run. The learnt date order is static state in DateText that outlives a
 * single call, so the test that looks at it directly resets it around its checks.
 */
#include "datetext.h"
#include "importtesthelpers.h"
#include "yrnimporttarget.h"

#include <QTest>

// What the readers take from a bank file as an amount and what teaches them the order of day and
// month: an amount only from a number, the order only from dates of rows that are booked. Every
// reader (CSV, QIF, Star Money), real and dry runs.
class TestImportValues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs these slots by name: the one ending in _data fills a table, and its partner
    // then runs once per row. Renaming one of a pair without the other leaves the test without its
    // rows.
    void readAmount_data();
    void readAmount();
    void amountsOfEveryReader_data();
    void amountsOfEveryReader();
    void amountsAsTheFileWroteThem_data();
    void amountsAsTheFileWroteThem();
    void refusedRowsTeachNoDateOrder_data();
    void refusedRowsTeachNoDateOrder();
    void learnOrder_data();
    void learnOrder();
};

void TestImportValues::readAmount_data()
{
    // A refused text has 0.0 as its amount. That is a checked result and not a filler, because the
    // test expects the reading function to write zero when it refuses.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("amount");
    // Forms of bank and finance exports.
    QTest::newRow("german") << QByteArray("-1.234,56") << true << -1234.56;
    // With two different separators the last one is the decimal sign and the earlier one groups
    // thousands, so this gives 1234.56 just as the German form does with the signs swapped.
    QTest::newRow("english") << QByteArray("1,234.56") << true << 1234.56;
    QTest::newRow("plain") << QByteArray("85,20") << true << 85.2;
    QTest::newRow("integer") << QByteArray("700") << true << 700.0;
    QTest::newRow("plus") << QByteArray("+2.500,00") << true << 2500.0;
    QTest::newRow("trailing minus") << QByteArray("12,00-") << true << -12.0;
    QTest::newRow("trailing minus after a blank") << QByteArray("1.234,56 -") << true << -1234.56;
    // The two signs state the same thing twice and do not cancel out: the result is -12.0, not
    // 12.0.
    QTest::newRow("minus on both sides") << QByteArray("-12,00-") << true << -12.0;
    // The byte A0 is the no-break space of code page 1252. It has to be trimmed like a blank or
    // tab, here even when it stands behind an ordinary blank.
    QTest::newRow("blanks around") << QByteArray(" \t-85,20 \xA0") << true << -85.2;
    QTest::newRow("quotes around") << QByteArray(" \"-12,50\" ") << true << -12.5;
    QTest::newRow("single quotes around") << QByteArray("'12,50'") << true << 12.5;
    // The byte 80 is the euro sign in code page 1252. The UTF-8 row further down spells the same
    // sign with three bytes, and both spellings must be accepted by the same function.
    QTest::newRow("euro sign behind") << QByteArray("12,50 \x80") << true << 12.5;
    QTest::newRow("euro sign before, minus") << QByteArray("-\x80 12,50") << true << -12.5;
    QTest::newRow("euro sign, then minus") << QByteArray("\x80-12,50") << true << -12.5;
    QTest::newRow("euro sign in UTF-8") << QByteArray("12,50\xE2\x82\xAC") << true << 12.5;
    QTest::newRow("EUR") << QByteArray("12,50 EUR") << true << 12.5;
    QTest::newRow("EUR before") << QByteArray("EUR -12,50") << true << -12.5;
    QTest::newRow("Eur") << QByteArray("12,50 Eur") << true << 12.5;
    QTest::newRow("USD") << QByteArray("USD 1,200.00") << true << 1200.0;
    QTest::newRow("dollar") << QByteArray("-$1,234.56") << true << -1234.56;
    QTest::newRow("CHF with apostrophes") << QByteArray("CHF 1'234'567.50") << true << 1234567.5;
    // The literal is split because a hex escape takes in all hex digits that follow it: written in
    // one piece, the 5 would become part of the escape and no longer be a digit of the amount.
    QTest::newRow("pound") << QByteArray("\xA3"
                                         "5.00")
                           << true << 5.0;
    QTest::newRow("DM") << QByteArray("5,00 DM") << true << 5.0;
    QTest::newRow("blank groups") << QByteArray("1 234,56") << true << 1234.56;
    // Blank and no-break space count as the same group separator, so they may be mixed within one
    // number. Other mixtures of separators are refused further down.
    QTest::newRow("blank and no-break space groups") << QByteArray("1 234") + '\xA0' + "567,00" << true << 1234567.0;
    QTest::newRow("plain and typographic apostrophes") << QByteArray("1'234") + '\x92' + "567.50" << true << 1234567.5;
    QTest::newRow("blank groups, decimal point") << QByteArray("1 500.10") << true << 1500.1;
    // A separator that occurs twice cannot be a decimal sign, so both points group thousands and
    // the value is 1234567.
    QTest::newRow("groups only") << QByteArray("1.234.567") << true << 1234567.0;
    // A single point or comma is taken as the decimal sign even before exactly three digits: the
    // result is 1.234 and not 1234. Only a second separator turns the first one into a group sign.
    QTest::newRow("point before three digits") << QByteArray("1.234") << true << 1.234;
    QTest::newRow("comma before three digits") << QByteArray("1,234") << true << 1.234;
    QTest::newRow("one decimal") << QByteArray("-12,5") << true << -12.5;
    QTest::newRow("no leading digit") << QByteArray(",50") << true << 0.5;
    // The value is ten to the power of -401, below the smallest double. It underflows to zero but
    // still counts as readable, so a zero amount alone does not mean that the text was refused.
    QTest::newRow("tiny") << QByteArray("0." + QByteArray(400, '0') + "1") << true << 0.0;
    // Texts that are no number: a wrong column or a wrong split.
    QTest::newRow("word and number") << QByteArray("Monitor 24") << false << 0.0;
    QTest::newRow("inch and millimetres") << QByteArray(" Rohr 2\" 15 mm") << false << 0.0;
    QTest::newRow("millimetres") << QByteArray(" 15 mm") << false << 0.0;
    QTest::newRow("two numbers") << QByteArray("2 15") << false << 0.0;
    // Digits and points alone do not make an amount: the parts behind the points have two and four
    // digits, where groups need three.
    QTest::newRow("a date") << QByteArray("24.12.2024") << false << 0.0;
    QTest::newRow("a time") << QByteArray("12:30") << false << 0.0;
    QTest::newRow("groups of two") << QByteArray("1.23.456,00") << false << 0.0;
    // A point and a blank cannot both group thousands in one number. Joining the digits regardless
    // would turn two neighbouring values into 1500100.
    QTest::newRow("point and blank groups") << QByteArray("1.500 100") << false << 0.0;
    QTest::newRow("blank and point groups") << QByteArray("1 500.100.200") << false << 0.0;
    // The point occurs twice and so must be a group sign, which leaves no valid role for the comma
    // in front of it.
    QTest::newRow("comma and point groups") << QByteArray("1,500.100.200") << false << 0.0;
    QTest::newRow("apostrophe and blank groups") << QByteArray("1'500 100") << false << 0.0;
    // Once groups are used, the first one may have at most three digits, so four digits before the
    // point refuse the text although the rest is well formed.
    QTest::newRow("long first group") << QByteArray("1234.567,00") << false << 0.0;
    QTest::newRow("separator at the end") << QByteArray("12,") << false << 0.0;
    QTest::newRow("two currencies") << QByteArray("12,50 EUR USD") << false << 0.0;
    QTest::newRow("currency in a word") << QByteArray("12,50 EURO") << false << 0.0;
    // Signs on both sides are accepted when they agree, as with two minus signs above, but a
    // contradiction leaves the sign open and refuses the text.
    QTest::newRow("plus and minus") << QByteArray("+12,00-") << false << 0.0;
    QTest::newRow("two minus before") << QByteArray("--12,00") << false << 0.0;
    QTest::newRow("debit mark") << QByteArray("12,00 S") << false << 0.0;
    // The standard number parsers of C would read this as 100000. The row makes sure that bank
    // texts are held to a narrower grammar.
    QTest::newRow("exponent") << QByteArray("1e5") << false << 0.0;
    // A line end is not treated as trimmable or grouping space. If it were, the end of one record
    // and the start of the next could pass as parts of one field.
    QTest::newRow("line feed of a joined record") << QByteArray("-2,21\n03.01.2024") << false << 0.0;
    QTest::newRow("carriage return of a joined record") << QByteArray("-12,50\r02.03.2024") << false << 0.0;
    QTest::newRow("quote inside") << QByteArray("12\",50") << false << 0.0;
    QTest::newRow("minus only") << QByteArray("-") << false << 0.0;
    QTest::newRow("currency only") << QByteArray("EUR") << false << 0.0;
    QTest::newRow("blanks only") << QByteArray(" \t ") << false << 0.0;
    QTest::newRow("empty") << QByteArray("") << false << 0.0;
}

void TestImportValues::readAmount()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, readable);
    QFETCH(double, amount);
    // No row expects -1.0, so the start value shows whether the function wrote its result: on a
    // refusal it must set 0.0 and may not leave the variable untouched.
    double read = -1.0;
    // The leading colons are needed because the test slot has the same name and would otherwise
    // hide the free function inside this class.
    QCOMPARE(::readAmount(text.constData(), read), readable);
    QCOMPARE(read, amount);
    // The two shorter functions must agree with the full one on each text. The value from
    // parseAmount is 0.0 both for a refusal and for a real zero, so a caller who needs the
    // difference has to ask for readability as well.
    QCOMPARE(isReadableAmount(text.constData()), readable);
    QCOMPARE(parseAmount(text.constData()), amount);
}

namespace {

// The numeric values matter: they travel through the test tables as int and index the arrays of
// file names and date columns below. A new or moved entry needs the same change in those arrays.
enum class Reader
{
    Csv,
    Qif,
    QifCategory,
    StarMoney
};

// A file of the reader with three bookings; the second one's amount is the text.
QByteArray bookings(Reader reader, const QByteArray& amount)
{
    // The neighbours with -1,00 and -3,00 stay fixed, so a test can see whether a bad amount in
    // the middle also costs the booking before or after it.
    switch (reader) {
    case Reader::Csv:
        // The two empty lines behind the probe check that they neither end the import nor become
        // bookings of their own.
        return "01.03.2024;Vorher;-1,00\r\n02.03.2024;Probe;" + amount + "\r\n\r\n\r\n03.03.2024;Danach;-3,00\r\n";
    case Reader::Qif:
        // Here the amount must bring its own field letter, for example "T12,50", so that the same
        // file can be built with different letters. The category file below writes its B itself.
        return "!Type:Bank\r\nD03/01/2024\r\nT-1.00\r\nPVorher\r\n^\r\nD03/02/2024\r\n" + amount
            + "\r\nPProbe\r\n^\r\n\r\nD03/03/2024\r\nT-3.00\r\nPDanach\r\n^\r\n";
    case Reader::QifCategory:
        return "!Type:Cat\nNVorher\nB-1.00\n^\nNProbe\nB" + amount + "\n^\n\n\nNDanach\nB-3.00\n^\n";
    case Reader::StarMoney: {
        // Three delimiters between the four values plus the seventeen behind them give 21 fields
        // per line, most of them empty. The header goes through the same lambda, so its field
        // count always matches that of the rows.
        const auto line = [](const QByteArray& date, const QByteArray& payee, const QByteArray& value) {
            return date + '|' + payee + '|' + value + "|EUR" + QByteArray("|").repeated(17) + "\r\n";
        };
        return line("Datum", "Name", "Betrag") + line("01.03.2024", "Vorher", "-1,00")
            + line("02.03.2024", "Probe", amount) + line("03.03.2024", "Danach", "-3,00");
    }
    }
    // None of the four enumerators gets here. The line gives the function a return value on the
    // path behind the switch.
    return QByteArray();
}

} // namespace

void TestImportValues::amountsOfEveryReader_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QByteArray>("amount");
    // The booked amount as shown, or the text named as refused.
    QTest::addColumn<QString>("booked");
    QTest::addColumn<QString>("refused");
    // These are the UTF-8 bytes of U+2212, the mathematical minus, and below of U+202F, the narrow
    // no-break space. Neither character exists in code page 1252.
    const QByteArray minus = "\xE2\x88\x92";
    const QByteArray narrowSpace = "\xE2\x80\xAF";
    // Exactly one of booked and refused is set in a sample, and the other is a null pointer. The
    // test tells the two cases apart by whether the refused text is empty.
    struct Sample
    {
        const char* name;
        QByteArray text;
        const char* booked;
        const char* refused;
    };
    // Booked amounts are expected in German notation whatever the file used: "1,234.56" comes back
    // as "1.234,56", and a plus or currency disappears. Samples with a lone byte 80 or A3 make the
    // whole file invalid UTF-8, while those with multi-byte characters keep it valid, so both ways
    // of decoding are covered.
    const Sample samples[] = {
        { "german", "-1.234,56", "-1.234,56", nullptr },
        { "english", "1,234.56", "1.234,56", nullptr },
        { "trailing minus", "12,00-", "-12,00", nullptr },
        { "plus", "+85,20", "85,20", nullptr },
        { "EUR", "12,50 EUR", "12,50", nullptr },
        { "euro sign", "-12,50 \x80", "-12,50", nullptr },
        { "euro sign in UTF-8", "\xE2\x82\xAC 12,50", "12,50", nullptr },
        { "dollar", "$1,200.00", "1.200,00", nullptr },
        { "CHF", "CHF 1'234.50", "1.234,50", nullptr },
        { "pound", "\xA3 5.00", "5,00", nullptr },
        { "DM", "5,00 DM", "5,00", nullptr },
        { "quoted", "\"-12,00\"", "-12,00", nullptr },
        { "word and number", "Monitor 24", nullptr, "Monitor 24" },
        { "millimetres", "15 mm", nullptr, "15 mm" },
        { "two numbers", "2 15", nullptr, "2 15" },
        { "a date", "24.12.2024", nullptr, "24.12.2024" },
        { "currency in a word", "12,50 EURO", nullptr, "12,50 EURO" },
        { "point and blank groups", "1.500 100", nullptr, "1.500 100" },
        // UTF-8 files: the minus signs and blanks of Unicode are read as such; any other character that
        // code page 1252 does not have refuses the amount and is named as "?".
        { "Unicode minus", minus + "12,50", "-12,50", nullptr },
        { "Unicode minus behind", "12,50" + minus, "-12,50", nullptr },
        { "fullwidth minus", "\xEF\xBC\x8D" + QByteArray("12,50"), "-12,50", nullptr },
        { "small minus", "\xEF\xB9\xA3" + QByteArray("12,50"), "-12,50", nullptr },
        { "Unicode minus in quotes", "\"" + minus + "12,00\"", "-12,00", nullptr },
        { "narrow no-break space groups", "-1" + narrowSpace + "234,56", "-1.234,56", nullptr },
        { "thin space before the euro sign", "12,50\xE2\x80\x89\xE2\x82\xAC", "12,50", nullptr },
        { "Cyrillic", "\xD0\x9C\xD0\xBE\xD0\xBD\xD0\xB8\xD1\x82\xD0\xBE\xD1\x80 24", nullptr, "??????? 24" },
        { "Greek", "\xCE\xA4\xCE\xB9\xCE\xBC\xCE\xAE 15", nullptr, "???? 15" },
        { "fullwidth digits", "\xEF\xBC\x91\xEF\xBC\x92,50", nullptr, "??,50" },
        { "Unicode minus and a dropped letter", minus + "12,50 \xE2\x82\xBD", nullptr, "-12,50 ?" },
        { "U+202F between mixed groups", "1.500" + narrowSpace + "100", nullptr, "1.500 100" },
    };
    // Each road is one way through the import: a file format, a real or dry run and, for QIF
    // bookings, the field letter put before the amount. T and U both carry an amount and must
    // behave alike.
    const struct
    {
        const char* name;
        Reader reader;
        QByteArray code;
        bool simulate;
    } roads[] = {
        { "CSV", Reader::Csv, "", false },
        { "CSV dry run", Reader::Csv, "", true },
        { "QIF T", Reader::Qif, "T", false },
        { "QIF U", Reader::Qif, "U", false },
        { "QIF dry run", Reader::Qif, "T", true },
        { "QIF budget", Reader::QifCategory, "", false },
        { "Star Money", Reader::StarMoney, "", false },
        { "Star Money dry run", Reader::StarMoney, "", true },
    };
    // Each sample runs on each road, so a sample added above is checked for all formats at once.
    // It must therefore not contain the semicolon or the bar that delimit fields.
    for (const auto& road : roads) {
        for (const Sample& sample : samples) {
            QTest::addRow("%s, %s", road.name, sample.name)
                << int(road.reader) << road.simulate << road.code + sample.text
                << (sample.booked ? QString::fromLatin1(sample.booked) : QString())
                << (sample.refused ? QString::fromLatin1(sample.refused) : QString());
        }
    }
}

void TestImportValues::amountsOfEveryReader()
{
    QFETCH(int, reader);
    QFETCH(bool, simulate);
    QFETCH(QByteArray, amount);
    QFETCH(QString, booked);
    QFETCH(QString, refused);
    const Reader kind = Reader(reader);
    // The folder and the probe file in it are deleted when this object goes out of scope, so it
    // has to live until the import has run.
    QTemporaryDir folder;
    // The order follows the enumerators of Reader, because the fetched number is used as the
    // index.
    const char* const names[] = { "probe.csv", "probe.qif", "budget.qif", "probe.ssx" };
    const std::string path = ImportTest::writeFile(folder, QString::fromLatin1(names[reader]), bookings(kind, amount));
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    // Field 0 is the date, field 1 the payee and field 2 the amount. The assignment is handed over
    // for CSV alone, and the other formats get a null pointer.
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eBetrag } });
    const int result
        = ImportTest::run(facade, path, target.get(), simulate, ';', kind == Reader::Csv ? &columns : nullptr);
    const QString errors = ImportTest::text(facade.getErrorMsg());

    // The amounts of the bookings, in file order, as the run would book them.
    QStringList amounts;
    // A dry run is judged by the record set in the facade, whose rows count from 0, and a real run
    // by the table in the target, whose rows count from 1.
    if (simulate) {
        const ImportRecordSet& records = facade.getLastSimulatedImport();
        // The amount sits in a different column of the record set for each format: 2 for CSV, 6
        // for Star Money and 3 for QIF.
        const int column = kind == Reader::Csv ? 2 : kind == Reader::StarMoney ? 6 : 3;
        for (int row = 0; row < records.getRowCount(); ++row)
            amounts << ImportTest::text(records.getValue(row, column));
    } else {
        for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row)
            amounts << ImportTest::cell(target.get(), row, "Betrag");
    }
    const bool stopsAtRefusal = kind == Reader::StarMoney;
    // An accepted amount must leave all three bookings in file order and no complaint about any
    // amount.
    if (refused.isEmpty()) {
        QCOMPARE(result, int(simulate ? Import::eImportSimulated : Import::eImportDone));
        QVERIFY2(!errors.contains(QString::fromUtf8("kein gültiger Betrag")), qPrintable(errors));
        QCOMPARE(amounts, QStringList({ "-1,00", booked, "-3,00" }));
        return;
    }
    const int line = kind == Reader::Csv ? 2 : kind == Reader::Qif ? 6 : kind == Reader::QifCategory ? 5 : 3;
    const QString message
        = QString::fromUtf8("Zeile %1: kein gültiger Betrag \"%2\", die Zeile wird nicht übernommen.<br>")
              .arg(line)
              .arg(refused);
    QVERIFY2(errors.contains(message), qPrintable(errors));
    if (stopsAtRefusal) {
        // The Star Money reader stops at any refused value; the bookings before it stay.
        QCOMPARE(result, int(Import::eImportFailed));
        // A dry run is held only to its first row here, while a real run must have booked exactly
        // that one. Taking the part with mid also works on an empty list, which then fails the
        // comparison instead of reading out of range.
        QCOMPARE(amounts.mid(0, 1), QStringList({ "-1,00" }));
        if (!simulate)
            QCOMPARE(amounts, QStringList({ "-1,00" }));
        return;
    }
    // CSV and QIF leave out the refused record alone: the run still counts as done and the booking
    // behind it is kept.
    QCOMPARE(result, int(simulate ? Import::eImportSimulated : Import::eImportDone));
    QCOMPARE(amounts, QStringList({ "-1,00", "-3,00" }));
}

void TestImportValues::amountsAsTheFileWroteThem_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("content");
    // "purpose|amount" of every booking, and the refused lines.
    QTest::addColumn<QStringList>("booked");
    QTest::addColumn<QStringList>("refused");
    const QByteArray minus = "\xE2\x88\x92";
    // Four Greek letters of two bytes each. In an amount they are named as four question marks,
    // one per character and not one per byte, and in a purpose they vanish.
    const QByteArray greek = "\xCE\xA4\xCE\xB9\xCE\xBC\xCE\xAE";
    const struct
    {
        const char* name;
        QByteArray end;
    } ends[] = { { "LF", "\n" }, { "CR LF", "\r\n" }, { "CR CR LF", "\r\r\n" } };
    // The expectations are the same for all three line ends. A line end inside a quoted purpose is
    // therefore booked as a single line feed, and the additional carriage returns neither add to
    // the line numbers in messages nor end up in an amount.
    for (const auto& end : ends) {
        const QByteArray& e = end.end;
        // Names and purposes keep the conversion to code page 1252, which drops what it does not have.
        QTest::addRow("purposes keep the conversion, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("01.03.2024;Rabatt " + minus + "5 " + greek + ";" + minus + "12,50" + e
                   + "02.03.2024;M\xC3\xBCller;20,00" + minus + e)
            << QStringList { "Rabatt 5 |-12,50", QString::fromUtf8("Müller|-20,00") } << QStringList {};
        // The amount of a row whose purpose goes on over a line end, on the lines after it.
        QTest::addRow("purpose over lines, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("01.03.2024;\"Miete " + minus + e + greek + " M\xC3\xA4rz\";" + minus + "700,00" + e
                   + "02.03.2024;\"Strom\";\"" + minus + "85,20\"" + e + "03.03.2024;\"Kabel\";\"12,50\"" + minus + e)
            << QStringList { QString::fromUtf8("Miete \n M\u00e4rz|-700,00"), "Strom|-85,20", "Kabel|-12,50" }
            << QStringList {};
        QTest::addRow("letters refuse their row, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("01.03.2024;Kauf;" + greek + " 15" + e + "02.03.2024;Monitor;\"12,50 " + greek + "\"" + e
                   + "03.03.2024;Miete;-700,00" + e)
            << QStringList { "Miete|-700,00" }
            << QStringList { QString::fromUtf8("Zeile 1: kein gültiger Betrag \"???? 15\""),
                   QString::fromUtf8("Zeile 2: kein gültiger Betrag \"12,50 ????\"") };
        QTest::addRow("QIF, %s", end.name)
            << int(Reader::Qif)
            << QByteArray("!Type:Bank" + e + "D03/01/2024" + e + "T" + minus + "12.50" + e + "MRabatt " + minus + "5"
                   + e + "^" + e + "D03/02/2024" + e + "T" + greek + " 15" + e + "MKauf" + e + "^" + e)
            << QStringList { "Rabatt 5|-12,50" }
            << QStringList { QString::fromUtf8("Zeile 6: kein gültiger Betrag \"???? 15\"") };
    }
    // Windows-1252 files are no UTF-8 and are read as they are.
    QTest::newRow("Windows-1252") << int(Reader::Csv)
                                  << QByteArray("01.03.2024;M\xFCller;-12,50\r\n02.03.2024;Gedankenstrich;\x96"
                                                "5,00\r\n")
                                  << QStringList { QString::fromUtf8("Müller|-12,50") }
                                  << QStringList { QString::fromUtf8("Zeile 2: kein gültiger Betrag \"–5,00\"") };
    // A lone CR ends no line: the amount field holds the next row, which is no amount.
    QTest::newRow("CR") << int(Reader::Csv)
                        << QByteArray("01.03.2024;Kauf;" + minus + "12,50\r02.03.2024;Kauf;" + minus + "3,00\r")
                        << QStringList {}
                        << QStringList { QString::fromUtf8("Zeile 1: kein gültiger Betrag \"-12,50\r02.03.2024\"") };
}

void TestImportValues::amountsAsTheFileWroteThem()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, booked);
    QFETCH(QStringList, refused);
    QTemporaryDir folder;
    const std::string path
        = ImportTest::writeFile(folder, reader == int(Reader::Csv) ? "written.csv" : "written.qif", content);
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    // The real run comes first and then the dry run over the same file, each with a new target and
    // facade. Both must give the same rows, so a dry run is a true forecast of the booking.
    for (const bool simulate : { false, true }) {
        auto target = YRNImportTarget::create();
        ImportExternData facade;
        const int result = ImportTest::run(
            facade, path, target.get(), simulate, ';', reader == int(Reader::Csv) ? &columns : nullptr);
        const QString errors = ImportTest::text(facade.getErrorMsg());
        // When no row could be booked, the import as a whole reports failure. With at least one
        // booking it reports success even if other rows were refused.
        if (booked.isEmpty())
            QCOMPARE(result, int(Import::eImportFailed));
        else
            QCOMPARE(result, int(simulate ? Import::eImportSimulated : Import::eImportDone));
        QStringList rows;
        if (simulate) {
            const ImportRecordSet& records = facade.getLastSimulatedImport();
            // The QIF reader's columns: Verwendungszweck 1, Betrag 3.
            const int purpose = 1;
            const int amount = reader == int(Reader::Csv) ? 2 : 3;
            for (int row = 0; row < records.getRowCount(); ++row)
                rows << ImportTest::text(records.getValue(row, purpose)) + "|"
                        + ImportTest::text(records.getValue(row, amount));
        } else {
            for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row)
                rows << ImportTest::cell(target.get(), row, "Verwendungszweck") + "|"
                        + ImportTest::cell(target.get(), row, "Betrag");
        }
        QCOMPARE(rows, booked);
        for (const QString& refusal : refused)
            QVERIFY2(
                errors.contains(refusal + QString::fromUtf8(", die Zeile wird nicht übernommen.")), qPrintable(errors));
        // The number of complaints is compared as well, so a row refused twice or a complaint
        // about a good row fails the test even though the expected messages are there.
        QCOMPARE(errors.count(QString::fromUtf8("kein gültiger Betrag")), refused.size());
    }
}

void TestImportValues::refusedRowsTeachNoDateOrder_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QStringList>("refusals");
    // The last entry is not one line end but three, with a line holding only a blank in the
    // middle. It puts empty and blank lines between the rows and, in the joined record, inside the
    // quoted field.
    const struct
    {
        const char* name;
        QByteArray end;
    } ends[] = { { "LF", "\n" }, { "CR LF", "\r\n" }, { "CR CR LF", "\r\r\n" }, { "blank lines", "\r\n \r\n\r\n" } };
    // In the CSV and QIF files a date that fits both orders, such as 05.02.2024, stands before the
    // row that settles the order. It is still expected in the right reading, so the order has to
    // be known before the first row is booked.
    for (const auto& end : ends) {
        const QByteArray& e = end.end;
        // A record joined wrongly: its date column holds a line feed, and its second number 2103 would
        // teach "month first". The field is quoted from its start to a quote before the delimiter, so
        // every reading of quotes joins it alike.
        QTest::addRow("joined record, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("Datum;Verwendungszweck;Betrag" + e + "\";-2,21" + e + "03.01.2024;\";Kabel;-1,00" + e
                   + "05.02.2024;Miete;-700,00" + e + "13.01.2024;Strom;-50,00" + e)
            << QStringList { "05.02.2024", "13.01.2024" }
            << QStringList { QString::fromUtf8("kein gültiges Datum \";-2,21") };
        // A row whose amount is no number would teach "month first"; the file's own day-first date
        // decides, and the row's date is then no date either.
        QTest::addRow("amount with letters, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("Datum;Verwendungszweck;Betrag" + e + "01.13.2024;Monitor;Monitor 24" + e
                   + "05.02.2024;Miete;-700,00" + e + "13.01.2024;Strom;-50,00" + e)
            << QStringList { "05.02.2024", "13.01.2024" }
            << QStringList { QString::fromUtf8("kein gültiges Datum \"01.13.2024\"") };
        // 31.02. would teach "day first" but is no date: the file's own month-first date decides.
        QTest::addRow("no such day, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("Datum;Verwendungszweck;Betrag" + e + "31.02.2024;Falsch;-1,00" + e
                   + "02.05.2024;Miete;-700,00" + e + "02.15.2024;Strom;-50,00" + e)
            << QStringList { "05.02.2024", "15.02.2024" }
            << QStringList { QString::fromUtf8("kein gültiges Datum \"31.02.2024\"") };
        // A refused row whose date is one read day first, as dates are before any order is learnt,
        // teaches nothing: the file's own month-first date decides, and the row's date is then no
        // date either. The first row has more fields than the header; its values alone are good.
        QTest::addRow("more fields than the header, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("Datum;Verwendungszweck;Betrag" + e + "13/01/2024;Schrauben; 15;-12,50" + e
                   + "02/05/2024;Miete;-700,00" + e + "02/15/2024;Strom;-50,00" + e)
            << QStringList { "05.02.2024", "15.02.2024" }
            << QStringList { QString::fromUtf8("kein gültiges Datum \"13/01/2024\"") };
        // Once 02/15/2024 has settled month first, 13/01/2024 has no valid month. The row then has
        // both a bad date and a bad amount, but one message is expected for it, and it names the
        // date.
        QTest::addRow("amount with letters, readable date, %s", end.name)
            << int(Reader::Csv)
            << QByteArray("Datum;Verwendungszweck;Betrag" + e + "13/01/2024;Monitor;Monitor 24" + e
                   + "02/05/2024;Miete;-700,00" + e + "02/15/2024;Strom;-50,00" + e)
            << QStringList { "05.02.2024", "15.02.2024" }
            << QStringList { QString::fromUtf8("kein gültiges Datum \"13/01/2024\"") };
        // Taking 01/13/2024 as a teacher would make 05/02/2024 the second of May. With the refused
        // record left out, 13/01/2024 decides for day first and the date is 5 February. Here the
        // message names the amount and not the date.
        QTest::addRow("QIF record refused for its amount, %s", end.name)
            << int(Reader::Qif)
            << QByteArray("!Type:Bank" + e + "D01/13/2024" + e + "TMonitor 24" + e + "PMonitor" + e + "^" + e
                   + "D05/02/2024" + e + "T-700.00" + e + "PMiete" + e + "^" + e + "D13/01/2024" + e + "T-50.00" + e
                   + "PStrom" + e + "^" + e)
            << QStringList { "05.02.2024", "13.01.2024" }
            << QStringList { QString::fromUtf8("kein gültiger Betrag \"Monitor 24\"") };
        // The Star Money reader writes row by row and learns from each row it takes.
        const auto starMoney = [&e](const QByteArray& date, const QByteArray& amount) {
            return date + "|Name|" + amount + "|EUR" + QByteArray("|").repeated(17) + e;
        };
        // The teaching row has to come first in this format: 02/15/2024 settles month first, and
        // 05/02/2024 behind it is then read as 2 May.
        QTest::addRow("Star Money, %s", end.name)
            << int(Reader::StarMoney)
            << QByteArray(
                   starMoney("Datum", "Betrag") + starMoney("02/15/2024", "-1,00") + starMoney("05/02/2024", "-2,00"))
            << QStringList { "15.02.2024", "02.05.2024" } << QStringList {};
    }
}

void TestImportValues::refusedRowsTeachNoDateOrder()
{
    QFETCH(int, reader);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, dates);
    QFETCH(QStringList, refusals);
    // The column of the date in a dry run's record set.
    static const int dateColumns[] = { 0, 2, 2, 5 };
    QTemporaryDir folder;
    // The third name is empty because no row of this test uses the category reader. The entry
    // keeps the index of the Star Money name right.
    const char* const names[] = { "order.csv", "order.qif", "", "order.ssx" };
    const std::string path = ImportTest::writeFile(folder, QString::fromLatin1(names[reader]), content);
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    // The date order is not reset between these runs, although the table contains both day-first
    // and month-first files. The expected dates therefore hold only if an import does not go by
    // what an earlier one has learnt.
    for (const bool simulate : { false, true }) {
        auto target = YRNImportTarget::create();
        ImportExternData facade;
        // The final true goes with the header line that these CSV files begin with. The other file
        // tests leave the argument out, and their CSV files start with a booking.
        QCOMPARE(ImportTest::run(
                     facade, path, target.get(), simulate, ';', reader == int(Reader::Csv) ? &columns : nullptr, true),
            simulate ? Import::eImportSimulated : Import::eImportDone);
        const QString errors = ImportTest::text(facade.getErrorMsg());
        for (const QString& refusal : refusals)
            QVERIFY2(errors.contains(refusal), qPrintable(errors));
        // This counts refusals of all kinds by their common ending, so a second complaint about
        // the same row or one about a good row is noticed.
        QCOMPARE(errors.count(QStringLiteral("wird nicht \u00fcbernommen")), refusals.size());
        QStringList booked;
        if (simulate) {
            const ImportRecordSet& records = facade.getLastSimulatedImport();
            for (int row = 0; row < records.getRowCount(); ++row)
                booked << ImportTest::text(records.getValue(row, dateColumns[reader]));
        } else {
            for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row)
                booked << ImportTest::cell(target.get(), row, "Datum");
        }
        QCOMPARE(booked, dates);
    }
}

void TestImportValues::learnOrder_data()
{
    // The columns are the text, whether a year after an apostrophe is allowed, whether the text is
    // accepted as a date, and the order known afterwards. The last two are separate because a good
    // date need not teach anything.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("apostrophe");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("order");
    QTest::newRow("day first") << QByteArray("13.01.2024") << false << true << int(DateText::DayFirst);
    QTest::newRow("month first") << QByteArray("01/13/2024") << false << true << int(DateText::MonthFirst);
    QTest::newRow("blanks") << QByteArray(" 1/25/ 2024 ") << false << true << int(DateText::MonthFirst);
    // The same text is a date or not depending on the flag: with the apostrophe rule 25 is the day
    // and the order is month first, without it the text is refused and teaches nothing.
    QTest::newRow("apostrophe year") << QByteArray("12/25'05") << true << true << int(DateText::MonthFirst);
    QTest::newRow("apostrophe without the rule")
        << QByteArray("12/25'05") << false << false << int(DateText::OrderUnknown);
    // Both 5 and 2 could be the month, so the date is accepted but leaves the order open. A number
    // above 12 is needed to decide.
    QTest::newRow("ambiguous") << QByteArray("05.02.2024") << false << true << int(DateText::OrderUnknown);
    QTest::newRow("year first") << QByteArray("2024-01-13") << false << true << int(DateText::OrderUnknown);
    // A 31 in first place would point to day first, but February has no such day. The date must be
    // valid as a whole before it may teach.
    QTest::newRow("no such day") << QByteArray("31.02.2024") << false << false << int(DateText::OrderUnknown);
    QTest::newRow("day and month both above 12")
        << QByteArray("13.13.2024") << false << false << int(DateText::OrderUnknown);
    // The date has to fill the whole field. This row and the next ones contain a good date next to
    // a line feed, a delimiter, letters or a time, and none of them may be searched for it.
    QTest::newRow("line feed") << QByteArray("-2,21\n03.01.2024") << false << false << int(DateText::OrderUnknown);
    QTest::newRow("delimiter") << QByteArray(";13.01.2024") << false << false << int(DateText::OrderUnknown);
    QTest::newRow("letters") << QByteArray("am 13.01.2024") << false << false << int(DateText::OrderUnknown);
    QTest::newRow("time") << QByteArray("13.01.2024 10:15") << false << false << int(DateText::OrderUnknown);
    QTest::newRow("separators only") << QByteArray("../") << false << false << int(DateText::OrderUnknown);
}

void TestImportValues::learnOrder()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, apostrophe);
    QFETCH(bool, read);
    QFETCH(int, order);
    // The order is static and would carry over from the row before: after a month-first row, an
    // ambiguous date would seem to have taught an order.
    DateText::resetDateOrder();
    QCOMPARE(DateText::learnOrder(text.constData(), apostrophe), read);
    QCOMPARE(DateText::s_DateOrder, order);
    // Checking a date teaches nothing.
    DateText::resetDateOrder();
    // The reset just before matters, since the call above may have set an order. The result is
    // ignored here because only the side effect is tested.
    DateText::isReadableDate(text.constData());
    QCOMPARE(DateText::s_DateOrder, int(DateText::OrderUnknown));
    // Leaves the order unknown for whatever runs next in the same process.
    DateText::resetDateOrder();
}

// Starts the tests with a core application and no GUI, so no display is needed. The moc file is
// included below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestImportValues)
#include "tst_importvalues.moc"
