/*
 * Declares a dialog that hands out its child widgets through getters. Callers must neither delete
 * these widgets nor use the pointers after the dialog is gone.
 */
#pragma once

#include "bmdialog.h"

class HoverButton;
class QLabel;

// The help window that explains how receipts are linked.
class InfoBelegVerknuepfen : public BMDialog
{
    Q_OBJECT

public:
    explicit InfoBelegVerknuepfen(QWidget* parent);
    ~InfoBelegVerknuepfen() override;

    QLabel* textLabel() const { return m_label; }
    QLabel* pictureLabel() const { return m_picture; }
    HoverButton* okButton() const { return m_okButton; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    QLabel* m_label = nullptr;
    QLabel* m_picture = nullptr;
    HoverButton* m_okButton = nullptr;
};
