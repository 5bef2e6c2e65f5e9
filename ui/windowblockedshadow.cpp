/*
 * Filters the events of a window to keep a count of blocks, and covers the window with a darkened
 * snapshot of itself while blocked. The first block queues showBlockWidget and the return to 0
 * queues hideBlockWidget, both run later from the event loop. A window blocked while hidden gets
 * its cover at its next show event.
 */
#include "windowblockedshadow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

WindowBlockedShadow::WindowBlockedShadow(QWidget* window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("WindowBlockedShadow"));
    setAutoFillBackground(true);
    setContentsMargins(0, 0, 0, 0);
    setFocusPolicy(Qt::NoFocus);
    hide();
    if (window)
        window->installEventFilter(this);
}

void WindowBlockedShadow::showBlockWidget()
{
    QWidget* window = parentWidget();
    if (!window)
        return;
    resize(window->size());
    move(0, 0);
    // Lets pending events, repaints among them, run before the picture is taken.
    QCoreApplication::processEvents();
    QPixmap picture = window->grab(QRect(QPoint(0, 0), QSize(-1, -1)));
    {
        QPainter painter(&picture);
        painter.fillRect(rect(), QBrush(QColor(0, 0, 0, 130)));
    }
    setPixmap(picture);
    raise();
    show();
}

void WindowBlockedShadow::hideBlockWidget()
{
    hide();
}

bool WindowBlockedShadow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show: {
        QWidget* window = parentWidget();
        // The native window may not exist before the first show, so its filter is installed here,
        // once.
        if (watched == window && !m_windowFilterInstalled && window->windowHandle()) {
            window->windowHandle()->installEventFilter(this);
            m_windowFilterInstalled = true;
        }
        if (m_blockCount >= 1)
            showBlockWidget();
        break;
    }
    case QEvent::WindowBlocked:
        ++m_blockCount;
        // Further blocks only raise the count, so nested dialogs do not take a new picture.
        if (parentWidget() && parentWidget()->isVisible() && m_blockCount == 1)
            QTimer::singleShot(0, this, &WindowBlockedShadow::showBlockWidget);
        break;
    case QEvent::WindowUnblocked:
        m_blockCount = std::max(0, m_blockCount - 1);
        if (m_blockCount == 0)
            QTimer::singleShot(0, this, &WindowBlockedShadow::hideBlockWidget);
        break;
    default:
        break;
    }
    return false;
}
