#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// One node of the object tree: it watches one object (without owning it) and owns its child items.
// Its text, the class name and the object name in parentheses, is fixed when it is made. When the
// object is destroyed the item forgets it and stays until the next update of the model removes it.
class QObjectTreeItem : public QObject
{
    Q_OBJECT

public:
    // The root item has neither object nor parent item.
    QObjectTreeItem(QObject* object, QObjectTreeItem* parentItem);
    ~QObjectTreeItem() override;

    QObject* object() const { return m_object; }
    QObjectTreeItem* parentItem() const { return m_parentItem; }
    int childCount() const;
    // The position in the parent item's children; 0 for the root item.
    int row() const;
    // Null for an index out of range.
    QObjectTreeItem* child(int index) const;
    void appendChild(QObjectTreeItem* item);
    // Takes the child out and deletes it with its subtree.
    void removeChild(int index);
    // The first direct child that watches the object.
    QObjectTreeItem* childFor(const QObject* object) const;
    // The text for column 0, nothing for other columns.
    QVariant data(int column) const;

public Q_SLOTS:
    void onObjectDestroyed();

private:
    QObject* m_object = nullptr;
    QList<QObjectTreeItem*> m_children;
    QString m_text;
    QObjectTreeItem* m_parentItem = nullptr;
};
