#pragma once

#include <QObject>
#include <QTransform>

// Turns Ctrl+wheel and pinch gestures on a view into zoom steps: each step emits a scale
// transform by the zoom step (in) or its inverse (out). Watches the object it is installed on.
class ZoomInputHandler : public QObject
{
    Q_OBJECT

public:
    explicit ZoomInputHandler(QObject* parent = nullptr);

    double zoomStep() const { return m_zoomStep; }
    void setZoomStep(double step);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void zoomChanged(QTransform transform);

private:
    void step(bool zoomIn);

    double m_zoomStep = 1.1;
};
