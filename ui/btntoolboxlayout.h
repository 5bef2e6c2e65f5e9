#pragma once

#include <QLayout>
#include <QList>

class ItemSwapAnimation;
class QSpacerItem;

// The layout of a BtnToolBox: headers and pages alternate (header of item i at index 2i, its page
// at 2i + 1). Every header gets its preferred height, the page at the current index all the height
// that is left, every other page none.
class BtnToolBoxLayout : public QLayout
{
    Q_OBJECT

public:
    BtnToolBoxLayout();
    ~BtnToolBoxLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    // The spacer that fills the free height when the open page is empty sits at index count().
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    void setGeometry(const QRect& rect) override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

    int currentIndex() const { return m_currentIndex; }
    // Switches at once; the animate flag is kept for callers and changes nothing.
    void setCurrentIndex(int index, bool animate);

    int headersHeight() const;
    int maximumItemWidth(bool useMinimum) const;

public Q_SLOTS:
    void swapCompleted();

private:
    void doLayout();

    QList<QLayoutItem*> m_items;
    QSpacerItem* m_spacer;
    int m_currentIndex = 0;
    int m_pendingIndex = -1;
    ItemSwapAnimation* m_swapAnimation;
};
