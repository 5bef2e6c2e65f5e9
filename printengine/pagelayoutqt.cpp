/*
 * Converts one laid-out page into Qt-side items, all within the constructor. It copies the page's
 * own values first, then walks the items with firstItem() and nextItem() and has the builder make
 * the Qt item that fits the type. The results stay in the order of that walk.
 */
#include "pagelayoutqt.h"

#include "pagelayout.h"

namespace PeQt {

PageLayoutQt::PageLayoutQt(PageLayout* page, bool form, bool renderForPrinter)
    : m_form(form)
    , m_renderForPrinter(renderForPrinter)
{
    // A null page keeps the header's defaults: portrait, not explicitly empty, no items and an
    // edit box source of -1.
    if (!page)
        return;
    m_editBoxSource = page->getEditBoxSource();
    const EmbeddedForm* embedded = page->getEmbeddedForm();
    m_embeddedForm = embedded && embedded->isEmbedded();
    m_orientation = page->getOrientation() == PI::Landscape ? Landscape : Portrait;
    m_explicitlyEmpty = page->isExplicitlyEmpty();

    // Both must hold: a form on screen and an ordinary page for the printer keep their text
    // colours.
    const bool forceBlack = form && renderForPrinter;
    for (PrintableItem* item = page->firstItem(); item; item = page->nextItem()) {
        // Stays null for a type without a case or when a tested cast fails; such an item is left
        // out, so the list can be shorter than the page's.
        IPrintableItemQt* built = nullptr;
        switch (item->getItemType()) {
        case PrintableItem::Text:
        case PrintableItem::WebLinkText:
            built = PrintableItemBuilder::createTextItem(dynamic_cast<PrintableFontItem*>(item), forceBlack);
            break;
        case PrintableItem::Line:
            if (auto* line = dynamic_cast<PrintItemLine*>(item))
                built = PrintableItemBuilder::createLineItem(line);
            break;
        case PrintableItem::Picture:
            if (auto* picture = dynamic_cast<PrintItemPicture*>(item))
                built = PrintableItemBuilder::createPictureItem(picture);
            break;
        case PrintableItem::MouseSensi:
            if (auto* hover = dynamic_cast<PrintItemMouseSensi*>(item))
                built = PrintableItemBuilder::createHoverItem(hover);
            break;
        case PrintableItem::Editable:
            if (auto* editable = dynamic_cast<PrintItemEditable*>(item))
                built = PrintableItemBuilder::createTextEditItem(editable);
            break;
        default:
            break;
        }
        if (built)
            m_items.append(built);
    }
}

PageLayoutQt::~PageLayoutQt()
{
    qDeleteAll(m_items);
}

} // namespace PeQt
