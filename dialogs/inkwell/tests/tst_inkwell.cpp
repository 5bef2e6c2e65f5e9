// ctest-labels: widget
#include "chooseprinterdlg.h"
#include "inkwell.h"
#include "modaldialog.h"
#include "printerdlg.h"
#include "printerdlginterface.h"
#include "transparentbitmap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Printer settings that count every call made to them.
class CountingPrinterSettings : public PrinterSettingsInterface
{
public:
    int calls = 0;

    // The comma operator counts the call first and then gives the answer, so even a mere query
    // shows up in calls.
    bool isDuplexActive() override { return ++calls, false; }
    int reverseOrder() override { return ++calls, 0; }
    void setReverseOrder(bool) override { ++calls; }
    int confirmationMode() override { return ++calls, 0; }
    void setConfirmationMode(int) override { ++calls; }
    int pageParity() override { return ++calls, 2; }
    void setPageParity(int) override { ++calls; }
};

// Plays the host: counts the calls, keeps their arguments and notes whether the watched dialog was
// enabled during the call.
class CountingDialogInterface : public PrinterDlgInterface
{
public:
    int calls = 0;
    // Starts at a value the dialog does not pass, so a later 0 proves that the call arrived.
    int mode = -1;
    PrinterSettingsInterface* settings = nullptr;
    // May stay null; then the enabled state is not observed.
    QWidget* dialog = nullptr;
    // Starts as true, so the check for a disabled dialog fails unless the call really saw one.
    bool dialogEnabledMeanwhile = true;

    void showPageMargins(int marginsMode, PrinterSettingsInterface* marginsSettings) override
    {
        ++calls;
        mode = marginsMode;
        settings = marginsSettings;
        if (dialog)
            dialogEnabledMeanwhile = dialog->isEnabled();
    }
};

// Printer settings with given answers that keep what is set.
class RecordingPrinterSettings : public PrinterSettingsInterface
{
public:
    // These four are the answers the dialog gets; a test changes them before it builds the dialog.
    bool duplex = false;
    int reverse = 0;
    int confirmation = 0;
    int parity = 2;
    // In these three, -1 means that the setter was not called, which differs from every value the
    // dialog hands over.
    int setParity = -1;
    int setConfirmation = -1;
    int setReverse = -1;

    bool isDuplexActive() override { return duplex; }
    int reverseOrder() override { return reverse; }
    void setReverseOrder(bool value) override { setReverse = value ? 1 : 0; }
    int confirmationMode() override { return confirmation; }
    void setConfirmationMode(int mode) override { setConfirmation = mode; }
    int pageParity() override { return parity; }
    void setPageParity(int value) override { setParity = value; }
};

} // namespace

// QTest runs each private slot as a test, and one with a _data partner once per row. The tests
// find controls by object name, so renaming a control in a dialog breaks them.
class TestInkwell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printEntryShowsNothing();
    void selectPrinterAnswersTrue_data();
    void selectPrinterAnswersTrue();
    void printDialogTakesSettings_data();
    void printDialogTakesSettings();
    void printDialogHandsChoicesBack_data();
    void printDialogHandsChoicesBack();
    void printDialogTakesPrinterRange();
    void setupDialogOpensPageMargins();
    void bitmapKeepsKeyColourTransparent();
};

void TestInkwell::printEntryShowsNothing()
{
    CountingPrinterSettings settings;
    QWidget owner;
    // Tried with and without an owner, as the entry takes a null one too.
    QVERIFY(
        !showDialog_Printer(&owner, settings, PrinterSettingsInterface::ePageTypeDefault, QStringLiteral("Drucken")));
    QVERIFY(!showDialog_Printer(nullptr, settings, PrinterSettingsInterface::ePageTypeDefault, QString()));
    QCOMPARE(settings.calls, 0);
    // No active modal widget and no dialog among the owner's children: nothing was opened.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(owner.findChildren<QDialog*>().size(), 0);
}

void TestInkwell::selectPrinterAnswersTrue_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("OK") << true;
    QTest::newRow("Abbrechen") << false;
}

void TestInkwell::selectPrinterAnswersTrue()
{
    QFETCH(bool, accept);
    CountingPrinterSettings settings;
    CountingDialogInterface dialogInterface;
    QWidget owner;
    // Set only inside the handler, so the test fails if no dialog came up. The next flag starts as
    // true for the same reason.
    bool answered = false;
    bool pageRangesOffered = true;
    // Set up before the entry is called, because exec blocks there until the handler has closed
    // the dialog. The handler works on the locals by reference.
    whenModal<QPrintDialog>([&](QPrintDialog* dialog) {
        answered = true;
        pageRangesOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange)
            || dialog->testOption(QAbstractPrintDialog::PrintSelection)
            || dialog->testOption(QAbstractPrintDialog::PrintToFile);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    // True is expected in both rows, so cancelling must not change the answer.
    QVERIFY(showDialog_SelectPrinter(&owner, settings, &dialogInterface, QStringLiteral("Druckereinrichtung")));
    QVERIFY(answered);
    QVERIFY(!pageRangesOffered);
    QCOMPARE(settings.calls, 0);
    QCOMPARE(dialogInterface.calls, 0);
}

void TestInkwell::printDialogTakesSettings_data()
{
    QTest::addColumn<bool>("duplex");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("confirmation");
    QTest::addColumn<QString>("checkedParity");
    QTest::addColumn<QString>("checkedConfirmation");
    // Parity 0 alone would mean even pages; the active duplex overrides it and checks all pages.
    QTest::newRow("duplex printer") << true << 0 << 1 << QStringLiteral("parityAll") << QStringLiteral("confirmPage");
    QTest::newRow("even pages") << false << 0 << 2 << QStringLiteral("parityEven") << QStringLiteral("confirmDocument");
    QTest::newRow("odd pages") << false << 1 << 0 << QStringLiteral("parityOdd") << QStringLiteral("confirmNone");
    QTest::newRow("all pages") << false << 2 << 0 << QStringLiteral("parityAll") << QStringLiteral("confirmNone");
    // Neither 7 nor 9 is a known value: parity falls to the odd radio and confirmation to none.
    QTest::newRow("unknown values") << false << 7 << 9 << QStringLiteral("parityOdd") << QStringLiteral("confirmNone");
}

void TestInkwell::printDialogTakesSettings()
{
    QFETCH(bool, duplex);
    QFETCH(int, parity);
    QFETCH(int, confirmation);
    QFETCH(QString, checkedParity);
    QFETCH(QString, checkedConfirmation);
    RecordingPrinterSettings settings;
    settings.duplex = duplex;
    settings.parity = parity;
    settings.confirmation = confirmation;
    // Asks for reverse order, so that the checks at the end show that the dialog drops it.
    settings.reverse = 1;
    PrinterDlg dialog(nullptr, &settings, PrinterSettingsInterface::ePageTypeDefault, QStringLiteral("Drucken"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Drucken"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(dialog.findChild<QAbstractButton*>(checkedParity)->isChecked());
    QVERIFY(dialog.findChild<QAbstractButton*>(checkedConfirmation)->isChecked());
    // All three radios are locked with duplex and free without it.
    for (const char* name : { "parityOdd", "parityEven", "parityAll" })
        QCOMPARE(dialog.findChild<QAbstractButton*>(QLatin1String(name))->isEnabled(), !duplex);
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("duplexNote"));
    // The dialog is not shown here, so isVisible would be false in any case; isHidden reads the
    // label's own state.
    QCOMPARE(note->isHidden(), !duplex);
    QCOMPARE(note->isEnabled(), duplex);
    // Reverse order is never offered, whatever the settings say.
    auto* reverse = dialog.findChild<QCheckBox*>(QStringLiteral("reverseOrder"));
    QVERIFY(reverse->isHidden());
    QVERIFY(!reverse->isChecked());
    QVERIFY(!dialog.reverseOrder());
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("picture"))->isHidden());
}

void TestInkwell::printDialogHandsChoicesBack_data()
{
    QTest::addColumn<QString>("parityRadio");
    QTest::addColumn<QString>("confirmationRadio");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("confirmation");
    // The expected numbers are those of the settings, not the radio ids: odd is 1, even 0, all 2.
    QTest::newRow("odd, each page") << QStringLiteral("parityOdd") << QStringLiteral("confirmPage") << 1 << 1;
    QTest::newRow("even, each document") << QStringLiteral("parityEven") << QStringLiteral("confirmDocument") << 0 << 2;
    QTest::newRow("all, none") << QStringLiteral("parityAll") << QStringLiteral("confirmNone") << 2 << 0;
}

void TestInkwell::printDialogHandsChoicesBack()
{
    QFETCH(QString, parityRadio);
    QFETCH(QString, confirmationRadio);
    QFETCH(int, parity);
    QFETCH(int, confirmation);
    RecordingPrinterSettings settings;
    settings.reverse = 1;
    PrinterDlg dialog(nullptr, &settings, PrinterSettingsInterface::ePageTypeDefault, QString());
    // A click checks the radio and its exclusive group unchecks the one before; accept then reads
    // the group.
    dialog.findChild<QAbstractButton*>(parityRadio)->click();
    dialog.findChild<QAbstractButton*>(confirmationRadio)->click();
    // Called directly, without an event loop, which is enough to hand over the values and set the
    // result.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(settings.setParity, parity);
    QCOMPARE(settings.setConfirmation, confirmation);
    // 0 and not -1: the setter was called, with false, although the settings answered 1.
    QCOMPARE(settings.setReverse, 0);

    // Cancel hands nothing back.
    RecordingPrinterSettings untouched;
    // Starts from fresh settings, so each -1 below can only mean that reject called no setter.
    PrinterDlg cancelled(nullptr, &untouched, PrinterSettingsInterface::ePageTypeDefault, QString());
    cancelled.reject();
    QCOMPARE(untouched.setParity, -1);
    QCOMPARE(untouched.setConfirmation, -1);
    QCOMPARE(untouched.setReverse, -1);
}

void TestInkwell::printDialogTakesPrinterRange()
{
    QPrinter printer;
    printer.setCopyCount(3);
    // Values other than the defaults of 1, so that a dialog that ignored the printer would be
    // noticed.
    printer.setFromTo(2, 5);
    printer.setPrintRange(QPrinter::PageRange);
    RecordingPrinterSettings settings;
    PrinterDlg dialog(nullptr, &settings, PrinterSettingsInterface::ePageTypeDefault, QString(), &printer);
    QVERIFY(dialog.findChild<QAbstractButton*>(QStringLiteral("rangePages"))->isChecked());
    // accept reads the boxes back into the members, so the getters below prove the whole way from
    // printer to control and back.
    dialog.accept();
    QCOMPARE(dialog.copies(), 3);
    QCOMPARE(dialog.fromPage(), 2);
    QCOMPARE(dialog.toPage(), 5);
    QCOMPARE(dialog.printRangeChoice(), 1);
}

void TestInkwell::setupDialogOpensPageMargins()
{
    QPrinter printer;
    RecordingPrinterSettings settings;
    CountingDialogInterface dialogInterface;
    ChoosePrinterDlg dialog(&printer, nullptr, &settings, &dialogInterface, QStringLiteral("Druckereinrichtung"));
    // Set afterwards, because the dialog needs the interface to be built and the interface in turn
    // watches the dialog.
    dialogInterface.dialog = &dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Druckereinrichtung"));
    auto* marginsButton = dialog.findChild<QPushButton*>(QStringLiteral("pageMarginsButton"));
    QVERIFY(marginsButton);
    QCOMPARE(marginsButton->text(), QStringLiteral("Seitenränder..."));
    // The click runs the slot directly, so the host's call is over by the next line.
    marginsButton->click();
    QCOMPARE(dialogInterface.calls, 1);
    QCOMPARE(dialogInterface.mode, 0);
    QCOMPARE(dialogInterface.settings, &settings);
    // Disabled during the call and enabled again after it; the topmost flag must be back as well.
    QVERIFY(!dialogInterface.dialogEnabledMeanwhile);
    QVERIFY(dialog.isEnabled());
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Without the host's interface the button does nothing.
    ChoosePrinterDlg alone(&printer, nullptr, &settings, nullptr, QString());
    alone.findChild<QPushButton*>(QStringLiteral("pageMarginsButton"))->click();
    QVERIFY(alone.isEnabled());
}

void TestInkwell::bitmapKeepsKeyColourTransparent()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // Four by two pixels in the key colour, with a single blue one at (1, 0).
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    image.setPixelColor(1, 0, Qt::blue);
    // PNG keeps colours exactly; a lossy format could shift the key colour and spoil the
    // comparison.
    const QString path = directory.filePath(QStringLiteral("bild.png"));
    QVERIFY(image.save(path));

    TransparentBitmap bitmap;
    // A missing file must make load fail and leave the bitmap null.
    QVERIFY(!bitmap.load(directory.filePath(QStringLiteral("fehlt.png"))));
    QVERIFY(bitmap.isNull());
    QVERIFY(bitmap.load(path));
    // Passes an invalid colour with the position (0, 0), where the image is magenta; the checks
    // below expect magenta to be left out.
    bitmap.createMask(QColor(), 0, 0);
    QWidget window;
    window.resize(20, 20);
    auto* control = new QWidget(&window);
    // The control has the size of the image, so each image pixel covers one canvas pixel.
    control->setGeometry(2, 3, 4, 2);
    bitmap.setTargetFromControl(control);
    QCOMPARE(bitmap.target(), QRect(2, 3, 4, 2));

    QImage canvas(20, 20, QImage::Format_RGB32);
    // White occurs nowhere in the image, so a white pixel afterwards was not painted over.
    canvas.fill(Qt::white);
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&canvas);
        bitmap.draw(painter);
    }
    // The target starts at (2, 3), so image pixel (0, 0) falls there and stays white, while the
    // blue one at (1, 0) falls on (3, 3).
    QCOMPARE(canvas.pixelColor(2, 3), QColor(Qt::white));
    QCOMPARE(canvas.pixelColor(3, 3), QColor(Qt::blue));
}

// Supplies main with a QApplication, which the widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestInkwell)
#include "tst_inkwell.moc"
