/*
 * Keeps the four corner sizes and hands them to drawCornerRoundedBox at each paint; the setters
 * schedule that paint through update().
 */
#include "roundedwidget.h"

#include <QPainter>

RoundedWidget::RoundedWidget(QWidget* parent)
    : QWidget(parent)
{ }

void RoundedWidget::setCornerSize(int size)
{
    m_cornerSizes.fill(size);
    update();
}

void RoundedWidget::setCornerSize(int index, int size)
{
    // An index outside 0 to 3 is ignored here and reads as 0 in cornerSize.
    if (index < 0 || index >= int(m_cornerSizes.size()))
        return;
    if (m_cornerSizes[index] == size)
        return;
    m_cornerSizes[index] = size;
    update();
}

int RoundedWidget::cornerSize(int index) const
{
    if (index < 0 || index >= int(m_cornerSizes.size()))
        return 0;
    return m_cornerSizes[index];
}

void RoundedWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawCornerRoundedBox(&painter, QRectF(rect()), m_cornerSizes, palette().brush(QPalette::Current, QPalette::Window),
        palette().color(QPalette::Dark));
}
