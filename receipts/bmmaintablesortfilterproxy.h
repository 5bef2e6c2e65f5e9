#pragma once

#include "tableproxyrowselectioncheckbox.h"

#include <vector>

class BMFilter;

// The main table's proxy: rows pass through the receipt filter, and the sort puts linked receipts
// first in the link column and, right after new receipts were made, untouched new receipts first.
// Sorting is not dynamic: a receipt whose data changes keeps its place until the table is sorted
// again. A change of the filter sorts again by the last sort's rule, so the rows that pass again
// stand where that sort put them.
class BMMainTableSortFilterProxy : public TableProxyRowSelectionCheckbox
{
    Q_OBJECT

public:
    // The filter is not owned.
    BMMainTableSortFilterProxy(BMFilter* filter, QTableView* view);
    ~BMMainTableSortFilterProxy() override;

    // Sorts by the view's sort indicator with untouched new receipts first.
    void sortNewFirst(QTableView* view);
    // Sorts as QSortFilterProxyModel does, reading each row's values once instead of at every
    // comparison. Every row of the model takes its place, also one the filter holds back, so that
    // the order is the same as if the filter had let every row through.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel* model) override;

public Q_SLOTS:
    void filterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // What one source row is compared by while a sort runs.
    struct SortKey
    {
        QString text;
        // The text folded for a comparison without regard to case, while isFolded.
        QString folded;
        bool isText = false;
        bool isFolded = false;
        bool isNew = false;
        bool linked = false;
    };

    // The sort rule on two source rows of the column whose keys are given.
    bool rowLessThan(const std::vector<SortKey>& keys, int column, int left, int right) const;
    // The row's place in the last sort's order while a sort runs, else -1.
    int sortPlace(const QModelIndex& sourceIndex) const;
    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);

    BMFilter* m_filter = nullptr;
    bool m_newFirst = false;
    // Whether the last sort put untouched new receipts first.
    bool m_lastNewFirst = false;
    bool m_sorting = false;
    // The place of every source row in the order the last sort made of all rows; -1 for a row
    // added since. Empty when no column was sorted by, or the model was reset or rearranged.
    std::vector<int> m_places;
    // Whether the places are still the order the last sort's rule gives: no row changed or came
    // since.
    bool m_placesCurrent = false;
    std::vector<QMetaObject::Connection> m_sourceConnections;
};
