#pragma once

#include "crefcounted.h"

#include <QString>
#include <QStringList>

#include <string>

// A message for the user: a German template and the texts of its arguments. The argument at
// position n fills the first "%n" of the text composed so far, else the first "%s"; an argument
// that finds neither is not used. Messages are reference counted and reached through
// cRef<cUserMessage>.
class cUserMessage : public virtual cRefCounted
{
public:
    cUserMessage() = default;
    ~cUserMessage() override = default;

    // The composed text; composed once, on the first call that gives a non-empty text.
    virtual QString text() const;
    virtual QString composeText() const;
    virtual QString templateText() const = 0;

    QStringList arguments() const { return m_arguments; }

    cUserMessage& operator<<(char value);
    cUserMessage& operator<<(signed char value);
    cUserMessage& operator<<(unsigned char value);
    cUserMessage& operator<<(short value);
    cUserMessage& operator<<(unsigned short value);
    cUserMessage& operator<<(int value);
    cUserMessage& operator<<(unsigned int value);
    cUserMessage& operator<<(long value);
    cUserMessage& operator<<(unsigned long value);
    cUserMessage& operator<<(float value);
    cUserMessage& operator<<(double value);
    cUserMessage& operator<<(long double value);
    // The bytes up to the NUL, read as Latin-1; a null pointer appends an empty argument.
    cUserMessage& operator<<(const char* value);
    cUserMessage& operator<<(const signed char* value);
    cUserMessage& operator<<(const unsigned char* value);
    // The bytes read as code page 1252.
    cUserMessage& operator<<(const std::string& value);
    cUserMessage& operator<<(const QString& value);

private:
    void addArgument(const QString& argument);

    QStringList m_arguments;
    mutable QString m_cachedText;
};

// A message whose template is a fixed string.
class cStringMessage : public cUserMessage
{
public:
    explicit cStringMessage(const QString& templateString);
    ~cStringMessage() override = default;

    QString templateText() const override;

private:
    QString m_templateString;
};
