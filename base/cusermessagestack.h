#pragma once

#include "crefcounted.h"
#include "cusermessage.h"

#include <QString>

#include <deque>

// User messages stacked newest first. Copying a stack shares its messages.
class cUserMessageStack
{
public:
    cUserMessageStack() = default;
    virtual ~cUserMessageStack() = default;
    cUserMessageStack(const cUserMessageStack&) = default;
    cUserMessageStack& operator=(const cUserMessageStack&) = default;

    // The texts from the newest to the oldest message, joined with the separator.
    virtual QString text(const QString& separator) const;

    void push(const cRef<cUserMessage>& message);
    bool isEmpty() const;
    void clear();
    int size() const;

    // Appends an argument to the newest message and answers that message; on an empty stack
    // nothing is appended and the answer is null.
    template<typename Value> cUserMessage* appendToNewest(const Value& value)
    {
        Q_ASSERT_X(!m_messages.empty(), "cUserMessageStack", "argument appended to an empty message stack");
        if (m_messages.empty())
            return nullptr;
        cUserMessage* newest = m_messages.front().get();
        *newest << value;
        return newest;
    }

    // Appends an argument to the newest message; does nothing on an empty stack.
    template<typename Value> cUserMessageStack& operator<<(const Value& value)
    {
        appendToNewest(value);
        return *this;
    }

private:
    std::deque<cRef<cUserMessage>> m_messages;
};
