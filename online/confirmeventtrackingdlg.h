#pragma once

#include "dialog.h"

class QPushButton;
class QRadioButton;

// The one-time question whether anonymous usage statistics may be sent. It can only be left
// through OK after one of the two answers has been chosen: Escape, a close request and the quit
// notification leave it open.
class ConfirmEventTrackingDlg : public Dialog
{
    Q_OBJECT

public:
    explicit ConfirmEventTrackingDlg(bool participate, QWidget* parent = nullptr);

    // Whether "Am Programm teilnehmen" is chosen.
    bool participates() const;
    QRadioButton* participateButton() const { return m_participateButton; }
    QRadioButton* declineButton() const { return m_declineButton; }
    QPushButton* okButton() const { return m_okButton; }

    // The consent text with the link to the information page.
    static QString consentText(const QString& infoUrl);
    // [Usability] `InfoURL` of "Distributor.ini" in the program folder, else the default page.
    static QString infoUrl();

public Q_SLOTS:
    void accept() override;
    void reject() override;
    void selectionChanged(bool b);

private:
    QRadioButton* m_participateButton = nullptr;
    QRadioButton* m_declineButton = nullptr;
    QPushButton* m_okButton = nullptr;
};

// Asks once per installation, during start-up: when [EventTracking] `ReportingEnabled` is neither 0
// nor 1, the dialog runs modally and the answer is stored (1 taking part, 0 not).
void checkEventTrackingConsent();
