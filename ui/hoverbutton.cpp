/*
 * Paints a push button by itself: a rounded box, up to two icons, a text and a menu arrow.
 * textSize() feeds contentSize(), from which both size hints are built, while paintEvent()
 * measures the actual pixmaps and lays the items out anew. It gathers them into one block, aligns
 * the block in the contents rectangle, then aligns icons and text within the block. The checked
 * state swaps the whole palette, and hovering selects the colour group within it.
 */
#include "hoverbutton.h"

#include "applicationcolorscheme.h"
#include "paintfunctions.h"

#include <QCommonStyle>
#include <QMenu>
#include <QPainter>
#include <QStyleOptionButton>

namespace {

// The one orientation value that lays the items out in a row; other values stack them.
constexpr int sideBySide = 1;

// Places r in c by the horizontal and vertical parts of the alignment; other values leave r as it is.
QRect alignRectIn(QRect r, const QRect& c, int alignment)
{
    // The low five bits hold the horizontal flags and the next four the vertical ones, so each
    // switch sees one direction only. Combined flags such as left plus right match no case.
    switch (alignment & 0x1f) {
    case Qt::AlignLeft:
        r.moveLeft(c.left());
        break;
    case Qt::AlignRight:
        r.moveRight(c.right());
        break;
    case Qt::AlignHCenter:
        // A rectangle 30 wide in one 100 wide starts 35 in; if it is wider than c, the offset
        // turns negative and it sticks out at both sides.
        r.moveLeft(c.left() + (c.width() - r.width()) / 2);
        break;
    default:
        break;
    }
    switch (alignment & 0x1e0) {
    case Qt::AlignTop:
        r.moveTop(c.top());
        break;
    case Qt::AlignBottom:
        r.moveBottom(c.bottom());
        break;
    case Qt::AlignVCenter:
        r.moveTop(c.top() + (c.height() - r.height()) / 2);
        break;
    default:
        break;
    }
    return r;
}

QSize pixmapSize(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return { 0, 0 };
    // Layout counts in logical units: a pixmap of 32 pixels at ratio 2 takes up 16.
    return pixmap.deviceIndependentSize().toSize();
}

} // namespace

HoverButton::HoverButton(QWidget* parent)
    : QPushButton(parent)
{
    initialize(0);
}

HoverButton::HoverButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    initialize(0);
}

HoverButton::HoverButton(const QString& text, int type, QWidget* parent)
    : QPushButton(text, parent)
{
    initialize(type);
}

void HoverButton::initialize(int type)
{
    // A copy taken at construction: until setCheckedPalette() is called, later changes to the
    // button's palette do not show while it is checked.
    m_checkedPalette = palette();
    m_type = type;
}

void HoverButton::setCornerRadius(int radius)
{
    m_cornerRadius = radius;
    update();
}

void HoverButton::setCornerDiameter(int diameter)
{
    m_cornerRadius = diameter / 2;
    update();
}

int HoverButton::cornerRadius() const
{
    return hasCornerRadius() ? m_cornerRadius : 0;
}

void HoverButton::setBorderWidth(double width)
{
    m_borderWidth = width;
}

void HoverButton::setCheckedPalette(const QPalette& palette)
{
    m_checkedPalette = palette;
    if (isChecked())
        update();
}

void HoverButton::adoptIconSize(const QIcon& icon)
{
    // The first size offered wins; an icon that lists no sizes leaves the icon size as it was.
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (!sizes.isEmpty())
        setIconSize(sizes.first());
}

void HoverButton::setIcon(const QIcon& icon, bool adoptSize)
{
    QPushButton::setIcon(icon);
    if (adoptSize)
        adoptIconSize(icon);
    updateGeometry();
}

void HoverButton::setSecondIcon(const QIcon& icon, bool adoptSize)
{
    m_secondIcon = icon;
    // Both icons share one icon size, so adopting it here also changes the size of the first icon.
    if (adoptSize)
        adoptIconSize(icon);
    updateGeometry();
}

void HoverButton::setContentAlignment(int alignment)
{
    if (m_contentAlignment == alignment)
        return;
    m_contentAlignment = alignment;
    update();
}

void HoverButton::setOrientation(int orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    update();
}

void HoverButton::setFillMode(int mode)
{
    if (m_fillMode == mode)
        return;
    m_fillMode = mode;
    update();
}

void HoverButton::setSpacing(int spacing)
{
    if (m_spacing == spacing)
        return;
    m_spacing = spacing;
    updateGeometry();
}

void HoverButton::setShowMenuIndicator(bool show)
{
    m_showMenuIndicator = show;
}

void HoverButton::setType(int type)
{
    m_type = type;
}

QSize HoverButton::textSize() const
{
    const QString content = text();
    // The negative size marks an empty text; callers must check for text before adding it up, as
    // contentSize() and paintEvent() do.
    if (content.isEmpty())
        return { -1, -1 };
    const QFontMetrics metrics = fontMetrics();
    if (!content.contains(QLatin1Char('\n')))
        return { metrics.horizontalAdvance(content), metrics.height() };
    return metrics.boundingRect(QRect(), Qt::AlignLeft | Qt::TextShowMnemonic, content).size();
}

QSize HoverButton::contentSize() const
{
    const bool hasFirstIcon = !icon().isNull();
    const bool hasSecondIcon = !m_secondIcon.isNull();
    const bool hasText = !text().isEmpty();
    const QSize icons = iconSize();
    const QSize textExtent = textSize();
    const int items = int(hasFirstIcon) + int(hasSecondIcon) + int(hasText);
    // Gaps lie between items: three items with a spacing of 4 need 8, a single item none.
    const int gaps = items >= 2 ? (items - 1) * m_spacing : 0;

    int width = 0;
    int height = 0;
    if (m_orientation == sideBySide) {
        // An icon of 16 by 16, a text of 40 by 14 and a spacing of 4 give 16 + 40 + 4 = 60 by 16.
        width = (hasFirstIcon ? icons.width() : 0) + (hasSecondIcon ? icons.width() : 0)
            + (hasText ? textExtent.width() : 0) + gaps;
        height = (hasFirstIcon || hasSecondIcon) ? icons.height() : 0;
        if (!text().isNull())
            height = qMax(height, textExtent.height());
        return { width, height };
    }

    width = (hasFirstIcon || hasSecondIcon) ? icons.width() : 0;
    if (!text().isNull())
        width = qMax(width, textExtent.width());
    height = (hasFirstIcon ? icons.height() + m_spacing : 0) + (hasSecondIcon ? m_spacing + icons.height() : 0)
        + (hasText ? textExtent.height() : 0);
    width += gaps;
    return { width, height };
}

QSize HoverButton::minimumSizeHint() const
{
    // A layout may shrink the button to this size: it keeps the contents margins, else the text is cut.
    const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin);
    const QMargins margins = contentsMargins();
    // The larger of the style's margin plus 2 and the contents margins counts, not their sum: a
    // style margin of 6 and contents margins of 5 on each side add 10.
    return contentSize()
        + QSize(qMax(margin + 2, margins.left() + margins.right()), qMax(margin + 2, margins.top() + margins.bottom()));
}

QSize HoverButton::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return minimumSizeHint().expandedTo(
        contentSize() + QSize(margins.left() + margins.right(), margins.top() + margins.bottom()));
}

void HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colors = isChecked() ? m_checkedPalette : palette();
    const bool enabled = isEnabled();
    const bool hovered = underMouse();
    // The colour groups follow the pointer here, not window activation: Active means hovered,
    // Inactive not hovered.
    const QPalette::ColorGroup group
        = !enabled ? QPalette::Disabled : (hovered ? QPalette::Active : QPalette::Inactive);

    // Box.
    if (isDown()) {
        drawRoundedBox(&painter, QRectF(rect()), cornerRadius(), colors.brush(QPalette::Current, QPalette::Shadow),
            colors.color(QPalette::Current, QPalette::Light), m_borderWidth);
    } else {
        // The policy is tested as well, so a button that takes focus by click alone does not show
        // the accent border.
        const bool focusFrame = hasFocus() && (focusPolicy() & Qt::TabFocus);
        const QColor border = focusFrame ? colors.color(group, ApplicationColorScheme::accentRole)
                                         : colors.color(group, QPalette::Dark);
        drawRoundedBox(
            &painter, QRectF(rect()), cornerRadius(), colors.brush(group, QPalette::Button), border, m_borderWidth);
    }

    // Pixmaps and the block that holds the content.
    const QIcon::Mode mode
        = !enabled ? QIcon::Disabled : (isDown() ? QIcon::Selected : (hovered ? QIcon::Active : QIcon::Normal));
    const QIcon::State state = isChecked() ? QIcon::On : QIcon::Off;
    const QSize icons = iconSize();
    // The pixmap may come out smaller than the icon size asked for, so the block below is measured
    // from the pixmap itself.
    const QPixmap first = icon().isNull() ? QPixmap() : icon().pixmap(icons, devicePixelRatio(), mode, state);
    const QPixmap second
        = m_secondIcon.isNull() ? QPixmap() : m_secondIcon.pixmap(icons, devicePixelRatio(), mode, state);
    const QSize firstSize = pixmapSize(first);
    const QSize secondSize = pixmapSize(second);
    const bool hasFirst = !first.isNull();
    const bool hasSecond = !second.isNull();
    const QString content = text();
    const bool hasText = !content.isEmpty();
    // An empty text has no extent; its (-1, -1) size must not shrink the block.
    const QSize textExtent = hasText ? textSize() : QSize(0, 0);
    const int items = int(hasFirst) + int(hasSecond) + int(hasText);
    const int gaps = items >= 2 ? m_spacing * (items - 1) : 0;
    const bool horizontal = m_orientation == sideBySide;
    const QRect contents = contentsRect();

    QSize blockSize;
    if (horizontal) {
        int width = firstSize.width() + gaps + textExtent.width() + secondSize.width();
        // A fill mode other than 0 stretches the block to the contents, which pushes the icons to
        // its ends. An icon of 16, a text of 40 and a spacing of 4 need 60; in contents 200 wide
        // the block becomes 200.
        if (m_fillMode != 0)
            width = qMax(width, contents.width());
        blockSize = QSize(width, qMax(firstSize.height(), textExtent.height()));
    } else {
        int height = firstSize.height() + gaps + textExtent.height() + secondSize.height();
        if (m_fillMode != 0)
            height = qMax(height, contents.height());
        blockSize = QSize(qMax(firstSize.width(), textExtent.width()), height);
    }
    const QRect block = alignRectIn(QRect(QPoint(0, 0), blockSize), contents, m_contentAlignment);

    // The text sits next to its only icon; fill mode 1 or 2 sends it to the block's other end.
    const int firstAlignment
        = horizontal ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignHCenter | Qt::AlignTop);
    const int secondAlignment
        = horizontal ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignHCenter | Qt::AlignBottom);
    // Holds with two icons or none; a single icon overrides it below.
    int textAlignment = m_contentAlignment;
    if (hasFirst && !hasSecond)
        textAlignment = m_fillMode == 1 ? secondAlignment : firstAlignment;
    else if (hasSecond && !hasFirst)
        textAlignment = m_fillMode == 2 ? firstAlignment : secondAlignment;

    if (hasFirst)
        painter.drawPixmap(alignRectIn(QRect(QPoint(0, 0), firstSize), block, firstAlignment), first);
    if (hasSecond)
        painter.drawPixmap(alignRectIn(QRect(QPoint(0, 0), secondSize), block, secondAlignment), second);

    QRect textBounds;
    if (hasText) {
        // Takes the icons' share off the block. In a block 60 wide, a first icon of 16 and a
        // spacing of 4 move the left side by 20 and leave 40 for the text.
        QRect textRect = block;
        if (horizontal) {
            if (hasFirst)
                textRect.setLeft(textRect.left() + m_spacing + icons.width());
            if (hasSecond)
                textRect.setRight(textRect.right() - m_spacing - icons.width());
        } else {
            if (hasFirst)
                textRect.setTop(textRect.top() + m_spacing + icons.height());
            if (hasSecond)
                textRect.setBottom(textRect.bottom() - m_spacing - icons.height());
        }
        painter.setPen(colors.color(group, isDown() ? QPalette::BrightText : QPalette::ButtonText));
        int flags = textAlignment | Qt::TextShowMnemonic;
        if (!content.contains(QLatin1Char('\n')))
            flags |= Qt::TextSingleLine;
        // Also reports the area the text covers, which places the menu arrow further down.
        painter.drawText(textRect, flags, content, &textBounds);
        if (textBounds.width() > textRect.width() || textBounds.height() > textRect.height()) {
            painter.fillRect(textBounds, painter.brush());
            painter.drawText(textBounds, flags, content);
        }
    }

    // Menu indicator: the common style's own arrow, whatever the application style.
    if (menu() && !menu()->isEmpty() && m_showMenuIndicator) {
        QStyleOptionButton option;
        option.initFrom(this);
        const QRect arrow(0, 0, 14, 11);
        QRect area;
        int arrowAlignment = 0;
        // With text, the arrow is centred between the text's right end and the button's right
        // side, level with the text's bottom. Without text the bounds are still invalid and the
        // arrow goes to the bottom right corner.
        if (textBounds.isValid()) {
            area = QRect(textBounds.topRight(), QPoint(option.rect.right(), textBounds.bottom()));
            arrowAlignment = Qt::AlignHCenter | Qt::AlignBottom;
        } else {
            area = option.rect;
            arrowAlignment = Qt::AlignRight | Qt::AlignBottom;
        }
        option.rect = alignRectIn(arrow, area, arrowAlignment);
        // Takes the colour from the palette chosen above, so the arrow follows the checked and
        // hover states.
        option.palette.setBrush(QPalette::ButtonText, QBrush(colors.color(group, QPalette::ButtonText)));
        QCommonStyle commonStyle;
        commonStyle.QCommonStyle::drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
    }

    QStyleOptionButton option;
    option.initFrom(this);
    // Runs last, so whatever the style draws for this custom element lies on top of the button.
    style()->drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 1), &option, &painter, this);
}
