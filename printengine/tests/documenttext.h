#pragma once

#include "fontcache.h"
#include "graphicstextitems.h"
#include "layoutedpagesqt.h"
#include "layoutengine.h"
#include "pagelayoutqt.h"
#include "pagerenderer.h"
#include "printableitemqt.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsItem>
#include <QList>
#include <QTextDocument>

#include <memory>

// What a text that the scene draws as a line of its own must look like: the same text in a text
// item of its own that draws it through its document, set up as the scene sets up a text that is not
// one plain line (tests of the print engine).
namespace DocumentText {

// The first text item of the first page that the scene laid out; null when there is none.
inline const PeQt::PrintableTextItemQt* firstLaidOutText(const PeQt::PageRenderer& scene)
{
    const PeQt::LayoutedPagesQt& pages = scene.getLayoutEngine()->getLayoutedPages();
    if (pages.getPageCount() < 1)
        return nullptr;
    for (const PeQt::IPrintableItemQt* item : pages.getPage(0).getItemList()) {
        if (item && item->getItemType() == PeQt::IPrintableItemQt::Text)
            return static_cast<const PeQt::PrintableTextItemQt*>(item);
    }
    return nullptr;
}

// Whether the item is a text that the scene draws as a line of its own.
inline bool drawsOwnLine(const QGraphicsItem* item)
{
    return qgraphicsitem_cast<const PeQt::GraphicsLineTextItem*>(item) != nullptr;
}

// The text that a text item of the scene shows, drawn through its document or as a line of its own.
inline QString shownText(const QGraphicsItem* item)
{
    if (const auto* line = qgraphicsitem_cast<const PeQt::GraphicsLineTextItem*>(item))
        return line->text();
    const auto* document = dynamic_cast<const PeQt::GraphicsNormalTextItem*>(item);
    return document ? document->toPlainText() : QString();
}

// The text items of printable items under root, drawn through their documents or as lines of their
// own, in the order of the item tree.
inline QList<QGraphicsItem*> textItemsOf(const QGraphicsItem* root)
{
    QList<QGraphicsItem*> found;
    const QList<QGraphicsItem*> children = root->childItems();
    for (QGraphicsItem* child : children) {
        if (drawsOwnLine(child) || dynamic_cast<PeQt::GraphicsNormalTextItem*>(child))
            found.append(child);
        found += textItemsOf(child);
    }
    return found;
}

// The text that shown shows, in the width of shown's box, through a document in the item's font
// and colour.
inline std::unique_ptr<PeQt::GraphicsNormalTextItem> throughDocument(
    const PeQt::PrintableTextItemQt& item, const QGraphicsItem& shown)
{
    auto twin = std::make_unique<PeQt::GraphicsNormalTextItem>();
    QFont font = FontCache::font(item.getFontProperties());
    font.setUnderline(false);
    const bool singleLine = item.getTextItemProperties().isSingleLine();
    QTextDocument* document = twin->document();
    document->setTextWidth(shown.boundingRect().width());
    item.writeTextDocument(document, font, singleLine, shownText(&shown), true, !singleLine);
    document->documentLayout()->documentSize();
    return twin;
}

} // namespace DocumentText
