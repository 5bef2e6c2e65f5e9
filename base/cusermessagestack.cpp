/*
 * Keeps messages newest first by pushing at the front, so that joining from the start runs back in
 * time.
 */
#include "cusermessagestack.h"

QString cUserMessageStack::text(const QString& separator) const
{
    QString joined;
    for (auto message = m_messages.begin(); message != m_messages.end(); ++message) {
        if (message != m_messages.begin())
            joined += separator;
        // A null message adds no text but keeps its separator: A, null, B joined with ", " gives
        // "A, , B".
        if (!message->isNull())
            joined += (*message)->text();
    }
    return joined;
}

void cUserMessageStack::push(const cRef<cUserMessage>& message)
{
    m_messages.push_front(message);
}

bool cUserMessageStack::isEmpty() const
{
    return m_messages.empty();
}

void cUserMessageStack::clear()
{
    m_messages.clear();
}

int cUserMessageStack::size() const
{
    return int(m_messages.size());
}
