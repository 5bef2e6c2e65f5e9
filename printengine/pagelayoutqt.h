/*
 * Holds the converted content of one page for the renderer; the constructor fills it and the
 * accessors only read it.
 */
#pragma once

#include "node.h"
#include "printableitemqt.h"

#include <QList>

class PageLayout;

namespace PeQt {

// One laid-out page with its items converted to Qt types; owns the items.
class PAGEWRIGHT_EXPORT PageLayoutQt
{
public:
    // 0 landscape, 1 portrait.
    enum Orientation : int
    {
        Landscape = 0,
        Portrait = 1
    };

    PageLayoutQt(PageLayout* page, bool form, bool renderForPrinter);
    // A copy would hold the same item pointers, and both destructors would delete them.
    PageLayoutQt(const PageLayoutQt&) = delete;
    PageLayoutQt& operator=(const PageLayoutQt&) = delete;
    virtual ~PageLayoutQt();

    // The pointers are valid only as long as this page lives; callers must not delete them.
    const QList<IPrintableItemQt*>& getItemList() const { return m_items; }
    virtual int getItemCount() const { return int(m_items.size()); }
    virtual Orientation getOrientation() const { return m_orientation; }
    virtual bool isExplicitlyEmpty() const { return m_explicitlyEmpty; }
    virtual NDX getEditBoxSource() const { return m_editBoxSource; }
    bool isForm() const { return m_form; }
    bool isRenderForPrinter() const { return m_renderForPrinter; }
    bool containsEmbeddedForm() const { return m_embeddedForm; }

private:
    Orientation m_orientation = Portrait;
    bool m_explicitlyEmpty = false;
    // Without a default, as the constructor sets it even for a null page.
    bool m_form;
    bool m_renderForPrinter;
    QList<IPrintableItemQt*> m_items;
    NDX m_editBoxSource = -1;
    // True only if the page has an embedded form object that also reports itself as embedded.
    bool m_embeddedForm = false;
};

} // namespace PeQt
