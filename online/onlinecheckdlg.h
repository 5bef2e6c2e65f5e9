#pragma once

#include "dialog.h"

#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;

// "Versionsprüfung": starts a version check, shows a busy indicator for at least a second and then
// the outcome; offers to start the update when a new version exists. Deletes itself when closed (an
// exec included): make it with new, never on the stack, and do not delete it yourself.
class OnlineCheckDlg : public Dialog
{
    Q_OBJECT

public:
    explicit OnlineCheckDlg(QWidget* parent = nullptr);

    static constexpr int minimumBusyMs = 1000;

    QLabel* messageLabel() const { return m_messageLabel; }
    QProgressBar* progressBar() const { return m_progressBar; }
    QPushButton* startButton() const { return m_startButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected Q_SLOTS:
    void accept() override;
    void notifyCheckFinished();
    void changeUI();

private:
    QElapsedTimer m_elapsed;
    QLabel* m_messageLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
