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

private:
    std::string writeBankFile();

    QTemporaryDir m_folder;
};

std::string TestGleanerBoundary::writeBankFile()
{
    const QString path = m_folder.filePath(QStringLiteral("konto.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return std::string();
    file.write("Datum;Empf\xe4nger;Betrag\r\n"
               "01.03.2024;M\xfcller;-12,50\r\n"
               "02.03.2024;Arbeitgeber GmbH;2.500,00\r\n");
    return QFile::encodeName(path).toStdString();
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
    QCOMPARE(facade.importFile(params, ';', &columns), Import::eImportDone);
    QCOMPARE(facade.getErrorMsg(), std::string());
    QCOMPARE(facade.getLastImportedDataSetsCount(), 2);

    // The rows the library made are nodes of the one data manager: the program's type checks and
    // reads work on them.
    auto* rows = dynamic_cast<NodeTable*>(target->getNode("DataSets"));
    QVERIFY(rows);
    QCOMPARE(int(rows->getRowCount()), 2);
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
    columns.m_Entries = { { 0, Import::eDatum }, { 2, Import::eBetrag } };

    ImportExternData facade;
    QCOMPARE(facade.importFile(params, ';', &columns), Import::eImportSimulated);
    const ImportRecordSet& records = facade.getLastSimulatedImport();
    QCOMPARE(records.getRowCount(), 2);
    // The record set, an exported interface the library made, reads in the program.
    QStringList firstRow;
    for (int column = 0; column < records.getColumnCount(); ++column)
        firstRow << QString::fromLatin1(records.getValue(0, column).c_str());
    QVERIFY2(firstRow.contains(QStringLiteral("01.03.2024")) && firstRow.contains(QStringLiteral("-12,50")),
        qPrintable(firstRow.join(QLatin1Char('|'))));
    QCOMPARE(int(dynamic_cast<NodeTable*>(target->getNode("DataSets"))->getRowCount()), 0);
}

QTEST_GUILESS_MAIN(TestGleanerBoundary)
#include "tst_gleanerboundary.moc"
