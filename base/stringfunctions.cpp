/*
 * Gathers free functions on text: conversion between encodings and number forms, comparison and
 * search that ignore case, and cutting, replacing and highlighting. The comparisons of byte
 * strings first decode them with fromCp1252 and then end in the same Qt comparison as those of
 * QString. The functions on elements rest on the offsets that findXmlElement reports, and
 * highlighting passes from a list of terms to one term and on to the plain stretches between tags.
 * Functions that edit take the text by non-const reference and change it in place, while the
 * others leave their input alone and return new text.
 */
#include "stringfunctions.h"

#include "validatedbuffer.h"

#include <QDebug>
#include <QRegularExpression>
#include <QTextCodec>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>

namespace StringFunctions {

QString decode(const QByteArray& bytes, const QString& codecName)
{
    // This match is exact: any other spelling of the name goes through the codec lookup below.
    if (codecName == QLatin1String("UTF-8"))
        return QString::fromUtf8(bytes);
    // Our own code page 1252 codec registers itself on first use; make sure it is there.
    cp1252Codec();
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec) {
        qWarning() << "StringFunctions::decode: unknown codec" << codecName;
        return {};
    }
    return codec->toUnicode(bytes);
}

// Each character becomes one Latin-1 byte and so two lower-case digits: "Az" gives "417a".
// Characters outside Latin-1 do not survive the conversion.
QString toHex(const QString& text)
{
    return QString::fromLatin1(text.toLatin1().toHex());
}

// The text is encoded as UTF-8 first, so one character can become several escapes: a space gives
// "%20", an "ä" gives "%C3%A4".
QString percentEncode(const QString& text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

QString toIsoUtcString(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    // The conversion to UTC has to come before the formatting, because the quoted Z is literal
    // text that Qt writes whatever the time zone of the value.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

QString number(int value)
{
    return QString::number(value);
}

// Reads a number the way C's atoi does: leading white space, one optional sign, then digits up to
// the first other character. "12abc" gives 12, text without digits gives 0, and values outside the
// range of int end at its nearest limit.
int toInt(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* position = bytes.constData();
    while (*position == ' ' || (*position >= '\t' && *position <= '\r'))
        ++position;
    bool negative = false;
    if (*position == '+' || *position == '-') {
        negative = *position == '-';
        ++position;
    }
    long long value = 0;
    for (; *position >= '0' && *position <= '9'; ++position) {
        value = value * 10 + (*position - '0');
        // Holding the value at 2147483648 keeps a long row of digits from overflowing, and is just
        // enough for both limits: negated it is INT_MIN, otherwise the return below lowers it to
        // INT_MAX.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return int(-value);
    return int(std::min<long long>(value, INT_MAX));
}

// Text that is no hexadecimal number, or one too large for 32 bits, gives 0xFFFFFFFF. The text
// "FFFFFFFF" gives the same value, so a caller cannot tell the two apart.
quint32 hexToUInt(const QString& text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    return ok ? value : 0xFFFFFFFFU;
}

// A character that is no hexadecimal digit gives 0, just as '0' does; callers that must tell them
// apart have to check beforehand.
unsigned hexDigitValue(char character)
{
    if (character >= '0' && character <= '9')
        return unsigned(character - '0');
    if (character >= 'A' && character <= 'F')
        return unsigned(character - 'A' + 10);
    if (character >= 'a' && character <= 'f')
        return unsigned(character - 'a' + 10);
    return 0;
}

const QLocale& germanLocale()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const QLocale locale(QLocale::German, QLocale::Germany);
    return locale;
}

QString format(const char* format, ...)
{
    if (!format)
        return {};
    constexpr quint32 bufferSize = 16384;
    ValidatedBuffer buffer(bufferSize, 0);
    va_list arguments;
    va_start(arguments, format);
    va_list retry;
    // The first vsnprintf uses up its argument list, so a second pass needs a copy taken before
    // it. Each way out from here has to end the copy as well.
    va_copy(retry, arguments);
    const int length = std::vsnprintf(buffer.data(), bufferSize, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(retry);
        return {};
    }
    // vsnprintf reports the full length without the closing zero byte: 16383 still fits the
    // buffer, while 16384 means that the result was cut.
    if (quint32(length) >= bufferSize) {
        // Too long for the usual buffer: format again into one that fits.
        buffer.resize(quint32(length) + 1);
        std::vsnprintf(buffer.data(), size_t(length) + 1, format, retry);
    }
    va_end(retry);
    Q_ASSERT(buffer.isValid());
    return fromCp1252(buffer.constData());
}

int compareNoCase(const QString& first, const QString& second)
{
    return QString::compare(first, second, Qt::CaseInsensitive);
}

int compareNoCase(const char* first, const char* second)
{
    return compareNoCase(fromCp1252(first), fromCp1252(second));
}

int compareNoCase(const std::string& first, const std::string& second)
{
    return compareNoCase(fromCp1252(first), fromCp1252(second));
}

bool equalsNoCase(const QString& first, const QString& second)
{
    return compareNoCase(first, second) == 0;
}

bool differsNoCase(const char* first, const char* second)
{
    return compareNoCase(first, second) != 0;
}

bool differsNoCase(const std::string& first, const std::string& second)
{
    return compareNoCase(first, second) != 0;
}

bool equalsCharNoCase(char first, char second)
{
    // The casts matter: toupper is undefined for negative values, which a plain char above 127 can
    // have. Unlike compareNoCase, this follows the C locale of the program.
    return std::toupper(static_cast<unsigned char>(first)) == std::toupper(static_cast<unsigned char>(second));
}

// An empty term counts as contained, since Qt finds it at position 0.
bool containsNoCase(const QString& text, const QString& term)
{
    return text.indexOf(term, 0, Qt::CaseInsensitive) != -1;
}

// Gives -1 when the term is not found; a negative start counts from the end of the text.
int indexOfNoCase(const QString& text, const QString& term, int start)
{
    return int(text.indexOf(term, start, Qt::CaseInsensitive));
}

unsigned countOccurrences(const QString& text, const QString& term, int start)
{
    // An empty term would be found at the same place again and again.
    if (term.isEmpty())
        return 0;
    unsigned count = 0;
    qsizetype position = text.indexOf(term, start, Qt::CaseInsensitive);
    while (position >= 0) {
        ++count;
        // Going on behind the whole match counts matches that do not overlap: "aa" occurs twice in
        // "aaaa", at 0 and 2.
        position = text.indexOf(term, position + term.size(), Qt::CaseInsensitive);
    }
    return count;
}

// The counts stand in the order of the terms, one for each, with 0 for an empty term.
QList<int> countOccurrencesEach(const QString& text, const QStringList& terms, int start)
{
    QList<int> counts;
    counts.reserve(terms.size());
    for (const QString& term : terms)
        counts.append(int(countOccurrences(text, term, start)));
    return counts;
}

bool isEmpty(const QString& text)
{
    return text.isEmpty();
}

// Mode 0 trims the start, 1 the end and 2 both; any other mode gives an empty string. With 'x',
// "xxaxx" becomes "axx", "xxa" or "a".
QString trimChar(const QString& text, QChar character, int mode)
{
    if (text.isEmpty())
        return text;
    if (mode < 0 || mode > 2)
        return {};
    const qsizetype length = text.size();
    qsizetype leading = 0;
    if (mode != 1) {
        // Stops before the last character, so trimming the start never empties the text: "xxx"
        // becomes "x". The loop for the end has no such limit, and mode 1 turns "xxx" into an
        // empty string.
        while (leading < length - 1 && text.at(leading) == character)
            ++leading;
    }
    qsizetype lastKept = length - 1;
    if (mode != 0) {
        while (lastKept >= 0 && text.at(lastKept) == character)
            --lastKept;
    }
    if (mode == 0)
        return text.mid(leading);
    if (mode == 1)
        return text.left(lastKept + 1);
    // Reached when the text consists of the trimmed character alone. For "xxx", leading is 2 and
    // lastKept is -1, so one "x" remains, as in mode 0.
    if (lastKept < leading)
        return text.mid(leading);
    return text.mid(leading, lastKept - leading + 1);
}

QString padOrCut(const QString& text, int width, QChar fill)
{
    if (width <= 0)
        return {};
    // Appending a full width of fill characters and cutting afterwards serves both cases: with
    // width 4 and '.', "ab" becomes "ab.." and "abcdef" becomes "abcd".
    return (text + QString(width, fill)).left(width);
}

QString leftOfChar(const QString& text, QChar character)
{
    const qsizetype index = text.indexOf(character);
    return index < 0 ? text : text.left(index);
}

// Splits at the first separator only: "a=b=c" gives "a" and "b=c". Without a separator, left and
// right keep their old values. The string passed as left must not be text itself, because right is
// still cut from text after left is written.
bool splitAt(const QString& text, const QString& separator, QString& left, QString& right)
{
    const qsizetype index = text.indexOf(separator);
    if (index < 0)
        return false;
    left = text.left(index);
    right = text.mid(index + separator.size());
    return true;
}

bool splitAt(const QString& text, QChar separator, QString& left, QString& right)
{
    return splitAt(text, QString(separator), left, right);
}

// True says only that before and after differ, not that anything was found; replaceFirst does
// report whether it found something.
bool replaceAll(QString& text, const QString& before, const QString& after)
{
    if (before == after)
        return false;
    text.replace(before, after);
    return true;
}

bool replaceFirst(QString& text, const QString& before, const QString& after)
{
    if (before == after)
        return false;
    const qsizetype index = text.indexOf(before);
    if (index < 0)
        return false;
    text.replace(index, before.size(), after);
    return true;
}

void replaceChars(QString& text, const QString& characters, QChar replacement)
{
    for (const QChar character : characters)
        replaceAll(text, QString(character), QString(replacement));
}

void reverse(QString& text)
{
    std::reverse(text.begin(), text.end());
    // A surrogate pair is one character: put its halves back in order.
    for (qsizetype index = 0; index + 1 < text.size(); ++index) {
        // Reversing the UTF-16 units leaves each pair as low half before high half, which is the
        // sign looked for here.
        if (text.at(index).isLowSurrogate() && text.at(index + 1).isHighSurrogate()) {
            const QChar low = text.at(index);
            text[index] = text.at(index + 1);
            text[index + 1] = low;
            // Steps over the repaired pair, so that its low half is not joined with a stray high
            // half behind it.
            ++index;
        }
    }
}

// Replaces the first %NAME% only, and does not look into the inserted value. False leaves the text
// unchanged: fewer than two percent signs, nothing between the first two, or a variable that is
// not set. A first name that is not set also keeps later ones from being tried.
bool expandEnvironmentVariable(QString& text)
{
    const qsizetype first = text.indexOf(QLatin1Char('%'));
    if (first < 0)
        return false;
    const qsizetype second = text.indexOf(QLatin1Char('%'), first + 1);
    if (second < 0 || second == first + 1)
        return false;
    const QByteArray name = text.mid(first + 1, second - first - 1).toLatin1();
    if (!qEnvironmentVariableIsSet(name.constData()))
        return false;
    // The environment of this system is UTF-8, which qEnvironmentVariable decodes.
    text.replace(first, second - first + 1, qEnvironmentVariable(name.constData()));
    // A variable that is set but empty counts as well: its %NAME% is removed.
    return true;
}

QString toHtmlLineBreaks(const QString& text)
{
    QString html = text;
    // The pair has to go first; otherwise a single Windows line end would turn into two breaks.
    html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    html.replace(QLatin1Char('\r'), QLatin1String("<br>"));
    return html;
}

QString toHtmlLineBreaks(const std::string& text)
{
    return toHtmlLineBreaks(fromCp1252(text));
}

// Finds the first element of the name, ignoring case, and reports its offsets, the ends pointing
// just behind the last character. For "<a>xy</a>" they are 0, 3, 5 and 9. Attributes are passed
// over up to the next '>'. The first closing tag ends the element, so one nested inside another of
// the same name ends the outer one early. On false the four offsets are untouched.
bool findXmlElement(
    const QString& text, const QString& name, int& elementStart, int& innerStart, int& innerEnd, int& elementEnd)
{
    if (text.isEmpty() || name.isEmpty())
        return false;
    // "<" and the name, without looking at what follows: "<ab>" starts an element "a" too.
    const qsizetype start = text.indexOf(QLatin1Char('<') + name, 0, Qt::CaseInsensitive);
    if (start < 0)
        return false;
    const qsizetype openingEnd = text.indexOf(QLatin1Char('>'), start + name.size() + 1);
    if (openingEnd < 0)
        return false;
    const QString closingTag = QLatin1String("</") + name + QLatin1Char('>');
    const qsizetype closingStart = text.indexOf(closingTag, openingEnd + 1, Qt::CaseInsensitive);
    if (closingStart < 0)
        return false;
    elementStart = int(start);
    innerStart = int(openingEnd + 1);
    innerEnd = int(closingStart);
    elementEnd = int(closingStart + closingTag.size());
    return true;
}

QString xmlElementText(const QString& text, const QString& name)
{
    int elementStart = 0;
    int innerStart = 0;
    int innerEnd = 0;
    int elementEnd = 0;
    if (!findXmlElement(text, name, elementStart, innerStart, innerEnd, elementEnd))
        return {};
    return text.mid(innerStart, innerEnd - innerStart);
}

// An empty result can mean a missing element or an empty one; the text changes only in the second
// case.
QString takeXmlElement(QString& text, const QString& name)
{
    int elementStart = 0;
    int innerStart = 0;
    int innerEnd = 0;
    int elementEnd = 0;
    if (!findXmlElement(text, name, elementStart, innerStart, innerEnd, elementEnd))
        return {};
    // Copied before the removal, since the offsets fit only the unchanged text.
    const QString inner = text.mid(innerStart, innerEnd - innerStart);
    text.remove(elementStart, elementEnd - elementStart);
    return inner;
}

// Both tags stay, including the attributes of the opening one; only the stretch between them is
// exchanged.
bool replaceXmlElementText(QString& text, const QString& name, const QString& innerText)
{
    int elementStart = 0;
    int innerStart = 0;
    int innerEnd = 0;
    int elementEnd = 0;
    if (!findXmlElement(text, name, elementStart, innerStart, innerEnd, elementEnd))
        return false;
    text.replace(innerStart, innerEnd - innerStart, innerText);
    return true;
}

// Cuts out the first stretch together with both markers and returns what lay between: "a[b]c" with
// "[" and "]" gives "b" and leaves "ac". An empty start marker means the beginning of the text. If
// a marker is missing, the text stays as it was.
QString takeBetween(QString& text, const QString& startMarker, const QString& endMarker)
{
    qsizetype start = 0;
    if (!startMarker.isEmpty()) {
        start = text.indexOf(startMarker, 0, Qt::CaseInsensitive);
        if (start < 0)
            return {};
    }
    const qsizetype contentStart = start + startMarker.size();
    // The end marker is looked for behind the start marker, never inside it.
    const qsizetype end = text.indexOf(endMarker, contentStart, Qt::CaseInsensitive);
    if (end < 0)
        return {};
    const QString between = text.mid(contentStart, end - contentStart);
    text.remove(start, end + endMarker.size() - start);
    return between;
}

QString highlightInPlainText(
    const QString& text, const QString& term, const QString& openingText, const QString& closingText)
{
    if (term.isEmpty())
        return text;
    qsizetype found = text.indexOf(term, 0, Qt::CaseInsensitive);
    if (found < 0)
        return text;
    QString result;
    qsizetype position = 0;
    while (found >= 0) {
        result += QStringView(text).mid(position, found - position);
        result += openingText;
        // Taken from the text and not from the term, so the spelling found keeps its upper and
        // lower case.
        result += QStringView(text).mid(found, term.size());
        result += closingText;
        position = found + term.size();
        found = text.indexOf(term, position, Qt::CaseInsensitive);
    }
    result += QStringView(text).mid(position);
    return result;
}

QString highlightTerm(
    const QString& richText, const QString& term, const QString& colour, const QString& backgroundColour)
{
    if (term.isEmpty())
        return richText;
    const QString openingText
        = QStringLiteral("<span style=\"color:%1;background-color:%2\">").arg(colour, backgroundColour);
    const QString closingText = QStringLiteral("</span>");
    // Tags are copied unchanged and only the text between them is searched, so a term cannot
    // damage a tag or attribute. A term that a tag interrupts is therefore not found.
    const QRegularExpression tag(QStringLiteral("</?[^>]*>"));
    QString result;
    qsizetype position = 0;
    for (auto match = tag.globalMatch(richText); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        result += highlightInPlainText(
            richText.mid(position, found.capturedStart() - position), term, openingText, closingText);
        result += found.captured();
        position = found.capturedEnd();
    }
    // The rest behind the last tag, or the whole text when it has no tags.
    result += highlightInPlainText(richText.mid(position), term, openingText, closingText);
    return result;
}

QString highlightTerms(
    const QString& richText, const QStringList& terms, const QString& colour, const QString& backgroundColour)
{
    QString result = richText;
    // Each term searches the result of the one before, so the order counts. In "abc" with "ab" and
    // then "bc", only "ab" is marked, because its closing tag now separates b from c.
    for (const QString& term : terms)
        result = highlightTerm(result, term, colour, backgroundColour);
    return result;
}

} // namespace StringFunctions
