#include "bmmaintableview.h"

#include <QMouseEvent>

BMMainTableView::BMMainTableView(QWidget* parent)
    : QTableView(parent)
{ }

BMMainTableView::~BMMainTableView() = default;

bool BMMainTableView::refusesPress(QMouseEvent* event)
{
    m_pressRefused = m_guard && m_guard(indexAt(event->position().toPoint()));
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
