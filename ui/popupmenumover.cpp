/*
 * Watches for a menu's Show event and moves the menu relative to the push button that is its
 * parent; other events, objects and parents are ignored. It answers false throughout, so the menu
 * still handles the event itself.
 */
#include "popupmenumover.h"

#include "metricmanager.h"

#include <QEvent>
#include <QMenu>
#include <QPushButton>

bool PopupMenuMover::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show)
        return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu)
        return false;
    auto* button = qobject_cast<QPushButton*>(menu->parentWidget());
    if (!button)
        return false;
    const QPoint buttonTopLeft = button->parentWidget() ? button->parentWidget()->mapToGlobal(button->pos())
                                                        : button->mapToGlobal(QPoint(0, 0));
    // With a button at x 100 and 80 wide, a menu 120 wide starts at x 60.
    menu->move(buttonTopLeft.x() + button->width() - menu->width(),
        buttonTopLeft.y() - menu->height() - MetricManager::instance()->scale(6));
    return false;
}
