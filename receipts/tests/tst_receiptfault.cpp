// ctest-labels: fault
#include "dcdocasset.h"
#include "pdfconverter.h"
#include "receiptfileimport.h"
#include "receiptsfixture.h"

#include <QProcess>
#include <QTest>

#include <cstdio>

using namespace ReceiptsFixture;

namespace {

// The child: imports one picture after the other as new receipts, or changes the amount of every
// receipt and commits, and reports each commit on its standard output, until it is killed.
int runChild(const QString& mode, const QString& folder, const QString& picture)
{
    auto core = openCore(folder);
    if (!core)
        return 2;
    DcDocManager* manager = core->docManager();
    for (int round = 1;; ++round) {
        if (mode == QLatin1String("import")) {
            DcDocBeleg* receipt = addReceipt(*core, QStringLiteral("Import %1").arg(round));
            PdfConverter converter;
            const QString pdf = converter.makePdf({ picture }, QString());
            QString error;
            if (pdf.isEmpty() || !attachImportedPdf(manager, receipt, pdf, receipt->name(), picture, false, error))
                return 3;
        } else {
            for (DcDocument* document : manager->documents()) {
                if (auto* receipt = qobject_cast<DcDocBeleg*>(document))
                    receipt->setAmount(round);
            }
            if (!manager->storage())
                return 3;
        }
        std::printf("committed %d\n", round);
        std::fflush(stdout);
    }
}

} // namespace

// A process killed while it imports files or commits changes leaves a database that opens, holds
// everything it reported committed and points at no missing file.
class TestReceiptFault : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killDuringImport();
    void killDuringCommit();

private:
    // Runs the child until it reported the given number of commits, then kills it; answers the last
    // commit it reported.
    int runAndKill(const QString& mode, int commits);

    TestSandbox m_sandbox;
    QString m_folder;
    QString m_picture;
};

void TestReceiptFault::initTestCase()
{
    QVERIFY(ReceiptsTest::setUp(m_sandbox));
    m_folder = m_sandbox.filePath(QStringLiteral("daten"));
    m_picture = m_sandbox.filePath(QStringLiteral("foto.png"));
    QVERIFY(writeImage(m_picture, QSize(800, 600)));
}

int TestReceiptFault::runAndKill(const QString& mode, int commits)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({ QStringLiteral("--child"), mode, m_folder, m_picture });
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted())
        return -1;
    int last = 0;
    QByteArray pending;
    while (last < commits) {
        if (!child.waitForReadyRead(30000))
            break;
        pending += child.readAllStandardOutput();
        while (pending.contains('\n')) {
            const qsizetype end = pending.indexOf('\n');
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("committed "))
                last = line.mid(10).toInt();
        }
    }
    // Killed while it works on the next one.
    child.kill();
    child.waitForFinished();
    pending += child.readAllStandardOutput();
    for (const QByteArray& line : pending.split('\n')) {
        if (line.startsWith("committed "))
            last = line.mid(10).toInt();
    }
    return last;
}

void TestReceiptFault::killDuringImport()
{
    int imported = 0;
    for (int run = 0; run < 2; ++run) {
        const int reported = runAndKill(QStringLiteral("import"), 3 + run);
        QVERIFY(reported > 0);
        imported += reported;
        auto core = openCore(m_folder);
        QVERIFY2(core, "the database does not open after the kill");
        int liveAssets = 0;
        for (DcDocument* document : core->docManager()->documents()) {
            auto* asset = qobject_cast<DcDocAsset*>(document);
            if (!asset || asset->deleteState() != 0)
                continue;
            ++liveAssets;
            QVERIFY2(QFileInfo::exists(asset->filePath()), qPrintable(asset->internalPath()));
            const QList<DcDocument*> receipts = asset->linkedDocuments(3);
            QCOMPARE(receipts.size(), 1);
            QCOMPARE(receipts.first()->name(), asset->name());
        }
        QVERIFY(liveAssets >= imported);
        // Every receipt that claims a file has it.
        for (DcDocument* document : core->docManager()->documents()) {
            if (document->docType() == 3 && document->deleteState() == 0
                && document->name().startsWith(QLatin1String("Import")))
                QVERIFY(document->linkedDocuments(4).size() <= 1);
        }
        imported = liveAssets;
    }
}

void TestReceiptFault::killDuringCommit()
{
    {
        auto core = openCore(m_folder);
        QVERIFY(core);
        for (int index = 0; index < 100; ++index)
            addReceipt(*core, QStringLiteral("Beleg %1").arg(index));
        QVERIFY(core->docManager()->storage());
    }
    for (int run = 0; run < 2; ++run) {
        const int reported = runAndKill(QStringLiteral("commit"), 5 + run);
        QVERIFY(reported > 0);
        const QString database = m_folder + QStringLiteral("/BelegManager.db4");
        // One commit is one transaction: every receipt carries the same amount, at least the last
        // one reported.
        const QStringList amounts = sqlColumn(database, QStringLiteral("SELECT DISTINCT amount FROM BmDoc_Beleg"));
        QCOMPARE(amounts.size(), 1);
        QVERIFY(amounts.first().toDouble() >= reported);
        auto core = openCore(m_folder);
        QVERIFY(core);
    }
}

int main(int argc, char* argv[])
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QApplication application(argc, argv);
        return runChild(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    }
    QApplication application(argc, argv);
    TestReceiptFault test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_receiptfault.moc"
