#pragma once

#include "tableproxyrowselectioncheckbox.h"

#include <vector>

class BMFilter;

// The main table's proxy: rows pass through the receipt filter, and the sort puts linked receipts
// first in the link column and, right after new receipts were made, untouched new receipts first.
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
    // comparison.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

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
        bool keyed = false;
        bool isText = false;
        bool isFolded = false;
        bool isNew = false;
        bool linked = false;
    };

    // The row's key while a sort of that source column runs, else null.
    const SortKey* sortKey(const QModelIndex& sourceIndex) const;

    BMFilter* m_filter = nullptr;
    bool m_newFirst = false;
    int m_sortKeyColumn = -1;
    std::vector<SortKey> m_sortKeys;
};
