/*
 * Draws the button's text and icon straight into the contents rectangle, left to right and centred
 * vertically, without calling the style. The rectangle's left edge moves past whatever is drawn
 * first, which gives the second part its place.
 */
#include "linkbutton.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int iconGap = 4;
constexpr int iconAfterTextGap = 5;

} // namespace

LinkButton::LinkButton(QWidget* parent)
    : QPushButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

LinkButton::LinkButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkButton::setIconAfterText(bool after)
{
    if (m_iconAfterText == after)
        return;
    m_iconAfterText = after;
    // A repaint is enough, since minimumSizeHint gives the same size for both orders.
    update();
}

QSize LinkButton::minimumSizeHint() const
{
    QSize iconPart(0, 0);
    if (!icon().isNull())
        iconPart = iconSize() + QSize(iconGap, 0);
    const QMargins margins = contentsMargins();
    const QFontMetrics metrics = fontMetrics();
    return { margins.left() + metrics.horizontalAdvance(text()) + iconPart.width() + margins.right(),
        margins.top() + qMax(metrics.height(), iconPart.height()) + margins.bottom() };
}

void LinkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (underMouse() && isEnabled()) {
        QFont underlined = painter.font();
        underlined.setUnderline(true);
        painter.setFont(underlined);
    }

    QRect area = contentsRect();
    const auto drawIcon = [&] {
        const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), QIcon::Normal, QIcon::Off);
        // The layout works in logical pixels: a pixmap 32 pixels wide at ratio 2 takes up 16.
        const QSize size = pixmap.deviceIndependentSize().toSize();
        const int y = int(std::ceil(area.top() + (area.height() - size.height()) * 0.5));
        painter.drawPixmap(area.left(), y, pixmap);
        area.setLeft(area.left() + size.width() + iconGap);
    };

    const bool hasIcon = !icon().isNull();
    if (hasIcon && !m_iconAfterText)
        drawIcon();

    QRect textBounds;
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text(), &textBounds);

    if (hasIcon && m_iconAfterText) {
        // QRect::right is the last column inside, so adding 5 leaves 4 clear pixels, the gap
        // minimumSizeHint reserves: text of width 50 starting at 0 ends at 49 and the icon starts
        // at 54.
        area.setLeft(textBounds.right() + iconAfterTextGap);
        drawIcon();
    }
}
