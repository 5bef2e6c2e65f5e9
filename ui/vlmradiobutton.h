#pragma once

#include <QRadioButton>

// The library's radio button type; it adds no behaviour of its own.
class VLMRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit VLMRadioButton(QWidget* parent = nullptr);
    VLMRadioButton(const QString& text, QWidget* parent = nullptr);
};
