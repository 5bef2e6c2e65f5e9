#pragma once

#include "crefcounted.h"
#include "cusermessage.h"
#include "cusermessagestack.h"

#include <QString>

// The exception family of the base library. Thrown by value, caught by reference:
//     cRef<cUserMessage> text(new cStringMessage(QStringLiteral("Programmmodus <%s> unbekannt.")));
//     xVopaFatalExc failure(text);
//     failure << modeName;
//     throw failure;
class xVopaException
{
public:
    virtual ~xVopaException() = default;
    virtual QString message() const;
};

// Carries a stack of user messages; a catcher may push a message of its own context before
// passing the exception on.
class xVopaMessageExc : public xVopaException
{
public:
    explicit xVopaMessageExc(const cRef<cUserMessage>& message);
    xVopaMessageExc(const xVopaMessageExc&) = default;
    xVopaMessageExc& operator=(const xVopaMessageExc&) = default;
    ~xVopaMessageExc() override = default;

    void push(const cRef<cUserMessage>& message);

    // The texts of all messages, newest first, one per line.
    QString message() const override;

    // Appends an argument to the newest message; further arguments chain on the answered stack.
    template<typename Value> cUserMessageStack& operator<<(const Value& value) { return m_messages << value; }

private:
    cUserMessageStack m_messages;
};

// A failure after which the program cannot go on.
class xVopaFatalExc : public xVopaMessageExc
{
public:
    explicit xVopaFatalExc(const cRef<cUserMessage>& message);
    xVopaFatalExc(const xVopaFatalExc&) = default;
    xVopaFatalExc& operator=(const xVopaFatalExc&) = default;
    ~xVopaFatalExc() override = default;
};
