// ctest-labels: widget
#include "inkwell.h"
#include "printerdlginterface.h"

#include <QApplication>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

namespace {

// Printer settings that count every call made to them.
class CountingPrinterSettings : public PrinterSettingsInterface
{
public:
    int calls = 0;

    bool isDuplexActive() override { return ++calls, false; }
    int reverseOrder() override { return ++calls, 0; }
    void setReverseOrder(bool) override { ++calls; }
    int confirmationMode() override { return ++calls, 0; }
    void setConfirmationMode(int) override { ++calls; }
    int pageParity() override { return ++calls, 2; }
    void setPageParity(int) override { ++calls; }
};

class CountingDialogInterface : public PrinterDlgInterface
{
public:
    int calls = 0;

    void showPageMargins(int, PrinterSettingsInterface*) override { ++calls; }
};

} // namespace

class TestInkwell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void printEntryShowsNothing();
    void selectPrinterAnswersTrue_data();
    void selectPrinterAnswersTrue();
};

void TestInkwell::printEntryShowsNothing()
{
    CountingPrinterSettings settings;
    QWidget owner;
    QVERIFY(
        !showDialog_Printer(&owner, settings, PrinterSettingsInterface::ePageTypeDefault, QStringLiteral("Drucken")));
    QVERIFY(!showDialog_Printer(nullptr, settings, PrinterSettingsInterface::ePageTypeDefault, QString()));
    QCOMPARE(settings.calls, 0);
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
    bool answered = false;
    bool pageRangesOffered = true;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        answered = true;
        pageRangesOffered = dialog->testOption(QAbstractPrintDialog::PrintPageRange)
            || dialog->testOption(QAbstractPrintDialog::PrintSelection)
            || dialog->testOption(QAbstractPrintDialog::PrintToFile);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    QVERIFY(showDialog_SelectPrinter(&owner, settings, &dialogInterface, QStringLiteral("Druckereinrichtung")));
    QVERIFY(answered);
    QVERIFY(!pageRangesOffered);
    QCOMPARE(settings.calls, 0);
    QCOMPARE(dialogInterface.calls, 0);
}

QTEST_MAIN(TestInkwell)
#include "tst_inkwell.moc"
