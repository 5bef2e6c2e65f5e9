#pragma once

#include <QLabel>

// A one-line label that shortens a text that does not fit. The elide position is the share of the
// width given to the text's beginning: 0.0 keeps the end, 1.0 keeps the beginning, values between
// keep a beginning and an end with an ellipsis between them.
class SimpleElidedLabel : public QLabel
{
public:
    explicit SimpleElidedLabel(QWidget* parent = nullptr);
    SimpleElidedLabel(const QString& text, QWidget* parent = nullptr);

    void setElidePosition(double position);
    double elidePosition() const { return m_elidePosition; }

    // The text as the label paints it at its current width.
    QString elidedText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_elidePosition = 0.0;
};
