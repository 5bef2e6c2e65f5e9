#pragma once

#include <QObject>

class BelegManager;
class BMFilter;
class BMMainTableHeaderView;
class BMMainTableSortFilterProxy;
class QTableView;
class SummaryColumnDelegate;

// Builds the receipt table of the main window once (proxy, header, delegates, hidden columns) and
// switches it between the expanded layout (name, date, amount, categories, persons) and the compact
// one (one two-line summary cell). The objects it makes belong to the table view and the delegate
// parent given; it remembers the width of the name column for the expanded layout.
class BMMainTable : public QObject
{
    Q_OBJECT

public:
    // The delegates get delegateParent (the main window) as parent. None of the arguments is owned.
    BMMainTable(BelegManager* core, BMFilter* filter, QTableView* view, QObject* delegateParent);
    ~BMMainTable() override;

    QTableView* view() const { return m_view; }
    BMMainTableSortFilterProxy* proxy() const { return m_proxy; }
    BMMainTableHeaderView* header() const { return m_header; }
    // The stored threshold below which the table shows its compact layout (BMMainAreaWidth decides).
    int compactLayoutWidth() const { return m_compactLayoutWidth; }
    int nameColumnWidth() const { return m_nameColumnWidth; }
    bool isCompact() const { return m_compact; }

    // Switches to the compact or the expanded layout. Nothing happens when the wanted layout is the
    // current one.
    void setCompactLayout(bool compact);
    // Takes the name column's width once more (expanded layout) and stores it as ColumnNameWidth.
    void saveOnClose();

private:
    BelegManager* m_core = nullptr;
    QTableView* m_view = nullptr;
    BMMainTableSortFilterProxy* m_proxy = nullptr;
    BMMainTableHeaderView* m_header = nullptr;
    SummaryColumnDelegate* m_summaryDelegate = nullptr;
    int m_compactLayoutWidth = 0;
    int m_nameColumnWidth = 0;
    bool m_compact = true;
};
