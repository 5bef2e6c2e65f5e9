#include "bmmaintablesortfilterproxy.h"

#include "bmfilter.h"
#include "dcdocument.h"
#include "dcdocviewmodel.h"

#include <algorithm>
#include <numeric>

#include <QHeaderView>
#include <QMetaType>
#include <QTableView>

namespace {

// Folds every UTF-16 unit on its own, as QString::compare without regard to case does before it
// compares unit by unit; two folded texts then compare with regard to case in the same order. False
// for a text with surrogates, whose pairs that comparison folds together.
bool foldUnits(const QString& text, QString* folded)
{
    folded->resize(text.size());
    QChar* out = folded->data();
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        if (unit.isSurrogate()) {
            folded->clear();
            return false;
        }
        out[index] = unit.toCaseFolded();
    }
    return true;
}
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

void BMMainTableSortFilterProxy::setSourceModel(QAbstractItemModel* model)
{
    for (const QMetaObject::Connection& connection : std::as_const(m_sourceConnections))
        disconnect(connection);
    m_sourceConnections.clear();
    m_places.clear();
    m_placesCurrent = false;
    TableProxyRowSelectionCheckbox::setSourceModel(model);
    if (!model)
        return;
    // The places follow the model's rows; rows rearranged by the model lose them.
    const auto forget = [this]() {
        m_places.clear();
        m_placesCurrent = false;
    };
    m_sourceConnections = {
        connect(model, &QAbstractItemModel::rowsInserted, this, &BMMainTableSortFilterProxy::sourceRowsInserted),
        connect(model, &QAbstractItemModel::rowsRemoved, this, &BMMainTableSortFilterProxy::sourceRowsRemoved),
        connect(model, &QAbstractItemModel::dataChanged, this, [this]() { m_placesCurrent = false; }),
        connect(model, &QAbstractItemModel::rowsMoved, this, forget),
        connect(model, &QAbstractItemModel::layoutChanged, this, forget),
        connect(model, &QAbstractItemModel::modelReset, this, forget),
    };
}

void BMMainTableSortFilterProxy::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    m_placesCurrent = false;
    if (parent.isValid() || m_places.empty())
        return;
    if (first < 0 || last < first || size_t(first) > m_places.size()) {
        m_places.clear();
        return;
    }
    m_places.insert(m_places.begin() + first, size_t(last - first + 1), -1);
}

void BMMainTableSortFilterProxy::sourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid() || m_places.empty())
        return;
    if (first < 0 || last < first || size_t(last) >= m_places.size()) {
        m_places.clear();
        m_placesCurrent = false;
        return;
    }
    m_places.erase(m_places.begin() + first, m_places.begin() + last + 1);
}

void BMMainTableSortFilterProxy::filterChanged()
{
    invalidateFilter();
    // Without dynamic sorting the base proxy puts the rows that pass again where their model row
    // falls, not where the sort put them: the last sort is made once more, by its rule.
    const int column = sortColumn();
    if (column < 0 || dynamicSortFilter() || !sourceModel())
        return;
    if (m_placesCurrent && m_places.size() == size_t(std::max(sourceModel()->rowCount(), 0))) {
        // No row changed or came since: the rule would give every row the place it has.
        m_sorting = true;
        TableProxyRowSelectionCheckbox::sort(column, sortOrder());
        m_sorting = false;
        return;
    }
    m_newFirst = m_lastNewFirst;
    sort(column, sortOrder());
    m_newFirst = false;
}

bool BMMainTableSortFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const DcDocument* document
        = sourceModel()->index(sourceRow, 0, sourceParent).data(DcDocViewModel::DocumentRole).value<DcDocument*>();
    if (!document)
        return false;
    return !m_filter || m_filter->accepts(document);
}

bool BMMainTableSortFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (m_sorting) {
        const int leftPlace = sortPlace(left);
        const int rightPlace = sortPlace(right);
        // The base proxy asks the other way round for a descending order.
        if (leftPlace >= 0 && rightPlace >= 0)
            return sortOrder() == Qt::AscendingOrder ? leftPlace < rightPlace : rightPlace < leftPlace;
    }
    if (m_newFirst) {
        const DcDocument* leftDocument = left.data(DcDocViewModel::DocumentRole).value<DcDocument*>();
        const DcDocument* rightDocument = right.data(DcDocViewModel::DocumentRole).value<DcDocument*>();
        const bool leftNew = leftDocument && leftDocument->isUntouchedNew();
        const bool rightNew = rightDocument && rightDocument->isUntouchedNew();
        if (leftNew != rightNew)
            return leftNew;
    }
    if (left.column() == DcDocViewModel::LinkColumn) {
        const bool leftLinked = left.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        const bool rightLinked = right.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        if (leftLinked != rightLinked)
            return leftLinked;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

bool BMMainTableSortFilterProxy::rowLessThan(const std::vector<SortKey>& keys, int column, int left, int right) const
{
    const SortKey& leftKey = keys[size_t(left)];
    const SortKey& rightKey = keys[size_t(right)];
    if (m_newFirst && leftKey.isNew != rightKey.isNew)
        return leftKey.isNew;
    if (column == DcDocViewModel::LinkColumn && leftKey.linked != rightKey.linked)
        return leftKey.linked;
    // Two texts compare as QSortFilterProxyModel::lessThan compares them.
    if (leftKey.isText && rightKey.isText) {
        if (isSortLocaleAware())
            return leftKey.text.localeAwareCompare(rightKey.text) < 0;
        if (leftKey.isFolded && rightKey.isFolded)
            return leftKey.folded.compare(rightKey.folded, Qt::CaseSensitive) < 0;
        return leftKey.text.compare(rightKey.text, sortCaseSensitivity()) < 0;
    }
    const QAbstractItemModel* source = sourceModel();
    return QSortFilterProxyModel::lessThan(source->index(left, column), source->index(right, column));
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

void BMMainTableSortFilterProxy::sort(int column, Qt::SortOrder order)
{
    QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) {
        m_places.clear();
        m_placesCurrent = false;
        m_lastNewFirst = false;
        TableProxyRowSelectionCheckbox::sort(column, order);
        return;
    }
    // The proxy maps its columns one to one, so the proxy column is the source column. The values
    // the comparisons read are taken from each row once.
    const int rows = std::max(source->rowCount(), 0);
    const auto count = static_cast<size_t>(rows);
    std::vector<SortKey> keys(count);
    const bool foldTexts = !isSortLocaleAware() && sortCaseSensitivity() == Qt::CaseInsensitive;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = source->index(row, column);
        SortKey& key = keys[size_t(row)];
        const QVariant value = index.data(sortRole());
        if (value.typeId() == QMetaType::QString) {
            key.text = value.toString();
            key.isText = true;
            if (foldTexts)
                key.isFolded = foldUnits(key.text, &key.folded);
        }
        if (m_newFirst) {
            const DcDocument* document = index.data(DcDocViewModel::DocumentRole).value<DcDocument*>();
            key.isNew = document && document->isUntouchedNew();
        }
        if (column == DcDocViewModel::LinkColumn)
            key.linked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    // Every row is sorted, from the order the last sort left (rows added since after it, in the
    // model's order), as the base proxy sorts its rows: stable, equal rows keep their order. The
    // rows that pass the filter then take their places in that order.
    std::vector<int> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0);
    if (m_places.size() == count) {
        std::stable_sort(sorted.begin(), sorted.end(), [this](int left, int right) {
            const int leftPlace = m_places[size_t(left)];
            const int rightPlace = m_places[size_t(right)];
            if ((leftPlace < 0) != (rightPlace < 0))
                return rightPlace < 0;
            return leftPlace < rightPlace;
        });
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](int left, int right) {
        return order == Qt::AscendingOrder ? rowLessThan(keys, column, left, right)
                                           : rowLessThan(keys, column, right, left);
    });
    keys = {};
    m_places.assign(count, -1);
    for (size_t place = 0; place < sorted.size(); ++place)
        m_places[size_t(sorted[place])] = int(place);
    m_placesCurrent = true;
    m_sorting = true;
    TableProxyRowSelectionCheckbox::sort(column, order);
    m_sorting = false;
    m_lastNewFirst = m_newFirst;
}

int BMMainTableSortFilterProxy::sortPlace(const QModelIndex& sourceIndex) const
{
    if (sourceIndex.model() != sourceModel() || sourceIndex.row() < 0 || size_t(sourceIndex.row()) >= m_places.size())
        return -1;
    return m_places[size_t(sourceIndex.row())];
}
