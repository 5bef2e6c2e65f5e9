#include "graphicstextitems.h"

#include "fontcache.h"
#include "printableitemqt.h"
#include "textsizestore.h"

#include <QCoreApplication>
#include <QGlyphRun>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace PeQt {

namespace {

// On pages (a printer's, a PDF file's), a text that the clip cuts is left out.
bool cutByPageClip(const QPainter* painter, const QRectF& rect)
{
    return painter->device() && dynamic_cast<QPagedPaintDevice*>(painter->device()) && painter->hasClipping()
        && !painter->clipRegion().contains(rect.toRect());
}

} // namespace

GraphicsNormalTextItem::GraphicsNormalTextItem(QGraphicsItem* parent)
    : QGraphicsTextItem(parent)
{ }

GraphicsNormalTextItem::~GraphicsNormalTextItem() = default;

void GraphicsNormalTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (cutByPageClip(painter, boundingRect()))
        return;
    QGraphicsTextItem::paint(painter, option, widget);
}

GraphicsLineTextItem::GraphicsLineTextItem()
{
    // The hover stops here as at a text drawn through its document; the exposed part of the item
    // reaches paint() as it reaches a document's drawing.
    setAcceptHoverEvents(true);
    setFlag(ItemUsesExtendedStyleOption);
}

GraphicsLineTextItem::~GraphicsLineTextItem() = default;

QRectF GraphicsLineTextItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size);
}

void GraphicsLineTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    if (cutByPageClip(painter, boundingRect()))
        return;
    const QPen pen = painter->pen();
    drawLine(painter, option ? option->exposedRect : QRectF(), QPointF(0, 0));
    painter->setPen(pen);
}

void GraphicsLineTextItem::paintAt(QPainter* painter, const QPointF& offset)
{
    if (cutByPageClip(painter, boundingRect().translated(offset)))
        return;
    drawLine(painter, boundingRect(), offset);
}

void GraphicsLineTextItem::drawLine(QPainter* painter, const QRectF& exposed, const QPointF& offset)
{
    // A line kept from its building is drawn once; later drawings lay it out anew.
    const std::unique_ptr<QTextLayout> kept = std::move(m_shapedLine);
    std::optional<QTextLayout> fresh;
    if (!kept && !layOutLine(fresh.emplace()))
        return;
    const QTextLayout& line = kept ? *kept : *fresh;
    // The line carries no format (each format costs its shaping and drawing a lookup per part):
    // its colour is given to the pen as the format would give it.
    const QBrush colour = m_format.foreground();
    if (colour.style() != Qt::NoBrush)
        painter->setPen(QPen(colour, 0));
    // Clipped to the exposed part of the item, as the document's drawing is. The clip (written
    // out again with every text in a PDF) is left off where it cannot change what is drawn:
    // where the glyphs lie inside it.
    if (exposed.isValid() && !inkWellInside(painter, exposed)) {
        painter->save();
        painter->setClipRect(exposed.translated(offset), Qt::IntersectClip);
        line.draw(painter, offset);
        painter->restore();
    } else {
        line.draw(painter, offset);
    }
}

bool GraphicsLineTextItem::inkWellInside(const QPainter* painter, const QRectF& clip) const
{
    if (m_ink.isEmpty())
        return false;
    // A PDF (a file or a printer's job) keeps the clip as a shape: glyphs inside it are drawn whole.
    const QPaintEngine* engine = painter->paintEngine();
    if (engine && engine->type() == QPaintEngine::Pdf)
        return clip.contains(m_ink);
    // Pixels: two of them to spare for antialiasing and hinting at the glyphs' edges.
    const QTransform transform = painter->worldTransform();
    if (transform.type() > QTransform::TxScale)
        return false;
    return transform.mapRect(clip).adjusted(2, 2, -2, -2).contains(transform.mapRect(m_ink));
}

void GraphicsLineTextItem::setPlaceOnPage(const QRectF& itemBox, const QRectF& textBox)
{
    prepareGeometryChange();
    m_place = Place { itemBox, textBox };
}

QRectF GraphicsLineTextItem::rectOnPage() const
{
    return mapRectToParent(m_place ? m_place->itemBox : boundingRect());
}

QRectF GraphicsLineTextItem::drawnRectOnPage() const
{
    if (!m_place)
        return mapRectToParent(boundingRect());
    return mapRectToParent(m_place->itemBox | (m_place->textBox | boundingRect()));
}

namespace {

// A text that a document keeps in one block and lays out left to right as the plain line of a
// text layout: no line or paragraph breaks, tabs, control or object characters, and nothing that
// runs right to left (nor the marks a document keeps for its frames).
bool isPlainLine(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar character : text) {
        const char16_t code = character.unicode();
        if (code < 0x20 || (code >= 0x7F && code < 0xA0) || code == QChar::LineSeparator
            || code == QChar::ParagraphSeparator || code == QChar::ObjectReplacementCharacter || code == 0xFDD0
            || code == 0xFDD1)
            return false;
        switch (character.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDF:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

// The outline bounds of the glyphs of a font found so far. A printout draws the same few dozen
// glyphs of a handful of fonts over and over: each glyph's bounds are asked of its font once. A font
// kept here keeps its font engine, so that no other font is found under its key; the fonts go with
// the application, before the font system does. The answer holds until the bounds of another font
// are asked for.
QHash<quint32, QRectF>& knownGlyphBounds(const QRawFont& font)
{
    static QHash<QRawFont, QHash<quint32, QRectF>> bounds;
    static const bool clearedAtEnd = [] {
        qAddPostRoutine([] { bounds.clear(); });
        return true;
    }();
    Q_UNUSED(clearedAtEnd);
    auto fontBounds = bounds.find(font);
    if (fontBounds == bounds.end()) {
        if (bounds.size() >= 32)
            bounds.clear();
        fontBounds = bounds.insert(font, {});
    }
    return *fontBounds;
}

// The outline bounds of a glyph of the font, of whose glyphs known holds those found so far.
QRectF glyphBounds(QHash<quint32, QRectF>& known, const QRawFont& font, quint32 glyph)
{
    auto found = known.constFind(glyph);
    if (found == known.cend())
        found = known.insert(glyph, font.boundingRect(glyph));
    return *found;
}

} // namespace

TextMeasures::TextMeasures() = default;

TextMeasures::~TextMeasures() = default;

std::optional<qreal> TextMeasures::oneLineDocumentHeight(
    const PrintableTextItemQt& item, const QFont& font, const QString& text, qreal width, const QTextLine& line)
{
    const bool singleLine = item.getTextItemProperties().isSingleLine();
    for (const OneLineHeight& known : m_heights) {
        if (known.singleLine == singleLine && known.ascent == line.ascent() && known.descent == line.descent()
            && known.leading == line.leading() && known.font == font)
            return known.height;
    }
    QTextDocument document;
    document.setTextWidth(width);
    item.writeTextDocument(&document, font, singleLine, text, true, !singleLine);
    const QSizeF size = document.size();
    const QTextLayout* laidOut = document.firstBlock().layout();
    if (document.blockCount() != 1 || !laidOut || laidOut->lineCount() != 1 || size.width() != width)
        return std::nullopt;
    const QTextLine documentLine = laidOut->lineAt(0);
    if (documentLine.ascent() != line.ascent() || documentLine.descent() != line.descent()
        || documentLine.leading() != line.leading() || documentLine.textLength() != line.textLength()
        || documentLine.naturalTextWidth() != line.naturalTextWidth())
        return std::nullopt;
    if (m_heights.size() >= 64)
        m_heights.clear();
    m_heights.push_back({ font, singleLine, line.ascent(), line.descent(), line.leading(), size.height() });
    return size.height();
}

QTextCharFormat TextMeasures::lineFormat(const PrintableTextItemQt& item, const QFont& font)
{
    const QColor colour = item.getItemColor();
    if (m_lastFormat.isValid() && colour == m_lastColour && font == m_lastFont)
        return m_lastFormat;
    const QTextCharFormat format = item.textCharFormat(font, true);
    // A default font stands for the item's own font in the format: that one is not given on.
    if (font == QFont()) {
        m_lastFormat = QTextCharFormat();
        return format;
    }
    m_lastFormat = format;
    m_lastFont = font;
    m_lastColour = colour;
    return format;
}

bool GraphicsLineTextItem::layOutLine(QTextLayout& layout) const
{
    layout.setText(m_text);
    layout.setFont(m_format.font());
    layout.setTextOption(m_option);
    // The glyphs stay with the layout from its line to its drawing: the text is shaped once.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return false;
    }
    line.setLineWidth(m_width);
    line.setPosition(QPointF(0, 0));
    const bool moreLines = layout.createLine().isValid();
    layout.endLayout();
    return !moreLines;
}

std::unique_ptr<GraphicsLineTextItem> GraphicsLineTextItem::create(const PrintableTextItemQt& item, const QFont& font,
    const QString& text, qreal width, TextMeasures& measures, bool keepShaped)
{
    if (!isPlainLine(text) || !(width > 0))
        return nullptr;
    std::unique_ptr<GraphicsLineTextItem> created(new GraphicsLineTextItem);
    GraphicsLineTextItem& line = *created;
    line.m_text = text;
    line.m_format = measures.lineFormat(item, font);
    line.m_option.setWrapMode(
        item.getTextItemProperties().isSingleLine() ? QTextOption::NoWrap : QTextOption::WordWrap);
    line.m_option.setAlignment(item.textAlignment());
    line.m_option.setTextDirection(Qt::LeftToRight);
    line.m_width = width;
    auto shaped = std::make_unique<QTextLayout>();
    if (!line.layOutLine(*shaped))
        return nullptr;
    const QTextLine laidOut = shaped->lineAt(0);
    if (laidOut.textLength() != text.size() || laidOut.naturalTextWidth() > width)
        return nullptr;
    const std::optional<qreal> height = measures.oneLineDocumentHeight(item, font, text, width, laidOut);
    if (!height)
        return nullptr;
    // Where the glyphs put ink: their outlines' bounds, not the font's line box.
    const QList<QGlyphRun> runs = laidOut.glyphRuns();
    for (const QGlyphRun& run : runs) {
        const QRawFont rawFont = run.rawFont();
        QHash<quint32, QRectF>& known = knownGlyphBounds(rawFont);
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype index = 0; index < glyphs.size() && index < positions.size(); ++index)
            line.m_ink |= glyphBounds(known, rawFont, glyphs.at(index)).translated(positions.at(index));
    }
    line.m_size = QSizeF(width, *height);
    if (keepShaped)
        line.m_shapedLine = std::move(shaped);
    return created;
}

GraphicsVerySimpleTextItem::GraphicsVerySimpleTextItem(const QString& text, QGraphicsItem* parent)
    : QGraphicsSimpleTextItem(text, parent)
    , m_staticText(text)
{ }

GraphicsVerySimpleTextItem::~GraphicsVerySimpleTextItem() = default;

void GraphicsVerySimpleTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setFont(font());
    QPen pen;
    pen.setBrush(brush());
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawStaticText(QPointF(0, 0), m_staticText);
}

QString cutTextToWidth(QString text, const QFontMetricsF& metrics, double width)
{
    while (!text.isEmpty() && metrics.horizontalAdvance(text) > width)
        text.chop(1);
    return text;
}

void fillTextDocument(
    const QFont& font, QTextDocument* document, const QString& text, const QColor& colour, Qt::Alignment alignment)
{
    QTextCursor cursor(document);
    QTextCharFormat characterFormat;
    characterFormat.setFont(font, QTextCharFormat::FontPropertiesAll);
    if (colour.isValid())
        characterFormat.setForeground(QBrush(colour, Qt::SolidPattern));
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(alignment);
    blockFormat.setTopMargin(0);
    blockFormat.setBottomMargin(0);
    blockFormat.setLeftMargin(0);
    blockFormat.setRightMargin(0);
    cursor.setBlockCharFormat(characterFormat);
    cursor.setBlockFormat(blockFormat);
    cursor.insertText(text, characterFormat);
}

namespace {

// A clipped item is measured in its font with a pixel size fitted to the item's height: the
// pixel size is halved while the text is too high and grown by half while it fits, at most a
// few dozen steps, so the search always ends.
QSize clippedTextSize(const PrintableTextItemQt* item)
{
    QFont font = FontCache::font(item->getFontProperties());
    int pixelSize = font.pixelSize();
    if (pixelSize <= 0 || pixelSize == INT_MAX)
        return QSize();
    const int height = item->getItemRect().normalized().height();
    for (int step = 0; step < 32; ++step) {
        font.setPixelSize(pixelSize);
        const QFontMetricsF metrics(font);
        int next = pixelSize;
        if (metrics.height() > height && pixelSize > 1)
            next = std::max(1, pixelSize / 2);
        else if (metrics.height() * 1.5 <= height)
            next = pixelSize + pixelSize / 2;
        if (next == pixelSize)
            break;
        pixelSize = next;
    }
    font.setPixelSize(pixelSize);
    std::unique_ptr<QTextDocument> document(item->textDocument(font, true, QString(), true, false, nullptr));
    return document->size().toSize();
}

} // namespace

namespace {

// Whether text is start followed by nothing but spaces, and holds no carriage return (which the
// item's document and a filled one would write differently).
bool isTextWithSpaces(const QString& text, const QString& start)
{
    if (!text.startsWith(start) || start.contains(QLatin1Char('\r')))
        return false;
    for (qsizetype index = start.size(); index < text.size(); ++index) {
        if (text.at(index) != QLatin1Char(' '))
            return false;
    }
    return true;
}

// Whether the text likely fills more than a line of the box in a paragraph and fits the box: a
// paragraph of more characters than a line holds at a third of the font's size each, and no more
// characters than the box holds at a quarter of that size each, in lines of the font's size.
bool likelyWrappedInBox(const QString& text, const QFont& font, const QRect& box)
{
    const double pixelSize = std::max(1, font.pixelSize());
    const double boxCharacters = (box.height() / pixelSize + 1) * (box.width() / (pixelSize / 4) + 1);
    if (double(text.size()) > boxCharacters)
        return false;
    const qsizetype lineCharacters = qsizetype(box.width() / (pixelSize / 3));
    qsizetype paragraph = 0;
    for (const QChar character : text) {
        paragraph = character == QLatin1Char('\n') ? 0 : paragraph + 1;
        if (paragraph > lineCharacters)
            return true;
    }
    return false;
}

// The size of the text laid out in the box's width, and whether it settles the measure below;
// found with one layout, not three. Laid out without a width, a paragraph is one line and no
// higher than its lines in a width, and at least as wide as they are together: the text in the
// box's width no higher than the box, with a paragraph whose lines are together at least as wide
// as the box, is what the measure ends with.
struct BoxWidthSize
{
    QSize size;
    bool settles = false;
};

BoxWidthSize sizeInBoxWidth(QTextDocument& document, const QString& text, const QRect& rect, const QFont& font,
    const QColor& colour, Qt::Alignment alignment)
{
    document.clear();
    document.setTextWidth(rect.width() - 1);
    fillTextDocument(font, &document, text, colour, alignment);
    const QSizeF size = document.size();
    if (size.height() > rect.height())
        return { size.toSize(), false };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        qreal together = 0;
        for (int index = 0; index < block.layout()->lineCount(); ++index)
            together += block.layout()->lineAt(index).naturalTextWidth();
        if (together >= rect.width())
            return { size.toSize(), true };
    }
    return { size.toSize(), false };
}

// An empty document for parts of an item's text: set up as the item's own document is, which
// keeps its margin, wrapping and undo setting when it is cleared.
std::unique_ptr<QTextDocument> partsDocument()
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    return document;
}

// Where the text's first word ends, and the text up to its last word: spaces at its end add no line.
struct TextWords
{
    qsizetype firstEnd;
    QString upToLastWord;
};

TextWords textWords(const QString& text)
{
    // Compiled once: the scene measures on the GUI thread only.
    static const QRegularExpression space(QStringLiteral("\\s"));
    const qsizetype firstSpace = text.indexOf(space);
    qsizetype end = text.size();
    while (end > 0
        && space.match(text, end - 1, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
               .hasMatch())
        --end;
    return { firstSpace < 0 ? text.size() : firstSpace, text.left(end) };
}

// The item's own text, as its own document lays it out without a width.
QSizeF itemTextSizeWithoutWidth(const PrintableTextItemQt* item, QTextDocument& document)
{
    document.clear();
    document.setTextWidth(-1);
    item->writeTextDocument(&document, QFont(), false, QString(), true, false);
    // An empty text changes only the formats of the document's one block, which lays out nothing
    // anew: it is laid out as a new document would lay it out, in the item's font.
    if (document.isEmpty())
        document.markContentsDirty(0, document.characterCount());
    return document.size();
}

QSize measureMinimumTextSize(const QString& text, const PrintableTextItemQt* item, QTextDocument& document)
{
    if (item->getTextItemProperties().isClipped())
        return clippedTextSize(item);
    const QRect rect = item->getItemRect().normalized();
    const QFont font = FontCache::font(item->getFontProperties());
    const QColor colour = item->getItemColor();
    const bool singleLine = item->getTextItemProperties().isSingleLine();
    const Qt::Alignment alignment = Qt::Alignment(item->getTextItemProperties().getHorizontalAlignment())
        | item->getTextItemProperties().getVerticalAlignment();
    // The text up to its first word tells whether the box is too narrow; then the text up to its
    // last word is measured: each laid out once.
    const TextWords words = textWords(text);
    const qsizetype firstEnd = words.firstEnd;
    const QString& measured = words.upToLastWord;
    // The item's own text (the scene asks for no other) but for spaces at its end, which add no
    // line: laid out without a width, it is as high and as wide as the text up to its last word.
    const bool itemsOwnText = isTextWithSpaces(item->getItemText(), measured);

    // The part of the text the document holds, laid out without a width; empty for any other content.
    QString held;
    const auto sizeWithoutWidth = [&](const QString& part) {
        document.clear();
        document.setTextWidth(-1);
        fillTextDocument(font, &document, part, colour, alignment);
        held = part;
        return document.size();
    };
    const auto inBoxWidth = [&] {
        held.clear();
        return sizeInBoxWidth(document, measured, rect, font, colour, alignment);
    };
    std::optional<QSizeF> firstWordSize;
    std::optional<QSize> boxWidthSize;
    if (itemsOwnText && !singleLine && likelyWrappedInBox(measured, font, rect)) {
        firstWordSize = sizeWithoutWidth(text.left(firstEnd));
        if (firstWordSize->width() <= rect.width()) {
            const BoxWidthSize inBox = inBoxWidth();
            if (inBox.settles)
                return inBox.size;
            boxWidthSize = inBox.size;
        }
    }
    const QSizeF itemTextSize = itemTextSizeWithoutWidth(item, document);
    held.clear();
    if (rect.width() > itemTextSize.width() || singleLine)
        return itemTextSize.toSize();

    if (!firstWordSize)
        firstWordSize = sizeWithoutWidth(text.left(firstEnd));
    if (firstWordSize->width() > rect.width()) {
        return QSize(int(std::ceil(firstWordSize->width())), int(std::ceil(firstWordSize->height())));
    }
    if (itemsOwnText && itemTextSize.height() <= rect.height()) {
        // Laid out without a width, the text is as high as the item's document above: it is laid
        // out in the box's width only.
        if (boxWidthSize)
            return *boxWidthSize;
        return inBoxWidth().size;
    }
    // The text up to its last word without a width (the first word, which the document may still
    // hold, when that is all of it), then in the box's width.
    const QSizeF size = held == measured ? *firstWordSize : sizeWithoutWidth(measured);
    document.setTextWidth(rect.width() - 1);
    if (size.height() > rect.height())
        document.setTextWidth(size.width());
    return document.size().toSize();
}

} // namespace

QTextDocument& TextMeasures::measuringDocument()
{
    if (!m_document)
        m_document = partsDocument();
    return *m_document;
}

QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item)
{
    TextMeasures measures;
    return minimumTextSize(text, item, measures);
}

QSize minimumTextSize(const QString& text, const PrintableTextItemQt* item, TextMeasures& measures)
{
    if (!item)
        return QSize();
    // Every layout of a document (for the display, for a printer and back) measures the same texts
    // again, each time through text documents of its own: the sizes are kept by all that they
    // depend on, for every scene of the process (a print run's scene finds those the shown scene
    // measured). The scenes lay out on the GUI thread only.
    const TextItemProperties& properties = item->getTextItemProperties();
    const FontProperties& font = item->getFontProperties();
    const QString itemText = item->getItemText();
    const QString family = font.family();
    const QRect rect = item->getItemRect().normalized();
    const TextSizeKey key { text, itemText, family,
        { font.size(), font.weight(), font.italic(), font.underline(),
            int(properties.getHorizontalAlignment()) | int(properties.getVerticalAlignment()), properties.isClipped(),
            properties.isSingleLine(), rect.width(), rect.height() } };
    static TextSizeStore sizes;
    if (const std::optional<QSize> found = sizes.find(key))
        return *found;
    const QSize size = measureMinimumTextSize(text, item, measures.measuringDocument());
    sizes.insert(key, size);
    return size;
}

} // namespace PeQt
