/*
 * Paints a rectangle item with a rounded background that shows keyboard focus or the mouse, and
 * supplies the outline colours by item type. The background goes first, so the item's own outline
 * is drawn on top of it.
 */
#include "debuggraphicsrectitem.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionGraphicsItem>

#include <array>

namespace PeQt {

DebugGraphicsRectItem::~DebugGraphicsRectItem() = default;

void DebugGraphicsRectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    painter->save();
    QRectF rect = option->rect;
    QPen pen(QBrush(Qt::black), 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Focus is tested first, so an item with both focus and mouse shows the yellow focus fill.
    if (option->state & QStyle::State_HasFocus) {
        pen.setColor(QColor(140, 140, 140));
        painter->setBrush(QColor(255, 255, 190));
    } else if (option->state & QStyle::State_MouseOver) {
        pen.setColor(QColor(210, 210, 210));
        painter->setBrush(QColor(248, 248, 248));
    } else {
        pen.setColor(Qt::transparent);
        painter->setBrush(Qt::NoBrush);
    }
    painter->setPen(pen);
    // The pen of width 1 is centred on the edge; the shift moves the shape by half that width.
    rect.translate(-0.5, -0.5);
    painter->drawRoundedRect(rect, 5, 5, Qt::AbsoluteSize);
    painter->restore();
    // The option is const, so the focus flag is cleared on a copy, and the base class paints as if
    // the item had no focus.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~QStyle::State_HasFocus;
    QGraphicsRectItem::paint(painter, &plain, widget);
}

QColor debugItemColor(int itemType)
{
    static const std::array<QColor, 6> colours = { QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green),
        QColor(Qt::magenta), QColor(Qt::darkYellow), QColor(Qt::black) };
    // Must come before the array access: -1 or 6 would index outside the six entries.
    if (itemType < 0 || itemType >= int(colours.size()))
        return QColor(Qt::black);
    return colours[std::size_t(itemType)];
}

} // namespace PeQt
