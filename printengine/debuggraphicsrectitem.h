#pragma once

#include "pagewrightglobal.h"

#include <QColor>
#include <QGraphicsRectItem>

namespace PeQt {

// The coloured outline of a printable item in debug mode; a light rounded fill under the mouse.
class PAGEWRIGHT_EXPORT DebugGraphicsRectItem : public QGraphicsRectItem
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    ~DebugGraphicsRectItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// The outline colour of a printable item type: text red, line blue, picture green, hover
// magenta, text edit dark yellow, flagged text edit black; black for any other type.
PAGEWRIGHT_EXPORT QColor debugItemColor(int itemType);

} // namespace PeQt
