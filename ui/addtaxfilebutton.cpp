/*
 * Relays each click of the button as buttonClicked, carrying the mode string fixed at
 * construction.
 */
#include "addtaxfilebutton.h"

AddTaxFileButton::AddTaxFileButton(const QString& text, const QString& mode, QWidget* parent)
    : QPushButton(text, parent)
    , m_mode(mode)
{
    connect(this, &QPushButton::clicked, this, &AddTaxFileButton::onButtonClicked);
}

void AddTaxFileButton::onButtonClicked()
{
    emit buttonClicked(m_mode);
}
