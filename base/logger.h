#pragma once

#include "ilogger.h"

#include <memory>

// A logger that forwards every text to an exchangeable delegate; without one it does nothing.
class Logger : public ILogger
{
public:
    explicit Logger(ILogger* delegate = nullptr);
    ~Logger() override;

    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void log(const QString& text) override;
    // Takes ownership of the new delegate (null allowed) and deletes the previous one.
    void setLogger(ILogger* delegate);
    ILogger* logger() const { return m_delegate.get(); }

private:
    std::unique_ptr<ILogger> m_delegate;
};

// Hands the text and CR LF to the platform's debug output. The platform layer takes 8-bit text in
// code page 1252, so the text is converted to it (characters it cannot hold become "?").
void logToDebugOutput(const QString& text);
