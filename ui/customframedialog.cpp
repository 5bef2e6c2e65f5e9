#include "customframedialog.h"

#include "dialogeventfilter.h"
#include "paintfunctions.h"
#include "stopeventswidget.h"
#include "titlewidget.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int frameMargin = 5;
constexpr double shadowDepth = 5.0;
constexpr int shadowAlpha = 64;

} // namespace

CustomFrameDialog::CustomFrameDialog(QWidget* parent, bool resizable)
    : QDialog(parent, Qt::FramelessWindowHint)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_titleWidget = new TitleWidget;
    layout->addWidget(m_titleWidget, 0);
    m_contentWidget = new StopEventsWidget;
    layout->addWidget(m_contentWidget, 1);
    setLayout(layout);

    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_MouseTracking);
    m_titleWidget->setAttribute(Qt::WA_MouseTracking);

    auto* filter = new DialogEventFilter(this, m_titleWidget, resizable);
    installEventFilter(filter);
    m_titleWidget->installEventFilter(filter);

    setContentsMargins(frameMargin, frameMargin, frameMargin, frameMargin);
}

QWidget* CustomFrameDialog::contentWidget() const
{
    return m_contentWidget;
}

TitleWidget* CustomFrameDialog::titleWidget() const
{
    return m_titleWidget;
}

void CustomFrameDialog::paintEvent(QPaintEvent*)
{
    // Four strips of shadow inside the window, one along each edge with 45-degree mitred ends,
    // transparent at the outer edge and darkest next to the content.
    const double width = this->width() - 1;
    const double height = this->height() - 1;
    const double angle = 0.7853981625;
    const double mitre = std::cos(angle) * shadowDepth / std::sin(angle);

    QPainter painter(this);
    painter.translate(width, 0);
    painter.setBrush(shadowGradient(true, shadowAlpha));
    painter.setPen(Qt::transparent);
    for (const double length : { height, width, height, width }) {
        painter.rotate(90);
        const QPolygonF strip(
            { QPointF(0, 0), QPointF(length, 0), QPointF(length - mitre, shadowDepth), QPointF(mitre, shadowDepth) });
        painter.drawPolygon(strip, Qt::OddEvenFill);
        painter.translate(length, 0);
    }
}

void CustomFrameDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowTitleChange)
        m_titleWidget->setWindowTitle(windowTitle());
}
