#include "modaldialog.h"

#include <QApplication>

QPointer<QTimer> ModalDialog::whenModalWidget(std::function<bool(QWidget* modal)> action)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the action: an action that opens the next modal window starts a nested
        // event loop, in which this watcher must not run again.
        timer->stop();
        if (!action(modal)) {
            timer->start();
            return;
        }
        timer->deleteLater();
    });
    timer->start();
    return timer;
}
