/*
 * Serves a snapshot of the application's widgets and their child objects to item views. Every
 * valid index carries a pointer to its item, so calls go straight from index to item, while the
 * hidden root item stands for the invalid index. The items change in update(): populate matches
 * them against the living objects level by level, invalidateSubtree detaches the persistent
 * indexes of items about to be deleted, and updatePersistentRows corrects the rest.
 */
#include "qobjecttreemodel.h"

#include "qobjecttreeitem.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QWidget>

QObjectTreeModel::QObjectTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new QObjectTreeItem(nullptr, nullptr))
{
    update();
}

QObjectTreeModel::~QObjectTreeModel()
{
    delete m_rootItem;
}

QObjectTreeItem* QObjectTreeModel::itemOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return nullptr;
    return static_cast<QObjectTreeItem*>(index.internalPointer());
}

QModelIndex QObjectTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    // The hidden root answers for the invalid parent, which makes its children the top-level rows;
    // a row out of range comes back from child() as null.
    QObjectTreeItem* parentItem = parent.isValid() ? itemOf(parent) : m_rootItem;
    if (!parentItem)
        return {};
    QObjectTreeItem* child = parentItem->child(row);
    if (!child)
        return {};
    return createIndex(row, column, child);
}

QModelIndex QObjectTreeModel::parent(const QModelIndex& index) const
{
    QObjectTreeItem* item = itemOf(index);
    if (!item)
        return {};
    QObjectTreeItem* parentItem = item->parentItem();
    // Top-level items report no parent, because the root is never shown as a row.
    if (!parentItem || parentItem == m_rootItem)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int QObjectTreeModel::rowCount(const QModelIndex& parent) const
{
    QObjectTreeItem* item = parent.isValid() ? itemOf(parent) : m_rootItem;
    return item ? item->childCount() : 0;
}

int QObjectTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant QObjectTreeModel::data(const QModelIndex& index, int role) const
{
    QObjectTreeItem* item = itemOf(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return item->data(index.column());
    case Qt::DecorationRole:
        // An item whose object was destroyed since the last update keeps its text but loses its
        // icon.
        if (!item->object())
            return {};
        return QIcon(item->object()->isWidgetType() ? QStringLiteral(":/images/widget.png")
                                                    : QStringLiteral(":/images/object.png"));
    case Qt::FontRole: {
        const QWidget* widget = qobject_cast<QWidget*>(item->object());
        // Bold marks visible widgets; the cast gives null for a plain object as well as for a
        // forgotten one.
        if (!widget || !widget->isVisible())
            return {};
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    default:
        return {};
    }
}

QVariant QObjectTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The root's text serves as the heading of section 0; other sections get an empty value.
    return m_rootItem->data(section);
}

Qt::ItemFlags QObjectTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void QObjectTreeModel::update()
{
    // Views save their state as persistent indexes at this signal, so it comes before any item is
    // deleted. The names are cleared once here, as each level of the recursion adds its own.
    emit layoutAboutToBeChanged();
    m_objectNames.clear();
    populate(QModelIndex());
    updatePersistentRows();
    emit objectNamesChanged();
    emit layoutChanged();
}

void QObjectTreeModel::populate(const QModelIndex& index)
{
    QObjectTreeItem* node = itemOf(index);
    QModelIndex nodeIndex = index;
    if (!node) {
        node = m_rootItem;
        nodeIndex = createIndex(0, 0, m_rootItem);
    }

    QObjectList objects;
    // The root has no object; its children are the widgets without a parent widget.
    if (QObject* object = node->object()) {
        objects = object->children();
    } else {
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget* widget : widgets) {
            if (!widget->parentWidget())
                objects.append(widget);
        }
    }

    // Existing items are reused, so indexes to them keep their pointer. The append comes before
    // the recursion because row() looks the child up in its parent's list.
    for (QObject* object : std::as_const(objects)) {
        QObjectTreeItem* child = node->childFor(object);
        if (!child) {
            child = new QObjectTreeItem(object, node);
            node->appendChild(child);
        }
        populate(createIndex(child->row(), 0, child));
    }

    // The position advances only past kept items: with A, B, C and B gone, removing position 1
    // moves C there, and C is checked next.
    for (int position = 0; position < node->childCount();) {
        QObjectTreeItem* child = node->child(position);
        if (child->object() && objects.contains(child->object())) {
            ++position;
            continue;
        }
        // Persistent indexes hold the raw item pointer, so they must be detached before the
        // delete.
        invalidateSubtree(child);
        node->removeChild(position);
    }

    for (const QObject* object : std::as_const(objects))
        m_objectNames.insert(object->objectName());
}

void QObjectTreeModel::invalidateSubtree(QObjectTreeItem* item)
{
    for (int position = 0; position < item->childCount(); ++position)
        invalidateSubtree(item->child(position));
    // The list is a copy, so changePersistentIndex can alter the model's own records during the
    // loop.
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& index : persistent) {
        if (index.internalPointer() == item)
            changePersistentIndex(index, QModelIndex());
    }
}

void QObjectTreeModel::updatePersistentRows()
{
    const QModelIndexList persistent = persistentIndexList();
    for (const QModelIndex& index : persistent) {
        QObjectTreeItem* item = itemOf(index);
        if (!item)
            continue;
        // When B has left A, B, C, an index to C still says row 2 while its item is at row 1.
        const int row = item->row();
        if (row != index.row())
            changePersistentIndex(index, createIndex(row, index.column(), item));
    }
}

QModelIndex QObjectTreeModel::indexOf(QObject* object) const
{
    QObjectTreeItem* item = findItem(m_rootItem, object);
    // A null object matches the root, which watches nothing, and so gives the invalid index.
    if (!item || item == m_rootItem)
        return {};
    return createIndex(item->row(), 0, item);
}

QObjectTreeItem* QObjectTreeModel::findItem(QObjectTreeItem* start, const QObject* object) const
{
    if (!start)
        return nullptr;
    if (start->object() == object)
        return start;
    for (int position = 0; position < start->childCount(); ++position) {
        if (QObjectTreeItem* found = findItem(start->child(position), object))
            return found;
    }
    return nullptr;
}

QObjectTreeItem* QObjectTreeModel::findItemByName(QObjectTreeItem* start, const QString& name) const
{
    if (!start)
        return nullptr;
    if (start->object() && start->object()->objectName() == name)
        return start;
    for (int position = 0; position < start->childCount(); ++position) {
        if (QObjectTreeItem* found = findItemByName(start->child(position), name))
            return found;
    }
    return nullptr;
}

QStringList QObjectTreeModel::objectNames() const
{
    // The set has dropped duplicate names, and the order of the result is unspecified.
    return QStringList(m_objectNames.cbegin(), m_objectNames.cend());
}

QModelIndex QObjectTreeModel::indexForItem(QObjectTreeItem* item) const
{
    if (!item)
        return {};
    return createIndex(item->row(), 0, item);
}
