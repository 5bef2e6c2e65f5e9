#include "bmmaintablesortfilterproxy.h"

#include "bmfilter.h"
#include "dcdocument.h"

#include <algorithm>

#include <QHeaderView>
#include <QMetaType>
#include <QTableView>

namespace {
constexpr int DocumentRole = Qt::UserRole + 1;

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
    const SortKey* leftKey = sortKey(left);
    const SortKey* rightKey = sortKey(right);
    if (leftKey && rightKey) {
        if (m_newFirst && leftKey->isNew != rightKey->isNew)
            return leftKey->isNew;
        if (left.column() == 1 && leftKey->linked != rightKey->linked)
            return leftKey->linked;
        // Two texts compare as QSortFilterProxyModel::lessThan compares them.
        if (leftKey->isText && rightKey->isText) {
            if (isSortLocaleAware())
                return leftKey->text.localeAwareCompare(rightKey->text) < 0;
            if (leftKey->isFolded && rightKey->isFolded)
                return leftKey->folded.compare(rightKey->folded, Qt::CaseSensitive) < 0;
            return leftKey->text.compare(rightKey->text, sortCaseSensitivity()) < 0;
        }
        return QSortFilterProxyModel::lessThan(left, right);
    }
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

void BMMainTableSortFilterProxy::sort(int column, Qt::SortOrder order)
{
    QAbstractItemModel* source = sourceModel();
    if (!source || column < 0 || column >= source->columnCount()) {
        TableProxyRowSelectionCheckbox::sort(column, order);
        return;
    }
    // The proxy maps its columns one to one, so the proxy column is the source column. A sort makes
    // about n log n comparisons of the rows that pass the filter; the values they read are taken
    // from those rows once.
    std::vector<SortKey> keys(size_t(std::max(source->rowCount(), 0)));
    const bool foldTexts = !isSortLocaleAware() && sortCaseSensitivity() == Qt::CaseInsensitive;
    for (int proxyRow = 0, rows = rowCount(); proxyRow < rows; ++proxyRow) {
        const QModelIndex index = mapToSource(this->index(proxyRow, column));
        if (!index.isValid() || size_t(index.row()) >= keys.size())
            continue;
        SortKey& key = keys[size_t(index.row())];
        key.keyed = true;
        const QVariant value = index.data(sortRole());
        if (value.typeId() == QMetaType::QString) {
            key.text = value.toString();
            key.isText = true;
            if (foldTexts)
                key.isFolded = foldUnits(key.text, &key.folded);
        }
        if (m_newFirst) {
            const DcDocument* document = index.data(DocumentRole).value<DcDocument*>();
            key.isNew = document && document->isUntouchedNew();
        }
        if (column == 1)
            key.linked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    }
    m_sortKeys = std::move(keys);
    m_sortKeyColumn = column;
    TableProxyRowSelectionCheckbox::sort(column, order);
    m_sortKeyColumn = -1;
    m_sortKeys = {};
}

const BMMainTableSortFilterProxy::SortKey* BMMainTableSortFilterProxy::sortKey(const QModelIndex& sourceIndex) const
{
    if (m_sortKeyColumn < 0 || sourceIndex.model() != sourceModel() || sourceIndex.column() != m_sortKeyColumn
        || sourceIndex.row() < 0 || size_t(sourceIndex.row()) >= m_sortKeys.size())
        return nullptr;
    const SortKey& key = m_sortKeys[size_t(sourceIndex.row())];
    return key.keyed ? &key : nullptr;
}
