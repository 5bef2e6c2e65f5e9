/*
 * Stacks the items from top to bottom and gives the open page the height left over. m_currentIndex
 * is a position among headers and pages, not an item number, and -1 means no open page. Both
 * minimumSize and doLayout take headersHeight as the part the page cannot use, so the gaps counted
 * there have to match those doLayout inserts. The layout owns its items until takeAt hands them
 * out.
 */
#include "btntoolboxlayout.h"

#include "itemswapanimation.h"

#include <QSpacerItem>
#include <QWidget>

BtnToolBoxLayout::BtnToolBoxLayout()
    : m_spacer(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum))
    , m_swapAnimation(new ItemSwapAnimation(this))
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    connect(m_swapAnimation, &QAbstractAnimation::finished, this, &BtnToolBoxLayout::swapCompleted);
}

BtnToolBoxLayout::~BtnToolBoxLayout()
{
    // Deleting a layout item leaves its widget alone. The spacer is not in m_items and goes
    // separately.
    while (!m_items.isEmpty())
        delete m_items.takeFirst();
    delete m_spacer;
}

void BtnToolBoxLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
    invalidate();
}

int BtnToolBoxLayout::count() const
{
    return int(m_items.size());
}

QLayoutItem* BtnToolBoxLayout::itemAt(int index) const
{
    if (index == count())
        return m_spacer;
    if (index < 0 || index >= count())
        return nullptr;
    return m_items.at(index);
}

// The caller owns the returned item. With page 5 open, taking page 1 and then header 0 moves the
// current index to 4 and then to 3, still the same page.
QLayoutItem* BtnToolBoxLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    // The open page stays the same item when an item before it goes; when it goes itself, no page
    // is open until the next switch.
    if (index < m_currentIndex)
        --m_currentIndex;
    else if (index == m_currentIndex)
        m_currentIndex = -1;
    invalidate();
    return item;
}

void BtnToolBoxLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout();
}

QSize BtnToolBoxLayout::minimumSize() const
{
    int pageHeight = 0;
    if (m_currentIndex >= 0 && m_currentIndex < count())
        pageHeight = m_items.at(m_currentIndex)->sizeHint().height();
    // The width covers the closed pages too, so a switch does not change it. The open page counts
    // with its preferred height, not its minimum.
    return QSize(maximumItemWidth(true), pageHeight + headersHeight());
}

QSize BtnToolBoxLayout::sizeHint() const
{
    return minimumSize();
}

void BtnToolBoxLayout::setCurrentIndex(int index, bool animate)
{
    Q_UNUSED(animate)
    if (index == m_currentIndex)
        return;
    m_currentIndex = index;
    // An invalidated layout has forgotten its rectangle until it is activated again; activating
    // it now lays the items out at once.
    if (geometry().isValid())
        doLayout();
    else
        activate();
}

int BtnToolBoxLayout::headersHeight() const
{
    int height = 0;
    for (int index = 0; index < count(); index += 2)
        height += m_items.at(index)->sizeHint().height();
    const int gap = spacing();
    height += gap * (count() / 2 - 1);
    // No gap is counted below the open page, and the last page has none anyway. Three headers of
    // 20 with a gap of 6 take 60 + 12 = 72 with the last page open and 66 with an earlier one.
    if (m_currentIndex != count() - 1)
        height -= gap;
    return height;
}

int BtnToolBoxLayout::maximumItemWidth(bool useMinimum) const
{
    int width = 0;
    for (const QLayoutItem* item : m_items)
        width = std::max(width, useMinimum ? item->minimumSize().width() : item->sizeHint().width());
    return width;
}

void BtnToolBoxLayout::swapCompleted()
{
    if (m_pendingIndex != -1) {
        setCurrentIndex(m_pendingIndex, false);
        m_pendingIndex = -1;
    }
    invalidate();
    if (QWidget* widget = parentWidget())
        widget->update();
}

void BtnToolBoxLayout::doLayout()
{
    if (m_swapAnimation->state() == QAbstractAnimation::Running)
        return;
    const QRect area = contentsRect();
    const int freeHeight = area.height() - headersHeight();
    const int gap = spacing();
    int y = area.top();
    for (int index = 0; index < count(); ++index) {
        QLayoutItem* item = m_items.at(index);
        const bool isHeader = index % 2 == 0;
        int height = 0;
        if (isHeader)
            height = item->sizeHint().height();
        else if (index == m_currentIndex)
            height = freeHeight;
        if (!item->isEmpty()) {
            item->setGeometry(QRect(area.left(), y, area.width(), height));
            // A widget's own size limits can override the height asked for, so y moves by the
            // height it really got.
            y += item->geometry().height();
        }
        const bool isLast = index == count() - 1;
        if (!isHeader && !isLast && !m_items.at(index - 1)->isEmpty()) {
            const int pageHeight = item->isEmpty() ? 0 : item->geometry().height();
            // With a gap of 6, a closed page of height 0 adds 6, one of height 2 adds 4 and an
            // open one of 200 adds nothing.
            y += std::max(0, std::min(gap, gap - pageHeight));
        }
    }
    if (m_currentIndex >= 0 && m_currentIndex < count() && m_items.at(m_currentIndex)->isEmpty())
        m_spacer->setGeometry(QRect(area.left(), y, area.width(), freeHeight));
}
