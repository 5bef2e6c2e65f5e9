#include "stopeventswidget.h"

#include <QMouseEvent>

StopEventsWidget::StopEventsWidget(QWidget* parent)
    : QWidget(parent)
{
    // The resize cursors of the frame never show over the content.
    setCursor(Qt::ArrowCursor);
}

void StopEventsWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void StopEventsWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void StopEventsWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
