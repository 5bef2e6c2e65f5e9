#pragma once

#include <QTableView>

#include <functional>

// The view of the receipt table. Its own selection is off: rows are selected through their check
// boxes and the window's answer to a click on a row. Before a press of the mouse does anything, the
// view asks its guard about the index under it; a press the guard refuses goes nowhere, and neither
// does what belongs to it (the drag, the release, the double click), so no box is ticked, no row is
// clicked and the current index stays.
class BMMainTableView : public QTableView
{
    Q_OBJECT

public:
    // True refuses the press on the index (invalid outside the rows); it may tell the user why.
    using PressGuard = std::function<bool(const QModelIndex& index)>;

    explicit BMMainTableView(QWidget* parent = nullptr);
    ~BMMainTableView() override;

    void setPressGuard(PressGuard guard) { m_guard = std::move(guard); }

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
