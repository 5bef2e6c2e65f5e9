#pragma once

#include <QAbstractItemModel>
#include <QSet>
#include <QString>
#include <QStringList>

class QObjectTreeItem;

// An item model over the application's live objects: the top-level widgets at the top, below every
// object its children. It changes only on update(), which keeps the items of objects that still
// exist, appends new objects after them and removes the items of objects that are gone. One column.
class QObjectTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QObjectTreeModel(QObject* parent = nullptr);
    ~QObjectTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Rebuilds the tree from the living objects as one layout change.
    void update();

    // The first item in depth-first pre-order that watches the object; invalid when there is none.
    QModelIndex indexOf(QObject* object) const;
    QObjectTreeItem* findItem(QObjectTreeItem* start, const QObject* object) const;
    // Like findItem, by the object's name (case-sensitive); items without object are passed over.
    QObjectTreeItem* findItemByName(QObjectTreeItem* start, const QString& name) const;
    // The names of all objects met by the last update, the empty name included.
    QStringList objectNames() const;
    QObjectTreeItem* rootItem() const { return m_rootItem; }
    QModelIndex indexForItem(QObjectTreeItem* item) const;

signals:
    void objectNamesChanged();

private:
    QObjectTreeItem* itemOf(const QModelIndex& index) const;
    void populate(const QModelIndex& index);
    // Turns the persistent indexes of the item's subtree invalid, children first.
    void invalidateSubtree(QObjectTreeItem* item);
    // Points the persistent indexes of the remaining items at their rows after the rebuild.
    void updatePersistentRows();

    QObjectTreeItem* m_rootItem = nullptr;
    QSet<QString> m_objectNames;
};
