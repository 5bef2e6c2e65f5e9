#pragma once

#include "addnewtaxfilewidget.h"

// The horizontal new-file bar with the data-takeover menu, as the main window shows it.
class AddNewTaxFileHorizontalWidget : public AddNewTaxFileWidget
{
    Q_OBJECT

public:
    explicit AddNewTaxFileHorizontalWidget(QWidget* parent = nullptr);
};
