/*
 * Draws and drives the table's header, adding a select-all box and a link symbol to what
 * QHeaderView paints. A click on the box is handled in two halves: the press asks the view's guard
 * and keeps the answer, and the release either swallows the event or flips the state and signals
 * the proxy. The resize modes are set once the proxy is attached, and the name section's mode
 * changes later with the layout.
 */
#include "bmmaintableheaderview.h"

#include "bmmaintablesortfilterproxy.h"
#include "bmmaintableview.h"
#include "dcviewmodelbeleg.h"
#include "metricmanager.h"
#include "pixmapmanager.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace {
using Beleg = DcViewModelBeleg;
} // namespace

BMMainTableHeaderView::BMMainTableHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
    setFixedHeight(MetricManager::instance()->scale(40));
    // A QHeaderView made by hand does not react to clicks by default; without this, clicking a
    // section would not sort.
    setSectionsClickable(true);
    setSortIndicatorShown(false);
    setHighlightSections(false);
}

BMMainTableHeaderView::~BMMainTableHeaderView() = default;

void BMMainTableHeaderView::attachProxy(BMMainTableSortFilterProxy* proxy)
{
    connect(this, &BMMainTableHeaderView::checkBoxToggled, proxy, &TableProxyRowSelectionCheckbox::selectAll);
    setSectionResizeMode(QHeaderView::Stretch);
    // Setting a mode for a single section requires that section to exist, so the view must have
    // handed its model to this header before this call.
    if (count() < Beleg::ColumnCount)
        return;
    for (int section : { Beleg::SelectColumn, Beleg::LinkColumn, Beleg::DateColumn, Beleg::AmountColumn })
        setSectionResizeMode(section, QHeaderView::ResizeToContents);
    setSectionResizeMode(Beleg::NameColumn, QHeaderView::Interactive);
    setSectionResizeMode(Beleg::CategoryColumn, QHeaderView::Stretch);
    setSectionResizeMode(Beleg::PersonColumn, QHeaderView::Stretch);
}

void BMMainTableHeaderView::setNameSectionResizeMode(QHeaderView::ResizeMode mode)
{
    if (count() > Beleg::NameColumn)
        setSectionResizeMode(Beleg::NameColumn, mode);
}

void BMMainTableHeaderView::mousePressEvent(QMouseEvent* event)
{
    // Every press starts afresh, so an earlier refusal cannot swallow the release of a later
    // press.
    m_pressRefused = false;
    if (logicalIndexAt(event->position().toPoint()) == Beleg::SelectColumn) {
        // The box selects every row: the guard of the rows is asked about it.
        if (const auto* view = qobject_cast<const BMMainTableView*>(parentWidget()))
            m_pressRefused = view->guardRefuses(QModelIndex());
        // The base class never sees this press, which keeps the box section from sorting.
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void BMMainTableHeaderView::mouseReleaseEvent(QMouseEvent* event)
{
    // A refused press swallows its release wherever the pointer is by then.
    if (m_pressRefused) {
        m_pressRefused = false;
        event->accept();
        return;
    }
    if (isEnabled() && logicalIndexAt(event->position().toPoint()) == Beleg::SelectColumn) {
        // The state flips before the signal, so the proxy receives the new value.
        m_checked = !m_checked;
        updateSection(Beleg::SelectColumn);
        Q_EMIT checkBoxToggled(m_checked);
        event->accept();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void BMMainTableHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex == Beleg::SelectColumn) {
        QStyleOptionButton option;
        option.state = QStyle::State_Enabled | (m_checked ? QStyle::State_On : QStyle::State_Off);
        // Only the size of this rectangle counts, as its centre is moved to the section's.
        QRect box = checkBoxRect();
        box.moveCenter(rect.center());
        option.rect = box;
        style()->drawControl(QStyle::CE_CheckBox, &option, painter, nullptr);
    } else if (logicalIndex == Beleg::LinkColumn) {
        const QPixmap pixmap = linkPixmap();
        if (!pixmap.isNull()) {
            // Sizes are in logical pixels: a 32 pixel wide pixmap with a ratio of 2 is drawn 16
            // wide.
            QRect target(QPoint(), pixmap.deviceIndependentSize().toSize());
            target.moveCenter(rect.center());
            painter->drawPixmap(target, pixmap);
        }
    }
}

QSize BMMainTableHeaderView::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    int contents = 0;
    if (logicalIndex == Beleg::SelectColumn)
        contents = checkBoxRect().width();
    else if (logicalIndex == Beleg::LinkColumn)
        contents = linkPixmap().deviceIndependentSize().toSize().width();
    // With contents 16 wide and a scaled margin of 6, the section gets at least 28; a missing
    // pixmap leaves the base width.
    if (contents > 0)
        size.setWidth(qMax(size.width(), contents + 2 * MetricManager::instance()->scale(6)));
    return size;
}

QRect BMMainTableHeaderView::checkBoxRect() const
{
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled;
    return style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, nullptr);
}

QPixmap BMMainTableHeaderView::linkPixmap() const
{
    PixmapManager* pixmaps = PixmapManager::instance(1);
    const QPixmap* pixmap = pixmaps ? pixmaps->pixmap(QStringLiteral("table_linked-on"), true) : nullptr;
    return pixmap ? *pixmap : QPixmap();
}

void BMMainTableHeaderView::fitStretchedSections()
{
    // Searches from the right in visual order, skipping hidden sections; in the compact layout
    // this ends at the name column.
    int last = -1;
    for (int visual = count() - 1; visual >= 0 && last < 0; --visual) {
        if (!isSectionHidden(logicalIndex(visual)))
            last = logicalIndex(visual);
    }
    if (last < 0 || !stretchLastSection()) {
        resizeSections();
        return;
    }
    // The hint must be set while the stretch is off, because the width held when it returns
    // becomes the lower bound.
    setStretchLastSection(false);
    resizeSection(last, sectionSizeHint(last));
    setStretchLastSection(true);
}
