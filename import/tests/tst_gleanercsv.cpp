#include "csvreference.h"
#include "datetext.h"
#include "importfilebase.h"
#include "importtesthelpers.h"
#include "yrndate.h"
#include "yrnimporttarget.h"

#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <random>
#include <vector>

// File rows (0-based data rows) and a text each.
using RowTexts = QMap<int, QByteArray>;
using RowReasons = QMap<int, QString>;

// CSV files through the facade: real runs into the stand-in data tree and dry runs into the
// record set. The dates are German, so the process learns "day first".
class TestGleanerCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void bankFiles_data();
    void bankFiles();
    void dryRunWithAssignment();
    void withoutAssignment();
    void sessionAndIds();
    void refusedValue();
    void refusedValueAfterHeader();
    void emptyFile();
    void amountBeyondBounds();
    void sdiDefaults();
    void fullTable();
    void fullTableDryRun();
    void quotedFieldOverLines_data();
    void quotedFieldOverLines();
    void strayQuotes_data();
    void strayQuotes();
    void unclosedQuotes_data();
    void unclosedQuotes();
    void mixedQuotes_data();
    void mixedQuotes();
    void trailingMinus();
    void moreFieldsThanTheHeader_data();
    void moreFieldsThanTheHeader();
    void generatedBankFiles_data();
    void generatedBankFiles();
    void bestDelimiter_data();
    void bestDelimiter();
    void bestDelimiterOfBankFile_data();
    void bestDelimiterOfBankFile();
    void rowsTheWholeFileTells_data();
    void rowsTheWholeFileTells();

private:
    static ColumnAssignment bankColumns();
};

ColumnAssignment TestGleanerCsv::bankColumns()
{
    return ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eVerwendungszweck },
        { 3, Import::eBetrag } });
}

void TestGleanerCsv::initTestCase()
{
    DateText date(false);
    QVERIFY(date.parse("31.12.2024"));
    QCOMPARE(DateText::s_DateOrder, int(DateText::DayFirst));
}

void TestGleanerCsv::bankFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<QString>("payee");
    QTest::addColumn<QString>("purpose");
    QTest::newRow("semicolons, code page 1252, CR LF")
        << "bank-semicolon.csv" << ';' << QString::fromUtf8("Müller; Hans") << QString::fromUtf8("Miete \"März\"");
    QTest::newRow("commas, english amounts") << "bank-comma.csv" << ',' << "Mueller, Hans"
                                             << "Miete \"Maerz\"";
    // A field that does not begin with a quote is taken as it stands, its quotes too.
    QTest::newRow("tabs, UTF-8, no final line feed")
        << "bank-tab.csv" << '\t' << QString::fromUtf8("Müller, Hans") << QString::fromUtf8("Miete \"März\"");
}

void TestGleanerCsv::bankFiles()
{
    QFETCH(QString, file);
    QFETCH(char, delimiter);
    QFETCH(QString, payee);
    QFETCH(QString, purpose);
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = bankColumns();
    const std::string path = StringFunctions::toCp1252(ImportTest::fixturePath(file));
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, delimiter, &columns, true), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), QString());
    QCOMPARE(facade.getLastImportedDataSetsCount(), 3);
    Node* root = target.get();
    QCOMPARE(ImportTest::rowCount(root), 3);
    QCOMPARE(ImportTest::cell(root, 1, "Datum"), QStringLiteral("01.03.2024"));
    QCOMPARE(ImportTest::cell(root, 1, "Empfaenger"), payee);
    QCOMPARE(ImportTest::cell(root, 1, "Verwendungszweck"), purpose);
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("-1.234,56"));
    QCOMPARE(ImportTest::cell(root, 2, "Betrag"), QStringLiteral("-85,20"));
    QCOMPARE(ImportTest::cell(root, 3, "Empfaenger"), QStringLiteral("Arbeitgeber GmbH"));
    QCOMPARE(ImportTest::cell(root, 3, "Datum"), QStringLiteral("31.03.2024"));
    QCOMPARE(ImportTest::cell(root, 3, "Betrag"), QStringLiteral("2.500,00"));
    QCOMPARE(ImportTest::cell(root, 3, "Kategorie"), QString());
}

void TestGleanerCsv::dryRunWithAssignment()
{
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eDatum }, { 3, Import::eBetrag } });
    const std::string path = StringFunctions::toCp1252(ImportTest::fixturePath("bank-semicolon.csv"));
    QCOMPARE(ImportTest::run(facade, path, target.get(), true, ';', &columns, true), Import::eImportSimulated);
    QCOMPARE(ImportTest::rows(facade.getLastSimulatedImport()),
        QStringList({ "H:Datum|||Betrag", "01.03.2024|||-1.234,56", "15.03.2024|||-85,20", "31.03.2024|||2.500,00" }));
    QCOMPARE(facade.getLastImportedDataSetsCount(), 3);
    QCOMPARE(ImportTest::rowCount(target.get()), 0);
    QCOMPARE(ImportTest::rowCount(target.get(), "Importsessions"), 0);
    QVERIFY(!target->getNode("LetztesImportDatum")->getValue().valid());
    QCOMPARE(ImportTest::integer(target.get(), "NextImportID"), 1);
    QCOMPARE(facade.getLastImportedSessionID(), 1);
}

void TestGleanerCsv::withoutAssignment()
{
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "raw.csv", "Datum;Betrag;Info\n01.03.2024;12,50;x\n");
    auto target = YRNImportTarget::create();
    target->getNode("NextImportID")->setValue(DataType(5));
    ImportExternData real;
    QCOMPARE(ImportTest::run(real, path, target.get(), false, ';', nullptr, true), Import::eImportNotAssigned);
    QCOMPARE(ImportTest::rowCount(target.get()), 0);
    QCOMPARE(ImportTest::rowCount(target.get(), "Importsessions"), 0);
    QCOMPARE(ImportTest::integer(target.get(), "NextImportID"), 5);
    YRNDate lastImport;
    QVERIFY(target->getNode("LetztesImportDatum")->getValue().getDate(lastImport));
    const QDate today = QDateTime::currentDateTimeUtc().date();
    QCOMPARE(lastImport, YRNDate(unsigned(today.day()), unsigned(today.month()), unsigned(today.year())));

    ImportExternData dry;
    QCOMPARE(ImportTest::run(dry, path, target.get(), true, ';', nullptr, true), Import::eImportNotAssigned);
    const ImportRecordSet& records = dry.getLastSimulatedImport();
    QCOMPARE(ImportTest::rows(records), QStringList({ "H:Datum|Betrag|Info", "01.03.2024|12,50|x" }));
    QCOMPARE(records.findColumn("Betrag"), 1);
    QCOMPARE(dry.getBestDelimiter(), ';');
}

void TestGleanerCsv::sessionAndIds()
{
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "three.csv", "a;1\nb;2\nc;3\n");
    auto target = YRNImportTarget::create();
    target->getNode("NextImportID")->setValue(DataType(7));
    target->getNode("NextUniqueID")->setValue(DataType(100));
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    Node* root = target.get();
    QCOMPARE(ImportTest::rowCount(root), 3);
    for (int row = 1; row <= 3; ++row) {
        QCOMPARE(ImportTest::cell(root, row, "ImportID"), QStringLiteral("7"));
        QCOMPARE(ImportTest::cell(root, row, "UniqueID"), QString::number(99 + row));
    }
    QCOMPARE(ImportTest::integer(root, "NextUniqueID"), 103);
    QCOMPARE(ImportTest::integer(root, "NextImportID"), 8);
    QCOMPARE(facade.getLastImportedSessionID(), 7);
    bool newData = false;
    QVERIFY(root->getNode("NeueDatenVorhanden")->getValue().getBool(newData));
    QVERIFY(newData);
    QCOMPARE(ImportTest::rowCount(root, "Importsessions"), 1);
    const QDate today = QDateTime::currentDateTimeUtc().date();
    QCOMPARE(ImportTest::cell(root, 1, "ImportDatum", "Importsessions"), today.toString("dd.MM.yyyy"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportInfo", "Importsessions"), QStringLiteral("Test"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportID", "Importsessions"), QStringLiteral("7"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportTyp", "Importsessions"), QStringLiteral("1"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportFileName", "Importsessions"), ImportTest::text(path));
}

void TestGleanerCsv::refusedValue()
{
    QTemporaryDir folder;
    const QByteArray tooLong(int(YRNImportTarget::maximumTextLength) + 1, 'x');
    const std::string path = ImportTest::writeFile(folder, "refused.csv", "a;1\n" + tooLong + ";2\nc;3\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()),
        "Fehler beim Analysieren der Daten aus der Importdatei.<br>Zeile 2: " + QString::fromLatin1(tooLong) + "<br>");
    Node* root = target.get();
    QCOMPARE(ImportTest::rowCount(root), 2);
    QCOMPARE(ImportTest::cell(root, 1, "Empfaenger"), QStringLiteral("a"));
    QCOMPARE(ImportTest::cell(root, 2, "Empfaenger"), QStringLiteral("c"));
    QCOMPARE(ImportTest::cell(root, 2, "UniqueID"), QStringLiteral("2"));
    QCOMPARE(facade.getLastImportedDataSetsCount(), 2);
}

void TestGleanerCsv::refusedValueAfterHeader()
{
    QTemporaryDir folder;
    const QByteArray tooLong(int(YRNImportTarget::maximumTextLength) + 1, 'y');
    const std::string path = ImportTest::writeFile(folder, "header.csv", "Name;Betrag\n" + tooLong + ";2\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    // The only booking is refused, so the run books nothing and fails.
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns, true), Import::eImportFailed);
    QVERIFY(ImportTest::text(facade.getErrorMsg()).contains("<br>Zeile 2: yyy"));
    QVERIFY(ImportTest::text(facade.getErrorMsg())
                .endsWith(QString::fromUtf8("keine Buchung, die übernommen werden konnte.")));
    QCOMPARE(ImportTest::rowCount(target.get()), 0);
    QCOMPARE(ImportTest::rowCount(target.get(), "Importsessions"), 0);
}

void TestGleanerCsv::emptyFile()
{
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "empty.csv", "");
    auto target = YRNImportTarget::create();
    ImportExternData real;
    QCOMPARE(ImportTest::run(real, path, target.get(), false), Import::eImportDone);
    ImportExternData dry;
    QCOMPARE(ImportTest::run(dry, path, target.get(), true, '|'), Import::eImportSimulated);
    QCOMPARE(dry.getBestDelimiter(), '|');
    QCOMPARE(dry.getLastSimulatedImport().getRowCount(), 0);
}

void TestGleanerCsv::amountBeyondBounds()
{
    QTemporaryDir folder;
    const std::string path
        = ImportTest::writeFile(folder, "big.csv", "a;1.000.000.000.000.000,00\nb;" + QByteArray(400, '9') + "\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(ImportTest::rowCount(target.get()), 2);
    QVERIFY(!target->getNode("DataSets")->getNodeAt(0)->get("Betrag").valid());
    QVERIFY(!target->getNode("DataSets")->getNodeAt(1)->get("Betrag").valid());
}

void TestGleanerCsv::sdiDefaults()
{
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(
        folder, "steuer.SDI", "Spende;100,00;05.06.2024;Rotes Kreuz;Spenden;Inland;Dauerauftrag\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment ignored = ImportTest::assignment({ { 0, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ',', &ignored), Import::eImportDone);
    Node* root = target.get();
    QCOMPARE(ImportTest::cell(root, 1, "Verwendungszweck"), QStringLiteral("Spende"));
    QCOMPARE(ImportTest::cell(root, 1, "Betrag"), QStringLiteral("100,00"));
    QCOMPARE(ImportTest::cell(root, 1, "Datum"), QStringLiteral("05.06.2024"));
    QCOMPARE(ImportTest::cell(root, 1, "Empfaenger"), QStringLiteral("Rotes Kreuz"));
    QCOMPARE(ImportTest::cell(root, 1, "Kategorie"), QStringLiteral("Spenden"));
    QCOMPARE(ImportTest::cell(root, 1, "Unterkategorie"), QStringLiteral("Inland"));
    QCOMPARE(ImportTest::cell(root, 1, "Buchungstext"), QStringLiteral("Dauerauftrag"));
    QCOMPARE(ImportTest::cell(root, 1, "ImportTyp", "Importsessions"), QStringLiteral("3"));
    QCOMPARE(facade.getFileExtension(), "csv");
}

void TestGleanerCsv::fullTable()
{
    // The table takes two rows; the four bookings after them are reported once, not row by row, and
    // the run is no success. A row refused for its value still has its own line.
    QTemporaryDir folder;
    const QByteArray tooLong(int(YRNImportTarget::maximumTextLength) + 1, 'x');
    const std::string path
        = ImportTest::writeFile(folder, "full.csv", "a;1\r\n" + tooLong + ";2\r\nb;3\r\nc;4\r\nd;5\r\ne;6\r\nf;7\r\n");
    auto target = YRNImportTarget::create();
    ImportTest::table(target.get(), "DataSets")->setMaximumRowCount(2);
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportFailed);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()),
        "Fehler beim Analysieren der Daten aus der Importdatei.<br>Zeile 2: " + QString::fromLatin1(tooLong)
            + QString::fromUtf8("<br><br>Die Buchungstabelle ist mit 2 Buchungen voll: 4 Buchungen der Importdatei "
                                "wurden nicht übernommen."));
    QCOMPARE(ImportTest::rowCount(target.get()), 2);
    QCOMPARE(ImportTest::cell(target.get(), 2, "Empfaenger"), QStringLiteral("b"));
    QCOMPARE(facade.getLastImportedDataSetsCount(), 2);
    QCOMPARE(ImportTest::rowCount(target.get(), "Importsessions"), 1);
    QCOMPARE(ImportTest::integer(target.get(), "NextUniqueID"), 3);
}

void TestGleanerCsv::fullTableDryRun()
{
    // The dry run shows every row and warns about those the table cannot take any more.
    QTemporaryDir folder;
    QByteArray content = "Name;Betrag\n";
    for (int row = 0; row < 60; ++row)
        content += "Zeile " + QByteArray::number(row) + ";1,00\n";
    const std::string path = ImportTest::writeFile(folder, "many.csv", content);
    auto target = YRNImportTarget::create();
    NodeTable* rows = ImportTest::table(target.get(), "DataSets");
    for (int row = 1; row <= ImportFileBase::maximumTableRows - 50; ++row)
        QVERIFY(rows->create(uint16_t(row)) != 0);
    ImportExternData facade;
    ColumnAssignment columns = ImportTest::assignment({ { 0, Import::eEmpfaenger }, { 1, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), true, ';', &columns, true), Import::eImportSimulated);
    QCOMPARE(facade.getLastSimulatedImport().getRowCount(), 60);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()),
        QString::fromUtf8("Die Importdatei enthält 60 Buchungen, die Buchungstabelle hat nur noch Platz für 50 "
                          "Buchungen: 10 Buchungen können nicht übernommen werden."));

    // With room for all of them there is nothing to say.
    QVERIFY(rows->destroy(rows->getRow(1), true));
    QVERIFY(rows->destroy(rows->getRow(1), true));
    ImportExternData again;
    QCOMPARE(ImportTest::run(again, path, target.get(), true, ';', &columns, true), Import::eImportSimulated);
    QVERIFY(ImportTest::text(again.getErrorMsg()).contains(QStringLiteral("Platz für 52 Buchungen: 8 Buchungen")));
}

void TestGleanerCsv::quotedFieldOverLines_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("purposes");
    QTest::addColumn<QString>("message");
    // Data rows that the dry run without an assignment shows.
    QTest::addColumn<int>("shownRows");
    const QByteArray header = "Datum;Verwendungszweck;Betrag\r\n";
    const QString refused = QString::fromUtf8("Fehler beim Analysieren der Daten aus der Importdatei.<br>Zeile 3: ein "
                                              "Feld in Anführungszeichen wird %1 nicht geschlossen, die Zeile wird "
                                              "nicht übernommen.<br>");
    QTest::newRow("CR LF inside the quotes")
        << header + "01.02.2024;\"Miete Februar\r\nWohnung 3; Hinterhaus\";-700,00\r\n02.02.2024;Strom;-50,00\r\n"
        << int(Import::eImportDone) << QStringList { "Miete Februar\nWohnung 3; Hinterhaus", "Strom" } << QString()
        << 2;
    // Every line belongs to the open field, blank ones too.
    QTest::newRow("empty lines inside the quotes, no final line feed")
        << header + "01.02.2024;\"Miete\n\n\nWohnung \"\"3\"\"\n\";-700,00\n02.02.2024;Strom;-50,00"
        << int(Import::eImportDone) << QStringList { "Miete\n\n\nWohnung \"3\"\n", "Strom" } << QString() << 2;
    QTest::newRow("CR LF empty and blank lines inside the quotes")
        << header
            + "\r\n\r\n01.02.2024;\"Miete\r\n\r\n \t\r\n\r\nWohnung\";-700,00\r\n\r\n\r\n02.02.2024;Strom;-50,00\r\n"
        << int(Import::eImportDone) << QStringList { "Miete\n\n \t\n\nWohnung", "Strom" } << QString() << 2;
    QTest::newRow("a lone CR inside the quotes")
        << header + "01.02.2024;\"Miete\rWohnung\";-700,00\r\n02.02.2024;Strom;-50,00\r\n"
        << int(Import::eImportDone) << QStringList { "Miete\rWohnung", "Strom" } << QString() << 2;
    QTest::newRow("blanks before the opening quote")
        << header + "01.02.2024; \t\"Miete\r\nWohnung\";-700,00\r\n02.02.2024;Strom;-50,00\r\n"
        << int(Import::eImportDone) << QStringList { "Miete\nWohnung", "Strom" } << QString() << 2;
    QTest::newRow("blanks between the closing quote and the delimiter")
        << header + "01.02.2024;\"Miete\r\nWohnung\" \t;-700,00\r\n02.02.2024;Strom;-50,00\r\n"
        << int(Import::eImportDone) << QStringList { "Miete\nWohnung \t", "Strom" } << QString() << 2;
    // A message for a later row names its own file line.
    QTest::newRow("line numbers after the joined lines")
        << header + "01.02.2024;\"a\r\nb\r\nc\";-1,00\r\nkein Datum;x;-2,00\r\n"
        << int(Import::eImportDone) << QStringList { "a\nb\nc" }
        << QString::fromUtf8("Fehler beim Analysieren der Daten aus der Importdatei.<br>Zeile 5: kein gültiges Datum "
                             "\"kein Datum\", die Zeile wird nicht übernommen.<br>")
        << 2;
    // The line where the field opened is refused; the lines after it are read on their own.
    QTest::newRow("quote open at the end of the file")
        << header + "01.02.2024;Strom;-50,00\r\n01.03.2024;\"Miete;-700,00\r\n\r\n02.03.2024;Wasser;-20,00\r\n"
        << int(Import::eImportDone) << QStringList { "Strom", "Wasser" }
        << refused.arg(QString::fromUtf8("bis zum Ende der Datei")) << 2;
    QByteArray longLines;
    QStringList longPurposes { "Strom" };
    for (int line = 0; line < 100; ++line) {
        const QByteArray purpose = "Posten " + QByteArray::number(line) + ' ' + QByteArray(90, 'x');
        longLines += "03.03.2024;" + purpose + ";-1,00\r\n";
        longPurposes << QString::fromLatin1(purpose);
    }
    QTest::newRow("quote open beyond the longest line")
        << header + "01.02.2024;Strom;-50,00\r\n01.03.2024;\"Miete;-700,00\r\n" + longLines << int(Import::eImportDone)
        << longPurposes << refused.arg(QString::fromUtf8("innerhalb von 8.190 Zeichen")) << 101;
    QTest::newRow("nothing else to book") << header + "\r\n01.03.2024;\"Miete;-700,00\r\n"
                                          << int(Import::eImportFailed) << QStringList()
                                          << refused.arg(QString::fromUtf8("bis zum Ende der Datei"))
            + QString::fromUtf8("<br>Die Importdatei enthält keine Buchung, die übernommen werden konnte.")
                                          << 0;
}

void TestGleanerCsv::quotedFieldOverLines()
{
    QFETCH(QByteArray, content);
    QFETCH(int, result);
    QFETCH(QStringList, purposes);
    QFETCH(QString, message);
    QFETCH(int, shownRows);
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "miete.csv", content);
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    QCOMPARE(int(ImportTest::run(facade, path, target.get(), false, ';', &columns, true)), result);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), message);
    QCOMPARE(ImportTest::rowCount(target.get()), int(purposes.size()));
    for (int row = 0; row < purposes.size(); ++row)
        QCOMPARE(ImportTest::cell(target.get(), row + 1, "Verwendungszweck"), purposes.at(row));
    if (!purposes.isEmpty())
        QVERIFY(ImportTest::cell(target.get(), 1, "Betrag").startsWith(QLatin1Char('-')));
    if (purposes.value(0).startsWith(QLatin1String("Miete")))
        QCOMPARE(ImportTest::cell(target.get(), 1, "Betrag"), QStringLiteral("-700,00"));

    // The dry run sees the same rows, and the delimiter of the joined lines.
    ImportExternData dry;
    QCOMPARE(int(ImportTest::run(dry, path, target.get(), true, ';', nullptr, true)), int(Import::eImportNotAssigned));
    QCOMPARE(dry.getLastSimulatedImport().getRowCount(), shownRows);
    QCOMPARE(dry.getBestDelimiter(), ';');
    // With the assignment it books and names the same rows as the real run.
    ImportExternData dryAssigned;
    QCOMPARE(int(ImportTest::run(dryAssigned, path, target.get(), true, ';', &columns, true)),
        result == int(Import::eImportFailed) ? result : int(Import::eImportSimulated));
    QCOMPARE(ImportTest::text(dryAssigned.getErrorMsg()), message);
    if (result != int(Import::eImportFailed)) {
        const ImportRecordSet& records = dryAssigned.getLastSimulatedImport();
        QCOMPARE(records.getRowCount(), int(purposes.size()));
        const int purposeColumn = records.findColumn("Verwendungszweck");
        for (int row = 0; row < purposes.size(); ++row)
            QCOMPARE(ImportTest::text(records.getValue(row, purposeColumn)), purposes.at(row));
    }
}

void TestGleanerCsv::strayQuotes_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QList<int>>("markedRows");
    QTest::addColumn<bool>("purposeLast");
    QTest::newRow("one inch mark, CR LF") << QByteArray("\r\n") << QList<int> { 250 } << false;
    QTest::newRow("two inch marks a few rows apart, LF") << QByteArray("\n") << QList<int> { 10, 14 } << false;
    QTest::newRow("inch marks between runs of empty lines")
        << QByteArray("\r\n\r\n\r\n") << QList<int> { 0, 1, 499 } << false;
    QTest::newRow("inch mark in the last field") << QByteArray("\r\n") << QList<int> { 7, 9 } << true;
}

void TestGleanerCsv::strayQuotes()
{
    // A quote inside an unquoted field is a character of it, wherever the field stands: the line is
    // booked with its own date and amount and the text as written.
    QFETCH(QByteArray, lineEnd);
    QFETCH(QList<int>, markedRows);
    QFETCH(bool, purposeLast);
    const int rowCount = 500;
    QByteArray content = (purposeLast ? "Datum;Betrag;Verwendungszweck" : "Datum;Verwendungszweck;Betrag") + lineEnd;
    for (int row = 0; row < rowCount; ++row) {
        const QByteArray date = QByteArray::number(row % 28 + 1).rightJustified(2, '0') + ".03.2024";
        const QByteArray purpose = markedRows.contains(row) ? "Monitor 27\" Zoll" : "Posten " + QByteArray::number(row);
        const QByteArray amount = '-' + QByteArray::number(row) + ",00";
        content += date + ';' + (purposeLast ? amount + ';' + purpose : purpose + ';' + amount) + lineEnd;
    }
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "bank.csv", content);
    const QString message;
    QStringList purposes;
    QStringList amounts;
    for (int row = 0; row < rowCount; ++row) {
        purposes << (markedRows.contains(row) ? QStringLiteral("Monitor 27\" Zoll")
                                              : QStringLiteral("Posten %1").arg(row));
        amounts << (row == 0 ? QStringLiteral("0,00") : QStringLiteral("-%1,00").arg(row));
    }
    ColumnAssignment columns = purposeLast
        ? ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eBetrag }, { 2, Import::eVerwendungszweck } })
        : ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });

    auto target = YRNImportTarget::create();
    ImportExternData facade;
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns, true), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), message);
    QCOMPARE(facade.getLastImportedDataSetsCount(), int(purposes.size()));
    QCOMPARE(ImportTest::rowCount(target.get()), int(purposes.size()));
    for (int row = 0; row < purposes.size(); ++row) {
        QCOMPARE(ImportTest::cell(target.get(), row + 1, "Verwendungszweck"), purposes.at(row));
        QCOMPARE(ImportTest::cell(target.get(), row + 1, "Betrag"), amounts.at(row));
    }

    // The preview shows every line, the marked ones too, and with the assignment the same bookings.
    ImportExternData raw;
    QCOMPARE(ImportTest::run(raw, path, target.get(), true, ';', nullptr, true), Import::eImportNotAssigned);
    QCOMPARE(raw.getLastSimulatedImport().getRowCount(), rowCount);
    ImportExternData dry;
    QCOMPARE(ImportTest::run(dry, path, target.get(), true, ';', &columns, true), Import::eImportSimulated);
    QCOMPARE(ImportTest::text(dry.getErrorMsg()), message);
    const ImportRecordSet& records = dry.getLastSimulatedImport();
    QCOMPARE(records.getRowCount(), int(purposes.size()));
    const int purposeColumn = records.findColumn("Verwendungszweck");
    const int amountColumn = records.findColumn("Betrag");
    for (int row = 0; row < purposes.size(); ++row) {
        QCOMPARE(ImportTest::text(records.getValue(row, purposeColumn)), purposes.at(row));
        QCOMPARE(ImportTest::text(records.getValue(row, amountColumn)), amounts.at(row));
    }
}

void TestGleanerCsv::unclosedQuotes_data()
{
    // A bank file of 500 rows "Datum;Verwendungszweck;Betrag" in which some purposes are given
    // texts with quotes that are not closed where they should be.
    QTest::addColumn<QByteArray>("lineEnd");
    // Every field in quotes, the given purposes put between them as they are.
    QTest::addColumn<bool>("quoteAll");
    QTest::addColumn<RowTexts>("purposes");
    // The rows refused, with the reason told; the other given purposes are booked as named here.
    QTest::addColumn<RowReasons>("refused");
    QTest::addColumn<RowReasons>("booked");
    const QString quote = QString::fromUtf8("ein Anführungszeichen in der Zeile wird nicht geschlossen");
    const QString longest = QString::fromUtf8("ein Feld in Anführungszeichen wird innerhalb von 8.190 Zeichen nicht "
                                              "geschlossen");
    const QString end
        = QString::fromUtf8("ein Feld in Anführungszeichen wird bis zum Ende der Datei nicht geschlossen");
    // An inner quote that is not doubled closes nothing: it stays in the text, and the fields behind
    // it are read where they stand.
    const RowTexts undoubled { { 10, "Schraube 5\" Stahl" }, { 13, "Monitor 27\" Zoll" } };
    const RowReasons undoubledBooked { { 10, "Schraube 5\" Stahl" }, { 13, "Monitor 27\" Zoll" } };
    QTest::newRow("every field quoted, undoubled quotes three rows apart, CR LF")
        << QByteArray("\r\n") << true << undoubled << RowReasons() << undoubledBooked;
    QTest::newRow("every field quoted, undoubled quotes three rows apart, LF")
        << QByteArray("\n") << true << undoubled << RowReasons() << undoubledBooked;
    QTest::newRow("every field quoted, undoubled quotes, runs of empty lines")
        << QByteArray("\r\n\r\n\r\n") << true << RowTexts { { 0, "Monitor 27\" Zoll" }, { 3, "Kabel 2\" lang" } }
        << RowReasons() << RowReasons { { 0, "Monitor 27\" Zoll" }, { 3, "Kabel 2\" lang" } };
    QTest::newRow("every field quoted, doubled quotes")
        << QByteArray("\r\n") << true << RowTexts { { 10, "Monitor 27\"\" Zoll" }, { 11, "\"\"Extra\"\"" } }
        << RowReasons() << RowReasons { { 10, "Monitor 27\" Zoll" }, { 11, "\"Extra\"" } };
    // A quote of a row below that is a character of the field shows the opening quote a stray one:
    // the lines cannot be one, and the rows below are read on their own.
    const RowTexts openThenInch { { 10, "\"Miete" }, { 13, "Kabel 2\" lang" } };
    const RowReasons openThenInchRefused { { 10, quote } };
    const RowReasons openThenInchBooked { { 13, "Kabel 2\" lang" } };
    QTest::newRow("quote never closed, inch mark three rows below, CR LF")
        << QByteArray("\r\n") << false << openThenInch << openThenInchRefused << openThenInchBooked;
    QTest::newRow("quote never closed, inch mark three rows below, runs of empty lines")
        << QByteArray("\n\n\n") << false << openThenInch << openThenInchRefused << openThenInchBooked;
    QTest::newRow("quote never closed, a field in quotes three rows below")
        << QByteArray("\r\n") << false << RowTexts { { 10, "\"Miete" }, { 13, "\"Strom\"" } }
        << RowReasons { { 10, quote } } << RowReasons { { 13, "Strom" } };
    QTest::newRow("quote never closed, no other quote") << QByteArray("\r\n") << false << RowTexts { { 10, "\"Miete" } }
                                                        << RowReasons { { 10, longest } } << RowReasons();
    QTest::newRow("quote never closed near the end of the file")
        << QByteArray("\r\n") << false << RowTexts { { 497, "\"Miete" } } << RowReasons { { 497, end } }
        << RowReasons();
    // A purpose that begins with a quoted word is closed on its line for the splitter.
    QTest::newRow("quoted word at the start of purposes")
        << QByteArray("\r\n") << false << RowTexts { { 10, "\"Miete\" Januar" }, { 13, "\"Strom\" Abschlag" } }
        << RowReasons() << RowReasons { { 10, "Miete Januar" }, { 13, "Strom Abschlag" } };
}

void TestGleanerCsv::unclosedQuotes()
{
    // Each row that is booked carries its own line's date and amount; a refused one costs only its
    // own line and is told where it is.
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, quoteAll);
    QFETCH(RowTexts, purposes);
    QFETCH(RowReasons, refused);
    QFETCH(RowReasons, booked);
    const int rowCount = 500;
    const auto field = [quoteAll](const QByteArray& text) { return quoteAll ? '"' + text + '"' : text; };
    QByteArray content = field("Datum") + ';' + field("Verwendungszweck") + ';' + field("Betrag") + lineEnd;
    const int linesPerRow = int(lineEnd.count('\n'));
    QString message;
    QStringList dates;
    QStringList texts;
    QStringList amounts;
    for (int row = 0; row < rowCount; ++row) {
        const QByteArray date = QByteArray::number(row % 28 + 1).rightJustified(2, '0') + ".03.2024";
        const QByteArray amount = '-' + QByteArray::number(row) + ",00";
        content += field(date) + ';' + field(purposes.value(row, "Posten " + QByteArray::number(row))) + ';'
            + field(amount) + lineEnd;
        if (refused.contains(row)) {
            message += QString::fromUtf8("Zeile %1: %2, die Zeile wird nicht übernommen.<br>")
                           .arg(1 + (row + 1) * linesPerRow)
                           .arg(refused.value(row));
            continue;
        }
        dates << QString::fromLatin1(date);
        texts << booked.value(row, QStringLiteral("Posten %1").arg(row));
        amounts << (row == 0 ? QStringLiteral("0,00") : QStringLiteral("-%1,00").arg(row));
    }
    if (!message.isEmpty())
        message.prepend(QStringLiteral("Fehler beim Analysieren der Daten aus der Importdatei.<br>"));
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "bank.csv", content);
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });

    auto target = YRNImportTarget::create();
    ImportExternData facade;
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns, true), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), message);
    QCOMPARE(facade.getLastImportedDataSetsCount(), int(texts.size()));
    QCOMPARE(ImportTest::rowCount(target.get()), int(texts.size()));
    for (int row = 0; row < texts.size(); ++row) {
        QCOMPARE(ImportTest::cell(target.get(), row + 1, "Datum"), dates.at(row));
        QCOMPARE(ImportTest::cell(target.get(), row + 1, "Verwendungszweck"), texts.at(row));
        QCOMPARE(ImportTest::cell(target.get(), row + 1, "Betrag"), amounts.at(row));
    }

    // The dry run books and tells the same; the guess, whatever delimiter it reads with, is the file's.
    ImportExternData dry;
    QCOMPARE(ImportTest::run(dry, path, target.get(), true, ';', &columns, true), Import::eImportSimulated);
    QCOMPARE(ImportTest::text(dry.getErrorMsg()), message);
    const ImportRecordSet& records = dry.getLastSimulatedImport();
    QCOMPARE(records.getRowCount(), int(texts.size()));
    const int purposeColumn = records.findColumn("Verwendungszweck");
    const int amountColumn = records.findColumn("Betrag");
    for (int row = 0; row < texts.size(); ++row) {
        QCOMPARE(ImportTest::text(records.getValue(row, purposeColumn)), texts.at(row));
        QCOMPARE(ImportTest::text(records.getValue(row, amountColumn)), amounts.at(row));
    }
    for (const char readWith : { ';', ',' }) {
        ImportExternData raw;
        QCOMPARE(ImportTest::run(raw, path, target.get(), true, readWith, nullptr, true), Import::eImportNotAssigned);
        QCOMPARE(raw.getBestDelimiter(), ';');
    }
}

void TestGleanerCsv::mixedQuotes_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::newRow("CR LF") << QByteArray("\r\n");
    QTest::newRow("LF") << QByteArray("\n");
    QTest::newRow("CR LF, runs of empty lines") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("LF, runs of empty lines") << QByteArray("\n\n\n\n");
}

void TestGleanerCsv::mixedQuotes()
{
    // Rows that mix fields in quotes, inner quotes that are not doubled, delimiters inside quotes
    // and blanks before delimiters: each row is booked with its own date and amount, or only the
    // faulty one is refused, named by its line.
    QFETCH(QByteArray, lineEnd);
    struct Row
    {
        QByteArray line;
        // The booking "date|purpose|amount", or the reason of the refusal.
        QString booked;
    };
    const QString quote = QString::fromUtf8("ein Anführungszeichen in der Zeile wird nicht geschlossen");
    const QList<Row> table {
        { "\"01.03.2024\";\"Kabel 3\" Stecker; Rohr 2\" 15 mm\";\"-12,50\"",
            "01.03.2024|Kabel 3\" Stecker; Rohr 2\" 15 mm|-12,50" },
        { "\"02.03.2024\";\"Miete\";\"-700,00\"", "02.03.2024|Miete|-700,00" },
        { "\"02.03.2024\";\"Rohr 2\" lang; 15; Muffe 3\" breit\";\"-2,50\"",
            "02.03.2024|Rohr 2\" lang; 15; Muffe 3\" breit|-2,50" },
        { "03.03.2024;Rohr 2\" 15;-3,00", "03.03.2024|Rohr 2\" 15|-3,00" },
        { "\"04.03.2024\" ;\"Strom; Abschlag\"  ;\"-50,00\" ", "04.03.2024|Strom; Abschlag  |-50,00" },
        { "\"05.03.2024\";\"Schraube 5\" Stahl\";\"-5,00\"", "05.03.2024|Schraube 5\" Stahl|-5,00" },
        // Not closed by the rule and standing alone: every quote closes the field. Its quote left
        // open does not take the next row, whose quote would close it.
        { "06.03.2024;\"Rohr 2\" und \"Kabel;-6,00", "06.03.2024|Rohr 2 und \"Kabel|-6,00" },
        { "07.03.2024;Zoll 12\";-7,00", "07.03.2024|Zoll 12\"|-7,00" },
        { "\"08.03.2024\";\"Miete \"\"Juni\"\"\";\"-8,00\"", "08.03.2024|Miete \"Juni\"|-8,00" },
        { "\"09.03.2024\";\"Kabel 2\" ;\"-9,00\"", "09.03.2024|Kabel 2 |-9,00" },
        // Never closed: the quote in the next row shows it a stray one.
        { "10.03.2024;\"Miete;-10,00", quote },
        { "\"11.03.2024\";\"Fenster 3\"\" hoch\";\"-11,00\"", "11.03.2024|Fenster 3\" hoch|-11,00" },
        { "\"12.03.2024\";\"Monitor 24\";\"-12,00\"", "12.03.2024|Monitor 24|-12,00" },
        { "12.03.2024 ;Monitor 24 ;-12,50 ", "12.03.2024|Monitor 24 |-12,50" },
    };
    const int linesPerRow = int(lineEnd.count('\n'));
    QByteArray content = "\"Datum\";\"Verwendungszweck\";\"Betrag\"" + lineEnd;
    QStringList bookings;
    QString message;
    for (qsizetype index = 0; index < table.size(); ++index) {
        content += table[index].line + lineEnd;
        if (table[index].booked.contains(QLatin1Char('|')))
            bookings << table[index].booked;
        else
            message += QString::fromUtf8("Zeile %1: %2, die Zeile wird nicht übernommen.<br>")
                           .arg(1 + (index + 1) * linesPerRow)
                           .arg(table[index].booked);
    }
    message.prepend(QStringLiteral("Fehler beim Analysieren der Daten aus der Importdatei.<br>"));
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "gemischt.csv", content);
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });

    auto target = YRNImportTarget::create();
    ImportExternData facade;
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns, true), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), message);
    QStringList found;
    for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row)
        found << ImportTest::cell(target.get(), row, "Datum") + QLatin1Char('|')
                + ImportTest::cell(target.get(), row, "Verwendungszweck") + QLatin1Char('|')
                + ImportTest::cell(target.get(), row, "Betrag");
    QCOMPARE(found, bookings);

    ImportExternData dry;
    QCOMPARE(ImportTest::run(dry, path, target.get(), true, ';', &columns, true), Import::eImportSimulated);
    QCOMPARE(ImportTest::text(dry.getErrorMsg()), message);
    const ImportRecordSet& records = dry.getLastSimulatedImport();
    const int dateColumn = records.findColumn("Datum");
    const int purposeColumn = records.findColumn("Verwendungszweck");
    const int amountColumn = records.findColumn("Betrag");
    QStringList shown;
    for (int row = 0; row < records.getRowCount(); ++row)
        shown << ImportTest::text(records.getValue(row, dateColumn)) + QLatin1Char('|')
                + ImportTest::text(records.getValue(row, purposeColumn)) + QLatin1Char('|')
                + ImportTest::text(records.getValue(row, amountColumn));
    QCOMPARE(shown, bookings);
    // The guess reads the same table as the file's, whatever delimiter the dry run reads with.
    for (const char readWith : { ';', ',', '\t' }) {
        ImportExternData raw;
        QCOMPARE(ImportTest::run(raw, path, target.get(), true, readWith, nullptr, true), Import::eImportNotAssigned);
        QCOMPARE(raw.getBestDelimiter(), ';');
    }
}

void TestGleanerCsv::trailingMinus()
{
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "soll.csv",
        "01.03.2024;Lastschrift;12,00-\r\n02.03.2024;Miete;1.234,56-\r\n03.03.2024;Gehalt;2.500,00\r\n");
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    ColumnAssignment columns
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    QCOMPARE(ImportTest::run(facade, path, target.get(), false, ';', &columns), Import::eImportDone);
    QCOMPARE(ImportTest::text(facade.getErrorMsg()), QString());
    QCOMPARE(ImportTest::cell(target.get(), 1, "Betrag"), QStringLiteral("-12,00"));
    QCOMPARE(ImportTest::cell(target.get(), 2, "Betrag"), QStringLiteral("-1.234,56"));
    QCOMPARE(ImportTest::cell(target.get(), 3, "Betrag"), QStringLiteral("2.500,00"));
}

void TestGleanerCsv::moreFieldsThanTheHeader_data()
{
    // The lines of a file, each followed by the line end, and the file columns of the date, the
    // purpose and the amount (those of "Datum;Verwendungszweck;Betrag" where not told).
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QList<int>>("columns");
    // The bookings as "date|purpose|amount", and the refused lines (indexes into lines) with their
    // reason.
    QTest::addColumn<QStringList>("booked");
    QTest::addColumn<RowReasons>("refused");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<bool>("asTheReference");
    const QString overHeader = QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (4 statt 3)");
    const QString overRows = QString::fromUtf8("sie hat mehr Felder als die übrigen Zeilen der Datei (4 statt 3)");
    const QString noAmount = QString::fromUtf8("kein gültiger Betrag \"\"");
    const auto noDate = [](const char* text) { return QString::fromUtf8("kein gültiges Datum \"%1\"").arg(text); };
    const auto fewerThanMost = [](int filled, int most) {
        return QString::fromUtf8("sie hat weniger Felder als die meisten Buchungen der Datei (%1 statt %2)")
            .arg(filled)
            .arg(most);
    };
    const auto blankFirst = [](const char* text) {
        return QString::fromUtf8("ihr Betrag \"%1\" beginnt anders als der Betrag dahinter mit einem Leerzeichen (ein "
                                 "Trennzeichen im Text kann den Betrag verschoben haben)")
            .arg(text);
    };
    // A row that can be read as it stands and with its purpose joined with its amount field is
    // refused naming both readings.
    const auto bothReadings = [](const char* amount, const char* joined) {
        return QString::fromUtf8(" (wie sie steht, ist ihr Betrag \"%1\"; hat ein Trennzeichen im Text ihre Felder "
                                 "verschoben, ist er \"%2\")")
            .arg(QString::fromUtf8(amount), QString::fromUtf8(joined));
    };
    const auto balanceAmiss = [&bothReadings](const char* balance, const char* amount) {
        return QString::fromUtf8("ihr Saldo \"%1\" folgt nicht aus dem vorigen Saldo und ihrem Betrag").arg(balance)
            + bothReadings(amount, balance);
    };
    const auto nextBalanceAmiss = [&bothReadings](const char* balance, const char* amount) {
        return QString::fromUtf8("der nächste Saldo folgt nicht aus ihrem Saldo \"%1\"").arg(balance)
            + bothReadings(amount, balance);
    };
    // The column holding on the row what it holds on no plain row; the amount as the row stands,
    // and the text there, which the joined reading takes as the amount.
    const auto onlyHere = [&bothReadings](const char* column, const char* holds, const char* text, const char* amount) {
        return QString::fromUtf8("in ihrer Spalte \"%1\" steht %2 (\"%3\"), anders als in jeder eindeutigen Zeile der "
                                 "Datei")
                   .arg(QString::fromUtf8(column), QString::fromUtf8(holds), QString::fromUtf8(text))
            + bothReadings(amount, text);
    };
    // The same where the joined reading's amount is not the text in that column (the row moved its
    // balance on into a column after it).
    const auto onlyHereJoined
        = [&bothReadings](const char* column, const char* text, const char* amount, const char* joined) {
              return QString::fromUtf8("in ihrer Spalte \"%1\" steht ein Betrag (\"%2\"), anders als in jeder "
                                       "eindeutigen Zeile der Datei")
                         .arg(QString::fromUtf8(column), QString::fromUtf8(text))
                  + bothReadings(amount, joined);
          };
    // "@n" stands for the file line of lines[n].
    const auto aboveTitles = [](int titles) {
        return QString::fromUtf8("sie steht über der Kopfzeile (Zeile @%1) und ist keine Buchung").arg(titles);
    };
    const struct
    {
        const char* name;
        QByteArrayList lines;
        bool header;
        QStringList booked;
        RowReasons refused;
        QList<int> columns = { 0, 1, 2 };
        char delimiter = ';';
    } files[] = {
        // An unquoted delimiter in the purpose moves the amount one field on.
        { "delimiter in the purpose",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Schrauben; 15;-12,50", "02.03.2024;Miete;-700,00" }, true,
            { "02.03.2024|Miete|-700,00" }, { { 1, overHeader } } },
        // A quote before blanks and the delimiter closes the field; the inch mark's rest is a field.
        { "quoted purpose closed early",
            { "\"Datum\";\"Verwendungszweck\";\"Betrag\"", "\"01.03.2024\";\"Rohr 2\" ;15;\"-12,50\"",
                "\"02.03.2024\";\"Miete\";\"-700,00\"" },
            true, { "02.03.2024|Miete|-700,00" }, { { 1, overHeader } } },
        // Exports that end every line with the delimiter, a row with an empty amount among them.
        { "delimiter at every line end",
            { "Datum;Verwendungszweck;Betrag;", "01.03.2024;Schrauben;-12,50;", "02.03.2024;Miete; 15;-700,00;",
                "03.03.2024;Strom;-50,00;;", "04.03.2024;Bargeld;;" },
            true, { "01.03.2024|Schrauben|-12,50", "03.03.2024|Strom|-50,00" },
            { { 2, overHeader }, { 4, QString::fromUtf8("kein gültiger Betrag \"\"") } } },
        // A column without a title is one of the file's columns.
        { "column without a title",
            { "Datum;Verwendungszweck;Betrag;", "01.03.2024;Schrauben;-12,50;EUR", "02.03.2024;Miete;-700,00;EUR" },
            true, { "01.03.2024|Schrauben|-12,50", "02.03.2024|Miete|-700,00" }, {} },
        // Account, period and balance lines around the column titles are no header; they are
        // refused by what they lack, the titles are the header.
        { "preamble and balance",
            { "Kontonummer;DE12 3456 7890", "Zeitraum;01.03.2024 - 31.03.2024", "Datum;Verwendungszweck;Betrag",
                "01.03.2024;Schrauben;-12,50", "02.03.2024;Miete; 15;-700,00", "03.03.2024;Strom;-50,00",
                "Kontostand;;-762,50" },
            true, { "01.03.2024|Schrauben|-12,50", "03.03.2024|Strom|-50,00" },
            { { 0, noDate("Kontonummer") }, { 1, QString::fromUtf8("kein gültiges Datum \"Zeitraum\"") },
                { 4, overHeader }, { 6, QString::fromUtf8("kein gültiges Datum \"Kontostand\"") } } },
        { "preamble padded to the width",
            { "Umsätze;;", "Kontonummer: DE12 3456 7890;;", "Datum;Verwendungszweck;Betrag",
                "01.03.2024;Schrauben;-12,50", "02.03.2024;Miete; 15;-700,00" },
            true, { "01.03.2024|Schrauben|-12,50" },
            { { 0, noDate("Umsätze") }, { 1, QString::fromUtf8("kein gültiges Datum \"Kontonummer: DE12 3456 7890\"") },
                { 4, overHeader } } },
        // Rows with fewer fields are read as before: a missing amount refuses, a missing purpose not.
        { "fewer fields",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Schrauben", "02.03.2024", "03.03.2024;Strom;-50,00" }, true,
            { "03.03.2024|Strom|-50,00" },
            { { 1, QString::fromUtf8("kein gültiger Betrag \"\"") },
                { 2, QString::fromUtf8("kein gültiger Betrag \"\"") } } },
        // Without a header the rows are measured against the others.
        { "no header",
            { "01.03.2024;Schrauben;-12,50", "02.03.2024;Miete; 15;-700,00", "03.03.2024;Strom;-50,00",
                "04.03.2024;Gas;-40,00" },
            false, { "01.03.2024|Schrauben|-12,50", "03.03.2024|Strom|-50,00", "04.03.2024|Gas|-40,00" },
            { { 1, overRows } } },
        { "no header, delimiter at every line end",
            { "01.03.2024;Schrauben;-12,50;", "02.03.2024;Miete; 15;-700,00;", "03.03.2024;Strom;-50,00;" }, false,
            { "01.03.2024|Schrauben|-12,50", "03.03.2024|Strom|-50,00" }, { { 1, overRows } } },
        // The first row is the odd one: the rows are measured against the count most rows have.
        { "no header, the first row the odd one",
            { "01.03.2024;Schrauben; 15;-12,50", "02.03.2024;Miete;-700,00", "03.03.2024;Strom;-50,00" }, false,
            { "02.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" }, { { 0, overRows } } },
        // Lines before the titles whose date field holds a date are no bookings without an amount;
        // the value date is the date.
        { "preamble with dates, value date",
            { "\"Kontoinhaber\";\"Max Mustermann\"", "\"Von:\";\"01.01.2024\";", "\"Bis:\";\"31.03.2024\";",
                "\"Buchungstag\";\"Valuta\";\"Verwendungszweck\";\"Betrag\"",
                "\"01.03.2024\";\"02.03.2024\";\"Miete\";\"-700,00\"", "03.03.2024;04.03.2024;Schrauben; 15;-12,50",
                "\"05.03.2024\";\"06.03.2024\";\"Gehalt\";\"2.500,00\"" },
            true, { "02.03.2024|Miete|-700,00", "06.03.2024|Gehalt|2.500,00" },
            { { 0, noDate("Max Mustermann") }, { 1, noAmount }, { 2, noAmount },
                { 5, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (5 statt 4)") } },
            { 1, 2, 3 } },
        { "preamble with a bare period line, booking date",
            { "Kontonummer;DE12 3456 7890", "01.01.2024 - 31.03.2024", "Datum;Verwendungszweck;Betrag",
                "01.03.2024;Miete;-700,00", "02.03.2024;Schrauben; 15;-12,50", "03.03.2024;Gehalt;2.500,00" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00" },
            { { 0, noDate("Kontonummer") }, { 1, noAmount }, { 4, overHeader } } },
        // The owner line has more fields than the titles below it.
        { "owner line wider than the titles",
            { "Ums\xE4tze Girokonto", "Kontoinhaber;Max Mustermann;IBAN;DE12 3456 7890 1234 5678 90",
                "Datum;Verwendungszweck;Betrag", "01.03.2024;Miete;-700,00", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Gehalt;2.500,00" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00" },
            { { 0, noDate("Umsätze Girokonto") }, { 1, noDate("Kontoinhaber") }, { 4, overHeader } } },
        // Every booking fills a column without a title; a row with one field more is still refused.
        { "untitled column on every row",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Miete;-700,00;EUR", "02.03.2024;Schrauben; 15;-12,50;EUR",
                "03.03.2024;Gehalt;2.500,00;EUR", "04.03.2024;Strom;-50,00;EUR" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00", "04.03.2024|Strom|-50,00" },
            { { 2, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (5 statt 4)") } } },
        { "titles ending with the delimiter over rows that do not",
            { "Datum;Verwendungszweck;Betrag;", "01.03.2024;Miete;-700,00", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Gehalt;2.500,00" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00" }, { { 2, overHeader } } },
        // Month first: the first booking is found before the order is learnt from it.
        { "month first dates",
            { "Date;Memo;Amount", "12/31/2024;Rent;-700.00", "12/30/2024;Screws; 15;-12.50",
                "12/29/2024;Power;-50.00" },
            true, { "31.12.2024|Rent|-700,00", "29.12.2024|Power|-50,00" }, { { 2, overHeader } } },
        // A row whose date field holds a date is measured as a row, never taken as the titles: a
        // credit row (no debit), a row whose amount field holds a word, one whose date is no date.
        { "debit and credit columns, a credit row first",
            { "Date,Details,Debit,Credit,Balance", "13/03/2024,Salary,,2500.00", "14/03/2024,Rent,700.00,,1800.00",
                "15/03/2024,Coffee,3.50", "16/03/2024,Refund,,12.00", "17/03/2024,Power,50.00,,1762.00",
                "18/03/2024,Bread,2.20,," },
            true,
            { "14.03.2024|Rent|700,00", "15.03.2024|Coffee|3,50", "17.03.2024|Power|50,00", "18.03.2024|Bread|2,20" },
            { { 1, noAmount }, { 4, noAmount } }, { 0, 1, 2 }, ',' },
        { "first row without an amount, one field wider",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Kabel; 3m;-7,00", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Miete;-700,00", "04.03.2024;Gehalt;2.500,00" },
            true, { "03.03.2024|Miete|-700,00", "04.03.2024|Gehalt|2.500,00" },
            { { 1, QString::fromUtf8("kein gültiger Betrag \" 3m\"") }, { 2, overHeader } } },
        { "first row without a valid date, one field wider",
            { "Datum;Verwendungszweck;Betrag", "31.02.2024;Haken; 9;-1,00", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Miete;-700,00", "04.03.2024;Gehalt;2.500,00" },
            true, { "03.03.2024|Miete|-700,00", "04.03.2024|Gehalt|2.500,00" },
            { { 1, noDate("31.02.2024") }, { 2, overHeader } } },
        // Lines above the titles are no bookings, whatever they read as.
        { "owner line and a dated opening balance above the titles",
            { "Kontoinhaber;Max Mustermann", "01.12.2025;Anfangssaldo;1.234,56", "Datum;Text;Betrag",
                "02.12.2025;Miete;-700,00", "03.12.2025;Strom;-50,00", "04.12.2025;Gehalt;2.500,00" },
            true, { "02.12.2025|Miete|-700,00", "03.12.2025|Strom|-50,00", "04.12.2025|Gehalt|2.500,00" },
            { { 0, noDate("Kontoinhaber") }, { 1, aboveTitles(2) } } },
        { "a dated opening balance above the titles of one booking",
            { "Kontoinhaber;Max Mustermann", "01.12.2025;Anfangssaldo;1.234,56", "Datum;Text;Betrag",
                "02.12.2025;Miete;-700,00" },
            true, { "02.12.2025|Miete|-700,00" }, { { 0, noDate("Kontoinhaber") }, { 1, aboveTitles(2) } } },
        { "dated opening and closing balances above the titles",
            { "Ums\xE4tze Girokonto", "01.12.2025;Anfangssaldo;1.234,56", "19.12.2025;Endsaldo;3.034,56",
                "Buchungstag;Text;Betrag", "02.12.2025;Miete;-700,00", "03.12.2025;Gehalt;2.500,00" },
            true, { "02.12.2025|Miete|-700,00", "03.12.2025|Gehalt|2.500,00" },
            { { 0, noDate("Umsätze Girokonto") }, { 1, aboveTitles(3) }, { 2, aboveTitles(3) } } },
        // An untitled column counts where at least half of the bookings fill it (a booking without
        // it is refused), and never for a row that holds an amount after the titles: its own amount
        // may stand there.
        { "one sloppy row alone", { "Datum;Verwendungszweck;Betrag", "02.03.2024;Schrauben; 15;-12,50" }, true, {},
            { { 1, overHeader } } },
        { "sloppy rows in the majority",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Schrauben; 15;-12,50", "02.03.2024;Kabel; 3;-7,00",
                "03.03.2024;Miete;-700,00" },
            true, { "03.03.2024|Miete|-700,00" }, { { 1, overHeader }, { 2, overHeader } } },
        { "every row sloppy",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Schrauben; 15;-12,50", "02.03.2024;Kabel; 3;-7,00" }, true,
            {}, { { 1, overHeader }, { 2, overHeader } } },
        { "untitled column not on every booking",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Miete;-700,00;EUR", "02.03.2024;Strom;-50,00",
                "03.03.2024;Gehalt;2.500,00;EUR" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00" }, { { 2, fewerThanMost(3, 4) } } },
        { "amount column without a title",
            { "Datum;Verwendungszweck", "01.03.2024;Miete;-700,00", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Gehalt;2.500,00" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00" }, { { 2, overHeader } } },
        { "untitled column, a sloppy row without it",
            { "Datum;Verwendungszweck;Betrag", "01.03.2024;Miete;-700,00;EUR", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Gehalt;2.500,00;EUR" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Gehalt|2.500,00" }, { { 2, overHeader } } },
        // A row as wide as the titles can hold a number from its purpose where a column it would
        // fill is empty on it: the amount moved into the empty balance or credit, a piece of the
        // purpose into the amount field. The row free of doubt ends with the empty balance's
        // delimiter; a row ending otherwise lacks it, and is read two ways whatever its amount:
        // balances that follow from none of them confirm none.
        { "balance column, empty on a row whose purpose holds the delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Schrauben; 15;-12,50",
                "03.03.2024;Strom;-50,00;", "04.03.2024;Kabel;3;-7,00", "05.03.2024;Gehalt;2.500,00;3.737,50",
                "06.03.2024;Dübel; 2;-4" },
            true, { "03.03.2024|Strom|-50,00" },
            { { 1, onlyHere("Saldo", "ein Betrag", "1.300,00", "-700,00") }, { 2, blankFirst(" 15") },
                { 4, onlyHere("Saldo", "ein Betrag", "-7,00", "3") },
                { 5, onlyHere("Saldo", "ein Betrag", "3.737,50", "2.500,00") }, { 6, blankFirst(" 2") } } },
        { "balance column, one row alone, its purpose holding the delimiter",
            { "Datum;Text;Betrag;Saldo", "02.03.2024;Schrauben; 15;-12,50" }, true, {}, { { 1, blankFirst(" 15") } } },
        // A debit carrying a balance alone of the rows read one way is in doubt: it reads as a
        // credit moved into the empty balance, a piece of the purpose in the debit.
        { "debit and credit columns, purposes spilling into the debit",
            { "Datum;Text;Soll;Haben;Saldo", "01.03.2024;Miete;700,00;;1.300,00", "02.03.2024;Schrauben; 15;12,50;",
                "03.03.2024;Gehalt;;2.500,00;3.800,00", "04.03.2024;Bonus; 15;;250,00", "05.03.2024;Strom;50,00;;" },
            true, { "05.03.2024|Strom|50,00" },
            { { 1, onlyHere("Saldo", "ein Betrag", "1.300,00", "700,00") }, { 2, blankFirst(" 15") }, { 3, noAmount },
                { 4, blankFirst(" 15") } } },
        { "balance column, a piece with cents after the delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Schrauben; 12,50;-12,50",
                "03.03.2024;Strom;-50,00;", "04.03.2024;Gehalt; 2.500,00; 3.737,50" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00", "04.03.2024|Gehalt|2.500,00" },
            { { 2, blankFirst(" 12,50") } } },
        // A piece with cents and without a blank in the amount field, the amount in the empty
        // balance column: where the balances of the file run (each the one before plus the amounts
        // between, oldest or newest first), the row's balance does not follow, and read with its
        // last field as the amount the balances around it do.
        { "balance column, pieces with cents in the amount field, oldest first",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Schrauben;12,50;-12,50",
                "03.03.2024;Dübel;4,00;-4,20", "04.03.2024;Strom;-50,00;1.233,30",
                "05.03.2024;Gehalt;2.500,00;3.733,30", "06.03.2024;Kabel;7,5;-7,00" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00", "05.03.2024|Gehalt|2.500,00" },
            { { 2, balanceAmiss("-12,50", "12,50") }, { 3, balanceAmiss("-4,20", "4,00") },
                { 6, balanceAmiss("-7,00", "7,5") } } },
        { "balance column, pieces with cents in the amount field, newest first",
            { "Datum;Text;Betrag;Saldo", "05.03.2024;Gehalt;2.500,00;3.733,30", "04.03.2024;Strom;-50,00;1.233,30",
                "03.03.2024;Dübel;4,00;-4,20", "02.03.2024;Miete;-700,00;1.287,50",
                "01.03.2024;Schrauben;12,50;-12,50" },
            true, { "05.03.2024|Gehalt|2.500,00", "04.03.2024|Strom|-50,00", "02.03.2024|Miete|-700,00" },
            { { 3, balanceAmiss("-4,20", "4,00") }, { 5, nextBalanceAmiss("-12,50", "12,50") } } },
        // Rows that other rules refuse are read shifted: they do not stop the balances from running.
        { "balance column, a piece with cents among rows that other rules refuse",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Schrauben;12,50;-12,50",
                "03.03.2024;Strom;-50,00;1.237,50", "04.03.2024;Kabel; 3;-7,00", "05.03.2024;Dübel; 2;-4,00" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" },
            { { 2, balanceAmiss("-12,50", "12,50") }, { 4, blankFirst(" 3") }, { 5, blankFirst(" 2") } } },
        { "debit and credit columns, a credit in the empty balance column",
            { "Datum;Text;Soll;Haben;Saldo", "01.03.2024;Miete;700,00;;1.300,00", "02.03.2024;Erstattung;12,50;;7,00",
                "03.03.2024;Strom;50,00;;1.257,00", "04.03.2024;Gehalt;;2.500,00;3.757,00" },
            true, { "01.03.2024|Miete|700,00", "03.03.2024|Strom|50,00" },
            { { 2, balanceAmiss("7,00", "12,50") }, { 4, noAmount } } },
        // Without a balance, a row that fills both debit and credit where the other rows fill one:
        // a piece of the purpose in the debit, the debit moved into the empty credit. Amounts of
        // zero fill neither.
        { "debit and credit columns without a balance, a purpose spilling into the debit",
            { "Datum;Text;Soll;Haben", "01.03.2024;Miete;700,00;", "02.03.2024;Schrauben;12,50;7,00",
                "03.03.2024;Gehalt;;2.500,00", "04.03.2024;Strom;50,00;" },
            true, { "01.03.2024|Miete|700,00", "04.03.2024|Strom|50,00" },
            { { 2, onlyHere("Haben", "ein Betrag", "7,00", "12,50") }, { 3, noAmount } } },
        { "debit and credit columns without a balance, no row filling both",
            { "Datum;Text;Soll;Haben", "01.03.2024;Miete;700,00;", "02.03.2024;Schrauben;12,50;",
                "03.03.2024;Gehalt;;2.500,00", "04.03.2024;Strom;50,00;" },
            true, { "01.03.2024|Miete|700,00", "02.03.2024|Schrauben|12,50", "04.03.2024|Strom|50,00" },
            { { 3, noAmount } } },
        { "debit and credit columns without a balance, zero in the other on every row",
            { "Datum;Text;Soll;Haben", "01.03.2024;Miete;700,00;0,00", "02.03.2024;Schrauben;12,50;0,00",
                "03.03.2024;Gehalt;0,00;2.500,00", "04.03.2024;Strom;50,00;0,00" },
            true,
            { "01.03.2024|Miete|700,00", "02.03.2024|Schrauben|12,50", "03.03.2024|Gehalt|0,00",
                "04.03.2024|Strom|50,00" },
            {} },
        { "debit and credit columns without a balance, zero in the other on some rows",
            { "Datum;Text;Soll;Haben", "01.03.2024;Miete;700,00;0,00", "02.03.2024;Schrauben;12,50;",
                "03.03.2024;Gehalt;;2.500,00", "04.03.2024;Strom;50,00;" },
            true, { "01.03.2024|Miete|700,00", "02.03.2024|Schrauben|12,50", "04.03.2024|Strom|50,00" },
            { { 3, noAmount } } },
        // Balances that do not run, or that run with a gap a later balance follows, put no row in
        // doubt.
        { "balance column, balances that do not run",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;900,00",
                "03.03.2024;Gas;-40,00;100,00" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00" }, {} },
        { "balance column, a gap in the balances",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;1.250,00",
                "04.03.2024;Gas;-40,00;2.000,00", "05.03.2024;Brot;-2,20;1.997,80" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "04.03.2024|Gas|-40,00", "05.03.2024|Brot|-2,20" },
            {} },
        { "balance column, a balance out of line whose amount the balances around it confirm",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;1.250,00",
                "03.03.2024;Gas;-40,00;5.000,00", "04.03.2024;Brot;-2,20;1.207,80" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00", "04.03.2024|Brot|-2,20" },
            {} },
        { "balance column, a second section whose balances do not run",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;1.250,00", "",
                "Datum;Text;Betrag;Saldo", "03.03.2024;Gas;-40,00;2.000,00", "04.03.2024;Brot;-2,20;500,00" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00", "04.03.2024|Brot|-2,20" },
            {} },
        // Whole amounts throughout, or amounts padded with blanks, put no row in doubt.
        { "balance column, amounts padded with blanks",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;  -700,00; 1.300,00", "02.03.2024;Strom;   -50,00; 1.250,00",
                "03.03.2024;Gehalt; 2.500,00; 3.750,00" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gehalt|2.500,00" }, {} },
        { "balance column, whole amounts throughout",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700;1300", "02.03.2024;Strom;-50;1250",
                "03.03.2024;Gas;-40;" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00" }, {} },
        // Titles that name the date and the amount column are the titles whatever stands above
        // them; lines above are never booked, the titles never told.
        { "balances above the titles, rows with a currency column",
            { "Kontoinhaber;Max Mustermann", "01.12.2025;Anfangssaldo;1.234,56", "19.12.2025;Endsaldo;3.034,56",
                "Datum;Text;Betrag", "02.12.2025;Miete;-700,00;EUR", "03.12.2025;Gehalt;2.500,00;EUR" },
            true, { "02.12.2025|Miete|-700,00", "03.12.2025|Gehalt|2.500,00" },
            { { 0, noDate("Kontoinhaber") }, { 1, aboveTitles(3) }, { 2, aboveTitles(3) } } },
        { "a month without bookings",
            { "Kontoinhaber;Max Mustermann", "01.12.2025;Anfangssaldo;1.234,56", "Datum;Text;Betrag" }, true, {},
            { { 0, noDate("Kontoinhaber") }, { 1, aboveTitles(2) } } },
        { "titles alone", { "Datum;Text;Betrag" }, true, {}, {} },
        // An owner line with a word where the amount stands lies above the titles below it.
        { "owner line naming columns, two balances above the titles of one booking",
            { "Kontoinhaber;Max Mustermann;IBAN;DE12 3456", "01.12.2025;Anfangssaldo;1.234,56",
                "19.12.2025;Endsaldo;3.034,56", "Datum;Text;Betrag", "02.12.2025;Miete;-700,00" },
            true, { "02.12.2025|Miete|-700,00" },
            { { 0, noDate("Kontoinhaber") }, { 1, aboveTitles(3) }, { 2, aboveTitles(3) } } },
        { "owner line naming columns, a month without bookings",
            { "Kontoinhaber;Max Mustermann;IBAN;DE12 3456", "01.12.2025;Anfangssaldo;1.234,56", "Datum;Text;Betrag" },
            true, {}, { { 0, noDate("Kontoinhaber") }, { 1, aboveTitles(2) } } },
        // A column the titles do not name counts where at least half of the bookings fill it; a
        // booking without it is refused.
        { "closing balance below the rows without their currency column",
            { "Datum;Text;Betrag", "01.12.2025;Miete;-700,00;EUR", "02.12.2025;Strom;-50,00;EUR",
                "03.12.2025;Gehalt;2.500,00;EUR", "31.12.2025;Endsaldo;2.984,56" },
            true, { "01.12.2025|Miete|-700,00", "02.12.2025|Strom|-50,00", "03.12.2025|Gehalt|2.500,00" },
            { { 4, fewerThanMost(3, 4) } } },
        // Only bookings count for the width: lines without an amount do not make the untitled column
        // one that too few rows fill.
        { "dated lines without an amount among bookings with a currency column",
            { "Datum;Text;Betrag", "01.03.2024;Miete;-700,00;EUR", "02.03.2024;Vorgemerkt", "03.03.2024;Vorgemerkt",
                "04.03.2024;Vorgemerkt", "05.03.2024;Gehalt;2.500,00;EUR" },
            true, { "01.03.2024|Miete|-700,00", "05.03.2024|Gehalt|2.500,00" },
            { { 2, noAmount }, { 3, noAmount }, { 4, noAmount } } },
        // The titles again further down are the same titles: every section's rows are booked.
        { "two sections",
            { "Datum;Text;Betrag", "01.03.2024;Miete;-700,00", "02.03.2024;Strom;-50,00", "", "Datum;Text;Betrag",
                "03.04.2024;Miete;-700,00", "04.04.2024;Strom;-50,00", "05.04.2024;Gas;-40,00",
                "06.04.2024;Gehalt;2.500,00", "07.04.2024;Brot;-2,20" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.04.2024|Miete|-700,00",
                "04.04.2024|Strom|-50,00", "05.04.2024|Gas|-40,00", "06.04.2024|Gehalt|2.500,00",
                "07.04.2024|Brot|-2,20" },
            {} },
        { "two accounts, each with its owner line naming columns",
            { "Kontoinhaber;Max Mustermann;IBAN;DE12 3456", "Datum;Text;Betrag", "01.03.2024;Miete;-700,00",
                "02.03.2024;Strom;-50,00", "Kontoinhaber;Max Mustermann;IBAN;DE98 7654", "Datum;Text;Betrag",
                "03.03.2024;Gas;-40,00" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00" },
            { { 0, noDate("Kontoinhaber") }, { 4, noDate("Kontoinhaber") } } },
        { "a page header repeated under a preamble",
            { "Ums\xE4tze;;", "Datum;Text;Betrag", "01.03.2024;Miete;-700,00", "02.03.2024;Strom;-50,00", "Seite 2",
                "Datum;Text;Betrag", "03.03.2024;Gas;-40,00", "04.03.2024;Schrauben; 15;-12,50" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00" },
            { { 0, noDate("Umsätze") }, { 4, noDate("Seite 2") }, { 7, overHeader } } },
        // Exports in the manner of real banks book every row with its own amount, whatever the
        // amount looks like: whole amounts beside amounts with one and two decimals, a running
        // balance written as short as it goes, empty columns at the end, newest first.
        { "whole amounts beside one and two decimals, a running balance, newest first",
            { "Buchungstag;Verwendungszweck;Betrag;Saldo;;", "05.03.2024;Miete;-20;28948,7;;",
                "04.03.2024;Strom;-52,93;28968,7;;", "03.03.2024;Gehalt;1284;29021,63;;",
                "02.03.2024;Brot;-39,2;27737,63;;", "01.03.2024;Versicherung;-2856;27776,83;;" },
            true,
            { "05.03.2024|Miete|-20,00", "04.03.2024|Strom|-52,93", "03.03.2024|Gehalt|1.284,00",
                "02.03.2024|Brot|-39,20", "01.03.2024|Versicherung|-2.856,00" },
            {} },
        // Quoted fields under a preamble (an account line, an empty line, a balance, an empty
        // field), years of two digits, whole amounts, a creditor id and a mandate reference of
        // digits after the amount on some rows.
        { "quoted fields with references after whole amounts, under a preamble",
            { R"("Konto";"DE12 3456 7890 1234 5678 90")", "", R"("Kontostand";"1.234,56")", R"("")",
                R"("Buchungstag";"Verwendungszweck";"Betrag";"Gläubiger-ID";"Mandatsreferenz")",
                R"("19.04.24";"Lastschrift; Strom";"-48";"DE98ZZZ09999999999";"000001322985")",
                R"("20.04.24";"Miete";"-700,50";"";"")", R"("21.04.24";"Gehalt";"200";"";"")",
                R"("22.04.24";"Lastschrift Gas";"-39";"DE98ZZZ09999999999";"000001322986")" },
            true,
            { "19.04.2024|Lastschrift; Strom|-48,00", "20.04.2024|Miete|-700,50", "21.04.2024|Gehalt|200,00",
                "22.04.2024|Lastschrift Gas|-39,00" },
            { { 0, noDate("Konto") }, { 2, noDate("Kontostand") }, { 3, noDate("") } } },
        { "a currency without cents, dates year first, a balance with a point",
            { "Datum;Text;Betrag;Saldo;Währung", "2019.04.19.;Lebensmittel;-350;2345.56;HUF",
                "2019.04.20.;Gehalt;1290;3635.56;HUF", "2019.04.23.;Miete;-1000;2635.56;HUF" },
            true, { "19.04.2019|Lebensmittel|-350,00", "20.04.2019|Gehalt|1.290,00", "23.04.2019|Miete|-1.000,00" },
            {} },
        // Footer lines with words in every field below the bookings are no titles: the bookings
        // above them are booked.
        { "bookings followed by two footer lines",
            { "Datum;Text;Betrag", "01.03.2024;Miete;-700,00", "02.03.2024;Strom;-50,00", "Summe;Anzahl;Betrag",
                "Erstellt;von;Bank" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00" },
            { { 3, noDate("Summe") }, { 4, noDate("Erstellt") } } },
        { "one booking followed by two footer lines",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Tanken;2153;", "Summe der Umsätze;Anzahl;Buchungen;Ende",
                "Erstellt am;Seite;eins;von eins" },
            true, { "01.03.2024|Tanken|2.153,00" },
            { { 2, noDate("Summe der Umsätze") }, { 3, noDate("Erstellt am") } } },
        // A debit moved into the empty credit, where the balances run and the file keeps debit and
        // credit apart.
        { "debit and credit columns with a running balance, a debit moved into the credit",
            { "Datum;Text;Soll;Haben;Saldo", "01.03.2024;Miete;-700,00;;1.300,00",
                "02.03.2024;Gehalt;;2.500,00;3.800,00", "03.03.2024;Schrauben;15,50;-5,05;",
                "04.03.2024;Strom;-50,00;;3.744,95" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 2, noAmount }, { 3, onlyHere("Haben", "ein Betrag", "-5,05", "15,50") } } },
        // A balance where every other row leaves the column empty: the amount moved there.
        { "balance column empty on every other row",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Strom;-50,00;",
                "03.03.2024;Schrauben;15,50;-3,50", "04.03.2024;Gas;-40,00;" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "04.03.2024|Gas|-40,00" },
            { { 3, onlyHere("Saldo", "ein Betrag", "-3,50", "15,50") } } },
        // Balance-only lines are no bookings and vouch for no column: a booking that carries a
        // balance among rows free of doubt that leave the column empty (and end with its delimiter)
        // is refused where no balance confirms it, one row or two, with the balance lines or
        // without.
        { "balance-only lines among bookings whose balances do not run",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Kontostand;;1.000,00", "02.03.2024;Miete;-700,00;",
                "03.03.2024;Gehalt;2.500,00;2.750,00", "04.03.2024;Strom;-50,00;", "05.03.2024;Kontostand;;3.100,00" },
            true, { "02.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 1, noAmount }, { 3, onlyHere("Saldo", "ein Betrag", "2.750,00", "2.500,00") }, { 5, noAmount } } },
        { "balance-only lines among bookings two of which carry a balance",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Kontostand;;1.000,00", "02.03.2024;Miete;-700,00;",
                "03.03.2024;Gehalt;2.500,00;2.750,00", "04.03.2024;Strom;-50,00;2.650,00", "05.03.2024;Gas;-40,00;",
                "06.03.2024;Kontostand;;3.100,00" },
            true, { "02.03.2024|Miete|-700,00", "05.03.2024|Gas|-40,00" },
            { { 1, noAmount }, { 3, onlyHere("Saldo", "ein Betrag", "2.750,00", "2.500,00") },
                { 4, onlyHere("Saldo", "ein Betrag", "2.650,00", "-50,00") }, { 6, noAmount } } },
        // An opening and a closing balance line around one booking do not decide its width.
        { "one booking between two balance lines",
            { "Datum;Text;Betrag", "01.03.2024;Anfangssaldo;1.000,00", "05.03.2024;Miete;-700,00;EUR",
                "31.03.2024;Endsaldo;300,00" },
            true, { "05.03.2024|Miete|-700,00" }, { { 1, fewerThanMost(3, 4) }, { 3, fewerThanMost(3, 4) } } },
        // A whole number from the purpose in the amount field, the amount in the empty balance:
        // told where the balances run, as any other amount.
        { "balance column, a whole number from the purpose where the balances run",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Kabel;3;-7,00",
                "03.03.2024;Strom;-50,00;1.243,00" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" }, { { 2, balanceAmiss("-7,00", "3") } } },
        // A reference on one row alone, after columns it leaves empty, is no moved amount: the
        // field after the amount field holds none.
        { "a reference on one row alone after empty columns",
            { "Datum;Text;Betrag;Gläubiger-ID;Mandatsreferenz;Kundenreferenz",
                "01.03.2024;Lastschrift Strom;-48;DE98ZZZ09999999999;000001322985;", "02.03.2024;Miete;-700,50;;;",
                "03.03.2024;Gehalt;200;;;000123" },
            true, { "01.03.2024|Lastschrift Strom|-48,00", "02.03.2024|Miete|-700,50", "03.03.2024|Gehalt|200,00" },
            {} },
        // A mandate reference of digits right after the amount, on one row alone, is no amount
        // moved there.
        { "a mandate reference of digits after the amount on one row alone",
            { "Datum;Text;Betrag;Mandatsreferenz", "01.03.2024;Miete;-700,00;", "02.03.2024;Strom;-48;000001322985",
                "03.03.2024;Gehalt;2.500,00;" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-48,00", "03.03.2024|Gehalt|2.500,00" }, {} },
        // A file that pads its columns with blanks puts no row in doubt for a blank before its
        // amount.
        { "columns padded with blanks but the balance",
            { "Datum;Text;Betrag;Saldo;Notiz;Währung", "01.03.2024;Miete; -700,00;1.300,00; Januar; EUR",
                "02.03.2024;Strom; -50,00;1.250,00; Abschlag; EUR" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00" }, {} },
        // A column whose amounts have both signs on rows filling it alone is no debit column:
        // balance-only lines make the column after it no credit column, whatever its title.
        { "balance-only lines under a column titled otherwise, amounts of both signs",
            { "Datum;Text;Betrag;Stand", "01.03.2024;Kontostand;;1.000,00", "02.03.2024;Miete;-700,00;",
                "03.03.2024;Gehalt;2.500,00;2.750,00", "04.03.2024;Strom;-50,00;", "05.03.2024;Bonus;100,00;" },
            true, { "02.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00", "05.03.2024|Bonus|100,00" },
            { { 1, noAmount }, { 3, onlyHere("Stand", "ein Betrag", "2.750,00", "2.500,00") } } },
        // A running balance in the column after the amount makes it no credit column, whatever its
        // title, and balance-only lines there do not either.
        { "a running balance titled as no balance, amounts of one sign",
            { "Datum;Text;Betrag;Stand", "01.03.2024;Kontostand;;1.000,00", "02.03.2024;Miete;-700,00;",
                "03.03.2024;Strom;-50,00;250,00", "04.03.2024;Gas;-40,00;", "05.03.2024;Brot;-10,00;200,00" },
            true,
            { "02.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00", "04.03.2024|Gas|-40,00",
                "05.03.2024|Brot|-10,00" },
            { { 1, noAmount } } },
        // Where the balances run, a row whose balance follows from its amount is sound, a blank
        // before its amount too.
        { "balance column, a blank before an amount its balance confirms",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom; -50,00;1.250,00",
                "03.03.2024;Gas;-40,00;1.210,00" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00" }, {} },
        // Rows that can be read as they stand and with their purpose joined with the amount field
        // are judged by the plain rows alone: no row in doubt vouches for another.
        { "two rows read two ways filling a balance column the plain rows leave empty",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Schrauben;15;-30,40;",
                "03.03.2024;Duebel;15;-29,09;", "04.03.2024;Strom;-50,00;" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 2, onlyHere("Saldo", "ein Betrag", "-30,40", "15") },
                { 3, onlyHere("Saldo", "ein Betrag", "-29,09", "15") } } },
        { "a row refused for a blank before its amount beside a row read two ways",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Schrauben; 15;-30,40;",
                "03.03.2024;Duebel;15;-29,09;", "04.03.2024;Strom;-50,00;" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 2, blankFirst(" 15") }, { 3, onlyHere("Saldo", "ein Betrag", "-29,09", "15") } } },
        { "a row refused for a word in its amount field beside a row read two ways",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Schrauben;lang;-30,40;",
                "03.03.2024;Duebel;15,50;-29,09;", "04.03.2024;Strom;-50,00;" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 2, QString::fromUtf8("kein gültiger Betrag \"lang\"") },
                { 3, onlyHere("Saldo", "ein Betrag", "-29,09", "15,50") } } },
        { "a row read two ways under currency and reference columns, a refused row beside it",
            { "Datum;Text;Betrag;Waehrung;Referenz", "01.03.2024;Miete;-700,00;EUR;000001322985",
                "02.03.2024;Strom;-50,00;EUR;", "03.03.2024;Schrauben;lang;-12,00;EUR",
                "04.03.2024;Duebel;15,50;-22,60;EUR" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00" },
            { { 3, QString::fromUtf8("kein gültiger Betrag \"lang\"") },
                { 4, onlyHere("Waehrung", "ein Betrag", "-22,60", "15,50") } } },
        { "a balance-only line beside a row alone carrying a balance",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Schrauben;15;-21,01", "02.03.2024;Miete;-700,00;",
                "03.03.2024;Kontostand;;1.000,00", "04.03.2024;Strom;-50,00;" },
            true, { "02.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 1, onlyHere("Saldo", "ein Betrag", "-21,01", "15") }, { 3, noAmount } } },
        { "a balance-only line beside a row read two ways",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Schrauben;15;-21,01;", "02.03.2024;Miete;-700,00;",
                "03.03.2024;Kontostand;;1.000,00", "04.03.2024;Strom;-50,00;" },
            true, { "02.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 1, onlyHere("Saldo", "ein Betrag", "-21,01", "15") }, { 3, noAmount } } },
        { "half of a short file read two ways",
            { "Datum;Text;Betrag;Waehrung", "01.03.2024;Miete;-700,00;EUR", "02.03.2024;Schrauben;15;-25,20;EUR",
                "03.03.2024;Strom;-50,00;EUR", "04.03.2024;Duebel;15;-25,20;EUR" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" },
            { { 2, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (5 statt 4)") },
                { 4, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (5 statt 4)") } } },
        { "balance-only lines agreeing with each other between bookings whose balances do not run",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Kontostand;;3.290,00",
                "03.03.2024;Kontostand;;3.290,00", "04.03.2024;Gehalt;2.500,00;5.000,00" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Gehalt|2.500,00" }, { { 2, noAmount }, { 3, noAmount } } },
        // A second delimiter in the purpose moves the amount two fields on: the plain rows leave
        // empty the credit the row fills as it stands, whatever its joined reading holds.
        { "debit and credit columns, a row moved by two delimiters",
            { "Datum;Text;Soll;Haben;Saldo", "01.03.2024;Miete;700,00;;1.300,00", "02.03.2024;Posten;3,99;7,5;584,47;;",
                "03.03.2024;Strom;50,00;;1.250,00" },
            true, { "01.03.2024|Miete|700,00", "03.03.2024|Strom|50,00" },
            { { 2, onlyHere("Haben", "ein Betrag", "7,5", "3,99") } } },
        // A row refused for more fields than the titles with an amount after them vouches for no
        // width: the row beside it read two ways is wider than the file too.
        { "a row wider than the titles with an amount after them beside a row read two ways",
            { "Datum;Text;Betrag;Referenz", "16.06.2024;Posten;1.200,00; 3m;-133,01;000001322985",
                "20.06.2024;Schrauben;200;-820,28;000001322986" },
            true, {},
            { { 1, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (6 statt 4)") },
                { 2, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (5 statt 4)") } } },
        // A reference is no amount: an untitled column of them is a column of the file.
        { "an untitled column of references on every row",
            { "Datum;Text;Betrag", "01.03.2024;Miete;-700,00;000001322985", "02.03.2024;Strom;-50,00;000001322986",
                "03.03.2024;Gehalt;2.500,00;000001322987" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gehalt|2.500,00" }, {} },
        // The titles are the first line naming the columns; a second page's line naming them
        // otherwise is no booking and costs no row.
        { "a continuation line between the bookings",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Strom;-50,00;",
                "Seite 2;Fortsetzung;Betrag in EUR", "03.03.2024;Gas;-40,00;", "04.03.2024;Gehalt;2.500,00;" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00",
                "04.03.2024|Gehalt|2.500,00" },
            { { 3, noDate("Seite 2") } } },
        { "a continuation line below refused rows",
            { "Datum;Text;Betrag", "01.03.2024;Schrauben;lang;-12,00", "Seite 2;Fortsetzung;Betrag in EUR",
                "02.03.2024;Miete;-700,00", "03.03.2024;Strom;-50,00" },
            true, { "02.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" },
            { { 1, QString::fromUtf8("kein gültiger Betrag \"lang\"") }, { 2, noDate("Seite 2") } } },
        { "titles of a month without bookings, then footer lines",
            { "Datum;Text;Betrag", "Summe;Anzahl;Betrag", "Erstellt;von;Bank" }, true, {},
            { { 1, noDate("Summe") }, { 2, noDate("Erstellt") } } },
        // A column after the balance: a row whose amount moved into the balance and whose balance
        // moved into that column is told by the rows free of doubt, which leave it empty, whether
        // the rows end with the delimiter or not, and whichever column follows.
        { "a moved row filling the column after the balance, rows ending with the delimiter",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-700,00;7.300,00;",
                "02.03.2024;Schrauben;15;-30,40;7.269,60;", "03.03.2024;Strom;-50,00;7.219,60;" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" },
            { { 2, onlyHereJoined("Mandat", "7.269,60", "15", "-30,40") } } },
        { "a moved row filling the column after the balance, rows without the last delimiter",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-700,00;7.300,00",
                "02.03.2024;Schrauben;15;-30,40;7.269,60", "03.03.2024;Strom;-50,00;7.219,60" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Strom|-50,00" },
            { { 2, onlyHereJoined("Mandat", "7.269,60", "15", "-30,40") } } },
        { "a moved row last, filling a creditor id after the balance, a mandate on another row",
            { "Datum;Text;Betrag;Saldo;Glaeubiger-ID;Mandatsreferenz", "01.03.2024;Miete;-700,00;7.300,00;;",
                "02.03.2024;Strom;-50,00;7.250,00;DE98ZZZ09999999999;000001322985",
                "03.03.2024;Schrauben;15,50;-30,40;1.234,00;;" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00" },
            { { 3, onlyHereJoined("Glaeubiger-ID", "1.234,00", "15,50", "-30,40") } } },
        // Every row ends with the delimiter: a row carrying a balance has as many fields as the rows
        // that leave it empty and ends as they do, so that joined it would have fewer than they:
        // it is read one way, whether its balance follows or not.
        { "a balance on some rows, every row ending with the delimiter",
            { "Datum;Text;Betrag;Saldo;", "01.03.2024;Miete;-700,00;;", "02.03.2024;Gehalt;2.500,00;2.750,00;",
                "03.03.2024;Strom;-50,00;;", "04.03.2024;Gas;-40,00;9.999,00;" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Gehalt|2.500,00", "03.03.2024|Strom|-50,00",
                "04.03.2024|Gas|-40,00" },
            {} },
        // Two rows without the delimiter the rows free of doubt end with: each is read two ways, and
        // neither vouches for the other.
        { "two moved rows without the last delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "02.03.2024;Schrauben;15;-30,40",
                "03.03.2024;Duebel;15;-29,09", "04.03.2024;Strom;-50,00;" },
            true, { "01.03.2024|Miete|-700,00", "04.03.2024|Strom|-50,00" },
            { { 2, onlyHere("Saldo", "ein Betrag", "-30,40", "15") },
                { 3, onlyHere("Saldo", "ein Betrag", "-29,09", "15") } } },
        // A wider row in a short file sets no width where the rows around it are no opening and
        // closing balance.
        { "a wider row between two narrower ones",
            { "Datum;Text;Betrag", "01.03.2024;Miete;-700,00", "02.03.2024;Strom;-50,00;EUR", "03.03.2024;Brot;-3,50" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Brot|-3,50" }, { { 2, overHeader } } },
        { "a row moved by two delimiters between rows with a currency, rows ending with the delimiter",
            { "Datum;Text;Betrag;Waehrung;Saldo", "01.03.2024;Miete;-700,00;EUR;",
                "02.03.2024;Schrauben;4;Stk;-30,40;EUR", "03.03.2024;Brot;-3,50;EUR;" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Brot|-3,50" },
            { { 2, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (6 statt 5)") } } },
        { "a row moved by two delimiters between rows with a currency, rows without the last delimiter",
            { "Datum;Text;Betrag;Waehrung;Saldo", "01.03.2024;Miete;-700,00;EUR",
                "02.03.2024;Schrauben;4;Stk;-30,40;EUR", "03.03.2024;Brot;-3,50;EUR" },
            true, { "01.03.2024|Miete|-700,00", "03.03.2024|Brot|-3,50" },
            { { 2, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (6 statt 5)") } } },
        // A balance on every row: the rows that agree with each other are the file's rows, and the
        // untitled columns they fill are the file's.
        { "an untitled currency after a balance on every row",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00;EUR",
                "02.03.2024;Strom;-50,00;1.250,00;EUR", "03.03.2024;Gehalt;2.500,00;3.750,00;EUR" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gehalt|2.500,00" }, {} },
        { "an untitled currency after a balance on every row, rows ending with the delimiter",
            { "Datum;Text;Betrag;Saldo;", "01.03.2024;Miete;-700,00;1.300,00;EUR;",
                "02.03.2024;Strom;-50,00;1.250,00;EUR;", "03.03.2024;Gehalt;2.500,00;3.750,00;EUR;" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gehalt|2.500,00" }, {} },
        { "two untitled references after a balance on every row",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00;DE98ZZZ09999999999;000001322985",
                "02.03.2024;Strom;-50,00;1.250,00;DE98ZZZ09999999999;000001322986",
                "03.03.2024;Gehalt;2.500,00;3.750,00;DE98ZZZ09999999999;000001322987" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gehalt|2.500,00" }, {} },
        { "two untitled references after a balance on some rows",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00;DE98ZZZ09999999999;000001322985",
                "02.03.2024;Strom;-50,00;1.250,00", "03.03.2024;Gas;-40,00;1.210,00",
                "04.03.2024;Gehalt;2.500,00;3.710,00;DE98ZZZ09999999999;000001322987" },
            true,
            { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Gas|-40,00",
                "04.03.2024|Gehalt|2.500,00" },
            {} },
        // Where every booking is read two ways, a column after the titles is the file's only where
        // more rows fill it than not: one moved row beside one sound row sets no width.
        { "a balance on every row, a moved row wider than the titles beside a sound one",
            { "Datum;Text;Betrag;Saldo;Info;", "01.03.2024;Gehalt 1;3;-755,24;;Dauerauftrag;",
                "01.03.2024;Gehalt 2;-924,81;-3654,19;;" },
            true, { "01.03.2024|Gehalt 2|-924,81" },
            { { 1, QString::fromUtf8("sie hat mehr Felder als die Kopfzeile (6 statt 5)") } } },
        // Two balances that follow from each other through the amounts between them confirm each
        // other: the first of them too.
        { "the first of two balances",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;1.300,00", "02.03.2024;Strom;-50,00;1.250,00",
                "03.03.2024;Brot;-3,50" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Strom|-50,00", "03.03.2024|Brot|-3,50" }, {} },
        { "a closing balance on each day's last booking, the other rows without its delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00", "01.03.2024;Strom;-50,00;1.250,00",
                "02.03.2024;Brot;-3,50", "02.03.2024;Gas;-40,00;1.206,50", "03.03.2024;Kaffee;-2,00",
                "03.03.2024;Gehalt;2.500,00;3.704,50" },
            true,
            { "01.03.2024|Miete|-700,00", "01.03.2024|Strom|-50,00", "02.03.2024|Brot|-3,50", "02.03.2024|Gas|-40,00",
                "03.03.2024|Kaffee|-2,00", "03.03.2024|Gehalt|2.500,00" },
            {} },
        { "a closing balance on each day's last booking, the other rows with its delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "01.03.2024;Strom;-50,00;1.250,00",
                "02.03.2024;Brot;-3,50;", "02.03.2024;Gas;-40,00;1.206,50", "03.03.2024;Kaffee;-2,00;",
                "03.03.2024;Gehalt;2.500,00;3.704,50" },
            true,
            { "01.03.2024|Miete|-700,00", "01.03.2024|Strom|-50,00", "02.03.2024|Brot|-3,50", "02.03.2024|Gas|-40,00",
                "03.03.2024|Kaffee|-2,00", "03.03.2024|Gehalt|2.500,00" },
            {} },
        { "a closing balance on each day's last booking, newest first",
            { "Datum;Text;Betrag;Saldo", "03.03.2024;Gehalt;2.500,00;3.704,50", "03.03.2024;Kaffee;-2,00",
                "02.03.2024;Gas;-40,00;1.206,50", "02.03.2024;Brot;-3,50", "01.03.2024;Strom;-50,00;1.250,00",
                "01.03.2024;Miete;-700,00" },
            true,
            { "03.03.2024|Gehalt|2.500,00", "03.03.2024|Kaffee|-2,00", "02.03.2024|Gas|-40,00", "02.03.2024|Brot|-3,50",
                "01.03.2024|Strom|-50,00", "01.03.2024|Miete|-700,00" },
            {} },
        // Where no plain row speaks against a row read two ways, it is booked as it stands: every
        // row here carries a balance, and the balances do not run.
        { "every row read two ways, balances that do not run",
            { "Datum;Text;Betrag;Saldo;", "01.03.2024;Miete;-700,00;1.300,00;", "02.03.2024;Schrauben;15;-12,50;",
                "03.03.2024;Strom;-50,00;1.250,00;" },
            true, { "01.03.2024|Miete|-700,00", "02.03.2024|Schrauben|15,00", "03.03.2024|Strom|-50,00" }, {} },
    };
    const struct
    {
        const char* name;
        QByteArray end;
    } ends[]
        = { { "LF", "\n" }, { "CR LF", "\r\n" }, { "CR CR LF", "\r\r\n" }, { "runs of empty lines", "\r\n\r\n\n" } };
    // The shapes the reader, which explains the whole file, reads otherwise than these rows were
    // written: the reference reader, which defines the verdict, books other rows of them, or refuses
    // a row for another reason. Their bookings are held to the reference's (readAsTheReference).
    static const QByteArrayList asTheReference { "a balance-only line beside a row alone carrying a balance",
        "a balance-only line beside a row read two ways",
        "a moved row last, filling a creditor id after the balance, a mandate on another row",
        "a row read two ways under currency and reference columns, a refused row beside it",
        "a row refused for a blank before its amount beside a row read two ways",
        "a row refused for a word in its amount field beside a row read two ways",
        "a row wider than the titles with an amount after them beside a row read two ways",
        "a wider row between two narrower ones", "balance column, a piece with cents after the delimiter",
        "balance column, a piece with cents among rows that other rules refuse",
        "balance column, a second section whose balances do not run",
        "balance column, a whole number from the purpose where the balances run",
        "balance column, empty on a row whose purpose holds the delimiter",
        "balance column, one row alone, its purpose holding the delimiter",
        "balance column, pieces with cents in the amount field, newest first",
        "balance column, pieces with cents in the amount field, oldest first",
        "balance-only lines among bookings two of which carry a balance",
        "balance-only lines among bookings whose balances do not run",
        "balance-only lines under a column titled otherwise, amounts of both signs",
        "closing balance below the rows without their currency column",
        "debit and credit columns with a running balance, a debit moved into the credit",
        "debit and credit columns without a balance, a purpose spilling into the debit",
        "debit and credit columns, a credit in the empty balance column",
        "debit and credit columns, a row moved by two delimiters",
        "debit and credit columns, purposes spilling into the debit", "delimiter at every line end",
        "every row read two ways, balances that do not run", "every row sloppy",
        "first row without an amount, one field wider", "half of a short file read two ways",
        "one booking between two balance lines", "sloppy rows in the majority",
        "two moved rows without the last delimiter",
        "two rows read two ways filling a balance column the plain rows leave empty",
        "untitled column not on every booking", "untitled column on every row",
        "untitled column, a sloppy row without it" };
    for (const auto& file : files) {
        for (const auto& end : ends) {
            QByteArrayList lines;
            for (const QByteArray& line : file.lines)
                lines << line + end.end;
            QTest::addRow("%s, %s", file.name, end.name)
                << lines << file.header << file.columns << file.booked << file.refused << file.delimiter
                << asTheReference.contains(file.name);
        }
    }
}

namespace {

QString germanAmount(long long cents);

// A shape the reader reads otherwise than the table once said, because the reference reader, which
// defines the verdict, decides otherwise: the bookings ("purpose|amount", in file order) are the
// reference's, in the real run and the dry run, and every other line below the titles is told. A
// shape the reference cannot read (no titles told, fields in quotes) is skipped.
void readAsTheReference(const QByteArrayList& lines, bool header, const QList<int>& columns, char delimiter)
{
    const QByteArray content = lines.join();
    if (!header || content.contains('"'))
        QSKIP("the reference reader reads no quotes and needs the titles");
    QStringList expected;
    for (const CsvReference::Line& line :
        CsvReference::read(content, delimiter, { columns.at(0), columns.at(1), columns.at(2) })) {
        if (line.verdict == CsvReference::Verdict::Booked)
            expected << QString::fromUtf8(line.fields.value(columns.at(1)) + '|')
                    + germanAmount(CsvReference::centsOf(line.amount));
    }
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "konto.csv", content);
    ColumnAssignment assignment = ImportTest::assignment(
        { { columns[0], Import::eDatum }, { columns[1], Import::eVerwendungszweck }, { columns[2], Import::eBetrag } });
    for (const bool simulate : { false, true }) {
        auto target = YRNImportTarget::create();
        ImportExternData facade;
        ImportTest::run(facade, path, target.get(), simulate, delimiter, &assignment, header);
        QStringList rows;
        if (simulate) {
            const ImportRecordSet& records = facade.getLastSimulatedImport();
            for (int row = 0; row < records.getRowCount(); ++row) {
                rows << ImportTest::text(records.getValue(row, columns[1])) + '|'
                        + ImportTest::text(records.getValue(row, columns[2]));
            }
        } else {
            for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row) {
                rows << ImportTest::cell(target.get(), row, "Verwendungszweck") + '|'
                        + ImportTest::cell(target.get(), row, "Betrag");
            }
        }
        QCOMPARE(rows, expected);
    }
}

} // namespace

void TestGleanerCsv::moreFieldsThanTheHeader()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(bool, header);
    QFETCH(QList<int>, columns);
    QFETCH(QStringList, booked);
    QFETCH(RowReasons, refused);
    QFETCH(char, delimiter);
    QFETCH(bool, asTheReference);
    if (asTheReference) {
        readAsTheReference(lines, header, columns, delimiter);
        return;
    }
    QList<int> fileLines;
    int fileLine = 1;
    for (const QByteArray& line : lines) {
        fileLines << fileLine;
        fileLine += int(line.count('\n'));
    }
    QString message;
    for (int index = 0; index < lines.size(); ++index) {
        if (!refused.contains(index))
            continue;
        QString reason = refused.value(index);
        for (int other = 0; other < lines.size(); ++other)
            reason.replace(QStringLiteral("@%1)").arg(other), QStringLiteral("%1)").arg(fileLines.at(other)));
        message += QString::fromUtf8("Zeile %1: %2, die Zeile wird nicht übernommen.<br>")
                       .arg(fileLines.at(index))
                       .arg(reason);
    }
    if (!message.isEmpty())
        message.prepend(QStringLiteral("Fehler beim Analysieren der Daten aus der Importdatei.<br>"));
    // A file of which no row is booked fails the run and says so.
    if (booked.isEmpty()) {
        message += QString::fromUtf8("%1Die Importdatei enthält keine Buchung, die übernommen werden konnte.")
                       .arg(message.isEmpty() ? QString() : QStringLiteral("<br>"));
    }
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "konto.csv", lines.join());
    ColumnAssignment assignment = ImportTest::assignment(
        { { columns[0], Import::eDatum }, { columns[1], Import::eVerwendungszweck }, { columns[2], Import::eBetrag } });
    for (const bool simulate : { false, true }) {
        auto target = YRNImportTarget::create();
        ImportExternData facade;
        QCOMPARE(ImportTest::run(facade, path, target.get(), simulate, delimiter, &assignment, header),
            booked.isEmpty() ? Import::eImportFailed
                : simulate   ? Import::eImportSimulated
                             : Import::eImportDone);
        QCOMPARE(ImportTest::text(facade.getErrorMsg()), message);
        QStringList rows;
        if (simulate) {
            const ImportRecordSet& records = facade.getLastSimulatedImport();
            for (int row = 0; row < records.getRowCount(); ++row) {
                QStringList cells;
                // The dry run shows each value at its file column.
                for (const int column : columns)
                    cells << ImportTest::text(records.getValue(row, column));
                rows << cells.join(QLatin1Char('|'));
            }
        } else {
            for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row) {
                rows << ImportTest::cell(target.get(), row, "Datum") + '|'
                        + ImportTest::cell(target.get(), row, "Verwendungszweck") + '|'
                        + ImportTest::cell(target.get(), row, "Betrag");
            }
        }
        QCOMPARE(rows, booked);
    }
}

namespace {

// The file as the reference reader, which reads no quotes, can take it: a field in quotes without
// its quotes, a delimiter in it a blank.
QByteArray withoutQuotes(const QByteArray& content, char delimiter)
{
    QByteArray plain;
    bool quoted = false;
    for (const char character : content) {
        if (character == '"')
            quoted = !quoted;
        else
            plain += quoted && character == delimiter ? ' ' : character;
    }
    return plain;
}

// A bank file made by the generated test, with what the rules make of it.
struct GeneratedFile
{
    QByteArray content;
    // The bookings as "date|purpose|amount", in file order.
    QStringList booked;
    // The file lines that must be refused: every line that is neither booked nor the titles.
    QSet<int> refused;
    int titlesLine = 0;
    // A well-formed export: every row booked, only the lines around the bookings refused.
    bool wellFormed = false;
    // The first line of a row whose purpose holds the delimiter, for the report.
    QList<int> moved;
    // The moved rows ("date|purpose|") that no row read one way tells from a sound row.
    QStringList untellable;
    // The sound rows that look like moved rows: they fill with an amount a column the rows free of
    // doubt leave empty, and only balances that follow from each other may confirm them.
    QStringList doubted;
};

enum class Layout
{
    // Datum;Text;Betrag
    Amount,
    // ... and ;EUR on every row, without a title
    Currency,
    // Datum;Text;Betrag;Referenz, a mandate reference of digits on some rows
    Reference,
    // Datum;Text;Betrag;Saldo, the balance on some rows
    Balance,
    // Datum;Text;Soll;Haben;Saldo, the amount taken from the debit
    DebitCredit,
    // Datum;Text;Soll;Haben, the amount taken from the debit
    DebitCreditWithoutBalance,
    // Well-formed exports in the manner of real banks, every field that holds the delimiter in
    // quotes: whole amounts beside one- and two-decimal ones with a running balance and empty
    // columns at the end, newest first;
    RunningWholeAmounts,
    // quoted fields under a preamble (an account line, an empty line, a balance line, `""`), years
    // of two digits, whole amounts, a creditor id and a numeric mandate reference after the amount;
    QuotedReferences,
    // a currency without cents, dates written `2019.04.19.` and a balance with a point;
    CurrencyWithoutCents,
    // bookings and balance-only lines (`Kontostand`, no amount) under a balance column that most
    // rows leave empty, then two footer lines with words in every field.
    BalanceLinesAndFooter,
    // Every file draws each of its choices on its own: the columns after the amount, how the
    // balance is filled and whether it runs, how the rows end, how many rows, and none to three
    // moved rows (a file without one is well-formed).
    Spanned,
    // Small files of every choice on its own, each compared with the reference reader.
    Explained,
};

// An amount as the data tree shows it: thousands grouped, two decimals.
QString germanAmount(long long cents)
{
    const long long size = cents < 0 ? -cents : cents;
    QString whole = QString::number(size / 100);
    for (int at = int(whole.size()) - 3; at > 0; at -= 3)
        whole.insert(at, QLatin1Char('.'));
    return QString(cents < 0 ? "-" : "") + whole + ',' + QString::number(size % 100).rightJustified(2, '0');
}

// A well-formed export of one of the real banks' layouts, made from the generator.
GeneratedFile wellFormedFile(std::mt19937& random, Layout layout, const QByteArray& end)
{
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };
    // An amount as banks write it: no decimals where there are none, one where the second is 0.
    const auto written = [](long long cents, char separator) {
        const long long size = cents < 0 ? -cents : cents;
        QByteArray text = QByteArray(cents < 0 ? "-" : "") + QByteArray::number(size / 100);
        if (size % 100 != 0 && size % 10 == 0)
            text += separator + QByteArray::number(size % 100 / 10);
        else if (size % 100 != 0)
            text += separator + QByteArray::number(size % 100).rightJustified(2, '0');
        return text;
    };
    // Cents of an amount: a whole one, one with a single decimal or with two.
    const auto amount = [&random]() {
        const long long size = int(random() % 300000) + 100;
        const int form = int(random() % 3);
        const long long value = form == 0 ? size / 100 * 100 : form == 1 ? size / 10 * 10 : size;
        return random() % 3 == 0 ? value : -value;
    };
    static const char* const purposes[] = { "Miete", "Strom", "Gehalt", "Brot", "Versicherung", "Tanken" };
    GeneratedFile file;
    file.wellFormed = true;
    int line = 0;
    const auto add = [&](const QByteArray& content) {
        file.content += content + end;
        return ++line;
    };
    const auto quote = [](const QByteArray& text) { return '"' + text + '"'; };
    // A purpose, in quotes where it holds the delimiter.
    const auto purpose = [&](QByteArray& shown) {
        shown = pick(purposes);
        if (!chance(20))
            return shown;
        shown += "; Nr. " + QByteArray::number(int(random() % 90) + 10);
        return quote(shown);
    };
    const int count = int(random() % 12) + 1;
    QByteArray shown;
    if (layout == Layout::RunningWholeAmounts) {
        // Newest first: the balance of each row is the one of the row below plus its amount.
        file.titlesLine = add(
            chance(50) ? "Buchungstag;Verwendungszweck;Betrag;Saldo;;" : "Buchungstag;Verwendungszweck;Betrag;Saldo");
        std::vector<long long> amounts(std::size_t(count), 0);
        for (long long& value : amounts)
            value = amount();
        long long balance = int(random() % 5000000);
        for (const long long value : amounts)
            balance += value;
        for (int index = 0; index < count; ++index) {
            const QByteArray date = QByteArray::number(28 - index % 28).rightJustified(2, '0') + ".03.2024";
            const QByteArray field = purpose(shown);
            add(date + ';' + field + ';' + written(amounts[std::size_t(index)], ',') + ';' + written(balance, ',')
                + ";;");
            file.booked << QString::fromLatin1(date + '|' + shown + '|') + germanAmount(amounts[std::size_t(index)]);
            balance -= amounts[std::size_t(index)];
        }
        return file;
    }
    if (layout == Layout::QuotedReferences) {
        file.refused << add(R"("Konto";"DE12 3456 7890 1234 5678 90")");
        add("");
        file.refused << add(R"("Kontostand";"1.234,56")");
        file.refused << add(R"("")");
        file.titlesLine = add(R"("Buchungstag";"Verwendungszweck";"Betrag";"Gläubiger-ID";"Mandatsreferenz")");
        for (int index = 0; index < count; ++index) {
            const QByteArray date = QByteArray::number(index % 28 + 1).rightJustified(2, '0') + ".04.24";
            const QByteArray field = purpose(shown);
            const long long value = amount();
            const bool debit = chance(50);
            add(quote(date) + ';' + (field.startsWith('"') ? field : quote(field)) + ';' + quote(written(value, ','))
                + ';' + quote(debit ? "DE98ZZZ09999999999" : "") + ';'
                + quote(debit ? QByteArray::number(int(random() % 100000)).rightJustified(12, '0') : ""));
            file.booked << QString::fromLatin1(date.left(6) + "2024|" + shown + '|') + germanAmount(value);
        }
        return file;
    }
    if (layout == Layout::CurrencyWithoutCents) {
        file.titlesLine = add("Datum;Text;Betrag;Saldo;W\xE4hrung");
        for (int index = 0; index < count; ++index) {
            const int day = index % 28 + 1;
            const QByteArray date = "2019.04." + QByteArray::number(day).rightJustified(2, '0') + '.';
            const QByteArray field = purpose(shown);
            const long long value = amount() / 100 * 100;
            const long long balance = int(random() % 1000000);
            add(date + ';' + field + ';' + written(value, '.') + ';' + QByteArray::number(balance / 100) + '.'
                + QByteArray::number(balance % 100).rightJustified(2, '0') + ";HUF");
            file.booked << QString::fromLatin1(
                               QByteArray::number(day).rightJustified(2, '0') + ".04.2019|" + shown + '|')
                    + germanAmount(value);
        }
        return file;
    }
    // Balance-only lines (that agree with nothing) among bookings, then a footer. A balance on a
    // booking where the other rows leave the column empty reads as an amount moved there by a
    // delimiter in the purpose unless another balance confirms it: the bookings hold none, or at
    // least two that run.
    file.titlesLine = add("Datum;Text;Betrag;Saldo");
    long long running = int(random() % 500000);
    std::vector<char> balances(static_cast<std::size_t>(count));
    for (std::size_t index = 0; index < balances.size(); ++index)
        balances[index] = chance(30) ? 1 : 0;
    if (std::count(balances.begin(), balances.end(), 1) == 1)
        std::fill(balances.begin(), balances.end(), 0);
    for (int index = 0; index < count; ++index) {
        const QByteArray date = QByteArray::number(index % 28 + 1).rightJustified(2, '0') + ".03.2024";
        if (chance(25))
            file.refused << add(date + ";Kontostand;;" + written(int(random() % 500000), ','));
        const QByteArray field = purpose(shown);
        const long long value = amount();
        running += value;
        add(date + ';' + field + ';' + written(value, ',') + ';'
            + (balances[std::size_t(index)] ? written(running, ',') : QByteArray()));
        file.booked << QString::fromLatin1(date + '|' + shown + '|') + germanAmount(value);
    }
    file.refused << add("Summe der Ums\xE4tze;Anzahl;Buchungen;Ende");
    file.refused << add("Erstellt am;Seite;eins;von eins");
    return file;
}

// A file of the layout: maybe an owner line, a period line, dated opening and closing balances
// above the titles, one to three sections under the same titles, and among sound rows (some with
// the delimiter in their purpose in quotes, balances left empty on some rows) one to three rows
// whose purpose holds the delimiter unquoted: a piece of the purpose (a whole number, one with
// cents, a word, a blank before a number) takes the amount field and every field after it moves
// on. Most files with a balance have running balances, oldest or newest first; there may be
// balance-only lines (agreeing with the balance beside them or not), a second page's line naming
// the columns otherwise, footer lines, and in the currency layout a closing balance without the
// currency. A moved row that the rows read one way cannot tell from a sound row (none of them
// leaves empty the column its amount moved into, or the file has none) is untellable.
GeneratedFile spannedFile(std::mt19937& random, const QByteArray& end);

GeneratedFile generatedFile(std::mt19937& random, Layout layout, const QByteArray& end)
{
    if (layout == Layout::Spanned)
        return spannedFile(random, end);
    if (layout > Layout::DebitCreditWithoutBalance)
        return wellFormedFile(random, layout, end);
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };
    const auto cents = [&random](bool sign) {
        const long long value = int(random() % 99900) + 100;
        return sign && random() % 3 != 0 ? -value : value;
    };
    const auto text = [](long long value) {
        const long long size = value < 0 ? -value : value;
        return QByteArray(value < 0 ? "-" : "") + QByteArray::number(size / 100) + ','
            + QByteArray::number(size % 100).rightJustified(2, '0');
    };
    static const char* const purposes[] = { "Miete", "Strom", "Gehalt", "Brot", "Versicherung", "Tanken" };
    // What stands after the delimiter in a purpose: whole numbers, numbers with cents, words and
    // numbers after a blank.
    static const char* const pieces[]
        = { "15", "200", "3", "12,50", "7,5", "1.200,00", "3,99", "Kabel", " 3m", " 15", " 12,50", " 2024" };
    GeneratedFile file;
    int line = 0;
    const auto add = [&](const QByteArray& content) {
        file.content += content + end;
        return ++line;
    };
    if (chance(40))
        file.refused << add(chance(50) ? "Kontoinhaber;Max Mustermann" : "Kontoinhaber;Max Mustermann;IBAN;DE12 3456");
    if (chance(30))
        file.refused << add("Zeitraum;13.03.2024 - 28.03.2024");
    if (chance(40))
        file.refused << add("13.03.2024;Anfangssaldo;" + text(cents(false)));
    if (chance(20))
        file.refused << add("28.03.2024;Endsaldo;" + text(cents(false)));
    const bool withBalance = layout == Layout::Balance || layout == Layout::DebitCredit;
    const bool debitCredit = layout == Layout::DebitCredit || layout == Layout::DebitCreditWithoutBalance;
    const QByteArray titles = layout == Layout::DebitCredit ? "Datum;Text;Soll;Haben;Saldo"
        : layout == Layout::DebitCreditWithoutBalance       ? "Datum;Text;Soll;Haben"
        : layout == Layout::Balance                         ? "Datum;Text;Betrag;Saldo"
        : layout == Layout::Reference                       ? "Datum;Text;Betrag;Referenz"
                                                            : "Datum;Text;Betrag";
    const bool running = withBalance && chance(70);
    const bool newestFirst = chance(50);
    const int sections = chance(30) ? int(random() % 2) + 2 : 1;
    struct Row
    {
        QByteArray date;
        QByteArray purpose;
        // The amount, with debit and credit the debit's or the credit's.
        long long amount = 0;
        bool credit = false;
        bool moved = false;
        bool quoted = false;
        bool withBalance = false;
        long long balance = 0;
        bool reference = false;
    };
    // The rows of every section in file order, then the one to three that move.
    std::vector<std::vector<Row>> rowsOf(static_cast<std::size_t>(sections));
    std::vector<Row*> all;
    for (int section = 0; section < sections; ++section) {
        std::vector<Row>& rows = rowsOf[std::size_t(section)];
        rows.resize(std::size_t(random() % 8) + (section == 0 ? 1 : 1));
        long long balance = cents(true) * 10;
        for (Row& row : rows) {
            // One draw a statement: the order is the same in every build.
            const int day = 13 + int(random() % 16);
            const int month = 1 + int(random() % 9);
            row.date = QByteArray::number(day) + ".0" + QByteArray::number(month) + ".2024";
            row.purpose = pick(purposes);
            row.quoted = chance(15);
            row.withBalance = chance(running ? 70 : 50);
            row.credit = debitCredit && chance(30);
            row.reference = layout == Layout::Reference && chance(60);
            row.amount = cents(!debitCredit);
            balance += !debitCredit ? row.amount : row.credit ? row.amount : -row.amount;
            row.balance = balance;
            if (!running && row.withBalance)
                row.balance = cents(true);
        }
        if (newestFirst)
            std::reverse(rows.begin(), rows.end());
        for (Row& row : rows)
            all.push_back(&row);
    }
    const int movedCount = std::min(int(all.size()), 1 + int(random() % 3));
    for (int index = 0; index < movedCount; ++index) {
        Row* row = all[random() % all.size()];
        if (row->moved)
            continue;
        row->moved = true;
        row->quoted = false;
        row->purpose = "Posten " + QByteArray::number(index + 1);
    }
    // The rows read one way: the sound rows with an amount (the debit's) whose field after it is
    // empty, or, where there is one, those with an amount in the balance column, which would read
    // joined with one field fewer than the others. Whether such a row fills the column a moved
    // amount takes.
    bool plainRows = false;
    bool plainFillsNext = false;
    // A sound booking carrying a balance among rows read one way that leave it empty looks moved.
    bool withoutBalance = false;
    for (const Row* row : all) {
        if (row->moved || row->credit)
            continue;
        plainRows = plainRows || !(layout == Layout::Balance && row->withBalance);
        plainFillsNext = plainFillsNext || (layout == Layout::Balance && row->withBalance);
        withoutBalance = withoutBalance || !row->withBalance;
    }
    for (int section = 0; section < sections; ++section) {
        if (section > 0 && chance(50))
            add("");
        const int titlesLine = add(titles);
        if (section == 0)
            file.titlesLine = titlesLine;
        std::vector<Row>& rows = rowsOf[std::size_t(section)];
        const int continuationAt = chance(20) ? int(random() % rows.size()) : -1;
        int soundCurrencyRows = 0;
        for (std::size_t index = 0; index < rows.size(); ++index) {
            Row& row = rows[index];
            if (int(index) == continuationAt && index > 0)
                file.refused << add("Seite 2;Fortsetzung;Betrag in EUR");
            QByteArray purposeField = row.purpose;
            QByteArray piece;
            if (row.moved) {
                piece = pick(pieces);
                purposeField += ';' + piece;
                if (chance(15))
                    purposeField += ';' + QByteArray(pick(pieces));
            } else if (row.quoted) {
                row.purpose += "; Nr. 7";
                purposeField = '"' + row.purpose + '"';
            }
            const QByteArray balanceText = row.withBalance ? text(row.balance) : QByteArray();
            QByteArray content;
            QByteArray amount = text(row.amount);
            if (debitCredit) {
                content = row.date + ';' + purposeField + ';' + (row.credit ? QByteArray() : amount) + ';'
                    + (row.credit ? amount : QByteArray());
                if (withBalance)
                    content += ';' + balanceText;
                if (row.credit)
                    amount.clear();
            } else {
                content = row.date + ';' + purposeField + ';' + amount;
                if (layout == Layout::Balance)
                    content += ';' + balanceText;
                if (layout == Layout::Currency)
                    content += ";EUR";
                if (layout == Layout::Reference)
                    content
                        += ';' + (row.reference ? "00000132" + QByteArray::number(2985 + int(index)) : QByteArray());
            }
            const int at = add(content);
            if (row.moved || amount.isEmpty()) {
                file.refused << at;
                if (row.moved) {
                    file.moved << at;
                    // No wider than the titles, it fits the file as it stands. It is read two ways
                    // where the field after its amount field holds an amount; the plain rows speak
                    // against it where there are any and none fills that column (only balances
                    // can).
                    const QByteArrayList fields = content.split(';');
                    qsizetype filled = fields.size();
                    while (filled > 0 && fields.at(filled - 1).isEmpty())
                        --filled;
                    const bool asWide = filled <= titles.count(';') + 1;
                    double readAmount = 0.0;
                    const QByteArray next = fields.size() > 3 ? fields.at(3) : QByteArray();
                    const bool twoWays = ::readAmount(next.constData(), readAmount)
                        && !(next.startsWith('0') && next.size() > 1) && next.size() < 10;
                    if (!plainRows || (asWide && (!twoWays || plainFillsNext)))
                        file.untellable << QString::fromLatin1(row.date + '|' + row.purpose + '|');
                }
            } else {
                file.booked << QString::fromLatin1(row.date + '|' + row.purpose + '|' + amount);
                if (withBalance && row.withBalance && withoutBalance)
                    file.doubted << file.booked.last();
                soundCurrencyRows += layout == Layout::Currency ? 1 : 0;
            }
            // A balance-only line after a booking with a balance: the same balance or another.
            if (layout == Layout::Balance && chance(15))
                file.refused << add(row.date + ";Kontostand;;" + text(chance(50) ? row.balance : cents(true)));
        }
        // A balance without the currency below rows that have it; with no sound row it would be
        // the one booking of the file, which no rule can tell from a booking.
        if (layout == Layout::Currency && soundCurrencyRows > 0 && chance(40))
            file.refused << add("28.03.2024;Endsaldo;" + text(cents(false)));
    }
    if (chance(20)) {
        file.refused << add("Summe der Ums\xE4tze;Anzahl;Buchungen;Ende");
        file.refused << add("Erstellt am;Seite;eins;von eins");
    }
    return file;
}

// How the generator sees a field after the amount field: nothing, an amount other than zero, a
// code of capitals, or another text (a word, a reference, a piece of a purpose).
enum class Seen
{
    Nothing,
    Amount,
    Code,
    Other,
};

Seen seenOf(const QByteArray& text)
{
    if (text.trimmed().isEmpty())
        return Seen::Nothing;
    const bool digitsAlone = std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    double value = 0.0;
    if (!(digitsAlone && ((text.startsWith('0') && text.size() > 1) || text.size() >= 10))
        && ::readAmount(text.constData(), value))
        return value != 0.0 ? Seen::Amount : Seen::Other;
    if (text.size() >= 2 && text.size() <= 4
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return Seen::Code;
    return Seen::Other;
}

// The columns after the purpose of a generated file, and their layouts: the amount, debit and
// credit, a balance, codes and references, titled or not.
enum class Column
{
    Amount,
    Credit,
    Balance,
    Currency,
    Reference,
    Mandate,
    Info,
    Creditor,
    Untitled,
};

struct ColumnLayout
{
    const char* titles;
    std::vector<Column> columns;
};

const ColumnLayout columnLayouts[] = {
    { "Betrag", { Column::Amount } },
    { "Betrag;Saldo", { Column::Amount, Column::Balance } },
    { "Betrag;Waehrung", { Column::Amount, Column::Currency } },
    { "Betrag;Referenz", { Column::Amount, Column::Reference } },
    { "Betrag;Saldo;Waehrung", { Column::Amount, Column::Balance, Column::Currency } },
    { "Betrag;Waehrung;Saldo", { Column::Amount, Column::Currency, Column::Balance } },
    { "Betrag;Saldo;Mandat", { Column::Amount, Column::Balance, Column::Mandate } },
    { "Betrag;Saldo;Info", { Column::Amount, Column::Balance, Column::Info } },
    { "Betrag;Saldo;Glaeubiger-ID;Mandatsreferenz",
        { Column::Amount, Column::Balance, Column::Creditor, Column::Mandate } },
    { "Betrag;Saldo", { Column::Amount, Column::Balance, Column::Untitled } },
    { "Betrag;Saldo", { Column::Amount, Column::Balance, Column::Untitled, Column::Untitled } },
    { "Soll;Haben;Saldo", { Column::Amount, Column::Credit, Column::Balance } },
    { "Soll;Haben", { Column::Amount, Column::Credit } },
};

// What a row writes in a column: its amount in the amount or the credit column (empty in the
// other), its balance where shown, a currency, and its references where it carries them.
QByteArray fieldOf(
    Column column, const QByteArray& amount, bool credit, const QByteArray& balance, bool references, int index)
{
    switch (column) {
    case Column::Amount:
        return credit ? QByteArray() : amount;
    case Column::Credit:
        return credit ? amount : QByteArray();
    case Column::Balance:
        return balance;
    case Column::Currency:
        return "EUR";
    case Column::Reference:
    case Column::Mandate:
        return references ? "00000132" + QByteArray::number(2985 + index) : QByteArray();
    case Column::Info:
        return references ? QByteArray("Dauerauftrag") : QByteArray();
    case Column::Creditor:
    case Column::Untitled:
        return references ? QByteArray("DE98ZZZ09999999999") : QByteArray();
    }
    return QByteArray();
}

// A file of the spanned choices. What the rules can tell is worked out here from the written rows,
// as the map says it: a row is read two ways where the field after its amount holds an amount, or
// a word and then an amount; the sure rows are the bookings read one way; where there are none,
// the bookings whose columns half of the others fill. A moved row is untellable where no row free
// of doubt other than itself leaves a column it fills empty, or where the sure rows all have its
// field count and end as it does.
GeneratedFile spannedFile(std::mt19937& random, const QByteArray& end)
{
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };
    const auto text = [](long long value) {
        const long long size = value < 0 ? -value : value;
        return QByteArray(value < 0 ? "-" : "") + QByteArray::number(size / 100) + ','
            + QByteArray::number(size % 100).rightJustified(2, '0');
    };
    using enum Column;
    const auto& layout = pick(columnLayouts);
    const std::vector<Column>& columns = layout.columns;
    const bool debitCredit = columns.size() > 1 && columns[1] == Credit;
    const bool withBalance = std::find(columns.begin(), columns.end(), Balance) != columns.end();
    // The balance on every row, on the last booking of each day, on none.
    const int fill = withBalance ? int(random() % 3) : 2;
    // Oldest first, newest first, not running.
    const int order = int(random() % 3);
    // Every field written, empty fields at the line's end left out, either on each row, or every
    // field and a delimiter after the last.
    const int ending = int(random() % 4);
    const int count = chance(50) ? 3 + int(random() % 3) : 6 + int(random() % 15);
    const int movedCount = chance(30) ? 0 : 1 + int(random() % 3);
    const bool referencesOnEveryRow = chance(50);
    struct Row
    {
        QByteArray date;
        QByteArray purpose;
        long long amount = 0;
        bool credit = false;
        long long balance = 0;
        bool showBalance = false;
        bool references = false;
        QByteArrayList pieces;
    };
    std::vector<Row> rows(static_cast<std::size_t>(count));
    long long balance = int(random() % 2000000) - 500000;
    int day = 1;
    static const char* const purposes[] = { "Miete", "Strom", "Gehalt", "Brot", "Versicherung", "Tanken" };
    for (std::size_t index = 0; index < rows.size(); ++index) {
        Row& row = rows[index];
        day = std::min(28, day + (index > 0 && chance(50) ? 1 : 0));
        row.date = QByteArray::number(day).rightJustified(2, '0') + ".03.2024";
        row.purpose = QByteArray(pick(purposes)) + ' ' + QByteArray::number(int(index) + 1);
        row.amount = int(random() % 99900) + 100;
        row.credit = debitCredit && chance(30);
        if (!debitCredit && random() % 3 != 0)
            row.amount = -row.amount;
        balance += debitCredit && !row.credit ? -row.amount : row.amount;
        row.balance = order == 2 ? (int(random() % 2000000) - 500000) : balance;
        row.references = referencesOnEveryRow || chance(50);
    }
    for (std::size_t index = 0; index < rows.size(); ++index)
        rows[index].showBalance
            = fill == 0 || (fill == 1 && (index + 1 == rows.size() || rows[index + 1].date != rows[index].date));
    if (order == 1)
        std::reverse(rows.begin(), rows.end());
    // The moved rows: whole pieces, pieces with cents, words, a number then a word; some with a
    // second piece.
    static const char* const wholes[] = { "15", "200", "3", "4" };
    static const char* const withCents[] = { "12,50", "7,5", "3,99", "1.200,00" };
    static const char* const words[] = { "Kabel", "Stk", "Dübel" };
    std::vector<bool> moved(rows.size(), false);
    for (int index = 0; index < movedCount; ++index) {
        const std::size_t at = random() % rows.size();
        if (moved[at])
            continue;
        moved[at] = true;
        const int kind = int(random() % 4);
        QByteArrayList& pieces = rows[at].pieces;
        pieces << (kind == 0 ? pick(wholes) : kind == 1 ? pick(withCents) : pick(words));
        if (kind == 3)
            pieces = { pick(wholes), pick(words) };
        else if (chance(20))
            pieces << (chance(50) ? pick(wholes) : pick(words));
    }
    GeneratedFile file;
    file.wellFormed = movedCount == 0;
    int line = 0;
    const auto add = [&](const QByteArray& content) {
        file.content += content + end;
        return ++line;
    };
    if (chance(30))
        file.refused << add("Kontoinhaber;Max Mustermann");
    const QByteArray titles = QByteArray("Datum;Text;") + layout.titles;
    const int titleFields = int(titles.count(';')) + 1;
    file.titlesLine = add(titles + (ending == 3 ? ";" : ""));
    // Each row as written, split again, for what the rules make of it.
    struct Written
    {
        QByteArrayList fields;
        int line = 0;
        bool moved = false;
        bool booking = false;
        QString booked;
    };
    std::vector<Written> written;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        QByteArrayList fields { row.date, row.purpose };
        fields += row.pieces;
        for (const Column column : columns) {
            fields << fieldOf(column, text(row.amount), row.credit, row.showBalance ? text(row.balance) : QByteArray(),
                row.references, int(index));
        }
        const bool dropEmpty = ending == 1 || (ending == 2 && chance(50));
        while (dropEmpty && fields.size() > 2 && fields.last().isEmpty())
            fields.removeLast();
        if (ending == 3)
            fields << QByteArray();
        Written out;
        out.fields = fields;
        out.line = add(fields.join(';'));
        out.moved = moved[index];
        out.booking = !out.moved && !row.credit;
        out.booked = QString::fromUtf8(row.date + '|' + row.purpose + '|') + germanAmount(row.amount);
        if (out.booking)
            file.booked << out.booked;
        else
            file.refused << out.line;
        if (out.moved)
            file.moved << out.line;
        written.push_back(out);
    }
    if (chance(20))
        file.refused << add("Summe der Ums\xE4tze;Anzahl;Buchungen;Ende");
    // What the rules can tell, from the rows as written: the amount field is the third.
    const auto seen = [](const Written& row, int at) {
        return 2 + at < row.fields.size() ? seenOf(row.fields.at(2 + at)) : Seen::Nothing;
    };
    const auto filled = [](const Written& row) {
        qsizetype count = row.fields.size();
        while (count > 0 && row.fields.at(count - 1).trimmed().isEmpty())
            --count;
        return int(count);
    };
    const auto isBooking = [&](const Written& row) {
        double value = 0.0;
        return ::readAmount(row.fields.value(2).constData(), value);
    };
    const auto readsJoined = [&](const Written& row) {
        return seen(row, 1) == Seen::Amount || (seen(row, 1) == Seen::Other && seen(row, 2) == Seen::Amount);
    };
    const auto refusedAlone = [&](const Written& row) {
        if (row.fields.value(2).startsWith(' '))
            return true;
        for (int at = titleFields - 2; at < filled(row) - 2; ++at) {
            if (seen(row, at) == Seen::Amount)
                return true;
        }
        return false;
    };
    std::vector<bool> free(written.size(), false);
    bool anySure = false;
    bool sameShape = true;
    qsizetype sureCount = -1;
    bool sureEnds = false;
    const int modelled = 8;
    std::vector<int> oneWayHolders(modelled, 0);
    int readOneWay = 0;
    for (std::size_t index = 0; index < written.size(); ++index) {
        const Written& row = written[index];
        free[index] = isBooking(row) && !readsJoined(row) && !refusedAlone(row);
        readOneWay += free[index] ? 1 : 0;
        for (int at = 1; free[index] && at < modelled; ++at)
            oneWayHolders[std::size_t(at)] += seen(row, at) == Seen::Amount ? 1 : 0;
    }
    std::vector<bool> alone(written.size(), false);
    for (std::size_t index = 0; index < written.size(); ++index) {
        // Alone of the rows read one way to fill a column: in doubt.
        for (int at = 1; free[index] && readOneWay > 1 && at < modelled; ++at) {
            if (seen(written[index], at) == Seen::Amount && oneWayHolders[std::size_t(at)] == 1) {
                free[index] = false;
                alone[index] = true;
            }
        }
    }
    for (std::size_t index = 0; index < written.size(); ++index) {
        const Written& row = written[index];
        if (!free[index])
            continue;
        const bool endsEmpty = filled(row) < row.fields.size();
        sameShape = sameShape && (!anySure || (row.fields.size() == sureCount && endsEmpty == sureEnds));
        sureCount = row.fields.size();
        sureEnds = endsEmpty;
        anySure = true;
    }
    std::vector<bool> plainByCount(written.size(), false);
    if (anySure && sameShape) {
        for (std::size_t index = 0; index < written.size(); ++index) {
            const Written& row = written[index];
            plainByCount[index] = isBooking(row) && (readsJoined(row) || alone[index]) && !refusedAlone(row)
                && row.fields.size() == sureCount && (filled(row) < row.fields.size()) == sureEnds;
            free[index] = free[index] || plainByCount[index];
        }
    } else if (!anySure) {
        std::vector<int> holders(modelled, 0);
        int candidates = 0;
        for (std::size_t index = 0; index < written.size(); ++index) {
            free[index] = isBooking(written[index]) && !refusedAlone(written[index]);
            candidates += free[index] ? 1 : 0;
            for (int at = 1; free[index] && at < titleFields - 2; ++at)
                holders[std::size_t(at)] += seen(written[index], at) == Seen::Amount ? 1 : 0;
        }
        for (std::size_t index = 0; index < written.size(); ++index) {
            for (int at = 1; free[index] && at < titleFields - 2; ++at) {
                const int others = holders[std::size_t(at)] - 1;
                free[index] = seen(written[index], at) != Seen::Amount || (others > 0 && 2 * others >= candidates - 1);
            }
        }
    }
    // Whether a free row other than the one given holds an amount where it fills one.
    const auto unspoken = [&](std::size_t judged) {
        bool anyFree = false;
        for (int at = 1; at < std::min(filled(written[judged]) - 2, modelled); ++at) {
            if (seen(written[judged], at) != Seen::Amount)
                continue;
            bool held = false;
            for (std::size_t other = 0; other < written.size(); ++other) {
                if (other == judged || !free[other])
                    continue;
                anyFree = true;
                held = held || seen(written[other], at) == Seen::Amount;
            }
            if (!held && anyFree)
                return false;
        }
        return true;
    };
    // Where every booking is read two ways, moved rows as many as the sound ones may outvote them.
    int movedCandidates = 0;
    int soundCandidates = 0;
    for (const Written& row : written) {
        if (!anySure && isBooking(row) && !refusedAlone(row))
            ++(row.moved ? movedCandidates : soundCandidates);
    }
    const bool outvoted = movedCandidates > 0 && movedCandidates >= soundCandidates;
    for (std::size_t index = 0; index < written.size(); ++index) {
        const Written& row = written[index];
        if (row.booking && outvoted)
            file.doubted << row.booked;
        if (row.moved && isBooking(row) && !refusedAlone(row) && (plainByCount[index] || unspoken(index)))
            file.untellable << QString::fromUtf8(rows[index].date + '|' + rows[index].purpose + '|');
        bool freeOther = false;
        for (std::size_t other = 0; other < written.size(); ++other)
            freeOther = freeOther || (other != index && free[other]);
        // In doubt and spoken against, or wider than the titles with no row free of doubt beside it.
        if (row.booking
            && (((readsJoined(row) || alone[index]) && !free[index] && !unspoken(index))
                || (!freeOther && filled(row) > titleFields)))
            file.doubted << row.booked;
    }
    return file;
}

// A small bank file of choices drawn each on its own, for the comparison with the reference reader:
// the delimiter and decimal sign (semicolon and comma, tab and comma, tab and point, comma and
// point), whole amounts or amounts with cents, the columns after the amount, the balance on every
// row, on each day's last booking, on every second or third row, on some rows or on none, running
// oldest first, newest first or not, balance-only lines agreeing or not, the titles repeated, how
// the rows end, a line above the titles and a footer, 3 to 8 rows, and none to three moved rows
// (whole pieces, pieces with cents, words, a number then a word).
struct ExplainedFile
{
    QByteArray content;
    char delimiter = ';';
    // The sound bookings by file line, as the data tree shows them ("date|purpose|amount").
    QMap<int, QString> sound;
    // The moved rows by file line.
    QSet<int> moved;
};

ExplainedFile explainedFile(std::mt19937& random, const QByteArray& end)
{
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    const auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };
    static const struct
    {
        char delimiter;
        char decimal;
    } separators[] = { { ';', ',' }, { '\t', ',' }, { '\t', '.' }, { ',', '.' } };
    const auto& separator = pick(separators);
    const bool whole = chance(15);
    const auto text = [&separator, whole](long long value) {
        const long long size = value < 0 ? -value : value;
        QByteArray written = QByteArray(value < 0 ? "-" : "") + QByteArray::number(size / 100);
        if (!whole)
            written += separator.decimal + QByteArray::number(size % 100).rightJustified(2, '0');
        return written;
    };
    using enum Column;
    static const ColumnLayout mandateOnly { "Betrag;Mandatsreferenz", { Amount, Mandate } };
    const std::size_t layoutDrawn = random() % (std::size(columnLayouts) + 1);
    const ColumnLayout& layout = layoutDrawn < std::size(columnLayouts) ? columnLayouts[layoutDrawn] : mandateOnly;
    const std::vector<Column>& columns = layout.columns;
    const bool debitCredit = columns.size() > 1 && columns[1] == Credit;
    const bool withBalance = std::find(columns.begin(), columns.end(), Balance) != columns.end();
    // Every row, each day's last booking, every second or third row, some rows, none.
    const int fill = withBalance ? int(random() % 6) : 5;
    const int every = 2 + int(random() % 2);
    // Oldest first, newest first, not running.
    const int order = int(random() % 3);
    // Every field written, empty fields at the line's end left out, either on each row, or every
    // field and a delimiter after the last.
    const int ending = int(random() % 4);
    const int count = 3 + int(random() % 6);
    const int movedCount = chance(30) ? 0 : 1 + int(random() % 3);
    const bool referencesOnEveryRow = chance(50);
    const bool balanceLines = withBalance && chance(25);
    const int repeatedTitles = chance(15) ? 1 + int(random() % (count - 1)) : -1;
    struct Row
    {
        QByteArray date;
        QByteArray purpose;
        long long amount = 0;
        bool credit = false;
        long long balance = 0;
        bool showBalance = false;
        bool references = false;
        bool balanceOnly = false;
        QByteArrayList pieces;
    };
    std::vector<Row> rows;
    // Cents drawn, whole amounts rounded to euros.
    const auto drawn = [&random, whole](int range, int offset) {
        const long long value = int(random() % std::uint32_t(range)) + offset;
        return whole ? value / 100 * 100 : value;
    };
    long long balance = drawn(2000000, -500000);
    int day = 1;
    static const char* const purposes[] = { "Miete", "Strom", "Gehalt", "Brot", "Versicherung", "Tanken" };
    for (int index = 0; index < count; ++index) {
        day = std::min(28, day + (index > 0 && chance(50) ? 1 : 0));
        if (balanceLines && chance(25)) {
            Row line;
            line.date = QByteArray::number(day).rightJustified(2, '0') + ".03.2024";
            line.purpose = "Kontostand";
            line.balanceOnly = true;
            line.showBalance = true;
            line.balance = order == 2 || chance(25) ? drawn(2000000, -500000) : balance;
            rows.push_back(line);
        }
        Row row;
        row.date = QByteArray::number(day).rightJustified(2, '0') + ".03.2024";
        row.purpose = QByteArray(pick(purposes)) + ' ' + QByteArray::number(index + 1);
        row.amount = drawn(99900, 100);
        row.credit = debitCredit && chance(30);
        if (!debitCredit && random() % 3 != 0)
            row.amount = -row.amount;
        balance += debitCredit && !row.credit ? -row.amount : row.amount;
        row.balance = order == 2 ? drawn(2000000, -500000) : balance;
        row.references = referencesOnEveryRow || chance(50);
        rows.push_back(row);
    }
    for (std::size_t index = 0, booking = 0; index < rows.size(); ++index) {
        Row& row = rows[index];
        if (row.balanceOnly)
            continue;
        const bool dayEnd = index + 1 == rows.size() || rows[index + 1].date != row.date;
        row.showBalance = fill == 0 || (fill == 1 && dayEnd) || (fill == 2 && booking % every == 0)
            || (fill == 3 && booking % every == 1) || (fill == 4 && chance(50));
        ++booking;
    }
    if (order == 1)
        std::reverse(rows.begin(), rows.end());
    static const char* const wholes[] = { "15", "200", "3", "4" };
    static const char* const withCents[] = { "12,50", "7,5", "3,99", "1.200,00" };
    static const char* const pointCents[] = { "12.50", "7.5", "3.99", "1200.00" };
    static const char* const words[] = { "Kabel", "Stk", "lang" };
    for (int index = 0; index < movedCount; ++index) {
        Row& row = rows[random() % rows.size()];
        if (row.balanceOnly || !row.pieces.isEmpty())
            continue;
        const int kind = int(random() % 4);
        row.pieces << (kind == 0 ? pick(wholes)
                : kind == 1      ? (separator.decimal == ',' ? pick(withCents) : pick(pointCents))
                                 : pick(words));
        if (kind == 3)
            row.pieces = { pick(wholes), pick(words) };
        else if (chance(20))
            row.pieces << (chance(50) ? pick(wholes) : pick(words));
    }
    ExplainedFile file;
    file.delimiter = separator.delimiter;
    int line = 0;
    const auto add = [&](QByteArrayList fields) {
        if (ending == 1 || (ending == 2 && chance(50))) {
            while (fields.size() > 2 && fields.last().isEmpty())
                fields.removeLast();
        }
        if (ending == 3)
            fields << QByteArray();
        file.content += fields.join(separator.delimiter) + end;
        return ++line;
    };
    if (chance(30))
        add({ "Kontoinhaber", "Max Mustermann" });
    const QByteArrayList titles = (QByteArray("Datum;Text;") + layout.titles).split(';');
    add(titles);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        if (int(index) == repeatedTitles)
            add(titles);
        QByteArrayList fields { row.date, row.purpose };
        fields += row.pieces;
        for (const Column column : columns) {
            fields << fieldOf(column, row.balanceOnly ? QByteArray() : text(row.amount), row.credit,
                row.showBalance ? text(row.balance) : QByteArray(), row.references, int(index));
        }
        const int at = add(fields);
        if (!row.pieces.isEmpty())
            file.moved << at;
        else if (!row.credit && !row.balanceOnly)
            file.sound.insert(at, QString::fromUtf8(row.date + '|' + row.purpose + '|') + germanAmount(row.amount));
    }
    if (chance(20))
        add({ "Summe der Ums\xE4tze", "Anzahl", "Buchungen", "Ende" });
    return file;
}

// The rows an import booked ("date|purpose|amount"), from the data tree or the dry run's records.
QStringList bookedRows(ImportExternData& facade, Node* target, bool simulate)
{
    QStringList rows;
    if (simulate) {
        const ImportRecordSet& records = facade.getLastSimulatedImport();
        for (int row = 0; row < records.getRowCount(); ++row) {
            rows << ImportTest::text(records.getValue(row, 0)) + '|' + ImportTest::text(records.getValue(row, 1)) + '|'
                    + ImportTest::text(records.getValue(row, 2));
        }
        return rows;
    }
    for (int row = 1; row <= ImportTest::rowCount(target); ++row) {
        rows << ImportTest::cell(target, row, "Datum") + '|' + ImportTest::cell(target, row, "Verwendungszweck") + '|'
                + ImportTest::cell(target, row, "Betrag");
    }
    return rows;
}

// What the comparison of the import with the reference reader counts.
struct Comparison
{
    int files = 0;
    int moved = 0;
    // Rows the import books that the reference refuses or books otherwise, rows the reference
    // books that the import refuses, and the files with either (of them those with nothing moved).
    int importOnly = 0;
    int referenceOnly = 0;
    int filesDisagreeing = 0;
    int filesDisagreeingUnmoved = 0;
    // The sound rows: those the reference books, those the import books; of the files with nothing
    // moved, the sound rows the reference refuses (a lone balance and the like) and those the
    // import refuses where the reference books them.
    int sound = 0;
    int soundBooked = 0;
    int soundImportBooked = 0;
    int soundRefusedUnmoved = 0;
    int soundImportRefusedUnmoved = 0;
    // The moved rows the reference books as they stand (no row of the file tells them from sound
    // ones); those the import books where the reference refuses them; the files where the import
    // books a moved row, and of them those where it tells nothing at all.
    int movedBooked = 0;
    int movedImportBookedRefused = 0;
    int filesImportBookingMoved = 0;
    int filesImportBookingMovedSilently = 0;
    int filesReferenceBookingMoved = 0;
    QString firstDisagreement;
    QString dryRunOtherwise;
};

void compareWithReference(std::mt19937& random, const QByteArray& end, int count, Comparison& figures)
{
    const ColumnAssignment assignment
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    QTemporaryDir folder;
    for (int index = 0; index < count; ++index) {
        const ExplainedFile file = explainedFile(random, end);
        const std::vector<CsvReference::Line> lines = CsvReference::read(file.content, file.delimiter);
        // The reference's bookings as the data tree shows them, by file line.
        QMap<int, QString> expected;
        for (const CsvReference::Line& line : lines) {
            if (line.verdict == CsvReference::Verdict::Booked) {
                expected.insert(line.line,
                    QString::fromLatin1(line.fields.value(0) + '|' + line.fields.value(1) + '|')
                        + germanAmount(CsvReference::centsOf(line.amount)));
            }
        }
        // One file, written again for each: 20,000 files would crowd the folder.
        const std::string path = ImportTest::writeFile(folder, QStringLiteral("konto.csv"), file.content);
        QStringList real;
        bool told = false;
        // The dry run is read beside the real run on every tenth file (the other families read it
        // on every file).
        for (const bool simulate : { false, true }) {
            if (simulate && index % 10 != 0)
                continue;
            auto target = YRNImportTarget::create();
            ImportExternData facade;
            ColumnAssignment columns = assignment;
            ImportTest::run(facade, path, target.get(), simulate, file.delimiter, &columns, true);
            const QStringList rows = bookedRows(facade, target.get(), simulate);
            if (!simulate) {
                real = rows;
                told = !facade.getErrorMsg().empty();
                continue;
            }
            // The dry run shows what the real run books.
            if (rows != real && figures.dryRunOtherwise.isEmpty())
                figures.dryRunOtherwise = QStringLiteral("the dry run shows other rows:\n") + file.content;
        }
        ++figures.files;
        figures.moved += int(file.moved.size());
        const QStringList referenceRows = expected.values();
        int importOnly = 0;
        int referenceOnly = 0;
        for (const QString& row : real)
            importOnly += referenceRows.contains(row) ? 0 : 1;
        for (const QString& row : referenceRows)
            referenceOnly += real.contains(row) ? 0 : 1;
        figures.importOnly += importOnly;
        figures.referenceOnly += referenceOnly;
        if (importOnly + referenceOnly > 0) {
            ++figures.filesDisagreeing;
            figures.filesDisagreeingUnmoved += file.moved.isEmpty() ? 1 : 0;
            if (figures.firstDisagreement.isEmpty()) {
                figures.firstDisagreement
                    = QStringLiteral("the import books\n  %1\nthe reference\n  %2\nof\n")
                          .arg(real.join(QStringLiteral("\n  ")), referenceRows.join(QStringLiteral("\n  ")))
                    + QString::fromLatin1(file.content);
            }
        }
        for (auto sound = file.sound.cbegin(); sound != file.sound.cend(); ++sound) {
            const bool referenceBooks = expected.value(sound.key()) == sound.value();
            const bool importBooks = real.contains(sound.value());
            ++figures.sound;
            figures.soundBooked += referenceBooks ? 1 : 0;
            figures.soundImportBooked += importBooks ? 1 : 0;
            if (file.moved.isEmpty()) {
                figures.soundRefusedUnmoved += referenceBooks ? 0 : 1;
                figures.soundImportRefusedUnmoved += referenceBooks && !importBooks ? 1 : 0;
            }
        }
        bool importBooksMoved = false;
        bool referenceBooksMoved = false;
        for (const CsvReference::Line& line : lines) {
            if (!file.moved.contains(line.line))
                continue;
            const bool referenceBooks = line.verdict == CsvReference::Verdict::Booked;
            figures.movedBooked += referenceBooks ? 1 : 0;
            referenceBooksMoved = referenceBooksMoved || referenceBooks;
            const QString shown = QString::fromLatin1(line.fields.value(0) + '|' + line.fields.value(1) + '|');
            const bool importBooks
                = std::any_of(real.begin(), real.end(), [&shown](const QString& row) { return row.startsWith(shown); });
            figures.movedImportBookedRefused += importBooks && !referenceBooks ? 1 : 0;
            importBooksMoved = importBooksMoved || importBooks;
        }
        figures.filesImportBookingMoved += importBooksMoved ? 1 : 0;
        figures.filesReferenceBookingMoved += referenceBooksMoved ? 1 : 0;
        figures.filesImportBookingMovedSilently += importBooksMoved && !told ? 1 : 0;
    }
}

// Small files of every choice read by the import and by the reference reader, which defines the
// verdict: the two read every file alike; the reference's own figures are held to theirs.
void compareWithReference(std::mt19937& random, const QByteArray& end)
{
    const int count
        = qEnvironmentVariableIntValue("REFERENCE_FILES") > 0 ? qEnvironmentVariableIntValue("REFERENCE_FILES") : 10000;
    Comparison figures;
    compareWithReference(random, end, count, figures);
    qInfo("%d files, %d moved rows. The reference books %d of %d sound rows, refuses %d sound rows of files with "
          "nothing moved, books %d moved rows as they stand. The import books %d rows the reference does not and "
          "refuses %d it books, in %d files (%d with nothing moved); it books %d sound rows, refuses %d sound rows of "
          "files with nothing moved that the reference books, books %d moved rows the reference refuses, books a "
          "moved row in %d files (%d telling nothing; the reference in %d)",
        figures.files, figures.moved, figures.soundBooked, figures.sound, figures.soundRefusedUnmoved,
        figures.movedBooked, figures.importOnly, figures.referenceOnly, figures.filesDisagreeing,
        figures.filesDisagreeingUnmoved, figures.soundImportBooked, figures.soundImportRefusedUnmoved,
        figures.movedImportBookedRefused, figures.filesImportBookingMoved, figures.filesImportBookingMovedSilently,
        figures.filesReferenceBookingMoved);
    if (!figures.firstDisagreement.isEmpty())
        qInfo("The first file the import reads otherwise: %s", qPrintable(figures.firstDisagreement));
    QVERIFY2(figures.dryRunOtherwise.isEmpty(), qPrintable(figures.dryRunOtherwise));
    QCOMPARE(figures.files, count);
    QVERIFY(figures.moved <= 3 * count);
    // A figure at most so many in 10,000 files (in 10,000 sound or moved rows where told).
    const auto atMost = [](int figure, int per10000, int of) { return figure * 10000LL <= per10000 * 1LL * of; };
    // The reference: a sound row refused only where the file cannot tell it (a lone balance among
    // rows that leave their empty fields out, balance-only lines out of line), a moved row booked
    // as it stands only where it looks like the sound rows (two alike, a short file).
    QVERIFY2(atMost(figures.sound - figures.soundBooked, 100, figures.sound), "sound rows refused by the reference");
    QVERIFY2(atMost(figures.soundRefusedUnmoved, 25, figures.sound), "sound rows of unmoved files refused");
    QVERIFY2(atMost(figures.movedBooked, 2200, figures.moved), "moved rows booked by the reference");
    // The import reads every file as the reference does, both ways: it books no row the reference
    // refuses or books otherwise, no moved row with a piece where the reference refuses it, and
    // every sound row of a file with nothing moved that the reference books; it books a moved row
    // only in the files where the reference books one.
    QCOMPARE(figures.importOnly, 0);
    QCOMPARE(figures.referenceOnly, 0);
    QCOMPARE(figures.filesDisagreeing, 0);
    QCOMPARE(figures.movedImportBookedRefused, 0);
    QCOMPARE(figures.soundImportRefusedUnmoved, 0);
    QCOMPARE(figures.soundImportBooked, figures.soundBooked);
    QCOMPARE(figures.filesImportBookingMoved, figures.filesReferenceBookingMoved);
}

} // namespace

void TestGleanerCsv::generatedBankFiles_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QByteArray>("end");
    const struct
    {
        const char* name;
        Layout layout;
    } layouts[] = { { "amount", Layout::Amount }, { "untitled currency", Layout::Currency },
        { "reference", Layout::Reference }, { "balance", Layout::Balance }, { "debit and credit", Layout::DebitCredit },
        { "debit and credit without a balance", Layout::DebitCreditWithoutBalance },
        { "well-formed, running balance and whole amounts", Layout::RunningWholeAmounts },
        { "well-formed, quoted with references", Layout::QuotedReferences },
        { "well-formed, currency without cents", Layout::CurrencyWithoutCents },
        { "well-formed, balance lines and footer", Layout::BalanceLinesAndFooter },
        { "every choice on its own", Layout::Spanned },
        { "every choice on its own, against the reference reader", Layout::Explained } };
    for (const auto& layout : layouts) {
        QTest::addRow("%s, LF", layout.name) << int(layout.layout) << QByteArray("\n");
        QTest::addRow("%s, CR LF", layout.name) << int(layout.layout) << QByteArray("\r\n");
    }
}

void TestGleanerCsv::generatedBankFiles()
{
    // Files of bank layouts made from a fixed seed, each read in a real run and a dry run. A
    // well-formed export books every row with its own amount and refuses only the lines around its
    // bookings. In the others, whose purposes may hold the delimiter unquoted, no row is booked
    // with an amount not its own where a row read one way speaks against it (the untellable moved
    // rows are counted apart): every other moved row and every line that is no booking is refused
    // by its line, a sound row is booked or refused by its line (counted), no line above the
    // titles is booked and none is told to stand there wrongly, the titles are never told. The
    // faults are gathered and the figures reported before the first fault is shown.
    QFETCH(int, layout);
    QFETCH(QByteArray, end);
    std::mt19937 random(std::uint32_t(85 + layout * 2 + end.size()));
    if (Layout(layout) == Layout::Explained) {
        compareWithReference(random, end);
        return;
    }
    const ColumnAssignment assignment
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    const QRegularExpression refusedLine(QStringLiteral("^Zeile (\\d+): (.*), die Zeile wird nicht "));
    QTemporaryDir folder;
    int files = 0;
    int moved = 0;
    int sound = 0;
    int soundRefused = 0;
    int doubted = 0;
    int doubtedRefusedRows = 0;
    int filesRefused = 0;
    int wrongUntellable = 0;
    int wrongTellable = 0;
    int wrongAsTheReference = 0;
    int soundRefusedAsTheReference = 0;
    int filesRefusedAsTheReference = 0;
    int wrongUnasked = 0;
    int faults = 0;
    QString firstFault;
    const auto fault = [&faults, &firstFault](const QString& what) {
        if (faults++ == 0)
            firstFault = what;
    };
    const int count
        = qEnvironmentVariableIntValue("GENERATED_FILES") > 0 ? qEnvironmentVariableIntValue("GENERATED_FILES") : 400;
    for (int index = 0; index < count; ++index) {
        const GeneratedFile file = generatedFile(random, Layout(layout), end);
        const std::string path = ImportTest::writeFile(folder, QStringLiteral("konto%1.csv").arg(index), file.content);
        QString shown = QString::fromLatin1("\n" + file.content);
        // The rows the reference reader books ("purpose|amount"), which define the verdict where
        // it reads the file: a moved row it books as it stands, a sound row it refuses, are no
        // fault of the import.
        QStringList referenceBooks;
        QString referenceVerdicts = QStringLiteral("\nthe reference reader:");
        // From the titles the import finds on: the reference takes the first line naming the date and
        // amount columns, an owner line too.
        const QByteArrayList fileLines = file.content.split('\n');
        const QByteArray fromTitles = fileLines.mid(file.titlesLine - 1).join('\n');
        // The reference tries every explanation: it is asked about files of up to sixteen lines below
        // the titles.
        const bool small = fileLines.size() - file.titlesLine <= 17;
        for (const CsvReference::Line& line :
            small ? CsvReference::read(withoutQuotes(fromTitles, ';'), ';') : std::vector<CsvReference::Line>()) {
            referenceVerdicts += QStringLiteral(" %1:%2").arg(line.line).arg(int(line.verdict));
            if (line.verdict == CsvReference::Verdict::Booked)
                referenceBooks << QString::fromLatin1(line.fields.value(1) + '|')
                        + germanAmount(CsvReference::centsOf(line.amount));
        }
        const auto booksAlike = [&referenceBooks](const QString& row) {
            return referenceBooks.contains(row.mid(row.indexOf(QLatin1Char('|')) + 1));
        };
        shown += referenceVerdicts;
        bool untellableBooked = false;
        bool tellableBooked = false;
        bool movedAsTheReference = false;
        bool movedUnasked = false;
        for (const bool simulate : { false, true }) {
            auto target = YRNImportTarget::create();
            ImportExternData facade;
            ColumnAssignment columns = assignment;
            const int result = ImportTest::run(facade, path, target.get(), simulate, ';', &columns, true);
            const QStringList rows = bookedRows(facade, target.get(), simulate);
            // The bookings are sound rows in file order, each with its own amount, or moved rows
            // booked as they stand.
            int next = 0;
            int wrong = 0;
            for (const QString& row : rows) {
                const qsizetype found = file.booked.indexOf(row, next);
                if (found >= 0) {
                    next = int(found) + 1;
                    continue;
                }
                ++wrong;
                const bool untellable = std::any_of(file.untellable.begin(), file.untellable.end(),
                    [&row](const QString& prefix) { return row.startsWith(prefix); });
                // Where the file is too long to ask the reference, the moved row is counted apart.
                const bool asTheReference = !untellable && (booksAlike(row) || !small);
                (untellable              ? untellableBooked
                        : !small         ? movedUnasked
                        : asTheReference ? movedAsTheReference
                                         : tellableBooked)
                    = true;
                if (!untellable && !asTheReference)
                    fault(QStringLiteral("booked with an amount not its own: ") + row + shown);
            }
            // A sound row not booked is one the rules may doubt, or a fault in a well-formed file.
            int doubtedRefused = 0;
            int referenceRefused = 0;
            for (const QString& row : file.booked) {
                if (rows.contains(row))
                    continue;
                const bool doubted = file.doubted.contains(row);
                doubtedRefused += doubted ? 1 : 0;
                const bool referenceRefuses = !doubted && !booksAlike(row);
                referenceRefused += referenceRefuses ? 1 : 0;
                if (!doubted && !referenceRefuses && (file.wellFormed || Layout(layout) == Layout::Spanned))
                    fault(QStringLiteral("a sound row refused: ") + row + shown);
            }
            const int expected = rows.isEmpty() ? Import::eImportFailed
                : simulate                      ? Import::eImportSimulated
                                                : Import::eImportDone;
            if (result != expected)
                fault(QStringLiteral("result %1 instead of %2:").arg(result).arg(expected) + shown);
            QSet<int> told;
            for (const QString& message : ImportTest::text(facade.getErrorMsg()).split(QStringLiteral("<br>"))) {
                const QRegularExpressionMatch match = refusedLine.match(message);
                if (!match.hasMatch())
                    continue;
                const int line = match.captured(1).toInt();
                if (told.contains(line))
                    fault(QStringLiteral("told twice: ") + message + shown);
                told << line;
                if (line >= file.titlesLine && match.captured(2).contains(QString::fromUtf8("über der Kopfzeile")))
                    fault(QStringLiteral("told above the titles: ") + message + shown);
            }
            // Every line that is no sound row is told but a moved row booked as it stands; a sound
            // row not booked is told too.
            const int soundBooked = int(rows.size()) - wrong;
            if (QSet<int>(told).intersect(file.refused).size() != file.refused.size() - wrong
                || told.size() != file.refused.size() - wrong + file.booked.size() - soundBooked)
                fault(QStringLiteral("lines told amiss:") + shown);
            if (!simulate) {
                sound += int(file.booked.size());
                doubted += int(file.doubted.size());
                soundRefused += int(file.booked.size()) - soundBooked - doubtedRefused - referenceRefused;
                soundRefusedAsTheReference += referenceRefused;
                doubtedRefusedRows += doubtedRefused;
                // A file the reference reader refuses whole (a lone booking with a balance) is its
                // verdict.
                filesRefused += rows.isEmpty() && !file.booked.isEmpty() && !referenceBooks.isEmpty() ? 1 : 0;
                filesRefusedAsTheReference
                    += rows.isEmpty() && !file.booked.isEmpty() && referenceBooks.isEmpty() ? 1 : 0;
            }
        }
        ++files;
        moved += int(file.moved.size());
        wrongUntellable += untellableBooked ? 1 : 0;
        wrongTellable += tellableBooked ? 1 : 0;
        wrongAsTheReference += movedAsTheReference ? 1 : 0;
        wrongUnasked += movedUnasked ? 1 : 0;
    }
    qInfo("%d files, %d rows with the delimiter in their purpose; files booking a number from a purpose: %d where "
          "a plain row speaks against it, %d untellable; %d of %d sound rows refused, and %d of %d that look moved; "
          "%d files with sound rows refused whole; as the reference reader decides: %d files booking a number from a "
          "purpose, %d sound rows refused, %d files refused whole; too long to ask it: %d files booking a number "
          "from a purpose",
        files, moved, wrongTellable, wrongUntellable, soundRefused, sound, doubtedRefusedRows, doubted, filesRefused,
        wrongAsTheReference, soundRefusedAsTheReference, filesRefusedAsTheReference, wrongUnasked);
    QVERIFY2(faults == 0, qPrintable(QStringLiteral("%1 faults, the first: ").arg(faults) + firstFault));
    // Every figure against its bound: no number from a purpose where a row free of doubt speaks
    // against it; a sound row refused only where it looks moved, and then not most of them; the
    // untellable shapes and the files refused whole rare.
    QCOMPARE(wrongTellable, 0);
    QCOMPARE(soundRefused, 0);
    QVERIFY2(wrongUntellable * 100 <= files * 12, qPrintable(QString::number(wrongUntellable)));
    QVERIFY2(wrongUnasked * 100 <= files * 12, qPrintable(QString::number(wrongUnasked)));
    QVERIFY2(doubtedRefusedRows * 100 <= doubted * 70, qPrintable(QString::number(doubtedRefusedRows)));
    QVERIFY2(filesRefused * 100 <= files, qPrintable(QString::number(filesRefused)));
    QVERIFY(moved <= files * 3);
}

void TestGleanerCsv::bestDelimiter_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<char>("delimiter");
    // Delimiters inside quoted fields do not count.
    QTest::newRow("semicolons") << "bank-semicolon.csv" << ';';
    QTest::newRow("commas") << "bank-comma.csv" << ',';
    QTest::newRow("tabs") << "bank-tab.csv" << '\t';
}

void TestGleanerCsv::bestDelimiter()
{
    QFETCH(QString, file);
    QFETCH(char, delimiter);
    auto target = YRNImportTarget::create();
    ImportExternData facade;
    const std::string path = StringFunctions::toCp1252(ImportTest::fixturePath(file));
    QCOMPARE(ImportTest::run(facade, path, target.get(), true, '#'), Import::eImportNotAssigned);
    QCOMPARE(facade.getBestDelimiter(), delimiter);
}

void TestGleanerCsv::bestDelimiterOfBankFile_data()
{
    // A bank file of 500 rows "Datum;Empfänger;Verwendungszweck;Betrag" (a header first, or not)
    // in which some purposes are given texts: inch marks in unquoted fields, quoted texts over
    // lines. The dry run that makes the guess reads with the delimiter in use, which may be
    // another than the file's.
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QByteArray>("purpose");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<char>("readWith");
    for (const char readWith : { ',', ';' }) {
        const QByteArray with = QByteArray("read with '") + readWith + '\'';
        const auto row = [&with](const char* name) -> QTestData& {
            return QTest::newRow((QByteArray(name) + ", " + with).constData());
        };
        row("plain, CR LF") << QByteArray("\r\n") << true << QByteArray() << QList<int>() << readWith;
        row("one inch mark, CR LF") << QByteArray("\r\n") << true << QByteArray("Monitor 27\" Zoll")
                                    << QList<int> { 250 } << readWith;
        row("one inch mark, no header, LF")
            << QByteArray("\n") << false << QByteArray("Monitor 27\" Zoll") << QList<int> { 3 } << readWith;
        row("two inch marks a few rows apart, LF")
            << QByteArray("\n") << true << QByteArray("Monitor 27\" Zoll") << QList<int> { 10, 14 } << readWith;
        row("two inch marks in one purpose, CR LF")
            << QByteArray("\r\n") << true << QByteArray("Kabel 3/4\" auf 1/2\" lang") << QList<int> { 77 } << readWith;
        row("inch mark after a blank, runs of empty lines")
            << QByteArray("\r\n\r\n\r\n") << true << QByteArray("Monitor 27 \" Zoll") << QList<int> { 0, 499 }
            << readWith;
        row("quoted purpose over two lines, CR LF")
            << QByteArray("\r\n") << true << QByteArray("\"Miete M\xE4rz\r\nWohnung 3\"") << QList<int> { 100 }
            << readWith;
        row("quoted purpose over three lines, no header, LF")
            << QByteArray("\n") << false << QByteArray("\"Miete\nM\xE4rz\nWohnung 3\"") << QList<int> { 100, 300 }
            << readWith;
        row("quoted purpose with a delimiter over lines, CR LF")
            << QByteArray("\r\n") << true << QByteArray("\"Miete; M\xE4rz\r\nWohnung \"\"3\"\"\"") << QList<int> { 5 }
            << readWith;
        row("empty lines inside a quoted purpose, LF")
            << QByteArray("\n") << true << QByteArray("\"Miete\n\n\nWohnung\"") << QList<int> { 42 } << readWith;
        row("CR LF empty and blank lines inside a quoted purpose")
            << QByteArray("\r\n") << true << QByteArray("\"Miete\r\n\r\n \t\r\n\r\nWohnung\"") << QList<int> { 42, 43 }
            << readWith;
        row("a lone CR inside a quoted purpose, CR LF")
            << QByteArray("\r\n") << true << QByteArray("\"Miete\rWohnung\"") << QList<int> { 8 } << readWith;
        row("a lone CR inside an unquoted purpose, CR LF")
            << QByteArray("\r\n") << true << QByteArray("Miete\rWohnung") << QList<int> { 8 } << readWith;
    }
}

void TestGleanerCsv::bestDelimiterOfBankFile()
{
    // A stray mark costs at most its own line, as in the reader, and a quoted field over lines
    // counts as one line, whatever delimiter the dry run reads with: the file's delimiter is proposed.
    QFETCH(QByteArray, lineEnd);
    QFETCH(bool, header);
    QFETCH(QByteArray, purpose);
    QFETCH(QList<int>, rows);
    QFETCH(char, readWith);
    QByteArray content = header ? "Datum;Empf\xE4nger;Verwendungszweck;Betrag" + lineEnd : QByteArray();
    for (int row = 0; row < 500; ++row) {
        const QByteArray date = QByteArray::number(row % 28 + 1).rightJustified(2, '0') + ".03.2024";
        const QByteArray text = rows.contains(row) ? purpose : "Posten " + QByteArray::number(row);
        content += date + ";Muster GmbH;" + text + ";-" + QByteArray::number(row) + ",00" + lineEnd;
    }
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "umsaetze.csv", content);
    auto target = YRNImportTarget::create();
    ImportExternData dry;
    QCOMPARE(ImportTest::run(dry, path, target.get(), true, readWith, nullptr, header), Import::eImportNotAssigned);
    QCOMPARE(dry.getBestDelimiter(), ';');
}

void TestGleanerCsv::rowsTheWholeFileTells_data()
{
    // The lines of a file, each followed by the line end; the date, the purpose and the amount are
    // its first three columns.
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<char>("delimiter");
    // The bookings as "date|purpose|amount", and the refused lines (indexes into lines) with what
    // their reason must say.
    QTest::addColumn<QStringList>("booked");
    QTest::addColumn<QMap<int, QStringList>>("refused");
    // A row moved by a delimiter in its purpose is named with both readings: the amount as the row
    // stands, and the one its purpose joined with the fields after it leaves.
    const auto bothReadings = [](const char* amount, const char* joined) {
        return QStringList { QString::fromUtf8("wie sie steht, ist ihr Betrag \"%1\"; hat ein Trennzeichen im Text "
                                               "ihre Felder verschoben, ist er \"%2\"")
                                 .arg(QString::fromUtf8(amount), QString::fromUtf8(joined)) };
    };
    // Nine rows, a balance on the first of every three; the fifth row moved where asked
    // ("Schrauben 15" with a delimiter before the 15), its balance field then holding its amount.
    static const char* const filtered[][3] = { { "Miete", "-700,00", "1.300,00" }, { "Strom", "-50,00", "" },
        { "Gas", "-40,00", "" }, { "Brot", "-3,50", "2.112,40" }, { "Wasser", "-20,00", "" }, { "Kaffee", "-2,00", "" },
        { "Gehalt", "2.500,00", "4.811,77" }, { "Buch", "-12,00", "" }, { "Kino", "-9,50", "" } };
    const auto filteredExport = [](bool balanceDelimiter, bool moved) {
        QByteArrayList lines { "Datum;Text;Betrag;Saldo" };
        for (int index = 0; index < 9; ++index) {
            const QByteArray date = "0" + QByteArray::number(index + 1) + ".03.2024;";
            const QByteArray balance = filtered[index][2];
            if (moved && index == 4)
                lines << date + "Schrauben;15;-30,40" + (balanceDelimiter ? ";" : "");
            else
                lines << date + filtered[index][0] + ';' + filtered[index][1]
                        + (balanceDelimiter || !balance.isEmpty() ? ';' + balance : QByteArray());
        }
        return lines;
    };
    const auto filteredBookings = [](bool moved) {
        QStringList booked;
        for (int index = 0; index < 9; ++index) {
            if (!moved || index != 4)
                booked
                    << QStringLiteral("0%1.03.2024|%2|%3").arg(index + 1).arg(filtered[index][0], filtered[index][1]);
        }
        return booked;
    };
    const struct
    {
        const char* name;
        QByteArrayList lines;
        QStringList booked;
        QMap<int, QStringList> refused;
        char delimiter = ';';
    } files[] = {
        // A moved row with as many fields as the rows around it, ending as they do: the piece of
        // its purpose stands in the amount field, its amount in a column the other rows fill
        // with something else.
        { "a moved row as wide as the others, its amount in the mandate column",
            { "Datum;Text;Betrag;Mandatsreferenz", "01.03.2024;Miete;-700,00;000001322985",
                "02.03.2024;Schrauben;15;-30,40", "03.03.2024;Brot;-3,50;000001322987" },
            { "01.03.2024|Miete|-700,00", "03.03.2024|Brot|-3,50" }, { { 2, bothReadings("15", "-30,40") } } },
        { "a moved row as wide as the others, its amount in the currency column",
            { "Datum;Text;Betrag;Waehrung;Saldo", "01.03.2024;Miete;-700,00;EUR;1.300,00",
                "02.03.2024;Schrauben;15,50;-5,05;EUR", "03.03.2024;Brot;-3,50;EUR;1.246,50" },
            { "01.03.2024|Miete|-700,00", "03.03.2024|Brot|-3,50" }, { { 2, bothReadings("15,50", "-5,05") } } },
        { "a moved row as wide as the others, its amount in the balance column before a mandate",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-700,00;;", "02.03.2024;Schrauben;15;-5,05;",
                "03.03.2024;Brot;-3,50;;" },
            { "01.03.2024|Miete|-700,00", "03.03.2024|Brot|-3,50" }, { { 2, bothReadings("15", "-5,05") } } },
        // Debit and credit, tab-delimited with point decimals: a word of the purpose in the credit
        // column, which every other row leaves empty or fills with an amount.
        { "a word in the credit column, tab-delimited, point decimals",
            { "Datum\tText\tSoll\tHaben\tSaldo\tNotiz\tReferenz", "01.03.2024\tMiete\t-700.00\t\t1300.00\t\t",
                "02.03.2024\tSchrauben 29\t15\tlang\t-56.40\t\t", "03.03.2024\tGehalt\t\t2500.00\t800.00\t\t",
                "04.03.2024\tBrot\t-3.50\t\t2250.00\t\t" },
            { "01.03.2024|Miete|-700,00", "04.03.2024|Brot|-3,50" },
            { { 2, bothReadings("15", "-56.40") }, { 3, { QString::fromUtf8("kein gültiger Betrag \"\"") } } }, '\t' },
        // Balances that follow from each other through the amounts between them are the file's
        // balance column, however its rows end: 3353 + 41 - 48 = 3346.
        { "balances following from each other, every field written",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-27,00;;", "02.03.2024;Strom;-34,00;3353,00;",
                "03.03.2024;Gehalt;41,00;;000001322995", "04.03.2024;Brot;-48,00;3346,00;" },
            { "01.03.2024|Miete|-27,00", "02.03.2024|Strom|-34,00", "03.03.2024|Gehalt|41,00",
                "04.03.2024|Brot|-48,00" },
            {} },
        { "balances following from each other, empty trailing fields left out",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-27,00", "02.03.2024;Strom;-34,00;3353,00",
                "03.03.2024;Gehalt;41,00;;000001322995", "04.03.2024;Brot;-48,00;3346,00" },
            { "01.03.2024|Miete|-27,00", "02.03.2024|Strom|-34,00", "03.03.2024|Gehalt|41,00",
                "04.03.2024|Brot|-48,00" },
            {} },
        { "balances following from each other, rows ending both ways",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-27,00;;", "02.03.2024;Strom;-34,00;3353,00",
                "03.03.2024;Gehalt;41,00;;000001322995", "04.03.2024;Brot;-48,00;3346,00;" },
            { "01.03.2024|Miete|-27,00", "02.03.2024|Strom|-34,00", "03.03.2024|Gehalt|41,00",
                "04.03.2024|Brot|-48,00" },
            {} },
        { "balances following from each other, a delimiter after the last field",
            { "Datum;Text;Betrag;Saldo;Mandat;", "01.03.2024;Miete;-27,00;;;", "02.03.2024;Strom;-34,00;3353,00;;",
                "03.03.2024;Gehalt;41,00;;000001322995;", "04.03.2024;Brot;-48,00;3346,00;;" },
            { "01.03.2024|Miete|-27,00", "02.03.2024|Strom|-34,00", "03.03.2024|Gehalt|41,00",
                "04.03.2024|Brot|-48,00" },
            {} },
        // A day's closing balance follows from the one before through the rows of a second page.
        { "a closing balance after the titles repeated",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "01.03.2024;Brot;-3,50;1.246,50",
                "Datum;Text;Betrag;Saldo", "02.03.2024;Wasser;-20,00;", "02.03.2024;Gas;-30,00;1.196,50" },
            { "01.03.2024|Miete|-700,00", "01.03.2024|Brot|-3,50", "02.03.2024|Wasser|-20,00",
                "02.03.2024|Gas|-30,00" },
            {} },
        // Day-end balances that run through the joined reading of a moved row: the balances are
        // booked, the moved row is not, whether the other rows end with the balance's delimiter
        // or not.
        { "day-end balances running through a moved row, the others with the balance's delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00;", "01.03.2024;Strom;-50,00;1.250,00",
                "02.03.2024;Schrauben;15;-30,40", "02.03.2024;Gas;-40,00;1.179,60", "03.03.2024;Kaffee;-2,00;",
                "03.03.2024;Gehalt;2.500,00;3.677,60" },
            { "01.03.2024|Miete|-700,00", "01.03.2024|Strom|-50,00", "02.03.2024|Gas|-40,00", "03.03.2024|Kaffee|-2,00",
                "03.03.2024|Gehalt|2.500,00" },
            { { 3, bothReadings("15", "-30,40") } } },
        { "day-end balances running through a moved row as wide as the others, every field written",
            { "Datum;Text;Betrag;Saldo;Mandat", "01.03.2024;Miete;-700,00;;", "01.03.2024;Strom;-50,00;1.250,00;",
                "02.03.2024;Schrauben;15;-30,40;", "02.03.2024;Gas;-40,00;1.179,60;", "03.03.2024;Kaffee;-2,00;;",
                "03.03.2024;Gehalt;2.500,00;3.677,60;" },
            { "01.03.2024|Miete|-700,00", "01.03.2024|Strom|-50,00", "02.03.2024|Gas|-40,00", "03.03.2024|Kaffee|-2,00",
                "03.03.2024|Gehalt|2.500,00" },
            { { 3, bothReadings("15", "-30,40") } } },
        { "day-end balances running through a moved row, the others without the balance's delimiter",
            { "Datum;Text;Betrag;Saldo", "01.03.2024;Miete;-700,00", "01.03.2024;Strom;-50,00;1.250,00",
                "02.03.2024;Schrauben;15;-30,40", "02.03.2024;Gas;-40,00;1.179,60", "03.03.2024;Kaffee;-2,00",
                "03.03.2024;Gehalt;2.500,00;3.677,60" },
            { "01.03.2024|Miete|-700,00", "01.03.2024|Strom|-50,00", "02.03.2024|Gas|-40,00", "03.03.2024|Kaffee|-2,00",
                "03.03.2024|Gehalt|2.500,00" },
            { { 3, bothReadings("15", "-30,40") } } },
        // An export filtered by a search: a titled balance on every third row whose values do not
        // follow from the rows shown. A third of the rows fill the column: it is the file's.
        { "a filtered export, a balance on every third row, the others with its delimiter", filteredExport(true, false),
            filteredBookings(false), {} },
        { "a filtered export, a balance on every third row, the others without its delimiter",
            filteredExport(false, false), filteredBookings(false), {} },
        // The same with one moved row whose piece is a whole number among amounts with cents.
        { "a filtered export with a moved row, the others with the balance's delimiter", filteredExport(true, true),
            filteredBookings(true), { { 5, bothReadings("15", "-30,40") } } },
        { "a filtered export with a moved row, the others without the balance's delimiter", filteredExport(false, true),
            filteredBookings(true), { { 5, bothReadings("15", "-30,40") } } },
    };
    const struct
    {
        const char* name;
        QByteArray end;
    } ends[] = { { "LF", "\n" }, { "CR LF", "\r\n" } };
    for (const auto& file : files) {
        for (const auto& end : ends) {
            QByteArrayList lines;
            for (const QByteArray& line : file.lines)
                lines << line + end.end;
            QTest::addRow("%s, %s", file.name, end.name) << lines << file.delimiter << file.booked << file.refused;
        }
    }
}

void TestGleanerCsv::rowsTheWholeFileTells()
{
    QFETCH(QByteArrayList, lines);
    QFETCH(char, delimiter);
    QFETCH(QStringList, booked);
    using Reasons = QMap<int, QStringList>;
    QFETCH(Reasons, refused);
    QTemporaryDir folder;
    const std::string path = ImportTest::writeFile(folder, "konto.csv", lines.join());
    ColumnAssignment assignment
        = ImportTest::assignment({ { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } });
    // Every refused line is told once, by its file line, with what its reason must say; no other
    // line is told.
    static const QRegularExpression toldLine(
        QString::fromUtf8("^Zeile (\\d+): (.*), die Zeile wird nicht übernommen\\.$"));
    for (const bool simulate : { false, true }) {
        auto target = YRNImportTarget::create();
        ImportExternData facade;
        QCOMPARE(ImportTest::run(facade, path, target.get(), simulate, delimiter, &assignment, true),
            simulate ? Import::eImportSimulated : Import::eImportDone);
        const QString message = ImportTest::text(facade.getErrorMsg());
        QStringList told = message.split(QStringLiteral("<br>"), Qt::SkipEmptyParts);
        if (!refused.isEmpty())
            QCOMPARE(told.value(0), QStringLiteral("Fehler beim Analysieren der Daten aus der Importdatei."));
        if (!told.isEmpty())
            told.removeFirst();
        QVERIFY2(told.size() == refused.size(), qPrintable(message));
        int index = 0;
        for (auto line = refused.cbegin(); line != refused.cend(); ++line, ++index) {
            const QRegularExpressionMatch match = toldLine.match(told.at(index));
            QVERIFY2(match.hasMatch(), qPrintable(told.at(index)));
            QCOMPARE(match.captured(1).toInt(), line.key() + 1);
            for (const QString& part : line.value())
                QVERIFY2(match.captured(2).contains(part), qPrintable(match.captured(2)));
        }
        QStringList rows;
        if (simulate) {
            const ImportRecordSet& records = facade.getLastSimulatedImport();
            for (int row = 0; row < records.getRowCount(); ++row) {
                rows << ImportTest::text(records.getValue(row, 0)) + '|' + ImportTest::text(records.getValue(row, 1))
                        + '|' + ImportTest::text(records.getValue(row, 2));
            }
        } else {
            for (int row = 1; row <= ImportTest::rowCount(target.get()); ++row) {
                rows << ImportTest::cell(target.get(), row, "Datum") + '|'
                        + ImportTest::cell(target.get(), row, "Verwendungszweck") + '|'
                        + ImportTest::cell(target.get(), row, "Betrag");
            }
        }
        QCOMPARE(rows, booked);
    }
}

QTEST_GUILESS_MAIN(TestGleanerCsv)
#include "tst_gleanercsv.moc"
