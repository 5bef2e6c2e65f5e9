/*
 * Paints a bar along the bottom of a fixed-height widget and recomputes its sizes whenever the
 * metric manager reports a new scale.
 */
#include "expandingbuttondecorator.h"

#include "metricmanager.h"

#include <QPainter>

ExpandingButtonDecorator::ExpandingButtonDecorator(const QColor& color, QWidget* parent)
    : QWidget(parent)
    , m_color(color)
{
    updateSizes();
    connect(MetricManager::instance(), &MetricManager::scaleChanged, this, [this] { updateSizes(); });
}

void ExpandingButtonDecorator::updateSizes()
{
    const MetricManager* metrics = MetricManager::instance();
    m_barHeight = metrics->scale(3);
    m_sideInset = metrics->scale(12);
    // The side inset doubles as the widget's height, leaving room above the bar.
    setFixedHeight(m_sideInset);
}

void ExpandingButtonDecorator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect().adjusted(m_sideInset, height() - m_barHeight, -m_sideInset, 0), m_color);
}
