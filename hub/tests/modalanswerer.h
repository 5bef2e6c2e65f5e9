#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <utility>

// Answers the modal Qt dialogs and message boxes that come up while it lives, so that a test never
// waits for a user. Every message box is recorded. The queued actions are used in order, one per modal
// window (a message box or any other dialog); without a queued action a message box gets its refusing
// answer (Cancel, No, else OK) and any other dialog is rejected.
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

    ModalAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::check);
        m_timer.start();
    }

    // Clicks the button of the next message box, optionally ticking its check box first.
    void answerNext(QMessageBox::StandardButton button, bool tickCheckBox = false)
    {
        m_actions.append([button, tickCheckBox](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                return;
            }
            if (tickCheckBox && box->checkBox())
                box->checkBox()->setChecked(true);
            if (QAbstractButton* target = box->button(button))
                target->click();
            else
                box->reject();
        });
    }
    // Runs the action on the next modal window.
    void handleNext(Action action) { m_actions.append(std::move(action)); }

    QList<Box> boxes() const { return m_boxes; }
    int boxCount() const { return int(m_boxes.size()); }
    Box lastBox() const { return m_boxes.isEmpty() ? Box() : m_boxes.last(); }
    // The modal windows that were not message boxes, by class name.
    QStringList dialogs() const { return m_dialogs; }
    int pendingActions() const { return int(m_actions.size()); }

private:
    void check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_handled.contains(modal))
            return;
        m_handled.append(modal);
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Box seen;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.defaultButton = box->defaultButton()
                ? box->standardButton(static_cast<QAbstractButton*>(box->defaultButton()))
                : QMessageBox::NoButton;
            seen.checkBoxText = box->checkBox() ? box->checkBox()->text() : QString();
            seen.owner = box->parentWidget();
            m_boxes.append(seen);
        } else {
            m_dialogs.append(QString::fromLatin1(modal->metaObject()->className()));
        }
        if (!m_actions.isEmpty()) {
            m_actions.takeFirst()(modal);
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            for (const QMessageBox::StandardButton refusal :
                { QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok }) {
                if (QAbstractButton* button = box->button(refusal)) {
                    button->click();
                    return;
                }
            }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    }

    QTimer m_timer;
    QList<Action> m_actions;
    QList<Box> m_boxes;
    QStringList m_dialogs;
    QList<QPointer<QWidget>> m_handled;
};
