/*
 * Narrows Qt's print dialog to choosing and setting up a printer, and adds a button that hands
 * control to the host's page-margins dialog. While the host's call runs, this dialog is disabled
 * and not topmost; both are undone once the call returns.
 */
#include "chooseprinterdlg.h"

#include "printerdlginterface.h"

#include <QDialogButtonBox>
#include <QLayout>
#include <QPushButton>

ChoosePrinterDlg::ChoosePrinterDlg(QPrinter* printer, QWidget* owner, PrinterSettingsInterface* settings,
    PrinterDlgInterface* dialogInterface, const QString& title)
    : QPrintDialog(printer, owner)
    , m_settings(settings)
    , m_dialogInterface(dialogInterface)
    , m_title(title)
{
    setOption(QAbstractPrintDialog::PrintToFile, false);
    setOption(QAbstractPrintDialog::PrintSelection, false);
    setOption(QAbstractPrintDialog::PrintPageRange, false);
    setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    setWindowTitle(m_title);
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    auto* marginsButton = new QPushButton(QStringLiteral("Seitenränder..."));
    marginsButton->setObjectName(QStringLiteral("pageMarginsButton"));
    marginsButton->setAutoDefault(false);
    // The button goes into the button box if there is one, else into the layout, else it becomes a
    // plain child, so it has an owner in each case.
    if (auto* buttons = findChild<QDialogButtonBox*>())
        buttons->addButton(marginsButton, QDialogButtonBox::ActionRole);
    else if (layout())
        layout()->addWidget(marginsButton);
    else
        marginsButton->setParent(this);
    connect(marginsButton, &QPushButton::clicked, this, &ChoosePrinterDlg::onPageMarginsClicked);
}

void ChoosePrinterDlg::onPageMarginsClicked()
{
    // The host's dialog must come up above this one, and this one must not take input meanwhile.
    setEnabled(false);
    setTopmost(false);
    if (m_dialogInterface)
        m_dialogInterface->showPageMargins(0, m_settings);
    setTopmost(true);
    setEnabled(true);
}

void ChoosePrinterDlg::setTopmost(bool topmost)
{
    // Qt hides a window when its flags change, so the visibility is noted first; a dialog not yet
    // shown stays hidden.
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    if (visible)
        show();
}
