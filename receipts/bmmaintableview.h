#pragma once

#include <QTableView>

#include <functional>

// The view of the receipt table. It takes no focus and has no selection of its own: rows are
// selected through their check boxes, the header's select-all box and the window's answer to a click
// on a row, so no key and no press selects behind the guard's back. Before a press of the mouse does
// anything, the view asks its guard about the cell under it; a press the guard refuses goes
// nowhere, and neither does what belongs to it (the drag, the release, the double click), so no box
// is ticked, no row is clicked and the current index stays. The header's select-all box asks the
// same guard (BMMainTableHeaderView).
class BMMainTableView : public QTableView
{
    Q_OBJECT

public:
    // True refuses the press on the cell; an invalid index stands for the header's select-all box,
    // which selects every row. It may tell the user why.
    using PressGuard = std::function<bool(const QModelIndex& cell)>;

    explicit BMMainTableView(QWidget* parent = nullptr);
    ~BMMainTableView() override;

    void setPressGuard(PressGuard guard) { m_guard = std::move(guard); }
    // Asks the guard about a press on the cell (an invalid index: on the select-all box).
    bool guardRefuses(const QModelIndex& cell) const { return m_guard && m_guard(cell); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool refusesPress(QMouseEvent* event);

    PressGuard m_guard;
    // The last press was refused; what follows it until the next press goes nowhere.
    bool m_pressRefused = false;
};
