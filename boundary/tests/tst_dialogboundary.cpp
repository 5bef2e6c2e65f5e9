// ctest-labels: widget
#include "folio.h"
#include "inkwell.h"
#include "modaldialog.h"
#include "patience.h"
#include "printerdlginterface.h"
#include "printersettingsinterface.h"
#include "standindatafileinfo.h"
#include "standintaxcasefile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPrintDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <functional>
#include <string>

namespace {

// Counts every call in either direction, so a test can show that a dialog function left the
// program's printer settings alone.
class CountingPrinterSettings : public PrinterSettingsInterface
{
public:
    int calls = 0;
    // The comma operator counts first and then returns the value on its right; the other getters
    // do the same.
    bool isDuplexActive() override { return ++calls, false; }
    int reverseOrder() override { return ++calls, 0; }
    void setReverseOrder(bool) override { ++calls; }
    int confirmationMode() override { return ++calls, 0; }
    void setConfirmationMode(int) override { ++calls; }
    int pageParity() override { return ++calls, 2; }
    void setPageParity(int) override { ++calls; }
};

class SilentDialogInterface : public PrinterDlgInterface
{
public:
    void showPageMargins(int, PrinterSettingsInterface*) override { }
};

// The program's own file information object, read by the dialog's worker thread.
class RecordingDataFileInfo : public StandinDataFileInfo
{
public:
    // Atomic because the worker thread raises it while the test's timer reads it in the main
    // thread.
    std::atomic_int reads { 0 };

    bool readFile(const char* path) override
    {
        // Counts before the base class reads, so a read that fails is counted too.
        ++reads;
        return StandinDataFileInfo::readFile(path);
    }
};

// The byte e4 is the letter ä in code page 1252. Description and pattern are separated by a bar,
// and a double bar ends the list.
const std::string taxCaseFilter = "Steuerf\xe4lle (*.vlm)|*.vlm||";

} // namespace

// The print and file dialogs as the tax-return program calls them: through the two libraries' exported
// functions only, with the program's own settings and file information objects.
class TestDialogBoundary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inkwellPrintEntry();
    void inkwellSelectPrinter();
    void folioPreviewReadsThroughTheHostsObject();
};

void TestDialogBoundary::inkwellPrintEntry()
{
    CountingPrinterSettings settings;
    QWidget owner;
    // The call is expected to return false at once, without touching the settings or leaving a
    // modal window open.
    QVERIFY(
        !showDialog_Printer(&owner, settings, PrinterSettingsInterface::ePageTypeDefault, QStringLiteral("Drucken")));
    QCOMPARE(settings.calls, 0);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDialogBoundary::inkwellSelectPrinter()
{
    CountingPrinterSettings settings;
    SilentDialogInterface dialogInterface;
    QWidget owner;
    bool shown = false;
    // Has to be set up before the call below, which does not return until the dialog is closed.
    whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        shown = true;
        dialog->reject();
    });
    // The result is true although the dialog was rejected, so it does not tell whether the user
    // confirmed.
    QVERIFY(showDialog_SelectPrinter(&owner, settings, &dialogInterface, QStringLiteral("Druckereinrichtung")));
    QVERIFY(shown);
    QCOMPARE(settings.calls, 0);
}

void TestDialogBoundary::folioPreviewReadsThroughTheHostsObject()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("fall.vlm"));
    StandinTaxCaseFile file;
    file.setDataFileValue(QStringLiteral("FileType"), QStringLiteral("Steuerfall"));
    QVERIFY(file.writeFile(path));

    RecordingDataFileInfo info;
    bool previewRead = false;
    whenModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->selectFile(path);
        // Emitted by hand so that the preview hears of the file without relying on selectFile() to
        // announce it.
        emit dialog->currentChanged(path);
        // The worker reads the file for the preview; the dialog closes once it did, or gives up when
        // the test function could wait no longer (a busy machine may take long for it).
        auto* poll = new QTimer(dialog);
        poll->setInterval(5);
        auto* deadline = new QElapsedTimer;
        deadline->start();
        // The timer fires after the surrounding callback has returned, so its local pointers are
        // captured by value. The references point to variables of the test function, which is
        // still waiting in the dialog call.
        QObject::connect(poll, &QTimer::timeout, dialog, [&, dialog, poll, deadline] {
            previewRead = info.reads > 0;
            if (!previewRead && deadline->elapsed() < Patience::untilItComes())
                return;
            // The timer stops before the deadline is deleted, so no later tick can use it.
            poll->stop();
            delete deadline;
            // accept() is protected in QFileDialog but public in QDialog; being virtual, it still
            // runs the version of the file dialog.
            static_cast<QDialog*>(dialog)->accept();
        });
        poll->start();
    });
    std::string fileName;
    const std::string folderName = QFile::encodeName(folder.path()).toStdString();
    // The title is split after \xd6 because the letters f that follow are hex digits and would be
    // taken into the escape.
    QVERIFY(showPreviewFolio(nullptr, true, taxCaseFilter, folderName, fileName, "vlm",
        "\xd6"
        "ffnen",
        "", &info));
    // The dialog is also accepted when the time runs out, so its success alone does not prove that
    // the file was read.
    QVERIFY(previewRead);
    QCOMPARE(QFile::decodeName(fileName.c_str()), path);
}

QTEST_MAIN(TestDialogBoundary)
#include "tst_dialogboundary.moc"
