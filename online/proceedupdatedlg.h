#pragma once

#include "dialog.h"

class QCheckBox;

// "Online Update": asks whether the new version found at program start is to be installed, and
// carries the switch of the automatic version check at program start, stored on destruction.
class ProceedUpdateDlg : public Dialog
{
    Q_OBJECT

public:
    ProceedUpdateDlg(QWidget* parent, const QString& message, bool showCheckBox);
    ~ProceedUpdateDlg() override;

    QCheckBox* checkBox() const { return m_checkBox; }

private:
    QCheckBox* m_checkBox = nullptr;
};
