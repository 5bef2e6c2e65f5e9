/*
 * Builds the sheet of a page and measures the page's children. The constructor and each change of
 * orientation go through addPageRect(), which replaces sheet and shadow and sets the minimum size;
 * the page's bounding rectangle is read from the current sheet. The two free functions ask a text
 * line for its own measures and map the bounding rectangle of other items.
 */
#include "pageitem.h"

#include "graphicstextitems.h"

#include <QBrush>
#include <QColor>
#include <QPen>

#include <algorithm>

namespace PeQt {

PageItem::PageItem(bool withDropShadow, QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
    , m_withDropShadow(withDropShadow)
{
    setFlag(ItemHasNoContents);
    // A page hidden while another one is printed keeps its place in the column.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    addPageRect();
}

PageItem::~PageItem() = default;

QRectF PageItem::boundingRect() const
{
    return m_pageRect ? m_pageRect->rect() : QRectF();
}

void PageItem::setPageLayout(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    addPageRect();
}

void PageItem::addPageRect()
{
    if (m_pageRect) {
        m_pageRect->setParentItem(nullptr);
        if (m_dropShadow)
            m_dropShadow->setParentItem(nullptr);
        delete m_pageRect;
        delete m_dropShadow;
        // Cleared so that boundingRect() gives an empty rectangle, not a deleted sheet's, until
        // the new sheet exists.
        m_pageRect = nullptr;
        m_dropShadow = nullptr;
    }
    const QRectF rect = m_orientation == Qt::Horizontal ? QRectF(0, 0, 29700, 21000) : QRectF(0, 0, 21000, 29700);
    prepareGeometryChange();
    m_pageRect = new NeverPrintedItem<QGraphicsRectItem>(rect, this);
    // The renderer stacks printed pages by their minimum size, so it has to follow the
    // orientation.
    setMinimumSize(rect.size());
    if (m_withDropShadow) {
        m_dropShadow = new NeverPrintedItem<QGraphicsRectItem>(rect, this);
        // Below the sheet at -100000; both lie far below page items, whose default is 0.
        m_dropShadow->setZValue(-1000000);
        const QColor grey(QStringLiteral("#727272"));
        m_dropShadow->setBrush(QBrush(grey));
        m_dropShadow->setPen(QPen(grey));
        // The short side is 21000 either way, so the shadow moves 21000 / 64 = 328.125 units,
        // about 3.3 mm, right and down.
        const qreal offset = std::min(rect.width(), rect.height()) / 64.0;
        m_dropShadow->moveBy(offset, offset);
    }
    m_pageRect->setZValue(-100000);
    m_pageRect->setBrush(QBrush(Qt::white));
    // Width 0 makes the pen cosmetic: the border stays one pixel wide at any zoom.
    m_pageRect->setPen(QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
}

QRectF rectOnPage(const QGraphicsItem* child)
{
    if (const auto* line = qgraphicsitem_cast<const GraphicsLineTextItem*>(child))
        return line->rectOnPage();
    return child->mapRectToParent(child->boundingRect());
}

QRectF drawnRectOnPage(const QGraphicsItem* child)
{
    if (const auto* line = qgraphicsitem_cast<const GraphicsLineTextItem*>(child))
        return line->drawnRectOnPage();
    // Both rectangles are in the child's own coordinates, so they are united before the mapping.
    return child->mapRectToParent(child->boundingRect() | child->childrenBoundingRect());
}

} // namespace PeQt
