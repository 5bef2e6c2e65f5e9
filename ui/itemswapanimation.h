#pragma once

#include <QVariantAnimation>

class QLayout;

// Moves height from one item of a tool-box layout to another while it runs: each change of the
// integer value grows the item at one index by the step, shrinks the item at the other and shifts
// the items between them.
class ItemSwapAnimation : public QVariantAnimation
{
public:
    explicit ItemSwapAnimation(QLayout* layout);

    void setIndices(int growingIndex, int shrinkingIndex);
    int growingIndex() const { return m_growingIndex; }
    int shrinkingIndex() const { return m_shrinkingIndex; }

protected:
    void updateCurrentValue(const QVariant& value) override;
    void updateState(QAbstractAnimation::State newState, QAbstractAnimation::State oldState) override;

private:
    QLayout* m_layout;
    int m_growingIndex = -1;
    int m_shrinkingIndex = -1;
    int m_lastValue = 0;
};
