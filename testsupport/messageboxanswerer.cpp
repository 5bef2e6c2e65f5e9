/*
 * Puts a lambda in place as the platform's message box handler, which turns each request into a
 * Box, stores it and returns an answer code at once. The lambda and the methods that set or read
 * answers and boxes share one heap State, each holding its mutex meanwhile, so boxes may come up
 * on another thread. Since each instance puts back the handler it found, nested instances must end
 * in reverse order of creation.
 */
#include "messageboxanswerer.h"

#include "stringfunctions.h"

#include <QMutex>
#include <QWidget>

struct MessageBoxAnswerer::State
{
    mutable QMutex mutex;
    QList<Box> boxes;
    QList<int> queuedAnswers;
    int defaultAnswer = CrossPlatformApi::answerOk;
};

MessageBoxAnswerer::MessageBoxAnswerer(int defaultAnswer)
    : m_state(new State)
{
    m_state->defaultAnswer = defaultAnswer;
    State* state = m_state;
    m_previous = CrossPlatformApi::setMessageBoxHandler(
        [state](const std::string& text, const std::string& caption, unsigned int style, QObject* owner) {
            const QMutexLocker locker(&state->mutex);
            Box box;
            box.text = StringFunctions::fromCp1252(text);
            box.caption = StringFunctions::fromCp1252(caption);
            box.style = style;
            box.buttons = CrossPlatformApi::messageBoxButtons(style);
            box.icon = CrossPlatformApi::messageBoxIcon(style);
            box.defaultAnswer = CrossPlatformApi::messageBoxDefaultAnswer(style);
            box.owner = owner;
            // The QPointer turns null once the owner is destroyed; this flag still tells that
            // there was one.
            box.hadOwner = owner != nullptr;
            if (owner) {
                box.ownerClass = QString::fromLatin1(owner->metaObject()->className());
                const auto* window = qobject_cast<const QWidget*>(owner);
                // An owner that is no QWidget counts as not shown.
                box.ownerShown = window && window->isVisible();
            }
            state->boxes.append(box);
            // With 2 and 7 queued, three boxes get 2, 7 and the default.
            return state->queuedAnswers.isEmpty() ? state->defaultAnswer : state->queuedAnswers.takeFirst();
        });
}

MessageBoxAnswerer::~MessageBoxAnswerer()
{
    // Comes before the delete, as the installed lambda uses the state.
    CrossPlatformApi::setMessageBoxHandler(m_previous);
    delete m_state;
}

void MessageBoxAnswerer::setDefaultAnswer(int answer)
{
    const QMutexLocker locker(&m_state->mutex);
    m_state->defaultAnswer = answer;
}

void MessageBoxAnswerer::answerNext(int answer)
{
    const QMutexLocker locker(&m_state->mutex);
    m_state->queuedAnswers.append(answer);
}

QList<MessageBoxAnswerer::Box> MessageBoxAnswerer::boxes() const
{
    const QMutexLocker locker(&m_state->mutex);
    return m_state->boxes;
}

int MessageBoxAnswerer::count() const
{
    const QMutexLocker locker(&m_state->mutex);
    return int(m_state->boxes.size());
}

MessageBoxAnswerer::Box MessageBoxAnswerer::last() const
{
    const QMutexLocker locker(&m_state->mutex);
    return m_state->boxes.isEmpty() ? Box() : m_state->boxes.last();
}

void MessageBoxAnswerer::clear()
{
    const QMutexLocker locker(&m_state->mutex);
    m_state->boxes.clear();
    // The default answer stays as set.
    m_state->queuedAnswers.clear();
}
