#pragma once

#include "pagewrightglobal.h"
#include "printableitem.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QTextFormat>
#include <QTextOption>

#include <memory>

class QTextDocument;
class QTextLayout;

namespace PeQt {

class PrintableTextItemQt;

// The text of a printable text item in the scene, with the item's debug information for the
// debug context menu. On a printer it is painted only when it lies wholly inside the clip region.
class PAGEWRIGHT_EXPORT GraphicsNormalTextItem : public QGraphicsTextItem, public PrintDebugImplementation
{
    Q_OBJECT

public:
    explicit GraphicsNormalTextItem(QGraphicsItem* parent = nullptr);
    ~GraphicsNormalTextItem() override;

    QRectF boundingRect() const override;
    // A line of its own is found where it lies as its document would be: clicks, hovers and the
    // debug menu reach it there.
    QPainterPath shape() const override;
    bool contains(const QPointF& point) const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Takes the text of a printable item as one line of the given width, drawn from a line layout of
    // its own in place of the document that a text otherwise goes through. Only a plain text in the
    // item's colour that its document would lay out as exactly this one line is taken; for any other
    // the answer is false and the item is left as it was. The line is laid out anew for each drawing;
    // with keepShaped the line shaped here is kept for the first drawing (an item drawn once).
    bool setSingleLine(
        const PrintableTextItemQt& item, const QFont& font, const QString& text, qreal width, bool keepShaped = false);
    // Whether the item draws a line of its own rather than its document.
    bool drawsOwnLine() const { return m_ownLine; }
    // Draws the item's own line as paint() does with the whole item exposed, but at offset in the
    // painter's coordinates instead of in its own, leaving the pen in the line's colour: for a page
    // that draws its lines one after the other under one transform. Only for an item that draws its
    // own line.
    void paintLineAt(QPainter* painter, const QPointF& offset);
    // The text the item shows, from its own line or from its document.
    QString shownText() const;

protected:
    // A line of its own has no document to hand the mouse to: it takes the mouse as a text that
    // cannot be selected or edited does, which leaves the click to the items under it.
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool inkWellInside(const QPainter* painter, const QRectF& clip) const;
    // Draws the own line at offset, clipped to exposed (in the item's coordinates) where needed;
    // the pen is left in the line's colour.
    void drawOwnLine(QPainter* painter, const QRectF& exposed, const QPointF& offset);

    // Lays the item's own line out in layout, as it was taken: the line is laid out anew for each
    // drawing rather than kept with its glyphs for every text of a printout.
    bool layOutLine(QTextLayout& layout) const;

    bool m_ownLine = false;
    std::unique_ptr<QTextLayout> m_shapedLine;
    QString m_lineText;
    QTextCharFormat m_lineFormat;
    QTextOption m_lineOption;
    qreal m_lineWidth = 0;
    QSizeF m_lineSize;
    QRectF m_lineInk;
};

// A one-character text of a form, drawn as a static text.
class PAGEWRIGHT_EXPORT GraphicsVerySimpleTextItem : public QGraphicsSimpleTextItem
{
public:
    GraphicsVerySimpleTextItem(const QString& text, QGraphicsItem* parent = nullptr);
    ~GraphicsVerySimpleTextItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QStaticText m_staticText;
};

// The size the item's text needs (only the width is used by the scene).
PAGEWRIGHT_EXPORT QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item);
// The text without as many trailing characters as needed to fit width; possibly empty.
PAGEWRIGHT_EXPORT QString cutTextToWidth(QString text, const QFontMetricsF& metrics, double width);
PAGEWRIGHT_EXPORT void fillTextDocument(
    const QFont& font, QTextDocument* document, const QString& text, const QColor& colour, Qt::Alignment alignment);

} // namespace PeQt
