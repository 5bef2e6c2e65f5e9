/*
 * Watches other objects through an event filter and reports their mouse activity as signals, each
 * followed by a debug line that starts with the object name. One m_pressedObject serves all
 * watched objects and pairs a release with its press.
 */
#include "clickemitter.h"

#include <QDebug>
#include <QMouseEvent>

ClickEmitter::ClickEmitter(QObject* target, int buttonFilter)
    : ClickEmitter(buttonFilter)
{
    installOn(target);
}

// No parent is set, so whoever creates the emitter owns it.
ClickEmitter::ClickEmitter(int buttonFilter)
    : m_buttonFilter(buttonFilter)
{
    setObjectName(QStringLiteral("ClickEmitter"));
}

void ClickEmitter::installOn(QObject* object)
{
    if (object)
        object->installEventFilter(this);
}

bool ClickEmitter::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_enabled)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouseEvent = static_cast<QMouseEvent*>(event);
    // The filter is compared whole and not as a mask: left and right combined, 1 | 2 = 3, would
    // match neither button.
    if (m_buttonFilter != 0 && m_buttonFilter != int(mouseEvent->button()))
        return false;

    switch (type) {
    case QEvent::MouseButtonPress:
        m_pressedObject = watched;
        emit pressed();
        qDebug().noquote() << objectName() + QStringLiteral(" : pressed()");
        break;
    case QEvent::MouseButtonRelease:
        emit released();
        qDebug().noquote() << objectName() + QStringLiteral(" : released()");
        if (watched == m_pressedObject) {
            emit clicked();
            qDebug().noquote() << objectName() + QStringLiteral(" : clicked()");
        }
        m_pressedObject = nullptr;
        break;
    default:
        // Qt sends press, release, double click, release. Forgetting the object here keeps the
        // last release from counting as a second click.
        m_pressedObject = nullptr;
        emit doubleClicked();
        qDebug().noquote() << objectName() + QStringLiteral(" : doubleClicked()");
        break;
    }
    return false;
}
