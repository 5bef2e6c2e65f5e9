/*
 * Holds the tree as owned pointers, apart from Qt's own parent-child links: appendChild hands an
 * item over, and removeChild or the destructor deletes it.
 */
#include "qobjecttreeitem.h"

#include <QMetaObject>

QObjectTreeItem::QObjectTreeItem(QObject* object, QObjectTreeItem* parentItem)
    : m_object(object)
    , m_parentItem(parentItem)
{
    if (!object) {
        m_text = QStringLiteral("Objects");
        return;
    }
    const QMetaObject* metaObject = object->metaObject();
    m_text = metaObject ? QString::fromLatin1(metaObject->className()) : QStringLiteral("Unknown");
    if (!object->objectName().isEmpty())
        m_text += QStringLiteral(" (") + object->objectName() + QLatin1Char(')');
    // Clears the pointer while the object is being destroyed, so that childFor cannot match a
    // later object at the same address.
    connect(object, &QObject::destroyed, this, &QObjectTreeItem::onObjectDestroyed);
}

QObjectTreeItem::~QObjectTreeItem()
{
    qDeleteAll(m_children);
}

int QObjectTreeItem::childCount() const
{
    return int(m_children.size());
}

int QObjectTreeItem::row() const
{
    if (!m_parentItem)
        return 0;
    // Searches the parent's list, because positions shift on removal; gives -1 for an item not yet
    // appended.
    return int(m_parentItem->m_children.indexOf(const_cast<QObjectTreeItem*>(this)));
}

QObjectTreeItem* QObjectTreeItem::child(int index) const
{
    if (index < 0 || index >= m_children.size())
        return nullptr;
    return m_children.at(index);
}

void QObjectTreeItem::appendChild(QObjectTreeItem* item)
{
    m_children.append(item);
}

void QObjectTreeItem::removeChild(int index)
{
    if (index < 0 || index >= m_children.size())
        return;
    // takeAt takes the pointer off the list before the item and its subtree are deleted.
    delete m_children.takeAt(index);
}

QObjectTreeItem* QObjectTreeItem::childFor(const QObject* object) const
{
    for (QObjectTreeItem* item : m_children) {
        if (item->m_object == object)
            return item;
    }
    return nullptr;
}

QVariant QObjectTreeItem::data(int column) const
{
    if (column != 0)
        return {};
    return m_text;
}

void QObjectTreeItem::onObjectDestroyed()
{
    m_object = nullptr;
}
