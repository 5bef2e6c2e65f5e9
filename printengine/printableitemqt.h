#pragma once

#include "fontcache.h"
#include "pagewrightglobal.h"
#include "printableitem.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QObject;
class QTextCharFormat;
class QTextDocument;

namespace PeQt {

// One item of a laid-out page, converted to Qt types. Rectangles are in 10 micrometre units.
class PAGEWRIGHT_EXPORT IPrintableItemQt
{
public:
    enum ItemType
    {
        Text = 0,
        Line = 1,
        Picture = 2,
        Hover = 3,
        TextEdit = 4,
        // A text edit whose data-manager item answers its flag query with true.
        TextEditFlagged = 5
    };

    virtual ~IPrintableItemQt();
    virtual QRect getItemRect() const = 0;
    virtual ItemType getItemType() const = 0;
    virtual QColor getItemColor() const = 0;
};

// What every item constructor takes.
struct PAGEWRIGHT_EXPORT BaseItemData
{
    QRect rect;
    QString text;
    QColor color;
};

class PAGEWRIGHT_EXPORT PrintableItemQt : public IPrintableItemQt, public PrintDebugImplementation
{
public:
    explicit PrintableItemQt(const BaseItemData& data);
    QRect getItemRect() const override { return m_rect; }
    QColor getItemColor() const override { return m_color; }

private:
    QRect m_rect;
    QColor m_color;
};

class PAGEWRIGHT_EXPORT TextItemProperties
{
public:
    TextItemProperties(Qt::AlignmentFlag horizontalAlignment, Qt::AlignmentFlag verticalAlignment, int rotation,
        bool sensiHyperlink, const QColor& backgroundColor, int horizontalPadding, bool singleLine, bool clipped);
    TextItemProperties(const TextItemProperties& other) = default;

    Qt::AlignmentFlag getHorizontalAlignment() const { return m_horizontalAlignment; }
    Qt::AlignmentFlag getVerticalAlignment() const { return m_verticalAlignment; }
    int getRotation() const { return m_rotation; }
    bool isSensiHyperlink() const { return m_sensiHyperlink; }
    QColor getItemBackgroundColor() const { return m_backgroundColor; }
    int getHorizontalPadding() const { return m_horizontalPadding; }
    bool isSingleLine() const { return m_singleLine; }
    bool isClipped() const { return m_clipped; }
    bool hasItemBackgroundColor() const { return m_backgroundColor.alpha() > 0; }

private:
    Qt::AlignmentFlag m_horizontalAlignment;
    Qt::AlignmentFlag m_verticalAlignment;
    int m_rotation;
    bool m_sensiHyperlink;
    QColor m_backgroundColor;
    int m_horizontalPadding;
    bool m_singleLine;
    bool m_clipped;
};

class PAGEWRIGHT_EXPORT PrintableTextItemQt : public PrintableItemQt
{
public:
    PrintableTextItemQt(const BaseItemData& data, const FontProperties& font, const TextItemProperties& properties);

    ItemType getItemType() const override { return Text; }
    virtual QString getItemText() const { return m_text; }
    void setItemText(const QString& text) { m_text = text; }
    const FontProperties& getFontProperties() const { return m_font; }
    const TextItemProperties& getTextItemProperties() const { return m_properties; }
    bool isWebLink() const { return m_webLink; }
    void setWebLink(bool webLink) { m_webLink = webLink; }

    // A document of the text for measuring and drawing, owned by the caller. A default-constructed
    // font means the item's own font; an empty text means the item text.
    QTextDocument* textDocument(
        const QFont& font, bool singleLine, const QString& text, bool useItemColor, bool wrap, QObject* parent) const;
    // The same text written into an empty document, for a document that already exists (a text
    // item's own one: giving such an item a new document costs a second layout of it).
    void writeTextDocument(QTextDocument* document, const QFont& font, bool singleLine, const QString& text,
        bool useItemColor, bool wrap) const;
    // The character format and the block alignment that the text's document is written with.
    QTextCharFormat textCharFormat(const QFont& font, bool useItemColor) const;
    Qt::Alignment textAlignment() const;

private:
    FontProperties m_font;
    TextItemProperties m_properties;
    QString m_text;
    bool m_webLink = false;
};

class PAGEWRIGHT_EXPORT PrintableLineItemQt : public PrintableItemQt
{
public:
    PrintableLineItemQt(const BaseItemData& data, int linesCount, int lineHeight, int topPadding, int bottomPadding);

    ItemType getItemType() const override { return Line; }
    int getLinesCount() const { return m_linesCount; }
    int getLineHeight() const { return m_lineHeight; }
    int getTopPadding() const { return m_topPadding; }
    int getBottomPadding() const { return m_bottomPadding; }

private:
    int m_linesCount;
    int m_lineHeight;
    int m_topPadding;
    int m_bottomPadding;
};

class PAGEWRIGHT_EXPORT PrintablePictureItemQt : public PrintableItemQt
{
public:
    PrintablePictureItemQt(const BaseItemData& data, const QString& fileName, bool formPicture);

    ItemType getItemType() const override { return Picture; }
    QString getFileName() const { return m_fileName; }
    bool isFormPicture() const { return m_formPicture; }

private:
    QString m_fileName;
    bool m_formPicture;
};

class PAGEWRIGHT_EXPORT PrintableHoverItemQt : public PrintableItemQt
{
public:
    PrintableHoverItemQt(const BaseItemData& data, PrintItemMouseSensi* target);

    ItemType getItemType() const override { return Hover; }
    // Points into the layout result; valid until the next layout.
    PrintItemMouseSensi* getNavigationTarget() const { return m_target; }

private:
    PrintItemMouseSensi* m_target;
};

class PAGEWRIGHT_EXPORT PrintableTextEditItemQt : public PrintableItemQt
{
public:
    PrintableTextEditItemQt(const BaseItemData& data, PrintItemEditable* item);

    ItemType getItemType() const override;
    // Points into the layout result; valid until the next layout.
    PrintItemEditable* getItem() const { return m_item; }

private:
    PrintItemEditable* m_item;
};

// Builders from the data manager's items; each new item belongs to the caller.
namespace PrintableItemBuilder {
// Null for a null item. forceBlack draws the text black whatever its colour.
PAGEWRIGHT_EXPORT PrintableTextItemQt* createTextItem(const PrintableFontItem* item, bool forceBlack);
PAGEWRIGHT_EXPORT PrintableLineItemQt* createLineItem(const PrintItemLine* item);
PAGEWRIGHT_EXPORT PrintablePictureItemQt* createPictureItem(const PrintItemPicture* item);
PAGEWRIGHT_EXPORT PrintableHoverItemQt* createHoverItem(PrintItemMouseSensi* item);
PAGEWRIGHT_EXPORT PrintableTextEditItemQt* createTextEditItem(PrintItemEditable* item);

// An item text: after a leading 0xBF byte UTF-8, otherwise code page 1252; null is empty.
QString itemText(const char* text);
// A colour 0x00BBGGRR with alpha 255.
QColor fromColorRef(unsigned int color);
int weightFromCode(int code);
} // namespace PrintableItemBuilder

} // namespace PeQt
