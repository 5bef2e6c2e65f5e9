/*
 * Narrows a document table to the rows linked to a set of reference documents and lets a view cut
 * those links through setData. filterAcceptsRow asks the virtual linkState for each row, so a
 * subclass can change the meaning of linked without touching the rest. The reference list is
 * shared by filtering and unlinking, and the destroyed signal keeps dead pointers out of it.
 */
#include "dcviewmodelproxylinked.h"

#include "dcdocument.h"
#include "dcdocviewmodel.h"

DcViewModelProxyLinked::DcViewModelProxyLinked(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
    setSortLocaleAware(true);
    // Rows are not filtered or sorted anew when source data changes, so a row does not vanish in
    // the middle of an edit.
    setDynamicSortFilter(false);
}

void DcViewModelProxyLinked::setReferenceDocuments(const QList<DcDocument*>& documents)
{
    // These pointers are still valid, as destroyed documents have already left the list. Without
    // the disconnect, connections would pile up with each new set.
    for (DcDocument* document : std::as_const(m_referenceDocuments))
        disconnect(document, &QObject::destroyed, this, nullptr);
    m_referenceDocuments.clear();
    for (DcDocument* document : documents) {
        if (!document)
            continue;
        m_referenceDocuments.append(document);
        // Only the pointer value is used once the document is being destroyed.
        connect(document, &QObject::destroyed, this, [this, document]() { forgetReferenceDocument(document); });
    }
    invalidateFilter();
}

void DcViewModelProxyLinked::forgetReferenceDocument(DcDocument* document)
{
    // The filter does not run here. Once the last reference is gone, the next run accepts every
    // row.
    m_referenceDocuments.removeAll(document);
}

QVariant DcViewModelProxyLinked::data(const QModelIndex& index, int role) const
{
    return QSortFilterProxyModel::data(index, role);
}

bool DcViewModelProxyLinked::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != DcDocViewModel::UnlinkRole)
        return QSortFilterProxyModel::setData(index, value, role);
    // An invalid index or one of another model is turned away before its document is read.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    DcDocument* document = index.data(DcDocViewModel::DocumentRole).value<DcDocument*>();
    if (!document)
        return false;
    document->unlinkAll(m_referenceDocuments, false);
    return true;
}

bool DcViewModelProxyLinked::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_referenceDocuments.isEmpty())
        return true;
    const QAbstractItemModel* source = sourceModel();
    if (!source)
        return false;
    // The document is asked for at column 0, which stands for the whole row.
    const QModelIndex sourceIndex = source->index(sourceRow, 0, sourceParent);
    const auto* document = source->data(sourceIndex, DcDocViewModel::DocumentRole).value<DcDocument*>();
    if (!document)
        return false;
    return linkState(*document) != DcDocument::NotLinked;
}

int DcViewModelProxyLinked::linkState(const DcDocument& document) const
{
    return document.linkStateOfAnyDocument(m_referenceDocuments);
}
