/*
 * Converts the items of a laid-out page into Qt value objects and writes their texts into text
 * documents. The builder functions at the end read a source item: baseData takes over rectangle,
 * text and colour, and each builder adds what its own kind needs. A text item later writes
 * documents on demand from its stored font, alignment and text. Hover and text edit items instead
 * keep a pointer to their source, which must outlive their use of it.
 */
#include "printableitemqt.h"

#include "filepathparts.h"
#include "stringfunctions.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <cstdlib>

namespace PeQt {

IPrintableItemQt::~IPrintableItemQt() = default;

PrintableItemQt::PrintableItemQt(const BaseItemData& data)
    : m_rect(data.rect)
    , m_color(data.color)
{ }

TextItemProperties::TextItemProperties(Qt::AlignmentFlag horizontalAlignment, Qt::AlignmentFlag verticalAlignment,
    int rotation, bool sensiHyperlink, const QColor& backgroundColor, int horizontalPadding, bool singleLine,
    bool clipped)
    : m_horizontalAlignment(horizontalAlignment)
    , m_verticalAlignment(verticalAlignment)
    , m_rotation(rotation)
    , m_sensiHyperlink(sensiHyperlink)
    , m_backgroundColor(backgroundColor)
    , m_horizontalPadding(horizontalPadding)
    , m_singleLine(singleLine)
    , m_clipped(clipped)
{ }

PrintableTextItemQt::PrintableTextItemQt(
    const BaseItemData& data, const FontProperties& font, const TextItemProperties& properties)
    : PrintableItemQt(data)
    , m_font(font)
    , m_properties(properties)
    , m_text(data.text)
{ }

QTextDocument* PrintableTextItemQt::textDocument(
    const QFont& font, bool singleLine, const QString& text, bool useItemColor, bool wrap, QObject* parent) const
{
    auto* document = new QTextDocument(parent);
    writeTextDocument(document, font, singleLine, text, useItemColor, wrap);
    return document;
}

// Text goes in at the start of the document, so content already there would stay behind it.
void PrintableTextItemQt::writeTextDocument(QTextDocument* document, const QFont& font, bool singleLine,
    const QString& text, bool useItemColor, bool wrap) const
{
    document->setUndoRedoEnabled(false);
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    // Only a single-line text without wrap keeps its line whole; wrap or a multi-line item turns
    // on breaking at words.
    option.setWrapMode(wrap || !singleLine ? QTextOption::WordWrap : QTextOption::NoWrap);
    document->setDefaultTextOption(option);

    const QTextCharFormat characterFormat = textCharFormat(font, useItemColor);
    QTextBlockFormat blockFormat;
    blockFormat.setAlignment(textAlignment());
    blockFormat.setTopMargin(0);
    blockFormat.setBottomMargin(0);
    blockFormat.setLeftMargin(0);
    blockFormat.setRightMargin(0);

    QTextCursor cursor(document);
    cursor.setBlockFormat(blockFormat);
    // The block's own character format covers a line without characters, whose height would
    // otherwise follow the document's default font.
    cursor.setBlockCharFormat(characterFormat);
    cursor.setCharFormat(characterFormat);
    QString content = text.isEmpty() ? m_text : text;
    // Pairs go first: replacing single carriage returns first would turn one "\r\n" into two
    // breaks. "a\r\nb\rc" thus becomes three lines, each a block with the format set above.
    content.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cursor.insertText(content, characterFormat);
}

QTextCharFormat PrintableTextItemQt::textCharFormat(const QFont& font, bool useItemColor) const
{
    QTextCharFormat characterFormat;
    // FontPropertiesAll copies each font property, also those the font leaves unset, so none is
    // taken over from the document's default font.
    characterFormat.setFont(font == QFont() ? FontCache::font(m_font) : font, QTextCharFormat::FontPropertiesAll);
    if (useItemColor)
        characterFormat.setForeground(QBrush(getItemColor(), Qt::SolidPattern));
    return characterFormat;
}

Qt::Alignment PrintableTextItemQt::textAlignment() const
{
    return Qt::Alignment(m_properties.getHorizontalAlignment()) | m_properties.getVerticalAlignment();
}

PrintableLineItemQt::PrintableLineItemQt(
    const BaseItemData& data, int linesCount, int lineHeight, int topPadding, int bottomPadding)
    : PrintableItemQt(data)
    , m_linesCount(linesCount)
    , m_lineHeight(lineHeight)
    , m_topPadding(topPadding)
    , m_bottomPadding(bottomPadding)
{ }

PrintablePictureItemQt::PrintablePictureItemQt(const BaseItemData& data, const QString& fileName, bool formPicture)
    : PrintableItemQt(data)
    , m_fileName(fileName)
    , m_formPicture(formPicture)
{ }

PrintableHoverItemQt::PrintableHoverItemQt(const BaseItemData& data, PrintItemMouseSensi* target)
    : PrintableItemQt(data)
    , m_target(target)
{ }

PrintableTextEditItemQt::PrintableTextEditItemQt(const BaseItemData& data, PrintItemEditable* item)
    : PrintableItemQt(data)
    , m_item(item)
{ }

// Asked anew on each call, so the type follows the source item's present flag; without a source
// item it is the plain text edit.
IPrintableItemQt::ItemType PrintableTextEditItemQt::getItemType() const
{
    return m_item && m_item->queryFlag() ? TextEditFlagged : TextEdit;
}

namespace PrintableItemBuilder {

QString itemText(const char* text)
{
    if (!text || !*text)
        return QString();
    // The cast matters where char is signed: 0xBF would then compare as -65 and never equal 191.
    // The marker byte itself is skipped.
    if (static_cast<unsigned char>(text[0]) == 0xBF)
        return QString::fromUtf8(text + 1);
    return StringFunctions::fromCp1252(text);
}

// Red sits in the lowest byte: 0x00FF8040 gives red 64, green 128 and blue 255. The top byte is
// ignored.
QColor fromColorRef(unsigned int color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), 255);
}

int weightFromCode(int code)
{
    switch (code) {
    case 1:
    case 3:
        return 300;
    case 7:
        return 700;
    case 8:
    case 9:
        return 900;
    default:
        return 400;
    }
}

namespace {

BaseItemData baseData(const PrintableItem* item, bool forceBlack)
{
    BaseItemData data;
    data.text = itemText(item->getItemText());
    const PI_Rect rect = item->getItemRect();
    // QRect counts both corners as inside: x1 = 100 and x2 = 200 give a width of 101.
    data.rect.setCoords(rect.x1, rect.y1, rect.x2, rect.y2);
    data.color = forceBlack ? QColor(0, 0, 0, 255) : fromColorRef(item->getItemColor());
    return data;
}

} // namespace

PrintableTextItemQt* createTextItem(const PrintableFontItem* item, bool forceBlack)
{
    if (!item)
        return nullptr;
    const PI_ItemStyle style = item->getItemStyle();
    const FontProperties font(QString::fromLatin1(item->getFontName()), item->getFontSize(),
        weightFromCode(style.weight), (style.flags & 0x01) != 0, (style.flags & 0x02) != 0);

    QColor background = fromColorRef(item->getItemBackGroundColor());
    // Tested on the raw value, because fromColorRef drops the top byte: 0xFFFFFFFF and white
    // 0x00FFFFFF give the same colour. Alpha 0 makes hasItemBackgroundColor() false, while real
    // white stays a background.
    if (item->getItemBackGroundColor() == 0xFFFFFFFF)
        background.setAlpha(0);
    // The low four bits choose the horizontal side, the next four the vertical one: 0x23 is code
    // 3, right, and code 2, vertically centred. Codes without a branch leave left and top.
    const int horizontalCode = item->getAlignment() & 0x0F;
    const int verticalCode = (item->getAlignment() >> 4) & 0x0F;
    Qt::AlignmentFlag horizontal = Qt::AlignLeft;
    if (horizontalCode == 2)
        horizontal = Qt::AlignCenter;
    else if (horizontalCode == 3 || horizontalCode == 8)
        horizontal = Qt::AlignRight;
    Qt::AlignmentFlag vertical = Qt::AlignTop;
    if (verticalCode == 1)
        vertical = Qt::AlignBottom;
    else if (verticalCode == 2)
        vertical = Qt::AlignVCenter;
    // The padding's sign is dropped, so -20 and 20 pad alike.
    const TextItemProperties properties(horizontal, vertical, item->getRotation(), item->isSensiHyperlink(), background,
        std::abs(item->getHorizontalPadding()), (style.flags & 0x08) != 0, (style.flags & 0x10) != 0);

    auto* textItem = new PrintableTextItemQt(baseData(item, forceBlack), font, properties);
    textItem->setWebLink(item->getItemType() == PrintableItem::WebLinkText);
    if (item->getDebugInterface())
        textItem->createDebugInterfaceIfNotExists(*item);
    return textItem;
}

PrintableLineItemQt* createLineItem(const PrintItemLine* item)
{
    return new PrintableLineItemQt(baseData(item, false), item->getLinesCount(), item->getLineHeight(),
        item->getTopPadding(), item->getBottomPadding());
}

// The item's text is its file name, taken in lower case. Any style flag makes it a form picture,
// whose suffix becomes pdf. A null item is not caught here.
PrintablePictureItemQt* createPictureItem(const PrintItemPicture* item)
{
    const BaseItemData data = baseData(item, false);
    QString fileName = data.text.toLower();
    const bool formPicture = item->getItemStyle().flags != 0;
    if (formPicture && !fileName.isEmpty()) {
        FilePathParts parts(fileName);
        parts.setSuffix(QStringLiteral("pdf"));
        const bool hasDirectory = fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'));
        fileName = hasDirectory ? parts.fullPath() : parts.fileName();
    }
    return new PrintablePictureItemQt(data, fileName, formPicture);
}

PrintableHoverItemQt* createHoverItem(PrintItemMouseSensi* item)
{
    return new PrintableHoverItemQt(baseData(item, false), item);
}

PrintableTextEditItemQt* createTextEditItem(PrintItemEditable* item)
{
    return new PrintableTextEditItemQt(baseData(item, false), item);
}

} // namespace PrintableItemBuilder

} // namespace PeQt
