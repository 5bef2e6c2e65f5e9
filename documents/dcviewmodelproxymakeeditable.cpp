/*
 * Puts editing rules between a view and a document table. flags() decides which cells a view may
 * open, and setData() checks an edited value before passing it to the source model. A refused
 * value leaves the source untouched: the matching signal goes out first, then false is returned.
 */
#include "dcviewmodelproxymakeeditable.h"

#include "dcdocument.h"
#include "dcdocviewmodel.h"

DcViewModelProxyMakeEditable::DcViewModelProxyMakeEditable(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
    setSortLocaleAware(true);
    setDynamicSortFilter(false);
}

Qt::ItemFlags DcViewModelProxyMakeEditable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags result = QSortFilterProxyModel::flags(index);
    // The column is tested first, so the document is fetched only for cells that could become
    // editable.
    if (!index.isValid() || !m_editableColumns.contains(index.column()))
        return result;
    const auto* document = index.data(DcDocViewModel::DocumentRole).value<DcDocument*>();
    if (document && !document->isLabelDocument())
        result |= Qt::ItemIsEditable;
    return result;
}

bool DcViewModelProxyMakeEditable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // Other roles, such as check states, skip both tests.
    if (role == Qt::EditRole) {
        if (m_checkEmpty && value.typeId() == QMetaType::QString && value.toString().isEmpty()) {
            Q_EMIT emptyValue(index, value, role);
            return false;
        }
        if (m_checkDuplicates) {
            // The first row in the proxy's order that holds the value may keep it.
            const QModelIndexList hits
                = match(this->index(0, index.column()), Qt::EditRole, value, -1, Qt::MatchExactly);
            // If rows 2 and 5 hold the same value, entering it again passes in row 2 but is
            // refused in row 5. A value found nowhere gives no hits and passes.
            if (!hits.isEmpty() && hits.first() != index) {
                Q_EMIT duplicateValue(index, value, role);
                return false;
            }
        }
    }
    return QAbstractProxyModel::setData(index, value, role);
}
