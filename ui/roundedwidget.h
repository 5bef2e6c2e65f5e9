#pragma once

#include "paintfunctions.h"

#include <QWidget>

// A widget painted as a box with four separately rounded corners, filled with the palette's Window
// brush and outlined in its Dark colour.
class RoundedWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedWidget(QWidget* parent = nullptr);

    // All four corners; always repaints.
    void setCornerSize(int size);
    // One corner (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left); repaints only on a change.
    void setCornerSize(int index, int size);
    int cornerSize(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CornerSizes m_cornerSizes { 0, 0, 0, 0 };
};
