#include "logger.h"

Logger::Logger(ILogger* delegate)
    : m_delegate(delegate)
{ }

Logger::~Logger() = default;

void Logger::log(const QString& text)
{
    if (!m_delegate)
        return;
    m_delegate->log(text);
}

void Logger::setLogger(ILogger* delegate)
{
    if (delegate == m_delegate.get())
        return;
    m_delegate.reset(delegate);
}
