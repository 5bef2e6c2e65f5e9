#pragma once

#include "pagelayoutqt.h"

#include <QList>

class LayoutedPages;

namespace PeQt {

// The Qt-side pages of a layout; owns them.
class PAGEWRIGHT_EXPORT LayoutedPagesQt
{
public:
    LayoutedPagesQt();
    LayoutedPagesQt(const LayoutedPagesQt&) = delete;
    LayoutedPagesQt& operator=(const LayoutedPagesQt&) = delete;
    virtual ~LayoutedPagesQt();

    virtual int getPageCount() const { return int(m_pages.size()); }
    // Throws std::runtime_error "LayoutedPagesQt::getPage. Index out of range." outside the pages.
    virtual const PageLayoutQt& getPage(int index) const;
    virtual bool isForm() const { return m_form; }

    // Without a result all pages are deleted; with one its pages are appended.
    void setLayoutedPages(LayoutedPages* pages, bool renderForPrinter);
    void createPageList(LayoutedPages* pages, bool renderForPrinter);
    void clear();

private:
    QList<PageLayoutQt*> m_pages;
    bool m_form;
};

} // namespace PeQt
