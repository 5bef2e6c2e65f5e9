#pragma once

#include <QTreeView>

// The view of the object tree. It reports a change of the current item, and its right-click menu
// passes the chosen command on as a signal; the receiver acts on the current item.
class QObjectTree : public QTreeView
{
    Q_OBJECT

public:
    explicit QObjectTree(QWidget* parent = nullptr);

signals:
    void currentItemChanged();
    void showWidget();
    void hideWidget();
    void focusWidget();
    void copyObjectNameToClipboard();
    void copyClassNameToClipboard();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
};
