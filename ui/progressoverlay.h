#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// A frameless window that covers its parent window with a logo, a message, a progress bar without
// text and an optional cancel button. It is not modal and deletes itself when closed. A cancel
// request is only signalled: the owner decides when to close.
class ProgressOverlay : public QDialog
{
    Q_OBJECT

public:
    ProgressOverlay(
        QWidget* parent, const QString& title, const QString& message, const QString& logoName, bool cancelButton);

    void setRange(int minimum, int maximum);
    // True after a cancel request, until the overlay is shown again.
    bool wasCancelled() const { return m_cancelled; }

signals:
    void cancelRequested();

public Q_SLOTS:
    // Sets the value and delivers pending events, so a long loop stays responsive.
    void setProgress(int val);
    void setMessage(const QString& msg);
    void reject() override;

protected:
    // Takes the parent's geometry as it stands, so the overlay covers a top-level parent exactly.
    void showEvent(QShowEvent* event) override;

private:
    bool m_cancelled = false;
    QLabel* m_message = nullptr;
    QProgressBar* m_progressBar = nullptr;
};
