#pragma once

class PrinterSettingsInterface;

// The host's side of the print-setup dialog: it shows the host's page-margins dialog.
class PrinterDlgInterface
{
public:
    virtual ~PrinterDlgInterface() = default;

    virtual void showPageMargins(int mode, PrinterSettingsInterface* settings) = 0;
};
