/*
 * Runs passes over the calling thread's pending Qt events, either holding user input back or
 * swallowing part of it. Discarding places a temporary filter on the application object; the
 * filter turns each event into a message number and stops those inside the requested ranges, while
 * the rest are delivered as usual. The keyboard, mouse and paint variants only supply fixed
 * numbers.
 */
#include "cmessagequeue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

namespace {

// The message number of the other system that stands for a user-input event; 0 for other events.
int messageNumberOf(QEvent::Type type)
{
    switch (type) {
    case QEvent::NonClientAreaMouseMove:
        return 160;
    case QEvent::NonClientAreaMouseButtonPress:
        return 161;
    case QEvent::NonClientAreaMouseButtonRelease:
        return 162;
    case QEvent::NonClientAreaMouseButtonDblClick:
        return 163;
    case QEvent::KeyPress:
    // Qt sends ShortcutOverride ahead of a key press to let a widget claim the key. It shares the
    // key press number, so dropping one drops the other too.
    case QEvent::ShortcutOverride:
        return 256;
    case QEvent::KeyRelease:
        return 257;
    case QEvent::MouseMove:
        return 512;
    case QEvent::MouseButtonPress:
        return 513;
    case QEvent::MouseButtonRelease:
        return 514;
    case QEvent::MouseButtonDblClick:
        return 515;
    case QEvent::Wheel:
        return 522;
    default:
        return 0;
    }
}

class InputDropper : public QObject
{
public:
    explicit InputDropper(const QList<std::pair<int, int>>& ranges)
        : m_ranges(ranges)
    { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const int number = messageNumberOf(event->type());
        if (number == 0)
            return QObject::eventFilter(watched, event);
        for (const auto& [first, last] : m_ranges) {
            // A last of 0 makes a range of one number: {273, 0} matches 273 alone, {160, 169}
            // matches 160 to 169. Returning true ends the event before its receiver sees it.
            if (number >= first && number <= (last == 0 ? first : last))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<std::pair<int, int>> m_ranges;
};

} // namespace

cMessageQueue::~cMessageQueue() = default;

int cMessageQueue::pumpMessages(int, int)
{
    if (!QCoreApplication::instance())
        return 0;
    // Input excluded here is not lost: it stays queued until a pass that admits it, which is what
    // lets a later discard drop it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return 0;
}

int cMessageQueue::pumpPaintMessages()
{
    return pumpMessages(15, 0);
}

int cMessageQueue::discardMessages(int first, int last)
{
    return discardMessages(QList<std::pair<int, int>> { { first, last } });
}

int cMessageQueue::discardMessages(const QList<std::pair<int, int>>& ranges)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return 0;
    if (application->thread() != QThread::currentThread()) {
        // User input reaches only the application's thread.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return 0;
    }
    InputDropper dropper(ranges);
    // On the application object the filter sees the events of all receivers in this thread. It
    // lives on the stack and must come off again before the function returns.
    application->installEventFilter(&dropper);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    application->removeEventFilter(&dropper);
    return 0;
}

int cMessageQueue::discardKeyboardMessages()
{
    return discardMessages(256, 265);
}

int cMessageQueue::discardMouseMessages()
{
    return discardMessages(512, 526);
}
