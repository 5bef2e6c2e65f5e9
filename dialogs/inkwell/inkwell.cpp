/*
 * Implements the two exported printer entries: one declines at once, the other runs Qt's print
 * dialog modally on a printer object that lives only for the call.
 */
#include "inkwell.h"

#include <QPrintDialog>
#include <QPrinter>

bool showDialog_Printer(QWidget*, PrinterSettingsInterface&, PrinterSettingsInterface::ePageType, const QString&)
{
    return false;
}

bool showDialog_SelectPrinter(QWidget* owner, PrinterSettingsInterface&, PrinterDlgInterface*, const QString&)
{
    // Declared before the dialog, which works on it, and therefore destroyed after it.
    QPrinter printer;
    QPrintDialog dialog(&printer, owner);
    // All pages, no page numbers, no selection, no printing to a file.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    dialog.exec();
    return true;
}
