/*
 * Fixes the base bar to orientation 0 with data takeover enabled.
 */
#include "addnewtaxfilehorizontalwidget.h"

AddNewTaxFileHorizontalWidget::AddNewTaxFileHorizontalWidget(QWidget* parent)
    : AddNewTaxFileWidget(0, true, parent)
{ }
