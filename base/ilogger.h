#pragma once

#include <QString>

// Receives log texts. Implementations decide where a text goes; callers never log secrets.
class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual void log(const QString& text) = 0;
};
