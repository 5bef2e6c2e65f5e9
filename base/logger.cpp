/*
 * Relays texts to an owned logger that can be swapped at any time.
 */
#include "logger.h"

#include "crossplatformapi.h"
#include "stringfunctions.h"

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
    // Without this check, reset() would delete the very object it goes on holding.
    if (delegate == m_delegate.get())
        return;
    m_delegate.reset(delegate);
}

void logToDebugOutput(const QString& text)
{
    const std::string line = StringFunctions::toCp1252(text) + "\r\n";
    CrossPlatformApi::debugOutput(line.c_str());
}
