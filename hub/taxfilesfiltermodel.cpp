/*
 * Filters and orders the rows of a TaxFilesModel by reading its roles at column 0. The setters
 * store the criteria and then invalidate the filter or call sort; the proxy answers by calling
 * filterAcceptsRow and lessThan for source rows. One sort type number carries both the key,
 * through sortRoleForType, and the direction, through sortOrderForType, so a new type needs an
 * entry in both switches.
 */
#include "taxfilesfiltermodel.h"

#include "taxfilefunctions.h"
#include "taxfilesmodel.h"

#include <QDateTime>

namespace {

bool dateTimeLess(const QDateTime& left, const QDateTime& right)
{
    // An invalid date-time (never sent, no date) orders before every valid one.
    if (!left.isValid())
        return right.isValid();
    // Reached only with a valid left side. Two invalid times are less in neither direction, so
    // compareRows sees them as equal.
    if (!right.isValid())
        return false;
    return left < right;
}

int sortRoleForType(int type)
{
    switch (type) {
    case TaxFilesFilterModel::ModifiedDateDesc:
    case TaxFilesFilterModel::ModifiedDateAsc:
        return TaxFilesModel::ModifiedRole;
    case TaxFilesFilterModel::NameAsc:
    case TaxFilesFilterModel::NameDesc:
        return TaxFilesModel::DisplayNameRole;
    case TaxFilesFilterModel::SendStateDesc:
    case TaxFilesFilterModel::SendStateAsc:
        return TaxFilesModel::ElsterTransferTimeRole;
    case TaxFilesFilterModel::BescheidDateDesc:
    case TaxFilesFilterModel::BescheidDateAsc:
        return TaxFilesModel::ElsterBescheidTimeRole;
    case TaxFilesFilterModel::FileTypeAsc:
    case TaxFilesFilterModel::FileTypeDesc:
        return TaxFilesModel::ModeNameRole;
    default:
        // No role of its own: compareRows then leaves the comparison to the base class.
        return -1;
    }
}

} // namespace

TaxFilesFilterModel::TaxFilesFilterModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    setFilterKeyColumn(-1);
    setSortLocaleAware(true);
    // With dynamic sorting on, QSortFilterProxyModel ignores a sort call that repeats the column
    // and order. Going from ModifiedDateDesc to SendStateDesc is such a call, column 0 and
    // descending both times, and would leave the rows as they were.
    setDynamicSortFilter(false);
}

void TaxFilesFilterModel::setModeFilter(const QStringList& modes)
{
    m_modeFilter = modes;
    invalidateFilter();
}

QStringList TaxFilesFilterModel::modeFilter() const
{
    return m_modeFilter;
}

void TaxFilesFilterModel::setSearchText(const QString& text)
{
    // An empty text gives one empty word and "a  b" gives "a", "" and "b"; filterAcceptsRow skips
    // the empty ones.
    m_searchWords = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    invalidateFilter();
    sort(0, sortOrderForType(m_sortType));
}

void TaxFilesFilterModel::setSortType(int type)
{
    m_sortType = type;
    sort(0, sortOrderForType(m_sortType));
}

int TaxFilesFilterModel::sortType() const
{
    return m_sortType;
}

Qt::SortOrder TaxFilesFilterModel::sortOrderForType(int type)
{
    switch (type) {
    case ModifiedDateAsc:
    case NameAsc:
    case SendStateAsc:
    case BescheidDateAsc:
    case FileTypeAsc:
        return Qt::AscendingOrder;
    // DefaultOrder and unknown numbers land here too, so they sort descending.
    default:
        return Qt::DescendingOrder;
    }
}

bool TaxFilesFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const int comparison = compareRows(left, right);
    if (comparison != 0)
        return comparison < 0;
    // Equal keys keep the listing order in both directions, not the order of the previous sort: the
    // proxy sorts descending by asking lessThan with the rows swapped.
    if (sortOrder() == Qt::DescendingOrder)
        return left.row() > right.row();
    // These are source rows, so they stand for the listing order. With equal keys in rows 2 and 5,
    // a descending sort asks lessThan(5, 2), gets true from the branch above and puts row 2 first.
    return left.row() < right.row();
}

int TaxFilesFilterModel::compareRows(const QModelIndex& left, const QModelIndex& right) const
{
    const int role = sortRoleForType(m_sortType);
    switch (role) {
    case TaxFilesModel::ModifiedRole:
    case TaxFilesModel::ElsterTransferTimeRole:
    case TaxFilesModel::ElsterBescheidTimeRole: {
        const QDateTime leftTime = left.data(role).toDateTime();
        const QDateTime rightTime = right.data(role).toDateTime();
        // Asking in both directions tells "equal" from "greater", which a single less-than cannot
        // do; lessThan needs the zero to apply its tie rule.
        if (dateTimeLess(leftTime, rightTime))
            return -1;
        return dateTimeLess(rightTime, leftTime) ? 1 : 0;
    }
    case TaxFilesModel::DisplayNameRole:
    case TaxFilesModel::ModeNameRole:
        // Ignores case, so "adam" and "Adam" are equal and keep their listing order. This
        // comparison is not locale aware; that setting acts only in the base class comparison
        // below.
        return QString::compare(left.data(role).toString(), right.data(role).toString(), Qt::CaseInsensitive);
    default:
        if (QSortFilterProxyModel::lessThan(left, right))
            return -1;
        return QSortFilterProxyModel::lessThan(right, left) ? 1 : 0;
    }
}

bool TaxFilesFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const QAbstractItemModel* model = sourceModel();
    if (!model)
        return false;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);

    // An empty list lets every mode through. The filter compares the mode itself, not the
    // displayed mode name that the file type sort uses.
    if (!m_modeFilter.isEmpty()) {
        const QString mode = index.data(TaxFilesModel::ModeRole).toString();
        if (!m_modeFilter.contains(mode, Qt::CaseInsensitive))
            return false;
    }

    if (m_searchWords.isEmpty())
        return true;
    const QString texts[] = {
        index.data(TaxFilesModel::DisplayNameRole).toString(),
        index.data(TaxFilesModel::ModeNameRole).toString(),
        index.data(TaxFilesModel::CommentRole).toString(),
        sendStateLine(index),
    };
    // Every word must occur in at least one text, but different words may match different texts:
    // one may be in the name and another in the comment. The texts are searched separately, so no
    // match can run from one into the next.
    for (const QString& word : m_searchWords) {
        if (word.isEmpty())
            continue;
        const bool found = std::any_of(std::begin(texts), std::end(texts),
            [&word](const QString& text) { return text.contains(word, Qt::CaseInsensitive); });
        if (!found)
            return false;
    }
    return true;
}
