/*
 * Closes modal windows from inside their own event loops: a polling timer hands the active modal
 * widget to answer, which notes it as answered, records it, arms a new timer and then runs a
 * queued action or refuses. The event filter set on each answered window forgets it when it hides,
 * so that its next showing counts as new.
 */
#include "modalanswerer.h"

#include "modaldialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QPushButton>

#include <utility>

ModalAnswerer::ModalAnswerer()
{
    watch();
}

ModalAnswerer::~ModalAnswerer()
{
    // The timer's callback holds this object, so a pending watcher must not outlive it.
    delete m_watcher.data();
    for (const QPointer<QWidget>& window : std::as_const(m_answered)) {
        if (window)
            window->removeEventFilter(this);
    }
}

void ModalAnswerer::answerNext(QMessageBox::StandardButton button, bool tickCheckBox)
{
    m_actions.append([button, tickCheckBox](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            // A queued answer that meets another dialog is used up by rejecting it.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        if (tickCheckBox && box->checkBox())
            box->checkBox()->setChecked(true);
        // A button the box lacks leads to rejection, so the box still closes.
        if (QAbstractButton* target = box->button(button))
            target->click();
        else
            box->reject();
    });
}

void ModalAnswerer::handleNext(Action action)
{
    m_actions.append(std::move(action));
}

void ModalAnswerer::leaveAlone(QWidget* window)
{
    m_leftAlone.append(window);
}

bool ModalAnswerer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Hide) {
        m_answered.removeIf([watched](const QPointer<QWidget>& window) { return window == watched; });
        watched->removeEventFilter(this);
    }
    return false;
}

// One watcher waits for one window; each answer arms the next before it acts, so that a window the
// action opens is answered too.
void ModalAnswerer::watch()
{
    m_watcher = ModalDialog::whenModalWidget([this](QWidget* modal) { return answer(modal); });
}

bool ModalAnswerer::answer(QWidget* modal)
{
    // False makes the same watcher start polling again.
    if (m_answered.contains(modal) || m_leftAlone.contains(modal))
        return false;
    // Noted before acting, because a click may hide the window at once and the filter must find
    // the entry to remove.
    m_answered.append(modal);
    modal->installEventFilter(this);
    record(modal);
    watch();
    if (!m_actions.isEmpty()) {
        // Taken off the queue before it runs, so a window opened by the action gets the following
        // one.
        m_actions.takeFirst()(modal);
        return true;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // A box with Yes and No has no Cancel, so No is clicked; one with none of the three falls
        // through to reject.
        for (const QMessageBox::StandardButton refusal : { QMessageBox::Cancel, QMessageBox::No, QMessageBox::Ok }) {
            if (QAbstractButton* button = box->button(refusal)) {
                button->click();
                return true;
            }
        }
    }
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    return true;
}

void ModalAnswerer::record(QWidget* modal)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
        m_dialogs.append(QString::fromLatin1(modal->metaObject()->className()));
        return;
    }
    Box seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttons = box->standardButtons();
    seen.defaultButton = box->defaultButton() ? box->standardButton(static_cast<QAbstractButton*>(box->defaultButton()))
                                              : QMessageBox::NoButton;
    seen.checkBoxText = box->checkBox() ? box->checkBox()->text() : QString();
    seen.owner = box->parentWidget();
    m_boxes.append(seen);
}
