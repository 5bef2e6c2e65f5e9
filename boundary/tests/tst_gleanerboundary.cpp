/*
 * Runs bank files through ImportExternData into a node tree that the test creates, then reads the
 * tree back with the program's own casts. Each test writes its input to the temporary folder, puts
 * the path and target node into ImportInputParams, passes a column assignment, and compares the
 * return code, the message and the resulting rows. The parameters carry a raw pointer to the tree,
 * so the test's unique_ptr must outlive the import. The folder is the one thing the tests share,
 * and a later konto.csv replaces an earlier one.
 */
#include "importexterndata.h"
#include "node.h"
#include "nodetable.h"
#include "yrnimporttarget.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

// The import library as the tax-return program uses it: the program builds the data tree with the
// data manager, the library writes the bookings into it, and the program reads them back.
class TestGleanerBoundary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void importWritesIntoTheHostsTree();
    void dryRunLeavesTheHostsTreeAlone();
    void fullTableIsReportedOnce();
    void bankFilesAsBanksWriteThem_data();
    void bankFilesAsBanksWriteThem();

private:
    std::string writeBankFile();
    // The file in the test folder; its 8-bit path, empty when it could not be written.
    std::string writeFile(const QString& name, const QByteArray& content);
    // Date, purpose and amount in this order.
    static ColumnAssignment purposeColumns();

    QTemporaryDir m_folder;
};

// A short write counts as a failure just like a failed open, so a caller that checks for an empty
// path does not import a truncated file. The QFile closes on return, which puts buffered bytes on
// disk before the importer opens the path.
std::string TestGleanerBoundary::writeFile(const QString& name, const QByteArray& content)
{
    const QString path = m_folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return std::string();
    return QFile::encodeName(path).toStdString();
}

// The escapes are the Latin-1 bytes of the umlauts, so this file is not valid UTF-8. The import
// test expects the same single byte back in the name.
std::string TestGleanerBoundary::writeBankFile()
{
    return writeFile(QStringLiteral("konto.csv"),
        "Datum;Empf\xe4nger;Betrag\r\n"
        "01.03.2024;M\xfcller;-12,50\r\n"
        "02.03.2024;Arbeitgeber GmbH;2.500,00\r\n");
}

ColumnAssignment TestGleanerBoundary::purposeColumns()
{
    ColumnAssignment columns;
    // Each pair maps a column position, counted from 0, to its meaning. A row "a;b;c" thus gives
    // date a, purpose b and amount c.
    columns.m_Entries = { { 0, Import::eDatum }, { 1, Import::eVerwendungszweck }, { 2, Import::eBetrag } };
    return columns;
}

void TestGleanerBoundary::importWritesIntoTheHostsTree()
{
    const std::string path = writeBankFile();
    QVERIFY(!path.empty());
    std::unique_ptr<Node> target = YRNImportTarget::create();
    ColumnAssignment columns;
    columns.m_Entries = { { 0, Import::eDatum }, { 1, Import::eEmpfaenger }, { 2, Import::eBetrag } };
    ImportInputParams params;
    params.m_FileName = path;
    params.m_TargetNode = target.get();
    params.m_FirstLineIsHeader = true;
    params.m_ImportInfo = "Grenze";

    ImportExternData facade;
    // The header flag takes the first of the three lines out, which leaves the two bookings
    // expected below.
    QCOMPARE(facade.importFile(params, ';', &columns), Import::eImportDone);
    QCOMPARE(facade.getErrorMsg(), std::string());
    QCOMPARE(facade.getLastImportedDataSetsCount(), 2);

    // The rows the library made are nodes of the one data manager: the program's type checks and
    // reads work on them.
    auto* rows = dynamic_cast<NodeTable*>(target->getNode("DataSets"));
    // QVERIFY leaves the test function on failure, so a missing node or one of another type is not
    // dereferenced further down.
    QVERIFY(rows);
    QCOMPARE(int(rows->getRowCount()), 2);
    // Table rows count from 1: row 1 is the first booking, not the header.
    QCOMPARE(rows->getRow(1)->get("Empfaenger").asString(true, 2), std::string("M\xfcller"));
    QCOMPARE(rows->getRow(2)->get("Betrag").asString(true, 2), std::string("2.500,00"));
    auto* sessions = dynamic_cast<NodeTable*>(target->getNode("Importsessions"));
    QVERIFY(sessions);
    QCOMPARE(int(sessions->getRowCount()), 1);
    QCOMPARE(facade.getLastImportedSessionID(), 1);
}

void TestGleanerBoundary::dryRunLeavesTheHostsTreeAlone()
{
    const std::string path = writeBankFile();
    std::unique_ptr<Node> target = YRNImportTarget::create();
    ImportInputParams params;
    params.m_FileName = path;
    params.m_TargetNode = target.get();
    params.m_FirstLineIsHeader = true;
    params.m_Simulate = true;
    ColumnAssignment columns;
    // Column 1 has no meaning assigned here; a date and an amount are enough for the simulation.
    columns.m_Entries = { { 0, Import::eDatum }, { 2, Import::eBetrag } };

    ImportExternData facade;
    QCOMPARE(facade.importFile(params, ';', &columns), Import::eImportSimulated);
    const ImportRecordSet& records = facade.getLastSimulatedImport();
    QCOMPARE(records.getRowCount(), 2);
    // The record set, an exported interface the library made, reads in the program.
    QStringList firstRow;
    // The record set counts its rows and columns from 0, unlike the node table, whose first row is
    // 1.
    for (int column = 0; column < records.getColumnCount(); ++column)
        firstRow << QString::fromLatin1(records.getValue(0, column).c_str());
    // Looks for the two values anywhere in the row, so the test does not depend on the column
    // order of the record set. A failure prints the whole row.
    QVERIFY2(firstRow.contains(QStringLiteral("01.03.2024")) && firstRow.contains(QStringLiteral("-12,50")),
        qPrintable(firstRow.join(QLatin1Char('|'))));
    QCOMPARE(int(dynamic_cast<NodeTable*>(target->getNode("DataSets"))->getRowCount()), 0);
}

void TestGleanerBoundary::fullTableIsReportedOnce()
{
    // The host's tables count their rows in 16 bits: a file with more bookings fills the table, and
    // the run says once how many bookings it could not take.
    const int bookings = 65535 + 7;
    QByteArray content;
    // The longest line has 22 bytes: 9 for the date and separator, up to 5 for the number and 8
    // for the rest. At 24 bytes per booking the buffer does not have to grow.
    content.reserve(bookings * 24);
    // The purpose is the running number from 0, which lets the test tell later which booking ended
    // up in which table row.
    for (int row = 0; row < bookings; ++row)
        content += "22.01.24;" + QByteArray::number(row) + ";-1,00\r\n";
    std::unique_ptr<Node> target = YRNImportTarget::create();
    ColumnAssignment columns = purposeColumns();
    ImportInputParams params;
    params.m_FileName = writeFile(QStringLiteral("gross.csv"), content);
    QVERIFY(!params.m_FileName.empty());
    params.m_TargetNode = target.get();

    // The simulation runs first, on the same empty tree. Had it stored anything, the real run
    // below would find less room and report other numbers.
    params.m_Simulate = true;
    ImportExternData dry;
    QCOMPARE(dry.importFile(params, ';', &columns), Import::eImportSimulated);
    // The record set holds all 65,542 bookings; the limit of 65,535 applies to the host's table
    // alone.
    QCOMPARE(dry.getLastSimulatedImport().getRowCount(), bookings);
    QCOMPARE(QString::fromLatin1(dry.getErrorMsg().c_str()),
        QString::fromUtf8("Die Importdatei enthält 65.542 Buchungen, die Buchungstabelle hat nur noch Platz für "
                          "65.535 Buchungen: 7 Buchungen können nicht übernommen werden."));

    params.m_Simulate = false;
    ImportExternData facade;
    // The run counts as failed although it keeps the 65,535 bookings that fit; the 7 left over are
    // in the message.
    QCOMPARE(facade.importFile(params, ';', &columns), Import::eImportFailed);
    QCOMPARE(QString::fromLatin1(facade.getErrorMsg().c_str()),
        QString::fromUtf8(
            "Die Buchungstabelle ist mit 65.535 Buchungen voll: 7 Buchungen der Importdatei wurden nicht übernommen."));
    QCOMPARE(facade.getLastImportedDataSetsCount(), 65535);
    auto* rows = dynamic_cast<NodeTable*>(target->getNode("DataSets"));
    QVERIFY(rows);
    QCOMPARE(int(rows->getRowCount()), 65535);
    // The last table row, 65535, holds purpose 65534, because rows count from 1 and purposes from
    // 0. This shows that the bookings at the end of the file were dropped.
    QCOMPARE(rows->getRow(65535)->get("Verwendungszweck").asString(true, 2), std::string("65534"));
    QCOMPARE(int(dynamic_cast<NodeTable*>(target->getNode("Importsessions"))->getRowCount()), 1);
}

void TestGleanerBoundary::bankFilesAsBanksWriteThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("bookings"); // date|purpose|amount
    // The quoted purpose holds a line break and a semicolon, and neither may end the field. The
    // break comes back as a bare line feed, and "1.234,56-" comes back with its minus in front.
    QTest::newRow("purpose over two lines, trailing minus")
        << "konto.csv"
        << QByteArray("Datum;Verwendungszweck;Betrag\r\n01.02.2024;\"Miete Februar\r\nWohnung 3; "
                      "Hinterhaus\";-700,00\r\n05.02.2024;Lastschrift;1.234,56-\r\n")
        << QStringList { "01.02.2024|Miete Februar\nWohnung 3; Hinterhaus|-700,00",
               "05.02.2024|Lastschrift|-1.234,56" };
    // With the MDY option "1/5'25" is 5 January 2025; read day first it would be 1 May. The T line
    // gives the amount, the M line the purpose.
    QTest::newRow("QIF month first") << "konto.qif"
                                     << QByteArray("!Option:MDY\r\n!Type:Bank\r\nD1/5'25\r\nT-10,00\r\nMBrot\r\n^\r\n")
                                     << QStringList { "05.01.2025|Brot|-10,00" };
}

void TestGleanerBoundary::bankFilesAsBanksWriteThem()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, bookings);
    std::unique_ptr<Node> target = YRNImportTarget::create();
    ColumnAssignment columns = purposeColumns();
    ImportInputParams params;
    params.m_FileName = writeFile(name, content);
    QVERIFY(!params.m_FileName.empty());
    params.m_TargetNode = target.get();
    params.m_FirstLineIsHeader = true;

    ImportExternData facade;
    QCOMPARE(facade.importFile(params, ';', &columns), Import::eImportDone);
    QCOMPARE(facade.getErrorMsg(), std::string());
    auto* rows = dynamic_cast<NodeTable*>(target->getNode("DataSets"));
    QVERIFY(rows);
    QStringList found;
    for (uint16_t row = 1; row <= rows->getRowCount(); ++row) {
        QStringList cells;
        // Joins the cells in the order date, purpose, amount, the form in which the expected
        // bookings are written.
        for (const char* column : { "Datum", "Verwendungszweck", "Betrag" })
            cells << QString::fromLatin1(rows->getRow(row)->get(column).asString(true, 2).c_str());
        found << cells.join(QLatin1Char('|'));
    }
    // Comparing whole lists also catches a missing, additional or reordered booking.
    QCOMPARE(found, bookings);
}

QTEST_GUILESS_MAIN(TestGleanerBoundary)
#include "tst_gleanerboundary.moc"
