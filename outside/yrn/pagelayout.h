#pragma once

#include "node.h"
#include "printableitem.h"

#include <memory>
#include <vector>

// Whether a page carries an embedded form; the answer is the object's first operation.
class EmbeddedForm
{
public:
    explicit EmbeddedForm(bool embedded = false)
        : m_embedded(embedded)
    { }
    virtual bool isEmbedded() const { return m_embedded; }
    virtual ~EmbeddedForm() = default;

private:
    bool m_embedded;
};

// One laid-out page of the print interface's result; owns its items. Items are walked with
// firstItem and then nextItem until null.
class PageLayout
{
public:
    PageLayout(PI::PageOrientation orientation = PI::Portrait, bool explicitlyEmpty = false, NDX editBoxSource = -1,
        bool embeddedForm = false);
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;
    ~PageLayout();

    // PI::Landscape (1) or PI::Portrait.
    PI::PageOrientation getOrientation() const { return m_orientation; }
    // The page format the page was laid out for; the orientation, as the device's getPageSize takes it.
    PI::PageOrientation getPageFormat() const { return m_orientation; }
    bool isExplicitlyEmpty() const { return m_explicitlyEmpty; }
    // Index of the page's edit table among the children of the root node; -1 for none.
    NDX getEditBoxSource() const { return m_editBoxSource; }
    const EmbeddedForm* getEmbeddedForm() const { return &m_embeddedForm; }

    PrintableItem* firstItem() const;
    PrintableItem* nextItem() const;
    int itemCount() const { return int(m_items.size()); }

    // Takes the item over and answers it.
    PrintableItem* addItem(std::unique_ptr<PrintableItem> item);

private:
    PI::PageOrientation m_orientation;
    bool m_explicitlyEmpty;
    NDX m_editBoxSource;
    EmbeddedForm m_embeddedForm;
    std::vector<std::unique_ptr<PrintableItem>> m_items;
    mutable std::size_t m_cursor = 0;
};

// The pages the print interface laid out so far.
class LayoutedPages
{
public:
    LayoutedPages() = default;
    LayoutedPages(const LayoutedPages&) = delete;
    LayoutedPages& operator=(const LayoutedPages&) = delete;
    ~LayoutedPages();

    int getPageCount() const { return int(m_pages.size()); }
    // Null outside 0 .. page count - 1.
    PageLayout* getPage(int index) const;
    // Whether the descriptions laid out are forms (printed over a form picture).
    bool isForm() const { return m_form; }

    void setForm(bool form) { m_form = form; }
    PageLayout* addPage(std::unique_ptr<PageLayout> page);
    void clear();

private:
    std::vector<std::unique_ptr<PageLayout>> m_pages;
    bool m_form = false;
};
