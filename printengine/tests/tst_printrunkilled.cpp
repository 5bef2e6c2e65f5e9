// ctest-labels: fault
#include "printenginewidget.h"
#include "printrun.h"
#include "recordingprinthost.h"
#include "sampledata.h"
#include "testdescriptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace PeQt;

namespace {

const char* const holdOption = "--print-until-killed";
const char* const printOption = "--print";

// The host of the child process: when the run reports its second page, the first is painted;
// it says so and holds the run there until it is killed.
class HoldingHost : public RecordingPrintHost
{
public:
    int reportProgress(const char* name, int page, int pages, int document, int documents) override
    {
        RecordingPrintHost::reportProgress(name, page, pages, document, documents);
        if (calls.size() == 2) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        }
        return 0;
    }
};

// Child process: prints the description into the output, held on its second page until it is
// killed, or to the end.
int runPrinter(int argc, char** argv, bool hold)
{
    QApplication application(argc, argv);
    const std::unique_ptr<Node> root = makeSampleData();
    PrintEngineWidget widget;
    widget.setRootNode(root.get());
    if (widget.displayDocument(
            { RenderUnit(RenderUnitContext(), QString::fromLocal8Bit(argv[2]), QStringLiteral("Anlage")) })
        == 0)
        return 2;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromLocal8Bit(argv[3]));
    printer.setResolution(72);
    PeQtParam param(&printer);
    HoldingHost holding;
    RecordingPrintHost recording;
    FrbUserIFAndAcknowledge ui { hold ? &holding : &recording, PrintRun::NeverAsk };
    const FrbPrintResultInfo result = widget.printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui);
    return hold ? 3 : result.getReturnCode();
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("fehlt");
}

} // namespace

// A print run killed half-way leaves the files that were at its output names as they were, and
// one leftover at most, which the next run over the same output removes.
class TestPrintRunKilled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void existingFilesSurvive_data();
    void existingFilesSurvive();

private:
    void startHolding(QProcess& printer, const QString& output);
    void printFully(const QString& output);
    // What is in the output folder apart from the files of the outputs.
    QStringList leftovers() const;

    QTemporaryDir m_folder;
    QString m_description;
    QDir m_outputs;
    QStringList m_outputFiles;
};

void TestPrintRunKilled::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_description = m_folder.filePath(QStringLiteral("seiten.frb"));
    QVERIFY(TestDescriptions::writePages(m_description, QStringLiteral("Seite"), 3));
}

void TestPrintRunKilled::startHolding(QProcess& printer, const QString& output)
{
    printer.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(holdOption), m_description, m_outputs.filePath(output) });
    QVERIFY2(printer.waitForStarted(30000), qPrintable(printer.errorString()));
    QVERIFY2(printer.waitForReadyRead(120000), qPrintable(QString::fromLocal8Bit(printer.readAllStandardError())));
    QCOMPARE(printer.readAllStandardOutput(), QByteArray("ready\n"));
}

void TestPrintRunKilled::printFully(const QString& output)
{
    QProcess printer;
    printer.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(printOption), m_description, m_outputs.filePath(output) });
    QVERIFY2(printer.waitForFinished(120000), qPrintable(printer.errorString()));
    QVERIFY2(printer.exitStatus() == QProcess::NormalExit && printer.exitCode() == FrbPrintOk,
        qPrintable(QString::fromLocal8Bit(printer.readAllStandardError())));
}

QStringList TestPrintRunKilled::leftovers() const
{
    QStringList left
        = m_outputs.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : m_outputFiles)
        left.removeAll(name);
    return left;
}

void TestPrintRunKilled::existingFilesSurvive_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("otherOutput");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("otherFiles");
    QTest::newRow("pdf") << "vorhanden.pdf"
                         << "anders.pdf" << QStringList { "vorhanden.pdf" } << QStringList { "anders.pdf" };
    QTest::newRow("png") << "vorhanden.png"
                         << "anders.png" << QStringList { "vorhanden_1.png", "vorhanden_2.png", "vorhanden_3.png" }
                         << QStringList { "anders_1.png", "anders_2.png", "anders_3.png" };
}

void TestPrintRunKilled::existingFilesSurvive()
{
    QFETCH(QString, output);
    QFETCH(QString, otherOutput);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, otherFiles);
    QVERIFY(QDir(m_folder.path()).mkdir(QString::fromLatin1(QTest::currentDataTag())));
    m_outputs = QDir(m_folder.filePath(QString::fromLatin1(QTest::currentDataTag())));
    m_outputFiles = existing + otherFiles;
    for (const QString& name : std::as_const(existing)) {
        QFile file(m_outputs.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bisheriger Inhalt von " + name.toLatin1());
    }

    // Killed on its second page: the files at the output names stay as they were, and the run
    // leaves one thing behind.
    QProcess killed;
    startHolding(killed, output);
    if (QTest::currentTestFailed())
        return;
    killed.kill();
    QVERIFY(killed.waitForFinished(30000));
    QCOMPARE(killed.exitStatus(), QProcess::CrashExit);
    for (const QString& name : std::as_const(existing))
        QCOMPARE(contentOf(m_outputs.filePath(name)), "bisheriger Inhalt von " + name.toLatin1());
    const QStringList leftByKilled = leftovers();
    QCOMPARE(leftByKilled.size(), 1);

    // The next run over the output removes it; what a run still going on keeps is its own.
    QProcess holding;
    startHolding(holding, output);
    if (QTest::currentTestFailed())
        return;
    const QStringList leftByHolding = leftovers();
    QCOMPARE(leftByHolding.size(), 1);
    QVERIFY(leftByHolding != leftByKilled);
    printFully(output);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(leftovers(), leftByHolding);
    for (const QString& name : std::as_const(existing))
        QCOMPARE(contentOf(m_outputs.filePath(name)).left(4),
            QByteArray(output.endsWith(QLatin1String(".pdf")) ? "%PDF" : "\x89PNG"));
    holding.kill();
    QVERIFY(holding.waitForFinished(30000));

    // A run over another output in the same folder leaves it; the next run over the output does not.
    printFully(otherOutput);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(leftovers(), leftByHolding);
    printFully(output);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(leftovers(), QStringList());
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], holdOption) == 0)
        return runPrinter(argc, argv, true);
    if (argc == 4 && qstrcmp(argv[1], printOption) == 0)
        return runPrinter(argc, argv, false);
    QCoreApplication application(argc, argv);
    TestPrintRunKilled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printrunkilled.moc"
