#pragma once

#include <QPrintDialog>

class PrinterDlgInterface;
class PrinterSettingsInterface;

// The print-setup dialog (printer, its properties and paper) with a "Seitenränder..." button that
// opens the host's page-margins dialog. It stays above other windows while it is open.
class ChoosePrinterDlg : public QPrintDialog
{
    Q_OBJECT

public:
    ChoosePrinterDlg(QPrinter* printer, QWidget* owner, PrinterSettingsInterface* settings,
        PrinterDlgInterface* dialogInterface, const QString& title);

    void onPageMarginsClicked();

private:
    void setTopmost(bool topmost);

    PrinterSettingsInterface* m_settings;
    PrinterDlgInterface* m_dialogInterface;
    QString m_title;
};
