#pragma once

#include "customframedialog.h"

// The base of the receipt manager's dialogs: a framed dialog in the receipt manager's colours and
// fonts, with a shadow for while another dialog blocks it and an optional close button that rejects.
class BMDialog : public CustomFrameDialog
{
    Q_OBJECT

public:
    BMDialog(QWidget* parent, bool resizable, bool withCloseButton);
    ~BMDialog() override;

private:
    void addCloseButton();
};
