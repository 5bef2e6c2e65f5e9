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

const char* const printerOption = "--print-until-killed";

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

// Child process: prints the description into the output and is killed on its second page.
int runPrinter(int argc, char** argv)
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
    HoldingHost host;
    FrbUserIFAndAcknowledge ui { &host, PrintRun::NeverAsk };
    widget.printActiveDocument(&param, PrintJobOptions(FrbOptionsInfo()), ui);
    return 3;
}

} // namespace

// A print run killed half-way leaves the files that were at its output names as they were.
class TestPrintRunKilled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void existingFilesSurvive_data();
    void existingFilesSurvive();
};

void TestPrintRunKilled::existingFilesSurvive_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("existing");
    QTest::newRow("pdf") << "vorhanden.pdf" << QStringList { "vorhanden.pdf" };
    QTest::newRow("png") << "vorhanden.png" << QStringList { "vorhanden_1.png", "vorhanden_2.png" };
}

void TestPrintRunKilled::existingFilesSurvive()
{
    QFETCH(QString, output);
    QFETCH(QStringList, existing);
    QTemporaryDir folder;
    const QString description = folder.filePath(QStringLiteral("seiten.frb"));
    QVERIFY(TestDescriptions::writePages(description, QStringLiteral("Seite"), 3));
    for (const QString& name : std::as_const(existing)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bisheriger Inhalt von " + name.toLatin1());
    }

    QProcess printer;
    printer.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(printerOption), description, folder.filePath(output) });
    QVERIFY2(printer.waitForStarted(30000), qPrintable(printer.errorString()));
    QVERIFY2(printer.waitForReadyRead(120000), qPrintable(QString::fromLocal8Bit(printer.readAllStandardError())));
    QCOMPARE(printer.readAllStandardOutput(), QByteArray("ready\n"));
    printer.kill();
    QVERIFY(printer.waitForFinished(30000));
    QCOMPARE(printer.exitStatus(), QProcess::CrashExit);

    for (const QString& name : std::as_const(existing)) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "bisheriger Inhalt von " + name.toLatin1());
    }
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], printerOption) == 0)
        return runPrinter(argc, argv);
    QCoreApplication application(argc, argv);
    TestPrintRunKilled test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_printrunkilled.moc"
