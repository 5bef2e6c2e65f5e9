/*
 * Both constructors only pass their arguments on to QRadioButton.
 */
#include "vlmradiobutton.h"

VLMRadioButton::VLMRadioButton(QWidget* parent)
    : QRadioButton(parent)
{ }

VLMRadioButton::VLMRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent)
{ }
