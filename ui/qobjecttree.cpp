#include "qobjecttree.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

QObjectTree::QObjectTree(QWidget* parent)
    : QTreeView(parent)
{ }

void QObjectTree::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The base repaints the old and the new current row.
    QTreeView::currentChanged(current, previous);
    emit currentItemChanged();
}

void QObjectTree::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    if (event->button() != Qt::RightButton)
        return;
    // The menu and its actions live only while it runs, so that they do not pile up among the tree's
    // children, which the object browser itself lists.
    QMenu menu(this);
    const auto addCommand = [this, &menu](const char* text, void (QObjectTree::*signal)()) {
        QAction* action = menu.addAction(QCoreApplication::translate("QObjectTree", text));
        connect(action, &QAction::triggered, this, signal);
    };
    addCommand("Show", &QObjectTree::showWidget);
    addCommand("Hide", &QObjectTree::hideWidget);
    addCommand("Focus", &QObjectTree::focusWidget);
    addCommand("Copy objectname to clipboard", &QObjectTree::copyObjectNameToClipboard);
    addCommand("Copy classname to clipboard", &QObjectTree::copyClassNameToClipboard);
    menu.exec(event->globalPosition().toPoint());
}
