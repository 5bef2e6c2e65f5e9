/*
 * Queues selectAll() by name on the watched object, so that object must offer such a slot.
 */
#include "focusinselector.h"

#include <QFocusEvent>
#include <QTimer>

bool FocusInSelector::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
        QTimer::singleShot(0, watched, SLOT(selectAll()));
    return QObject::eventFilter(watched, event);
}
