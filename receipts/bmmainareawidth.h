#pragma once

#include <QObject>

class BMDetailView;
class BMMainTable;
class FilterPanel;
class QBoxLayout;

// How the main page shares its width between the filter panel, the receipt table and the detail
// panel. Every decision about it is made here; the table, its header and the filter panel carry it
// out.
// - The table shows its compact layout below the stored threshold CompactLayoutWidth, and also where
//   the columns of its expanded layout would not fit with their headers readable and no horizontal
//   scroll bar.
// - Once the view has its new width, the columns share it: the compact layout's name column gets
//   what the check box and link columns leave, the stretched columns of the expanded layout share
//   it anew.
// - Beside the open detail panel, the filter panel shows its expanded layout only where the window
//   has room for it, so that opening the detail panel never makes the window grow; the user's
//   choice stays stored and comes back with the room.
class BMMainAreaWidth : public QObject
{
public:
    // area holds the filter panel, the table's view and the detail panel, left to right. Nothing is
    // owned; the object lives as long as the table's view.
    BMMainAreaWidth(QBoxLayout* area, FilterPanel* filterPanel, BMMainTable* table, BMDetailView* detailView);
    ~BMMainAreaWidth() override;

    // The table's view has a new size.
    void tableResized();
    // The detail panel is about to open (measured before it shows, since showing it lays the window
    // out at once), or it has closed.
    void fitFilterPanel(bool detailViewOpen);

private:
    bool wantsCompactLayout(int width);
    void fitColumns();

    QBoxLayout* m_area = nullptr;
    FilterPanel* m_filterPanel = nullptr;
    BMMainTable* m_table = nullptr;
    BMDetailView* m_detailView = nullptr;
    // The width the expanded layout needs, measured while it was shown last.
    int m_expandedWidth = 0;
};
