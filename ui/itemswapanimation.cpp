/*
 * Transfers height between two layout items by setting their geometries directly on value changes.
 * Only the difference from the last applied value counts, so values 0, 30 and 100 give steps of 30
 * and 70. Call setIndices before each start, since stopping resets both indices to -1 and the last
 * value to 0.
 */
#include "itemswapanimation.h"

#include <QLayout>
#include <QLayoutItem>

ItemSwapAnimation::ItemSwapAnimation(QLayout* layout)
    : QVariantAnimation(layout)
    , m_layout(layout)
{
    setDuration(300);
    setEasingCurve(QEasingCurve::Linear);
}

void ItemSwapAnimation::setIndices(int growingIndex, int shrinkingIndex)
{
    m_growingIndex = growingIndex;
    m_shrinkingIndex = shrinkingIndex;
}

void ItemSwapAnimation::updateCurrentValue(const QVariant& value)
{
    // Values computed while the animation is not running must move nothing and leave the last
    // value alone.
    if (state() != QAbstractAnimation::Running)
        return;
    const int count = m_layout->count();
    if (m_growingIndex < 0 || m_growingIndex >= count || m_shrinkingIndex < 0 || m_shrinkingIndex >= count)
        return;
    const int current = value.toInt();
    const int step = current - m_lastValue;
    m_lastValue = current;
    if (step == 0)
        return;

    QLayoutItem* growing = m_layout->itemAt(m_growingIndex);
    QLayoutItem* shrinking = m_layout->itemAt(m_shrinkingIndex);
    QRect growingRect = growing->geometry();
    QRect shrinkingRect = shrinking->geometry();
    growingRect.setHeight(growingRect.height() + step);
    shrinkingRect.setHeight(std::max(0, shrinkingRect.height() - step));

    // Items between the two move by the step: down when the growing item lies above, up otherwise.
    const int first = std::min(m_growingIndex, m_shrinkingIndex);
    const int last = std::max(m_growingIndex, m_shrinkingIndex);
    const int shift = m_growingIndex < m_shrinkingIndex ? step : -step;
    for (int index = first + 1; index < last; ++index) {
        QLayoutItem* item = m_layout->itemAt(index);
        item->setGeometry(item->geometry().translated(0, shift));
    }
    // The lower item keeps its bottom edge unless its height is cut off at 0. With growing index
    // 0, shrinking index 2 and a step of 10, item 0 extends 10 down, item 1 moves 10 down, and
    // item 2 starts 10 lower and is 10 shorter.
    if (m_growingIndex < m_shrinkingIndex)
        shrinkingRect.translate(0, step);
    else
        growingRect.translate(0, -step);
    growing->setGeometry(growingRect);
    shrinking->setGeometry(shrinkingRect);
}

void ItemSwapAnimation::updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState)
{
    QVariantAnimation::updateState(newState, oldState);
    if (newState != QAbstractAnimation::Stopped)
        return;
    m_growingIndex = -1;
    m_shrinkingIndex = -1;
    m_lastValue = 0;
}
