/*
 * Wraps each page of a layout in a heap-allocated PageLayoutQt and keeps it until clear() or the
 * destructor deletes it.
 */
#include "layoutedpagesqt.h"

#include "pagelayout.h"

#include <stdexcept>

namespace PeQt {

LayoutedPagesQt::LayoutedPagesQt()
    : m_form(false)
{ }

LayoutedPagesQt::~LayoutedPagesQt()
{
    clear();
}

const PageLayoutQt& LayoutedPagesQt::getPage(int index) const
{
    if (index < 0 || index >= m_pages.size())
        throw std::runtime_error("LayoutedPagesQt::getPage. Index out of range.");
    return *m_pages.at(index);
}

void LayoutedPagesQt::setLayoutedPages(LayoutedPages* pages, bool renderForPrinter)
{
    // Set before the pages are built, because createPageList passes it to each one; a null layout
    // makes it false.
    m_form = pages && pages->isForm();
    if (!pages) {
        clear();
        return;
    }
    createPageList(pages, renderForPrinter);
}

void LayoutedPagesQt::createPageList(LayoutedPages* pages, bool renderForPrinter)
{
    for (int index = 0; index < pages->getPageCount(); ++index)
        m_pages.append(new PageLayoutQt(pages->getPage(index), m_form, renderForPrinter));
}

void LayoutedPagesQt::clear()
{
    // qDeleteAll frees the pages but leaves their pointers in the list, so the list must be
    // emptied too.
    qDeleteAll(m_pages);
    m_pages.clear();
}

} // namespace PeQt
