#include "bmmaintableview.h"

#include <QMouseEvent>

BMMainTableView::BMMainTableView(QWidget* parent)
    : QTableView(parent)
{
    // The guard sees every road to the selection only while the view has none of its own: with the
    // focus, Space would tick the current row's box, and a selection mode would select on a press.
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
}

BMMainTableView::~BMMainTableView() = default;

bool BMMainTableView::refusesPress(QMouseEvent* event)
{
    // A press outside the cells selects nothing and is not asked about.
    const QModelIndex cell = indexAt(event->position().toPoint());
    m_pressRefused = cell.isValid() && guardRefuses(cell);
    if (m_pressRefused)
        event->accept();
    return m_pressRefused;
}

void BMMainTableView::mousePressEvent(QMouseEvent* event)
{
    if (!refusesPress(event))
        QTableView::mousePressEvent(event);
}

void BMMainTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressRefused && event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void BMMainTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressRefused) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void BMMainTableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click whose first one was refused belongs to the same try; any
    // other is asked about as a press of its own.
    if (m_pressRefused || refusesPress(event)) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}
