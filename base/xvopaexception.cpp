/*
 * Supplies the message texts of the exceptions: empty for the base, the joined stack for the
 * others.
 */
#include "xvopaexception.h"

QString xVopaException::message() const
{
    return {};
}

xVopaMessageExc::xVopaMessageExc(const cRef<cUserMessage>& message)
{
    // Gives operator<< a first message to append its arguments to.
    m_messages.push(message);
}

void xVopaMessageExc::push(const cRef<cUserMessage>& message)
{
    m_messages.push(message);
}

QString xVopaMessageExc::message() const
{
    return m_messages.text(QStringLiteral("\n"));
}

xVopaFatalExc::xVopaFatalExc(const cRef<cUserMessage>& message)
    : xVopaMessageExc(message)
{ }
