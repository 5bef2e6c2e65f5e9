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
#include <optional>
#include <vector>

class QTextDocument;
class QTextLayout;
class QTextLine;

namespace PeQt {

class PrintableTextItemQt;

// What the scene's text code keeps from one text to the next, owned by the scene that builds and
// measures the texts and used on its thread (the GUI thread): the heights of one-line documents, the
// character format of the last line's font and colour, and the document texts are measured in. A
// printout of tens of thousands of texts uses a handful of fonts and colours.
class TextMeasures
{
public:
    TextMeasures();
    ~TextMeasures();
    TextMeasures(const TextMeasures&) = delete;
    TextMeasures& operator=(const TextMeasures&) = delete;

    // The height of the document of a one-line text, which depends only on the line's font metrics:
    // taken once from a real document per font, wrap mode and metrics, and only when that document
    // lays the text out as the same one line in the same width; none otherwise.
    std::optional<qreal> oneLineDocumentHeight(
        const PrintableTextItemQt& item, const QFont& font, const QString& text, qreal width, const QTextLine& line);
    // The character format of an item's text in the given font and the item's colour: the format
    // made for one text is given to the next ones of the same font and colour alike.
    QTextCharFormat lineFormat(const PrintableTextItemQt& item, const QFont& font);
    // The document texts are measured in, set up as an item's own document is; each measure clears
    // it first. A document made and dropped for each text of a long printout took a good part of
    // laying it out.
    QTextDocument& measuringDocument();

private:
    struct OneLineHeight
    {
        QFont font;
        bool singleLine;
        qreal ascent;
        qreal descent;
        qreal leading;
        qreal height;
    };

    std::vector<OneLineHeight> m_heights;
    QFont m_lastFont;
    QColor m_lastColour;
    QTextCharFormat m_lastFormat;
    std::unique_ptr<QTextDocument> m_document;
};

// The text of a printable text item in the scene, drawn through its document, with the item's debug
// information for the debug context menu. On a printer it is painted only when it lies wholly inside
// the clip region.
class PAGEWRIGHT_EXPORT GraphicsNormalTextItem : public QGraphicsTextItem, public PrintDebugImplementation
{
    Q_OBJECT

public:
    explicit GraphicsNormalTextItem(QGraphicsItem* parent = nullptr);
    ~GraphicsNormalTextItem() override;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

// A plain one-line text of a printable item, drawn from a text line of its own instead of a document:
// beside GraphicsNormalTextItem as Qt's simple text item is beside its text item. It holds no
// document and takes no part in text interaction: its shape is its box, and the mouse goes on to
// the items under it, while a hover stops at it as at a text drawn through its document. It draws
// the pixels its document would draw, at any scale; on a printer it is painted only when it lies
// wholly inside the clip region. In a scene built only to print, it may stand on its page without
// the box that places a text and the one behind it: it then keeps both boxes' rectangles as its
// place on the page.
class PAGEWRIGHT_EXPORT GraphicsLineTextItem : public QGraphicsItem, public PrintDebugImplementation
{
public:
    enum
    {
        Type = UserType + 1
    };

    ~GraphicsLineTextItem() override;

    // The text of a printable item as one line of the given width, or null: only a plain text in the
    // item's colour that its document would lay out as exactly this one line is taken. The line is
    // laid out anew for each drawing; with keepShaped the line shaped here is kept for the first
    // drawing (an item drawn once).
    static std::unique_ptr<GraphicsLineTextItem> create(const PrintableTextItemQt& item, const QFont& font,
        const QString& text, qreal width, TextMeasures& measures, bool keepShaped);

    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Draws the line as paint() does with the whole item exposed, but at offset in the painter's
    // coordinates instead of in its own, leaving the pen in the line's colour: for a page that draws
    // its lines one after the other under one transform.
    void paintAt(QPainter* painter, const QPointF& offset);
    QString text() const { return m_text; }

    // Gives the line, standing alone on its page, the rectangles of its printable item and of the
    // box that would place it, in the line's own coordinates: they move with it.
    void setPlaceOnPage(const QRectF& itemBox, const QRectF& textBox);
    bool hasPlaceOnPage() const { return m_place.has_value(); }
    // The rectangle the line takes on its parent: its printable item's where it has a place on the
    // page, else its own.
    QRectF rectOnPage() const;
    // The rectangle the line and the boxes of its place take on its parent.
    QRectF drawnRectOnPage() const;

private:
    GraphicsLineTextItem();

    bool inkWellInside(const QPainter* painter, const QRectF& clip) const;
    // Draws the line at offset, clipped to exposed (in the item's coordinates) where needed; the pen
    // is left in the line's colour.
    void drawLine(QPainter* painter, const QRectF& exposed, const QPointF& offset);
    // Lays the line out in layout: the line is laid out anew for each drawing rather than kept with
    // its glyphs for every text of a printout.
    bool layOutLine(QTextLayout& layout) const;

    // The boxes of a line standing alone on its page, in its own coordinates.
    struct Place
    {
        QRectF itemBox;
        QRectF textBox;
    };

    std::unique_ptr<QTextLayout> m_shapedLine;
    QString m_text;
    QTextCharFormat m_format;
    QTextOption m_option;
    qreal m_width = 0;
    QSizeF m_size;
    QRectF m_ink;
    std::optional<Place> m_place;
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

// The size the item's text needs (only the width is used by the scene), measured in measures, or in
// a document of its own where none are given.
PAGEWRIGHT_EXPORT QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item);
QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item, TextMeasures& measures);
// The text without as many trailing characters as needed to fit width; possibly empty.
PAGEWRIGHT_EXPORT QString cutTextToWidth(QString text, const QFontMetricsF& metrics, double width);
PAGEWRIGHT_EXPORT void fillTextDocument(
    const QFont& font, QTextDocument* document, const QString& text, const QColor& colour, Qt::Alignment alignment);

} // namespace PeQt
