#pragma once

#include "dialog.h"

class QLabel;
class QProgressBar;

// A small framed window with a logo, a message, a progress bar without text and an optional cancel
// button. It is not modal and deletes itself when closed. A cancel request (the button, Escape or
// the application quitting) is only signalled: the owner decides when to close.
class ProgressDlg : public Dialog
{
    Q_OBJECT

public:
    ProgressDlg(
        QWidget* parent, const QString& title, const QString& message, const QString& logoName, bool cancelButton);

    void setRange(int minimum, int maximum);
    // True after a cancel request, until the dialog is shown again.
    bool wasCancelled() const { return m_cancelled; }

signals:
    void cancelRequested();

public Q_SLOTS:
    // One step forward; at the end of the range the bar jumps back to the middle.
    void step();
    // Sets the value and delivers pending events, so a long loop stays responsive.
    void setProgress(int val);
    void setMessage(const QString& msg);
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_cancelled = false;
    QLabel* m_message = nullptr;
    QProgressBar* m_progressBar = nullptr;
};
