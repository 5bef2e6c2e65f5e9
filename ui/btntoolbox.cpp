/*
 * Keeps header and page pairs in a layout, with the checked header deciding what is open. Item i
 * occupies layout positions 2i and 2i + 1, and the public item indices are converted to and from
 * these. Opening an item means checking its header: the exclusive group unchecks the old one, the
 * toggled signals run buttonToggled, and that hands the page's position to the layout. An event
 * filter on the headers sees the mouse before the buttons do.
 */
#include "btntoolbox.h"

#include "btntoolboxlayout.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QMouseEvent>

BtnToolBox::BtnToolBox(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_layout(new BtnToolBoxLayout)
    , m_headerGroup(new QButtonGroup(this))
{
    m_headerGroup->setExclusive(true);
    setLayout(m_layout);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

void BtnToolBox::addItem(QAbstractButton* header, QWidget* page)
{
    m_headerGroup->addButton(header);
    m_layout->addWidget(header);
    m_layout->addWidget(page);
    header->setCheckable(true);
    // The signals are connected further down, so the first header needs the call by hand. The
    // layout starts at position 0, which is no page, so the switch to position 1 goes through.
    if (count() == 1) {
        header->setChecked(true);
        buttonToggled();
    }
    connect(header, &QAbstractButton::toggled, this, &BtnToolBox::buttonToggled);
    connect(header, &QAbstractButton::clicked, this, &BtnToolBox::buttonClicked);
    header->installEventFilter(this);
}

void BtnToolBox::removeItem(int index)
{
    if (!isValidIndex(index))
        return;
    // Deleting the widgets takes them out of the layout and the header group.
    delete widget(index);
    delete button(index);
    // The item to go back to keeps pointing at the same item; when that one went, there is none.
    const int removedPage = 2 * index + 1;
    // With item 2 as the one to go back to (position 5) and item 0 removed, removedPage is 1 and
    // the position becomes 3, where the same page now lies.
    if (m_previousPage > removedPage)
        m_previousPage -= 2;
    else if (m_previousPage == removedPage)
        m_previousPage = m_layout->currentIndex();
}

int BtnToolBox::count() const
{
    return m_layout->count() / 2;
}

int BtnToolBox::currentIndex() const
{
    QAbstractButton* checked = m_headerGroup->checkedButton();
    if (!checked)
        return -1;
    return indexOf(checked);
}

QAbstractButton* BtnToolBox::checkedButton() const
{
    return m_headerGroup->checkedButton();
}

QWidget* BtnToolBox::currentWidget() const
{
    return widget(currentIndex());
}

QAbstractButton* BtnToolBox::button(int index) const
{
    if (!isValidIndex(index))
        return nullptr;
    return qobject_cast<QAbstractButton*>(m_layout->itemAt(2 * index)->widget());
}

QWidget* BtnToolBox::widget(int index) const
{
    if (!isValidIndex(index))
        return nullptr;
    return m_layout->itemAt(2 * index + 1)->widget();
}

int BtnToolBox::indexOf(QObject* object) const
{
    if (!object)
        return -1;
    for (int layoutIndex = 0; layoutIndex < m_layout->count(); ++layoutIndex) {
        if (m_layout->itemAt(layoutIndex)->widget() == object)
            return (layoutIndex - layoutIndex % 2) / 2;
    }
    return -1;
}

void BtnToolBox::setCurrentIndex(int index)
{
    if (QAbstractButton* header = button(index))
        header->setChecked(true);
}

void BtnToolBox::setCurrentWidget(QObject* object)
{
    setCurrentIndex(indexOf(object));
}

bool BtnToolBox::isItemVisible(int index) const
{
    QAbstractButton* header = button(index);
    QWidget* page = widget(index);
    return header && page && header->isVisible() && page->isVisible();
}

void BtnToolBox::setItemVisible(int index, bool visible)
{
    QAbstractButton* header = button(index);
    QWidget* page = widget(index);
    if (!header || !page)
        return;
    header->setVisible(visible);
    page->setVisible(visible);
    if (visible || !header->isChecked())
        return;
    // The open item went away: walk through the visible items, so the last of them ends up open.
    for (int other = 0; other < count(); ++other) {
        // Each step is a full switch with its own currentChanged. When item 1 of four visible ones
        // is hidden, 0, 2 and 3 open in turn, and item 2 becomes the one to go back to.
        QAbstractButton* otherHeader = button(other);
        if (otherHeader && otherHeader->isVisible())
            otherHeader->setChecked(true);
    }
}

void BtnToolBox::setItemText(int index, const QString& text)
{
    if (QAbstractButton* header = button(index))
        header->setText(text);
}

void BtnToolBox::setTogglingHeaders(bool on)
{
    m_togglingHeaders = on;
}

bool BtnToolBox::eventFilter(QObject* watched, QEvent* event)
{
    auto* header = qobject_cast<QAbstractButton*>(watched);
    if (!header)
        return QFrame::eventFilter(watched, event);

    if (m_togglingHeaders) {
        if (event->type() != QEvent::MouseButtonRelease || header != m_headerGroup->checkedButton())
            return QFrame::eventFilter(watched, event);
        // Position 5 gives (5 - 1) / 2, item 2. The click below makes buttonToggled store the page
        // being left, so repeated clicks alternate between two items.
        QAbstractButton* previousHeader = button((m_previousPage - m_previousPage % 2) / 2);
        if (!previousHeader || !previousHeader->isVisible())
            return QFrame::eventFilter(watched, event);
        // The release is consumed, so the pressed look has to be taken back here.
        header->setDown(false);
        previousHeader->click();
        return true;
    }

    // The button gets neither the press nor the release, so the mouse cannot check it. A release
    // outside the header is swallowed without a signal.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* mouseEvent = static_cast<QMouseEvent*>(event);
        if (header->rect().contains(mouseEvent->position().toPoint()))
            emit headerClicked(indexOf(header));
        return true;
    }
    default:
        return QFrame::eventFilter(watched, event);
    }
}

void BtnToolBox::buttonToggled()
{
    const int item = currentIndex();
    const int pageIndex = 2 * item + 1;
    // A switch toggles two headers, the old one off and the new one on, so this slot runs twice;
    // the second run stops here and currentChanged is emitted once. With no header checked, 2 * -1
    // + 1 is -1, the layout's value for no open page.
    if (m_layout->currentIndex() == pageIndex)
        return;
    m_previousPage = m_layout->currentIndex();
    // Receivers already get the new item from currentIndex, while the layout still has the old
    // page open.
    emit currentChanged(item);
    m_layout->setCurrentIndex(pageIndex, isVisible());
}

void BtnToolBox::buttonClicked()
{
    emit headerClicked(indexOf(sender()));
}
