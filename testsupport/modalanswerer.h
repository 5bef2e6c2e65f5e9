#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// Answers the modal Qt dialogs and message boxes that come up while it lives, so that a test never
// waits for a user. Every message box is recorded; any other modal window by its class name. The queued
// actions are used in order, one per modal window (a message box or any other dialog); without a queued
// action a message box gets its refusing answer (Cancel, No, else OK) and any other dialog is rejected.
// A window is answered once each time it is shown: one that an action leaves open is not answered again
// until it has been hidden and shown anew.
class ModalAnswerer : public QObject
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        QString checkBoxText;
        // The window the box was shown on.
        QPointer<QWidget> owner;
    };
    using Action = std::function<void(QWidget* modal)>;

    ModalAnswerer();
    ~ModalAnswerer() override;
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    // Clicks the button of the next message box, optionally ticking its check box first.
    void answerNext(QMessageBox::StandardButton button, bool tickCheckBox = false);
    // Runs the action on the next modal window.
    void handleNext(Action action);
    // Never answers window: a modal dialog of the test's own, shown while the boxes it opens come and
    // go. Without this, the dialog itself is the active modal window whenever events run between its
    // boxes, and is rejected as any other.
    void leaveAlone(QWidget* window);

    QList<Box> boxes() const { return m_boxes; }
    int boxCount() const { return int(m_boxes.size()); }
    Box lastBox() const { return m_boxes.isEmpty() ? Box() : m_boxes.last(); }
    // The modal windows that were not message boxes, by class name.
    QStringList dialogs() const { return m_dialogs; }
    int pendingActions() const { return int(m_actions.size()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch();
    bool answer(QWidget* modal);
    void record(QWidget* modal);

    QPointer<QTimer> m_watcher;
    QList<Action> m_actions;
    QList<Box> m_boxes;
    QStringList m_dialogs;
    // The windows answered that are still shown.
    QList<QPointer<QWidget>> m_answered;
    QList<QPointer<QWidget>> m_leftAlone;
};
