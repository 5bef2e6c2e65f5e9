#pragma once

#include <QBrush>
#include <QColor>
#include <QGradient>
#include <QPainterPath>
#include <QPair>
#include <QRect>
#include <QRectF>
#include <QString>

#include <array>

class QObject;
class QPainter;
class QStyleOption;
class QWidget;

// The widget library's painting functions. Each one brackets its work with QPainter::save and
// QPainter::restore, so the painter leaves in the state it came in. Constants are multiplied by the
// painting scale (1.0 unless setPaintScale changed it).

// Corner sizes in the order top-left, top-right, bottom-right, bottom-left. Each value is the side of
// the square that holds the corner's quarter circle; 0 gives a square corner.
using CornerSizes = std::array<int, 4>;

// A rounded box whose border lies wholly inside the rectangle. A border colour of Qt::transparent
// paints the border in the fill's colour.
void drawRoundedBox(QPainter* painter, const QRectF& rect, int radius, const QBrush& fill, const QColor& borderColor,
    double borderWidth);
void drawRoundedOutline(QPainter* painter, const QRectF& rect, int radius, const QColor& color, double width);
void drawCornerRoundedBox(
    QPainter* painter, const QRectF& rect, const CornerSizes& corners, const QBrush& fill, const QColor& penColor);
void drawRectOutline(QPainter* painter, const QRect& rect, const QColor& color);
void drawFilledRect(QPainter* painter, const QRect& rect, const QColor& fillColor, const QColor& penColor);
// A white box with a grey frame, holding a black cross when checked.
void drawCheckBox(QPainter* painter, const QRect& rect, bool checked);

// An amount in cents as large euros, raised small cents and the euro sign.
void drawAmountLeftAligned(QPainter* painter, const QRect& rect, qint64 cents, const QString& positiveTemplate,
    const QString& negativeTemplate);
void drawAmountRightAligned(QPainter* painter, const QRect& rect, qint64 cents, const QString& positiveTemplate,
    const QString& negativeTemplate);
// (euro text, cent text): the euros fill the positive template, or their absolute value the negative
// one for a negative amount; the cents are always two digits without sign.
QPair<QString, QString> splitAmount(qint64 cents, const QString& positiveTemplate, const QString& negativeTemplate);

QPainterPath roundedRectPath(const QRectF& rect, int radius);
QPainterPath cornerRoundedPath(const QRectF& rect, const CornerSizes& corners);
// Mode 0 shrinks the rectangle by half the pen width, mode 1 grows it; any other mode shrinks it by
// half a pixel for an odd pen width, so that one-pixel lines fall on pixel centres.
QRectF adjustRectForPen(const QRectF& rect, double penWidth, int mode);
// A vertical gradient over the bounding box: transparent to black with the alpha (fade-in), or back.
QGradient shadowGradient(bool fadeIn, int alpha);
void setPaintScale(double scale);

// Input-field style sheets: "VLMQLineEdit" for line edits (not the one inside a combo box),
// "VLMQComboBox" for combo boxes. Recursive: every widget below the root, the root excluded.
void applyInputStyleSheets(QObject* root, bool recursive);
void applyInputStyleSheet(QObject* object);
bool applyLineEditStyleSheet(QObject* object);
bool applyComboBoxStyleSheet(QObject* object);

// Widens a combo box's popup rectangle (left edge kept) to its longest item.
void widenComboPopup(QRect& rect, const QStyleOption* option, const QWidget* widget);
