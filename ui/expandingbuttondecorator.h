#pragma once

#include <QColor>
#include <QWidget>

// The coloured bar above an expanding button: a bar at the bottom of the widget, inset at both sides.
// Its sizes follow the scale factor.
class ExpandingButtonDecorator : public QWidget
{
public:
    explicit ExpandingButtonDecorator(const QColor& color, QWidget* parent = nullptr);

    int barHeight() const { return m_barHeight; }
    int sideInset() const { return m_sideInset; }
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateSizes();

    int m_barHeight = 0;
    int m_sideInset = 0;
    QColor m_color;
};
