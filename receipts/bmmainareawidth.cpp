#include "bmmainareawidth.h"

#include "bmdetailview.h"
#include "bmmaintable.h"
#include "bmmaintableheaderview.h"
#include "dcviewmodelbeleg.h"
#include "filterpanel.h"

#include <QBoxLayout>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

namespace {
using Beleg = DcViewModelBeleg;
} // namespace

BMMainAreaWidth::BMMainAreaWidth(
    QBoxLayout* area, FilterPanel* filterPanel, BMMainTable* table, BMDetailView* detailView)
    : QObject(table->view())
    , m_area(area)
    , m_filterPanel(filterPanel)
    , m_table(table)
    , m_detailView(detailView)
{ }

BMMainAreaWidth::~BMMainAreaWidth() = default;

void BMMainAreaWidth::tableResized()
{
    m_table->setCompactLayout(wantsCompactLayout(m_table->view()->width()));
    fitColumns();
    // A change of the window's size changes the room beside the open detail panel; the panel's
    // opening and closing measure it themselves.
    if (!m_detailView->isHidden())
        fitFilterPanel(true);
}

bool BMMainAreaWidth::wantsCompactLayout(int width)
{
    if (!m_table->isCompact()) {
        // The columns of fixed width as they are, the stretched ones as wide as their headers.
        const QTableView* view = m_table->view();
        const QHeaderView* header = m_table->header();
        int needed = 0;
        for (int column :
            { Beleg::SelectColumn, Beleg::LinkColumn, Beleg::NameColumn, Beleg::DateColumn, Beleg::AmountColumn })
            needed += header->sectionSize(column);
        for (int column : { Beleg::CategoryColumn, Beleg::PersonColumn })
            needed += header->sectionSizeHint(column);
        if (view->verticalScrollBar()->isVisible())
            needed += view->verticalScrollBar()->width();
        m_expandedWidth = needed + 2 * view->frameWidth();
    }
    return width < qMax(m_table->compactLayoutWidth(), m_expandedWidth);
}

void BMMainAreaWidth::fitColumns()
{
    // The compact name column stretches, but the header keeps it at its former width when the table
    // becomes narrower than that, which runs into a horizontal scroll bar. Once the view has taken
    // its new size, the column gets what the check box and link columns leave.
    // The stretched columns of the expanded layout may have been shared out while the header still
    // had its former width (the switch runs before the view's own resize handling); they share the
    // final width anew.
    QTimer::singleShot(0, this, [this]() {
        BMMainTableHeaderView* header = m_table->header();
        if (m_table->isCompact())
            header->resizeSection(Beleg::NameColumn,
                qMax(0,
                    m_table->view()->viewport()->width() - header->sectionSize(Beleg::SelectColumn)
                        - header->sectionSize(Beleg::LinkColumn)));
        else
            header->fitStretchedSections();
    });
}

void BMMainAreaWidth::fitFilterPanel(bool detailViewOpen)
{
    bool room = true;
    if (detailViewOpen) {
        // The room of the main area is the main page's; the area's own geometry is reset when it
        // is invalidated. The panel's present width does not count: the room is measured for the
        // expanded panel whichever layout it shows now. The detail panel is measured before it
        // shows, since showing it lays the window out at once.
        QWidget* page = m_area->parentWidget();
        const QMargins margins = page->layout()->contentsMargins();
        const int available = page->contentsRect().width() - margins.left() - margins.right();
        m_area->invalidate();
        int needed = m_area->minimumSize().width() + m_filterPanel->widthToExpand();
        if (m_detailView->isHidden())
            needed += m_area->spacing() + m_detailView->minimumWidth();
        room = needed <= available;
    }
    m_filterPanel->setExpandedAllowed(room);
}
