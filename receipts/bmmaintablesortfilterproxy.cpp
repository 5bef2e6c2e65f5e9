#include "bmmaintablesortfilterproxy.h"

#include "bmfilter.h"
#include "dcdocument.h"

#include <QHeaderView>
#include <QTableView>

namespace {
constexpr int DocumentRole = Qt::UserRole + 1;
} // namespace

BMMainTableSortFilterProxy::BMMainTableSortFilterProxy(BMFilter* filter, QTableView* view)
    : TableProxyRowSelectionCheckbox(view)
    , m_filter(filter)
{
    if (m_filter) {
        connect(m_filter, &BMFilter::filterChanged, this, &BMMainTableSortFilterProxy::filterChanged);
        connect(m_filter, &BMFilter::filterLoaded, this, &BMMainTableSortFilterProxy::filterChanged);
    }
}

BMMainTableSortFilterProxy::~BMMainTableSortFilterProxy() = default;

void BMMainTableSortFilterProxy::filterChanged()
{
    invalidateFilter();
}

bool BMMainTableSortFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const DcDocument* document
        = sourceModel()->index(sourceRow, 0, sourceParent).data(DocumentRole).value<DcDocument*>();
    if (!document)
        return false;
    return !m_filter || m_filter->accepts(document);
}

bool BMMainTableSortFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (m_newFirst) {
        const DcDocument* leftDocument = left.data(DocumentRole).value<DcDocument*>();
        const DcDocument* rightDocument = right.data(DocumentRole).value<DcDocument*>();
        const bool leftNew = leftDocument && leftDocument->isUntouchedNew();
        const bool rightNew = rightDocument && rightDocument->isUntouchedNew();
        if (leftNew != rightNew)
            return leftNew;
    }
    if (left.column() == 1) {
        const bool leftLinked = left.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool rightLinked = right.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (leftLinked != rightLinked)
            return leftLinked;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

void BMMainTableSortFilterProxy::sortNewFirst(QTableView* view)
{
    if (!view)
        return;
    m_newFirst = true;
    const QHeaderView* header = view->horizontalHeader();
    view->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());
    m_newFirst = false;
}
