/*
 * Shows a button as a picture chosen by its state. The setters file pixmaps in the button's QIcon
 * under a mode and state, and paintEvent turns the current button state into the same pair to
 * fetch the picture.
 */
#include "pixmapbutton.h"

#include <QBitmap>
#include <QPainter>
#include <QPen>
#include <QStyle>

PixmapButton::PixmapButton(const QPixmap& pixmap, const QColor& maskColor, QWidget* parent)
    : QAbstractButton(parent)
{
    setIcon(QIcon(pixmap));
    // The mask starts at the widget's top left while paintEvent centres the picture, so the two
    // line up when the button has the picture's size. Pixmaps added later do not change the mask.
    setMask(pixmap.createMaskFromColor(maskColor, Qt::MaskInColor));
    setIconSize(pixmap.size());
}

void PixmapButton::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state)
{
    // icon() returns a copy, so the changed icon has to be set again.
    QIcon changed = icon();
    changed.addPixmap(pixmap, mode, state);
    setIcon(changed);
    update();
}

void PixmapButton::setCheckedPixmap(const QPixmap& pixmap)
{
    addPixmap(pixmap, QIcon::Normal, QIcon::On);
}

void PixmapButton::setDisabledPixmap(const QPixmap& pixmap)
{
    addPixmap(pixmap, QIcon::Disabled, QIcon::Off);
}

void PixmapButton::setPressedPixmap(const QPixmap& pixmap)
{
    addPixmap(pixmap, QIcon::Active, QIcon::Off);
}

QSize PixmapButton::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return iconSize() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

void PixmapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Disabled goes before pressed. Pairs that no setter fills, such as disabled and checked, are
    // left to QIcon's own substitution.
    const QIcon::Mode mode = !isEnabled() ? QIcon::Disabled : (isDown() ? QIcon::Active : QIcon::Normal);
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    const QPixmap pixmap = icon().pixmap(iconSize(), devicePixelRatio(), mode, state);
    if (!pixmap.isNull())
        style()->drawItemPixmap(&painter, contentsRect(), Qt::AlignCenter, pixmap);
    if (!text().isEmpty())
        style()->drawItemText(
            &painter, contentsRect(), Qt::AlignCenter, palette(), isEnabled(), text(), QPalette::ButtonText);
    // The pictures have no look of their own for the focus: a dotted frame in the colour of the text
    // around it (the title text's colour for the close cross) shows where the keyboard is.
    if (hasFocus() && (focusPolicy() & Qt::TabFocus)) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1.0, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        // The one-pixel pen would otherwise draw past the right and bottom edges.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
