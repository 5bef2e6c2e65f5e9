/*
 * Turns values of many types into text arguments and fills them into a message template. Each
 * stream operator ends in addArgument, so the order of the calls gives each argument its number.
 * text() runs composeText() on the virtual templateText() and keeps the result. Later arguments do
 * not change a kept text, so append them all before the first text() call.
 */
#include "cusermessage.h"

#include "stringfunctions.h"

#include <locale>
#include <sstream>

QString cUserMessage::text() const
{
    // An empty result does not count as kept: it is composed again on the next call.
    if (m_cachedText.isEmpty())
        m_cachedText = composeText();
    return m_cachedText;
}

QString cUserMessage::composeText() const
{
    QString composed = templateText();
    // An argument prefers its own number to a free "%s": the template "%s: %0" with the arguments
    // A and B becomes "%s: A" and then "B: A".
    for (qsizetype position = 0; position < m_arguments.size(); ++position) {
        const QString& argument = m_arguments.at(position);
        const QString numbered = QLatin1Char('%') + QString::number(position);
        qsizetype index = composed.indexOf(numbered);
        if (index >= 0) {
            composed.replace(index, numbered.size(), argument);
            continue;
        }
        index = composed.indexOf(QLatin1String("%s"));
        if (index >= 0)
            composed.replace(index, 2, argument);
    }
    return composed;
}

void cUserMessage::addArgument(const QString& argument)
{
    m_arguments.append(argument);
}

cUserMessage& cUserMessage::operator<<(char value)
{
    // Goes through unsigned char so that a byte above 127 is not sign-extended where char is
    // signed: 0xE4 becomes U+00E4, not U+FFE4.
    return *this << static_cast<unsigned char>(value);
}

cUserMessage& cUserMessage::operator<<(signed char value)
{
    return *this << static_cast<unsigned char>(value);
}

cUserMessage& cUserMessage::operator<<(unsigned char value)
{
    addArgument(QString(QChar(char16_t(value))));
    return *this;
}

cUserMessage& cUserMessage::operator<<(short value)
{
    addArgument(QString::number(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(unsigned short value)
{
    addArgument(QString::number(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(int value)
{
    addArgument(QString::number(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(unsigned int value)
{
    addArgument(QString::number(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(long value)
{
    addArgument(QString::number(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(unsigned long value)
{
    addArgument(QString::number(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(float value)
{
    return *this << static_cast<double>(value);
}

cUserMessage& cUserMessage::operator<<(double value)
{
    addArgument(QString::number(value, 'g', 6));
    return *this;
}

cUserMessage& cUserMessage::operator<<(long double value)
{
    // QString::number has no long double overload. The stream's default precision gives six
    // significant digits, as for double, and the classic locale keeps the decimal point whatever
    // the global locale is.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << value;
    addArgument(StringFunctions::fromCp1252(stream.str()));
    return *this;
}

cUserMessage& cUserMessage::operator<<(const char* value)
{
    // A null pointer still takes up a position, so the arguments after it keep their numbers.
    addArgument(value ? QString::fromLatin1(value) : QString());
    return *this;
}

cUserMessage& cUserMessage::operator<<(const signed char* value)
{
    return *this << reinterpret_cast<const char*>(value);
}

cUserMessage& cUserMessage::operator<<(const unsigned char* value)
{
    return *this << reinterpret_cast<const char*>(value);
}

cUserMessage& cUserMessage::operator<<(const std::string& value)
{
    addArgument(StringFunctions::fromCp1252(value));
    return *this;
}

cUserMessage& cUserMessage::operator<<(const QString& value)
{
    addArgument(value);
    return *this;
}

cStringMessage::cStringMessage(const QString& templateString)
    : m_templateString(templateString)
{ }

QString cStringMessage::templateText() const
{
    return m_templateString;
}
