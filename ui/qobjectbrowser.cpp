/*
 * Shows a model of objects as a tree beside an inspector and lets the user find, show, hide or
 * focus widgets. A choice made in the tree, by name, by last focus or by a mouse pick goes through
 * selectObject to the inspector, whose objectChanged signal then moves the tree's current row. The
 * show, hide, focus and copy actions work on that row, not on the inspector's object. The model is
 * refreshed by a button, after a delay or by a repeating timer.
 */
#include "qobjectbrowser.h"

#include "qapplicationaccess.h"
#include "qobjectbrowsercontrol.h"
#include "qobjecttree.h"
#include "qobjecttreeitem.h"
#include "stringfunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QCursor>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>

namespace {

constexpr int autoUpdateInterval = 3000;
constexpr int laterUpdateDelay = 5000;

} // namespace

QObjectBrowser::QObjectBrowser()
    : QMainWindow(nullptr)
    , m_autoUpdateTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("QObjectBrowser - MainWindow"));
    setWindowTitle(QStringLiteral("QObject Browser"));

    m_inspector = new QObjectBrowserControl(nullptr);
    m_tree = new QObjectTree();
    m_tree->setModel(&m_model);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    setCentralWidget(splitter);
    splitter->addWidget(m_tree);
    // Extra width goes to the tree; the inspector keeps its own when the window grows.
    splitter->setStretchFactor(0, 1);
    splitter->addWidget(m_inspector);
    splitter->setStretchFactor(1, 0);

    QToolBar* toolBar = addToolBar(QCoreApplication::translate("QObjectBrowser", "Update"));
    const auto addButton = [this, toolBar](const QString& text, void (QObjectBrowser::*slot)()) {
        auto* button = new QPushButton(text, toolBar);
        toolBar->addWidget(button);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    addButton(QStringLiteral("Update"), &QObjectBrowser::onUpdate);
    addButton(QStringLiteral("Update (5s)"), &QObjectBrowser::onUpdateLater);
    m_autoUpdateButton = addButton(QStringLiteral("Auto Update"), &QObjectBrowser::onToggleAutoUpdate);
    // A checkable button changes its state before clicked is emitted, so onToggleAutoUpdate
    // already reads the new state.
    m_autoUpdateButton->setCheckable(true);
    addButton(QStringLiteral("Browse Focus Widget"), &QObjectBrowser::onBrowseFocus);
    addButton(QStringLiteral("Find Widget"), &QObjectBrowser::onFindWidget);

    connect(m_tree, &QObjectTree::showWidget, this, &QObjectBrowser::onShowWidget);
    connect(m_tree, &QObjectTree::copyObjectNameToClipboard, this, &QObjectBrowser::onCopyObjectNameToClipboard);
    connect(m_tree, &QObjectTree::copyClassNameToClipboard, this, &QObjectBrowser::onCopyClassNameToClipboard);
    connect(m_tree, &QObjectTree::hideWidget, this, &QObjectBrowser::onHideWidget);
    connect(m_tree, &QObjectTree::focusWidget, this, &QObjectBrowser::onFocusWidget);
    connect(m_tree, &QObjectTree::currentItemChanged, this, &QObjectBrowser::onCurrentItemChanged);
    connect(m_inspector, &QObjectBrowserControl::objectChanged, this, &QObjectBrowser::onObjectChanged);
    connect(qApp, &QApplication::focusChanged, this, &QObjectBrowser::onFocusChanged);
    connect(&m_model, &QObjectTreeModel::objectNamesChanged, this, &QObjectBrowser::onObjectNamesChanged);
    connect(m_autoUpdateTimer, &QTimer::timeout, this, &QObjectBrowser::onUpdate);

    // The button starts unchecked, so this call leaves the timer stopped and gives the button its
    // "aus" caption.
    onToggleAutoUpdate();
}

QObjectBrowser::~QObjectBrowser()
{
    // Focus moves while the children go away; this window no longer listens to them.
    disconnect(qApp, nullptr, this, nullptr);
    // Destroying the window in find mode would otherwise leave the cross cursor set for the
    // application.
    if (m_findingWidget)
        onResetGrabMouse();
    // A window destroyed while visible no longer reaches this class's hideEvent, so the highlight
    // is taken back here, while the inspector still exists.
    m_inspector->restoreHighlight();
    delete m_inspector;
    // The model is a member and goes before the base class deletes the child widgets; deleting the
    // tree here keeps the view from outliving its model.
    delete m_tree;
    delete m_nameCompleter;
}

bool QObjectBrowser::isAutoUpdating() const
{
    return m_autoUpdateTimer->isActive();
}

QObject* QObjectBrowser::currentObject() const
{
    const QModelIndex current = m_tree->currentIndex();
    if (!current.isValid())
        return nullptr;
    const auto* item = static_cast<QObjectTreeItem*>(current.internalPointer());
    return item ? item->object() : nullptr;
}

QWidget* QObjectBrowser::currentWidget() const
{
    // Null for an object that is no widget as well as for no current row; the callers then do
    // nothing.
    return qobject_cast<QWidget*>(currentObject());
}

void QObjectBrowser::selectObject(QObject* object)
{
    // An object the model does not list clears the inspector instead of being shown there.
    const bool listed = object && m_model.findItem(m_model.rootItem(), object);
    m_inspector->setObject(listed ? object : nullptr);
}

void QObjectBrowser::selectObjectByName(const QString& name)
{
    if (name.isEmpty())
        return;
    if (QObjectTreeItem* item = m_model.findItemByName(m_model.rootItem(), name))
        selectObject(item->object());
}

void QObjectBrowser::onCurrentItemChanged()
{
    const QModelIndex current = m_tree->currentIndex();
    // Without a current row the inspector keeps the object it has.
    if (!current.isValid())
        return;
    const auto* item = static_cast<QObjectTreeItem*>(current.internalPointer());
    if (!item)
        return;
    selectObject(item->object());
}

void QObjectBrowser::onObjectChanged(QObject* obj)
{
    const QModelIndex index = m_model.indexOf(obj);
    // This can come back through onCurrentItemChanged, which then passes the object of the same
    // row to selectObject.
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index, QAbstractItemView::EnsureVisible);
}

void QObjectBrowser::onUpdate()
{
    m_model.update();
}

void QObjectBrowser::onUpdateLater()
{
    // Each click queues an update of its own, and a later click does not cancel an earlier one.
    // With this as context, a pending update is dropped when the window is destroyed.
    QTimer::singleShot(laterUpdateDelay, this, &QObjectBrowser::onUpdate);
}

void QObjectBrowser::onToggleAutoUpdate()
{
    if (m_autoUpdateButton->isChecked()) {
        // The first automatic update comes one full interval after switching on, not at once.
        m_autoUpdateTimer->start(autoUpdateInterval);
        m_autoUpdateButton->setText(QStringLiteral("Auto Update (ein)"));
        return;
    }
    m_autoUpdateTimer->stop();
    m_autoUpdateButton->setText(QStringLiteral("Auto Update (aus)"));
}

void QObjectBrowser::onFocusChanged(QWidget*, QWidget* now)
{
    // Focus leaving the application reports null; the widget recorded before is kept.
    if (!now)
        return;
    // The parent chain also runs through dialogs that belong to this window. Skipping them all
    // means that clicking a button here does not replace the widget the user came from.
    for (const QWidget* widget = now; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return;
    }
    m_lastFocusWidget = now;
}

void QObjectBrowser::onBrowseFocus()
{
    // Without a recorded widget the present focus is used, which may lie in this window or be
    // null; null clears the inspector.
    QWidget* widget = m_lastFocusWidget ? m_lastFocusWidget.data() : QApplication::focusWidget();
    selectObject(widget);
}

void QObjectBrowser::onFindWidget()
{
    // A second start would set the override cursor twice, while onResetGrabMouse restores it once.
    if (m_findingWidget)
        return;
    m_findingWidget = true;
    // With the mouse grabbed, the next press arrives in this window's mousePressEvent even when it
    // is over another widget.
    grabMouse();
    QApplicationAccess::instance()->setOverrideCursor(QCursor(Qt::CrossCursor));
}

void QObjectBrowser::onResetGrabMouse()
{
    if (!m_findingWidget)
        return;
    m_findingWidget = false;
    QApplicationAccess::instance()->restoreOverrideCursor();
    releaseMouse();
}

void QObjectBrowser::mousePressEvent(QMouseEvent* event)
{
    // Outside the find mode a press on the window itself is an ordinary one.
    if (!m_findingWidget) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    // The mode ends before the lookup, so a press that hits no widget ends it too.
    onResetGrabMouse();
    // The event's local position is relative to this window, while widgetAt needs screen
    // coordinates.
    QWidget* widget = QApplication::widgetAt(event->globalPosition().toPoint());
    if (!widget)
        return;
    // Set directly, past the filter in onFocusChanged, so a widget of this window can be picked as
    // well.
    m_lastFocusWidget = widget;
    onBrowseFocus();
}

void QObjectBrowser::onShowWidget()
{
    if (QWidget* widget = currentWidget())
        widget->show();
}

void QObjectBrowser::onHideWidget()
{
    if (QWidget* widget = currentWidget())
        widget->hide();
}

void QObjectBrowser::onFocusWidget()
{
    QWidget* widget = currentWidget();
    if (!widget)
        return;
    // Keyboard focus takes effect only in the active window, so the widget's window is activated
    // first.
    widget->activateWindow();
    widget->setFocus(Qt::ActiveWindowFocusReason);
}

void QObjectBrowser::onObjectNamesChanged()
{
    QCompleter* previous = m_nameCompleter;
    // A completer built from a list works on its own copy, so changed names need a new one. The
    // member is switched before the old one is deleted.
    m_nameCompleter = new QCompleter(m_model.objectNames(), this);
    delete previous;
}

void QObjectBrowser::onCopyObjectNameToClipboard() const
{
    const QWidget* widget = currentWidget();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!widget || !clipboard)
        return;
    clipboard->setText(widget->objectName());
}

void QObjectBrowser::onCopyClassNameToClipboard() const
{
    const QWidget* widget = currentWidget();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!widget || !clipboard)
        return;
    // The meta-object gives the run-time class; one declared without Q_OBJECT reports its nearest
    // base class that has it.
    clipboard->setText(StringFunctions::fromCp1252(widget->metaObject()->className()));
}

void QObjectBrowser::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The highlight is tied to this window being visible: set again here for the inspector's
    // current object, taken back in hideEvent.
    m_inspector->highlightCurrentObject();
}

void QObjectBrowser::hideEvent(QHideEvent* event)
{
    m_inspector->restoreHighlight();
    QMainWindow::hideEvent(event);
}
