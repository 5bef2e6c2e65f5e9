#pragma once

#include <QHeaderView>

class BMMainTableSortFilterProxy;

// The main table's horizontal header: a select-all check box over section 0 (it never sorts) and the
// link symbol over section 1. The box changes only by clicks on it; it does not follow the rows. On
// the receipt table's view, a press on the box asks the view's guard first (BMMainTableView).
class BMMainTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    BMMainTableHeaderView(Qt::Orientation orientation, QWidget* parent);
    ~BMMainTableHeaderView() override;

    // Connects the select-all box to the proxy and sets the sections' resize modes.
    void attachProxy(BMMainTableSortFilterProxy* proxy);
    void setNameSectionResizeMode(QHeaderView::ResizeMode mode);
    // The stretched sections share the header's present width anew. The stretched last section
    // never becomes narrower than the width it had when it became last, which may be a width of a
    // wider table: it starts again from its own size hint.
    void fitStretchedSections();
    bool isChecked() const { return m_checked; }

Q_SIGNALS:
    void checkBoxToggled(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // Sections 0 and 1 hold the box and the link symbol, with room beside them, also while the table
    // has no rows that would widen them.
    QSize sectionSizeFromContents(int logicalIndex) const override;

private:
    QRect checkBoxRect() const;
    QPixmap linkPixmap() const;

    bool m_checked = false;
    // The last press on the box was refused: its release goes nowhere.
    bool m_pressRefused = false;
};
