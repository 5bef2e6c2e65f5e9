/*
 * Filters the events of its parent, reduces a wheel turn or pinch to a direction and hands it to
 * step(), which emits a transform of fixed factor however large the movement was.
 */
#include "zoominputhandler.h"

#include <QGestureEvent>
#include <QPinchGesture>
#include <QWheelEvent>

ZoomInputHandler::ZoomInputHandler(QObject* parent)
    : QObject(parent)
{
    if (parent)
        parent->installEventFilter(this);
}

void ZoomInputHandler::setZoomStep(double step)
{
    // Zero or a negative step is ignored, as step() divides by it.
    if (step > 0)
        m_zoomStep = step;
}

void ZoomInputHandler::step(bool zoomIn)
{
    // With 1.1, in scales by 1.1 and out by about 0.909, so the two cancel out.
    const double factor = zoomIn ? m_zoomStep : 1.0 / m_zoomStep;
    emit zoomChanged(QTransform::fromScale(factor, factor));
}

bool ZoomInputHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            return false;
        step(delta > 0);
        wheel->accept();
        return true;
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            if (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged) {
                if (pinch->scaleFactor() > 1.0)
                    step(true);
                else if (pinch->scaleFactor() < 1.0)
                    step(false);
            }
            // The pinch is consumed even when its scale did not change.
            gestures->accept(pinch);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
