/*
 * Fades a splitter handle in and out with one 200 ms animation, whose value from 0 to 255 serves
 * as the alpha of everything painted. Hover events set the state and the animation's direction,
 * value changes trigger repaints, and the finish settles the state as shown or hidden. Painting
 * reads the state, the current value and the pressed flag. Separately, the contents margins are
 * recomputed when the handle moves, from whether widgets on both sides can change size.
 */
#include "hoversplitterhandle.h"

#include <QEvent>
#include <QPainter>
#include <QSplitter>

namespace {

// A widget whose minimum equals its maximum has a fixed size in that direction, so dragging cannot
// resize it.
bool resizableAlong(const QWidget* widget, Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal)
        return widget->minimumWidth() != widget->maximumWidth();
    return widget->minimumHeight() != widget->maximumHeight();
}

QColor withAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

HoverSplitterHandle::HoverSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
    setAttribute(Qt::WA_Hover);
    // The splitter does not list this handle yet, so indexOf answers -1 and the margins stay zero;
    // later Move events compute the real ones.
    updateContentsMargins();
    m_animation.setStartValue(0);
    m_animation.setEndValue(255);
    m_animation.setDuration(200);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&m_animation, &QVariantAnimation::finished, this, &HoverSplitterHandle::stateChangeComplete);
}

bool HoverSplitterHandle::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        break;
    case QEvent::Move:
        updateContentsMargins();
        break;
    case QEvent::HoverEnter:
        if (m_hoverState == Hidden || m_hoverState == FadingOut) {
            m_hoverState = FadingIn;
            // The direction is set before start, because a stopped animation begins at 0 going
            // forward and at 255 going backward. A running one just turns round: left after 80 ms
            // at alpha 102, it fades out over the next 80 ms without a jump.
            m_animation.setDirection(QAbstractAnimation::Forward);
            if (m_animation.state() != QAbstractAnimation::Running)
                m_animation.start();
        }
        break;
    case QEvent::HoverLeave:
        if (m_hoverState == Shown || m_hoverState == FadingIn) {
            m_hoverState = FadingOut;
            m_animation.setDirection(QAbstractAnimation::Backward);
            if (m_animation.state() != QAbstractAnimation::Running)
                m_animation.start();
        }
        break;
    default:
        break;
    }
    return QSplitterHandle::event(event);
}

void HoverSplitterHandle::stateChangeComplete()
{
    // The animation can finish at either end, so the state tells which one was reached.
    if (m_hoverState == FadingIn) {
        m_hoverState = Shown;
        update();
    } else if (m_hoverState == FadingOut) {
        m_hoverState = Hidden;
        update();
    }
}

void HoverSplitterHandle::goVisible()
{
    if (m_hoverState != FadingIn)
        return;
    m_hoverState = Shown;
    update();
}

void HoverSplitterHandle::goInvisible()
{
    if (m_hoverState != FadingOut)
        return;
    m_hoverState = Hidden;
    update();
}

void HoverSplitterHandle::updateContentsMargins()
{
    QSplitter* owner = splitter();
    bool resizableBefore = false;
    bool resizableAfter = false;
    const int index = owner ? owner->indexOf(this) : -1;
    if (index >= 0) {
        const Qt::Orientation direction = orientation();
        for (int i = 0; i < owner->count(); ++i) {
            if (!resizableAlong(owner->widget(i), direction))
                continue;
            // Handle i lies just before widget i, so the widget at the handle's own index counts
            // as after it.
            if (i < index)
                resizableBefore = true;
            else
                resizableAfter = true;
        }
    }
    QMargins margins;
    if (resizableBefore && resizableAfter)
        margins = orientation() == Qt::Horizontal ? QMargins(4, 0, 4, 0) : QMargins(0, 4, 0, 4);
    if (contentsMargins() != margins)
        setContentsMargins(margins);
}

void HoverSplitterHandle::resizeEvent(QResizeEvent* event)
{
    // Past the splitter handle's own margin and mask handling for thin handles.
    QWidget::resizeEvent(event);
}

void HoverSplitterHandle::paintEvent(QPaintEvent*)
{
    // A pressed handle is painted even in the Hidden state, then at full alpha.
    if (!m_pressed && m_hoverState == Hidden)
        return;
    const bool fading = m_hoverState == FadingIn || m_hoverState == FadingOut;
    const int alpha = fading ? m_animation.currentValue().toInt() : 255;

    const QBrush brush = palette().brush(m_pressed ? QPalette::Active : QPalette::Inactive, QPalette::Window);
    if (!brush.gradient())
        return;
    QGradient gradient = *brush.gradient();
    QGradientStops stops = gradient.stops();
    // The stop's own alpha is replaced, not multiplied, so a half transparent stop is opaque once
    // the handle is shown.
    for (QGradientStop& stop : stops)
        stop.second.setAlpha(alpha);
    gradient.setStops(stops);

    const bool horizontal = orientation() == Qt::Horizontal;
    const QRect area = horizontal ? rect().adjusted(1, 0, -1, 0) : rect().adjusted(0, 1, 0, -1);
    QPainter painter(this);
    painter.fillRect(area, QBrush(gradient));

    const QColor dark = withAlpha(palette().color(QPalette::Dark), alpha);
    const QColor light = withAlpha(palette().color(QPalette::Light), alpha);
    const QRect bounds = rect();
    painter.setPen(dark);
    if (horizontal) {
        painter.drawLine(bounds.topLeft(), bounds.bottomLeft());
        painter.drawLine(bounds.bottomRight(), bounds.topRight());
    } else {
        painter.drawLine(bounds.topLeft(), bounds.topRight());
        painter.drawLine(bounds.bottomRight(), bounds.bottomLeft());
    }

    const QPoint centre = bounds.center();
    // Draws five dots 4 pixels apart along the handle, each two pixels across it. In a horizontal
    // splitter with the centre at (3, 50), the dark dots land on rows 42, 46, 50, 54 and 58, and
    // the light pass one row lower.
    const auto drawGrip = [&](const QColor& color, int centreX, int centreY) {
        painter.setPen(color);
        for (const int offset : { -8, -4, 0, 4, 8 }) {
            if (horizontal) {
                painter.drawPoint(centreX, centreY - offset);
                painter.drawPoint(centreX + 1, centreY - offset);
            } else {
                painter.drawPoint(centreX - offset, centreY);
                painter.drawPoint(centreX - offset, centreY + 1);
            }
        }
    };
    drawGrip(dark, centre.x(), centre.y());
    drawGrip(light, centre.x(), centre.y() + 1);
}
