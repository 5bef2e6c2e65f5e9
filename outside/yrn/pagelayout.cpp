/*
 * Stores laid-out pages and their items in order and hands out plain pointers that stay owned
 * here. Walking the items moves one cursor kept in the page, so two walks over the same page
 * disturb each other.
 */
#include "pagelayout.h"

PageLayout::PageLayout(PI::PageOrientation orientation, bool explicitlyEmpty, NDX editBoxSource, bool embeddedForm)
    : m_orientation(orientation)
    , m_explicitlyEmpty(explicitlyEmpty)
    , m_editBoxSource(editBoxSource)
    , m_embeddedForm(embeddedForm)
{ }

PageLayout::~PageLayout() = default;

PrintableItem* PageLayout::firstItem() const
{
    m_cursor = 0;
    return m_items.empty() ? nullptr : m_items.front().get();
}

PrintableItem* PageLayout::nextItem() const
{
    // With two items the second call parks the cursor at 2, so further calls keep giving null
    // until firstItem restarts the walk.
    if (m_cursor + 1 >= m_items.size()) {
        m_cursor = m_items.size();
        return nullptr;
    }
    return m_items[++m_cursor].get();
}

PrintableItem* PageLayout::addItem(std::unique_ptr<PrintableItem> item)
{
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

LayoutedPages::~LayoutedPages() = default;

PageLayout* LayoutedPages::getPage(int index) const
{
    if (index < 0 || index >= int(m_pages.size()))
        return nullptr;
    return m_pages[std::size_t(index)].get();
}

PageLayout* LayoutedPages::addPage(std::unique_ptr<PageLayout> page)
{
    m_pages.push_back(std::move(page));
    return m_pages.back().get();
}

void LayoutedPages::clear()
{
    // Pointers from getPage dangle after this.
    m_pages.clear();
    m_form = false;
}
