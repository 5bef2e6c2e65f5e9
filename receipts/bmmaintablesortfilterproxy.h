#pragma once

#include "tableproxyrowselectioncheckbox.h"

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

public Q_SLOTS:
    void filterChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    BMFilter* m_filter = nullptr;
    bool m_newFirst = false;
};
