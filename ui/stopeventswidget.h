#pragma once

#include <QWidget>

// The content area of a framed dialog. It swallows mouse presses, releases and moves, so that clicks
// and drags inside the content never move or resize the dialog.
class StopEventsWidget : public QWidget
{
public:
    explicit StopEventsWidget(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};
