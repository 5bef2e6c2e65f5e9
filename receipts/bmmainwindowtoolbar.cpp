/*
 * Builds the row of buttons once in the constructor and afterwards changes only what is visible
 * and enabled. Clicks leave the bar as its own signals, so the receipt work is done by whoever
 * connects to them. updateButtons() derives visibility from the manager's state and the fold flag,
 * and also switches the bar as a whole. The single buttons that need a selection are switched
 * separately, through setSelectionCount() and setEditEnabled().
 */
#include "bmmainwindowtoolbar.h"

#include "belegmanager.h"
#include "bmstyle.h"
#include "hoverbutton.h"
#include "metricmanager.h"
#include "stylesheetmanager.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>

BMMainWindowToolbar::BMMainWindowToolbar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BMMainWindowToolbar"));
    setWindowTitle(QStringLiteral("Form"));
    resize(996, 52);
    auto* newAction = new QAction(QStringLiteral("Neuer Beleg"), this);
    newAction->setObjectName(QStringLiteral("actionNeuerBeleg"));
    newAction->setToolTip(QStringLiteral("Neuer Beleg"));
    auto* moreAction = new QAction(QStringLiteral("Mehrere Belege"), this);
    moreAction->setObjectName(QStringLiteral("actionMehrereBelege"));
    moreAction->setToolTip(QStringLiteral("Mehrere Belege"));

    auto* outer = new QHBoxLayout(this);
    outer->setObjectName(QStringLiteral("horizontalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    // addButton() finds this frame by its object name and appends to its layout, so the name and
    // the layout below must be in place before the first button is added.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame_toolbar"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    outer->addWidget(frame);
    auto* row = new QHBoxLayout(frame);
    row->setObjectName(QStringLiteral("hLayout_toolbar"));
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);

    // Separators go to the end of the same row as the buttons, so the order of the calls below is
    // the order on screen from left to right.
    auto line = [frame, row](const QString& name) {
        auto* separator = new QFrame(frame);
        separator->setObjectName(name);
        separator->setFrameShape(QFrame::VLine);
        separator->setFrameShadow(QFrame::Sunken);
        row->addWidget(separator);
    };
    m_link = addButton(QStringLiteral("btn_link"), QStringLiteral("Verknüpfen"));
    m_unlink = addButton(QStringLiteral("btn_unlink"), QStringLiteral("Entknüpfen"));
    line(QStringLiteral("line_link"));
    m_new = addButton(QStringLiteral("btn_new"), QStringLiteral("Neuer Beleg"));
    m_newPopup = addButton(QStringLiteral("btn_newPopup"), QString());
    line(QStringLiteral("line_new"));
    m_edit = addButton(QStringLiteral("btn_edit"), QStringLiteral("Bearbeiten"));
    m_delete = addButton(QStringLiteral("btn_delete"), QStringLiteral("Löschen"));
    m_print = addButton(QStringLiteral("btn_print"), QStringLiteral("Drucken"));
    m_export = addButton(QStringLiteral("btn_export"), QStringLiteral("Exportieren"));
    m_more = addButton(QStringLiteral("btn_more"), QStringLiteral("Aktionen"));
    // The wide expanding spacer takes up the width left over, which keeps the buttons together at
    // the left edge.
    row->addItem(new QSpacerItem(3000, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    // Without the size table (a missing "SizeMappingBM.xml") the bar keeps its natural height.
    const int height = MetricManager::instance()->semanticHeight(QStringLiteral("BM_ToolbarButton"), true);
    if (height > 0)
        setFixedHeight(height);
    BMStyle::styleButton(m_link, BMStyle::ButtonToolbar, QStringLiteral("toolbar_link"));
    BMStyle::styleButton(m_unlink, BMStyle::ButtonToolbar, QStringLiteral("toolbar_unlink"));
    BMStyle::styleButton(m_new, BMStyle::ButtonToolbar, QStringLiteral("toolbar_new"));
    // The menu has no parent widget; m_menu alone owns it, and the popup button and newMenu() only
    // get a plain pointer.
    m_menu = std::make_unique<QMenu>();
    m_menu->setObjectName(QStringLiteral("MenuNewBeleg"));
    QAction* menuNew = m_menu->addAction(QStringLiteral("Neuer Beleg"));
    QAction* menuMore = m_menu->addAction(QStringLiteral("Mehrere Belege"));
    BMStyle::styleButton(m_newPopup, BMStyle::ButtonToolbarDropdown, QStringLiteral("toolbar_dropdown"));
    m_newPopup->setMenu(m_menu.get());
    m_newPopup->setShowMenuIndicator(false);
    BMStyle::styleButton(m_edit, BMStyle::ButtonToolbar, QStringLiteral("toolbar_edit"));
    BMStyle::styleButton(m_delete, BMStyle::ButtonToolbar, QStringLiteral("toolbar_delete"));
    BMStyle::styleButton(m_print, BMStyle::ButtonToolbar, QStringLiteral("toolbar_print"));
    BMStyle::styleButton(m_export, BMStyle::ButtonToolbar, QStringLiteral("toolbar_export"));
    BMStyle::styleButton(m_more, BMStyle::ButtonToolbar, QStringLiteral("toolbar_more"));

    // These connections pass a click straight on as a signal of the bar. "Aktionen" is the
    // exception: it is handled here by toggleMore().
    connect(m_link, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegLink);
    connect(m_unlink, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegUnlink);
    connect(m_new, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegNewOne);
    connect(m_edit, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegEdit);
    connect(m_delete, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegDelete);
    connect(m_print, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegPrint);
    connect(m_export, &QAbstractButton::clicked, this, &BMMainWindowToolbar::belegExport);
    connect(m_more, &QAbstractButton::clicked, this, &BMMainWindowToolbar::toggleMore);
    // The menu's "Neuer Beleg" has a signal of its own, so a receiver can tell it from a click on
    // the button with the same text.
    connect(menuNew, &QAction::triggered, this, &BMMainWindowToolbar::belegNewOneAction);
    connect(menuMore, &QAction::triggered, this, &BMMainWindowToolbar::belegNewMoreAction);
}

BMMainWindowToolbar::~BMMainWindowToolbar() = default;

// Appends a button at the right end of the row; the frame becomes its parent and deletes it. Works
// only once the constructor has made the frame and its layout, as neither is checked for null.
HoverButton* BMMainWindowToolbar::addButton(const QString& name, const QString& text)
{
    auto* frame = findChild<QFrame*>(QStringLiteral("frame_toolbar"));
    auto* button = new HoverButton(text, frame);
    button->setObjectName(name);
    frame->layout()->addWidget(button);
    return button;
}

// Keeps the pointer without owning it. The manager must not be null, since its signal is connected
// here; the buttons are then brought in line at once instead of waiting for the first change.
void BMMainWindowToolbar::setBelegManager(BelegManager* manager)
{
    m_belegManager = manager;
    connect(manager, &BelegManager::referenceLinkTargetChanged, this, &BMMainWindowToolbar::referenceLinkTargetChanged);
    updateButtons();
}

void BMMainWindowToolbar::loadStyleSheet()
{
    setStyleSheet(StylesheetManager::instance()->stylesheet(QStringLiteral("BMMainWindowToolbar.css")));
}

void BMMainWindowToolbar::referenceLinkTargetChanged()
{
    // Folds the actions away before the buttons are recomputed, so that unfolding them for one
    // reference does not carry over to the next.
    m_moreExpanded = false;
    updateButtons();
}

// Has a visible effect only while linking. The first click unfolds the four actions and thereby
// hides "Aktionen" itself, so they are folded again by referenceLinkTargetChanged(), not by a
// second click.
void BMMainWindowToolbar::toggleMore()
{
    m_moreExpanded = !m_moreExpanded;
    updateButtons();
}

void BMMainWindowToolbar::updateButtons()
{
    const bool linking = m_belegManager && m_belegManager->isLinking();
    // Not linking: the four actions show, and link, unlink and "Aktionen" are hidden. Linking and
    // folded: it is the other way round. Linking and unfolded: all but "Aktionen" show.
    const bool actionsShown = linking ? m_moreExpanded : true;
    // Switches the bar as a whole. A button disabled on its own by the selection stays disabled
    // when the bar is enabled again.
    setEnabled(m_belegManager && m_belegManager->referenceState() != 0);
    m_link->setVisible(linking);
    m_unlink->setVisible(linking);
    for (HoverButton* button : { m_edit, m_delete, m_print, m_export })
        button->setVisible(actionsShown);
    m_more->setVisible(!actionsShown);
}

void BMMainWindowToolbar::setSelectionCount(int count)
{
    m_anySelected = count > 0;
    // The buttons for new receipts and "Aktionen" are left out because they need no selection.
    for (HoverButton* button : { m_link, m_unlink, m_delete, m_print, m_export })
        button->setEnabled(m_anySelected);
    updateEditButton();
}

void BMMainWindowToolbar::setEditEnabled(bool enabled)
{
    m_detailPanelClosed = enabled;
    updateEditButton();
}

// With three receipts selected and the panel open this gives true && false, so the button is off;
// closing the panel turns it on without another call of setSelectionCount().
void BMMainWindowToolbar::updateEditButton()
{
    // A later change of the selection does not enable it under an open panel: its click would close
    // the panel.
    m_edit->setEnabled(m_anySelected && m_detailPanelClosed);
}
