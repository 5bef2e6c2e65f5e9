/*
 * Draws the widgets' boxes, frames, check crosses and euro amounts, and computes the paths,
 * gradients and popup widths that go with them. The geometry helpers just compute shapes; the
 * drawing functions choose pen and brush and hand the shapes to the painter. The shared state is
 * the paint scale: setPaintScale writes it and the functions that use it read it at each call, so
 * a change shows at the next repaint. Both amount drawings get their texts from splitAmount
 * through amountLayout.
 */
#include "paintfunctions.h"

#include "metricmanager.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPen>
#include <QStyleOption>

#include <cmath>

namespace {

// Returns a reference so that setPaintScale writes the same variable the drawing functions read.
double& paintScale()
{
    static double scale = 1.0;
    return scale;
}

int truncated(double value)
{
    return static_cast<int>(value);
}

const QString& euroSignLeft()
{
    static const QString sign = QStringLiteral("€");
    return sign;
}

const QString& euroSignRight()
{
    static const QString sign = QStringLiteral("€");
    return sign;
}

const QString& centTemplate()
{
    static const QString text = QStringLiteral("%1");
    return text;
}

QFont amountFont(const QFont& base, int pixelSize, int weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

} // namespace

void setPaintScale(double scale)
{
    paintScale() = scale;
}

QRectF adjustRectForPen(const QRectF& rect, double penWidth, int mode)
{
    const double half = penWidth / 2.0;
    if (mode == 0)
        return rect.adjusted(half, half, -half, -half);
    if (mode == 1)
        return rect.adjusted(-half, -half, half, half);
    // The fraction is cut before the test for odd widths: 1.5 counts as 1 and moves the edges by
    // 0.5, while 2.9 counts as 2 and changes nothing.
    if (static_cast<long long>(penWidth) % 2 != 0)
        return rect.adjusted(0.5, 0.5, -0.5, -0.5);
    return rect;
}

QPainterPath roundedRectPath(const QRectF& rect, int radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
    return path;
}

// Walks clockwise, which in Qt means negative sweep angles. Each size is a diameter, hence the
// halves: with size 8 at the top left, the path starts 4 below the corner and the arc ends 4 to
// its right. With size 0 the straight line already reaches the corner.
QPainterPath cornerRoundedPath(const QRectF& rect, const CornerSizes& corners)
{
    const double topLeft = corners[0];
    const double topRight = corners[1];
    const double bottomRight = corners[2];
    const double bottomLeft = corners[3];
    const double left = rect.left();
    const double top = rect.top();
    const double right = rect.right();
    const double bottom = rect.bottom();

    QPainterPath path;
    path.moveTo(left, top + topLeft / 2.0);
    path.arcTo(QRectF(left, top, topLeft, topLeft), 180, -90);
    path.lineTo(right - topRight / 2.0, top);
    path.arcTo(QRectF(right - topRight, top, topRight, topRight), 90, -90);
    path.lineTo(right, bottom - bottomRight / 2.0);
    path.arcTo(QRectF(right - bottomRight, bottom - bottomRight, bottomRight, bottomRight), 0, -90);
    path.lineTo(left + bottomLeft / 2.0, bottom);
    path.arcTo(QRectF(left, bottom - bottomLeft, bottomLeft, bottomLeft), -90, -90);
    path.closeSubpath();
    return path;
}

void drawRoundedBox(QPainter* painter, const QRectF& rect, int radius, const QBrush& fill, const QColor& borderColor,
    double borderWidth)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    // The stroke is centred on the path, so a border of 2 on a box from 0 to 100 needs a path from
    // 1 to 99. The radius applies to that path: radius 4 gives an outer curve of about 5.
    const QRectF inner = adjustRectForPen(rect, borderWidth, 0);
    const QPainterPath path = roundedRectPath(inner, radius);
    // Just the exact value of Qt::transparent, black with alpha 0, selects the fill colour;
    // another colour with alpha 0 leaves the border invisible.
    const QColor penColor = borderColor == QColor(Qt::transparent) ? fill.color() : borderColor;
    painter->setPen(QPen(QBrush(penColor), borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(fill);
    painter->drawPath(path);
    painter->restore();
}

void drawRoundedOutline(QPainter* painter, const QRectF& rect, int radius, const QColor& color, double width)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QRectF inner = adjustRectForPen(rect, width, 0);
    painter->setPen(QPen(QBrush(color), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(roundedRectPath(inner, radius));
    painter->restore();
}

// Unlike in drawRoundedBox, the path lies on the rectangle's edge, so half of the pen falls
// outside it. The corner sizes are not multiplied by the paint scale.
void drawCornerRoundedBox(
    QPainter* painter, const QRectF& rect, const CornerSizes& corners, const QBrush& fill, const QColor& penColor)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(penColor);
    pen.setWidthF(paintScale());
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(fill);
    painter->drawPath(cornerRoundedPath(rect, corners));
    painter->restore();
}

void drawRectOutline(QPainter* painter, const QRect& rect, const QColor& color)
{
    // QPainter::drawRect with a one-pixel pen covers one pixel more than the given width and
    // height. At scale 1.0 a width of 10 is cut to 9 and so fills 10 pixels.
    const int shrink = truncated(paintScale());
    painter->save();
    painter->setPen(color);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -shrink, -shrink));
    painter->restore();
}

void drawFilledRect(QPainter* painter, const QRect& rect, const QColor& fillColor, const QColor& penColor)
{
    const int shrink = truncated(paintScale());
    painter->save();
    painter->setPen(penColor);
    painter->setBrush(fillColor);
    painter->drawRect(rect.adjusted(0, 0, -shrink, -shrink));
    painter->restore();
}

void drawCheckBox(QPainter* painter, const QRect& rect, bool checked)
{
    const double scale = paintScale();
    const int shrink = truncated(scale);
    painter->save();
    painter->setPen(QColor(QStringLiteral("#C8C8C8")));
    painter->setBrush(Qt::white);
    painter->drawRect(rect.adjusted(0, 0, -shrink, -shrink));
    if (checked) {
        // Right and bottom insets are larger by 1 to match the shrunken frame: a 16 x 16 box at
        // scale 1.0 gives a square from 4.5 to 10.5, centred in the frame.
        QRectF inner = QRectF(rect).adjusted(4.5 * scale, 4.5 * scale, -5.5 * scale, -5.5 * scale);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QBrush(Qt::black), 2.0 * scale, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        // The clip is set before the square is narrowed, so it cuts the stroke caps at top and
        // bottom while the lines run from x 6.5 to 8.5 in the same example.
        painter->setClipRect(inner);
        inner.adjust(2.0 * scale, 0, -2.0 * scale, 0);
        painter->drawLine(inner.topLeft(), inner.bottomRight());
        painter->drawLine(inner.topRight(), inner.bottomLeft());
    }
    painter->restore();
}

QPair<QString, QString> splitAmount(qint64 cents, const QString& positiveTemplate, const QString& negativeTemplate)
{
    // Truncating division and remainder; the absolute values are taken of the parts, so even the
    // smallest qint64 does not overflow.
    const qint64 euros = cents / 100;
    const qint64 remainder = cents % 100;
    const QString centText = centTemplate().arg(remainder < 0 ? -remainder : remainder, 2, 10, QLatin1Char('0'));
    // The sign comes from cents because the euro part can lose it: -5 gives 0 euros, yet takes the
    // negative template, with "05" as cents.
    const QString euroText = cents >= 0 ? positiveTemplate.arg(euros, 0, 10, QLatin1Char(' '))
                                        : negativeTemplate.arg(-euros, 0, 10, QLatin1Char(' '));
    return { euroText, centText };
}

namespace {

// What both amount drawings start from: the paint scale, the euro and cent font sizes and the texts.
struct AmountLayout
{
    // amountLayout fills these fields by position and both callers unpack them by position, so the
    // order must agree.
    double scale;
    int bigSize;
    int smallSize;
    QString euroText;
    QString centText;
};

AmountLayout amountLayout(qint64 cents, const QString& positiveTemplate, const QString& negativeTemplate)
{
    const double scale = paintScale();
    const int bigSize = truncated(30.0 * scale);
    const auto [euroText, centText] = splitAmount(cents, positiveTemplate, negativeTemplate);
    // The cent size derives from the already truncated euro size: scale 1.0 gives 30 and 20, scale
    // 1.25 gives 37 and 24.
    return { scale, bigSize, truncated(bigSize / 1.5), euroText, centText };
}

} // namespace

// Works from left to right: after the euros and after the cents, the left edge of the area moves
// past the text just drawn.
void drawAmountLeftAligned(QPainter* painter, const QRect& rect, qint64 cents, const QString& positiveTemplate,
    const QString& negativeTemplate)
{
    const auto [scale, bigSize, smallSize, euroText, centText]
        = amountLayout(cents, positiveTemplate, negativeTemplate);

    painter->save();
    const QFont baseFont = painter->font();
    QRect area = rect;

    const QFont bigFont = amountFont(baseFont, bigSize, 700);
    painter->setFont(bigFont);
    const QFontMetrics bigMetrics(bigFont);
    const int bigLift = bigMetrics.ascent() - bigMetrics.xHeight();
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, euroText);
    area.setLeft(area.left() + bigMetrics.horizontalAdvance(euroText));

    const QFont smallFont = amountFont(baseFont, smallSize, 700);
    painter->setFont(smallFont);
    const QFontMetrics smallMetrics(smallFont);
    const int smallLift = smallMetrics.ascent() - smallMetrics.xHeight();
    // Ascent minus x-height is the distance from a text's top to the top of its small letters. The
    // difference levels the two fonts there, and 2 scaled pixels more raise the cents: lifts of 16
    // and 11 at scale 1.0 move the top down by 3.
    area.setTop(truncated(area.top() + bigLift - smallLift - 2.0 * scale));
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, centText);
    area.setLeft(truncated(area.left() + smallMetrics.horizontalAdvance(centText) + 2.0 * scale));

    painter->setFont(amountFont(baseFont, bigSize, 400));
    area.setTop(rect.top());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignTop, euroSignLeft());
    painter->restore();
}

// Places sign, cents and euros from right to left, pulling in the right edge after each of the
// first two, so the amount ends at the right whatever its length.
void drawAmountRightAligned(QPainter* painter, const QRect& rect, qint64 cents, const QString& positiveTemplate,
    const QString& negativeTemplate)
{
    const auto [scale, bigSize, smallSize, euroText, centText]
        = amountLayout(cents, positiveTemplate, negativeTemplate);

    painter->save();
    const QFont baseFont = painter->font();
    QRect area = rect;

    const QFont signFont = amountFont(baseFont, bigSize, 400);
    painter->setFont(signFont);
    painter->drawText(area, Qt::AlignRight | Qt::AlignTop, euroSignRight());
    area.setRight(truncated(area.right() - QFontMetrics(signFont).horizontalAdvance(euroSignRight()) - 4.0 * scale));

    const QFont smallFont = amountFont(baseFont, smallSize, 700);
    painter->setFont(smallFont);
    // Here the cents are lowered by a share of the font size, not by font metrics: 30 / 7 gives 4
    // pixels.
    area.setTop(area.top() + bigSize / 7);
    painter->drawText(area, Qt::AlignRight | Qt::AlignTop, centText);
    area.setRight(truncated(area.right() - QFontMetrics(smallFont).horizontalAdvance(centText) - 2.0 * scale));

    painter->setFont(amountFont(baseFont, bigSize, 700));
    area.setTop(rect.top());
    painter->drawText(area, Qt::AlignRight | Qt::AlignTop, euroText);
    painter->restore();
}

QGradient shadowGradient(bool fadeIn, int alpha)
{
    // Object bounding mode makes 0 and 1 the top and bottom of the filled shape. Both end colours
    // are black, so just the alpha changes. Returning it as a QGradient loses nothing, as that
    // class holds the coordinates.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setInterpolationMode(QGradient::ComponentInterpolation);
    QColor shadow(Qt::black);
    shadow.setAlpha(alpha);
    gradient.setColorAt(0, fadeIn ? QColor(Qt::transparent) : shadow);
    gradient.setColorAt(1, fadeIn ? shadow : QColor(Qt::transparent));
    return gradient;
}

void widenComboPopup(QRect& rect, const QStyleOption* option, const QWidget* widget)
{
    const auto* comboBox = qobject_cast<const QComboBox*>(widget);
    if (!comboBox || !option)
        return;
    const MetricManager* metrics = MetricManager::instance();
    int widest = 0;
    bool hasIcon = false;
    for (int row = 0; row < comboBox->count(); ++row) {
        const int width = option->fontMetrics.horizontalAdvance(comboBox->itemText(row)) + metrics->scale(24);
        widest = qMax(widest, width);
        if (!comboBox->itemIcon(row).isNull())
            hasIcon = true;
    }
    // Icon space is added once for the whole list, even if a single item has an icon. A longest
    // text of 100 with 16-pixel icons and unscaled metrics needs 100 + 24 + 16 + 4 = 144; a popup
    // already 200 wide stays so.
    if (hasIcon)
        widest += comboBox->iconSize().width() + metrics->scale(4);
    rect.setWidth(qMax(rect.width(), widest));
}
