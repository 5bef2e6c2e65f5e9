#pragma once

#include "inkwell_global.h"
#include "printersettingsinterface.h"

#include <QString>

class PrinterDlgInterface;
class QWidget;

// The print entry: answers false without showing anything; the arguments are not touched.
INKWELL_EXPORT bool showDialog_Printer(QWidget* owner, PrinterSettingsInterface& settings,
    PrinterSettingsInterface::ePageType pageType, const QString& title);

// Shows the print-setup dialog (printer and its properties) over owner and answers true, whatever the
// user chose. Settings, dialog interface and title are not used; the choice is not handed back.
INKWELL_EXPORT bool showDialog_SelectPrinter(
    QWidget* owner, PrinterSettingsInterface& settings, PrinterDlgInterface* dialogInterface, const QString& title);
