#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Acts on the next modal window while the code under test runs its event loop. The watcher checks
// the application's active modal widget every few milliseconds; once a visible one matches, it stops,
// runs the action once and deletes itself. A watcher whose window never comes dies with the
// application; a test that expects no window may delete it earlier.
namespace ModalDialog {

// The action answers whether the modal widget was the one it waited for.
QPointer<QTimer> whenModalWidget(std::function<bool(QWidget* modal)> action);

} // namespace ModalDialog

// Runs the action on the next visible modal window of type T.
template<typename T> QPointer<QTimer> whenModal(std::function<void(T*)> action)
{
    return ModalDialog::whenModalWidget([action = std::move(action)](QWidget* modal) {
        auto* dialog = qobject_cast<T*>(modal);
        if (!dialog)
            return false;
        action(dialog);
        return true;
    });
}
