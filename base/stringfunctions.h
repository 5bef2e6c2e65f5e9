#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QTextCodec;

namespace CrossPlatformApi {
struct DroppedCharacter;
}

// Free text functions of the base library. The code page 1252 functions are the one crossing
// between QString and the 8-bit strings that ini files, the data manager and the C library use.
namespace StringFunctions {

// Code page 1252. The five bytes that Windows leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control characters of the same value, so every byte survives a round trip.
// Characters that code page 1252 cannot hold are written as "?".
QTextCodec* cp1252Codec();
std::string toCp1252(const QString& text);
QByteArray toCp1252Bytes(const QString& text);
QString fromCp1252(const std::string& bytes);
QString fromCp1252(const char* bytes);
bool canEncodeCp1252(const QString& text);
std::wstring toWideString(const QString& text);

// Conversions.
// "UTF-8" (exactly so) decodes UTF-8; any other name is looked up in the codec registry. A name the
// registry does not know gives an empty string.
QString decode(const QByteArray& bytes, const QString& codecName);
// The text's Latin-1 bytes as lower-case hexadecimal digits, two per byte.
QString toHex(const QString& text);
// URL percent-encoding of the UTF-8 bytes: everything but letters, digits and "-._~" becomes %XX.
QString percentEncode(const QString& text);
// "yyyy-MM-ddTHH:mm:ss.zzzZ" in UTC; a null string for an invalid time.
QString toIsoUtcString(const QDateTime& time);
QString number(int value);
// Like the C library's atoi on the Latin-1 bytes: blanks, a sign, the digits up to the first other
// character; 0 without digits. Values beyond the range of int are clamped.
int toInt(const QString& text);
// The text read as a hexadecimal number; 4294967295 when it is not one.
quint32 hexToUInt(const QString& text);
// 0-9, A-F and a-f give their value, every other character 0.
unsigned hexDigitValue(char character);
// German (Germany), created on first use.
const QLocale& germanLocale();
// printf-style formatting of 8-bit text; the result is read as code page 1252. A result longer
// than the usual 16383 bytes is formatted in full into a larger buffer.
QString format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Comparing and searching, without regard to case. The 8-bit forms read code page 1252.
int compareNoCase(const QString& first, const QString& second);
int compareNoCase(const char* first, const char* second);
int compareNoCase(const std::string& first, const std::string& second);
bool equalsNoCase(const QString& first, const QString& second);
bool differsNoCase(const char* first, const char* second);
bool differsNoCase(const std::string& first, const std::string& second);
// Equal after the C library's toupper.
bool equalsCharNoCase(char first, char second);
bool containsNoCase(const QString& text, const QString& term);
int indexOfNoCase(const QString& text, const QString& term, int start = 0);
// Non-overlapping occurrences from the start index; an empty term occurs 0 times.
unsigned countOccurrences(const QString& text, const QString& term, int start = 0);
QList<int> countOccurrencesEach(const QString& text, const QStringList& terms, int start = 0);
bool isEmpty(const QString& text);

// Editing.
// Strips the character on the left (mode 0), the right (1) or both sides (2); other modes give an
// empty string. Trimmed left or on both sides, a text made only of that character keeps one of them.
QString trimChar(const QString& text, QChar character, int mode);
// Exactly width characters: the text, cut or filled up with the fill character.
QString padOrCut(const QString& text, int width, QChar fill);
// The text before the first occurrence of the character; the whole text when it does not occur.
QString leftOfChar(const QString& text, QChar character);
// Splits at the first occurrence of the separator (case-sensitive); false, and left and right
// untouched, when there is none.
bool splitAt(const QString& text, const QString& separator, QString& left, QString& right);
bool splitAt(const QString& text, QChar separator, QString& left, QString& right);
// False, text unchanged, when before equals after; otherwise every occurrence is replaced and the
// answer is true, also when there was none.
bool replaceAll(QString& text, const QString& before, const QString& after);
// False when before equals after or does not occur; otherwise the first occurrence is replaced.
bool replaceFirst(QString& text, const QString& before, const QString& after);
// Each character of the set is replaced everywhere by the replacement.
void replaceChars(QString& text, const QString& characters, QChar replacement);
void reverse(QString& text);
// Replaces the first "%NAME%" by the value of the environment variable NAME; false when there is
// no such pair or the variable is not set.
bool expandEnvironmentVariable(QString& text);
// CR LF, then LF, then CR become "<br>".
QString toHtmlLineBreaks(const QString& text);
QString toHtmlLineBreaks(const std::string& text);

// XML-like text, read as text (no parser); tags are found without regard to case. The opening tag
// is "<" followed by the name, so a longer name that starts the same way matches too: for the name
// "a", "<ab>1</ab><a>2</a>" has the inner text "1</ab><a>2". This is intended behaviour.
bool findXmlElement(
    const QString& text, const QString& name, int& elementStart, int& innerStart, int& innerEnd, int& elementEnd);
QString xmlElementText(const QString& text, const QString& name);
// The inner text; the whole element is removed from the text.
QString takeXmlElement(QString& text, const QString& name);
bool replaceXmlElementText(QString& text, const QString& name, const QString& innerText);
// The text between the first start marker and the next end marker behind it; the markers and the
// text between them are removed from the source. An empty start marker means the text's start.
// Empty, text unchanged, when a marker is missing.
QString takeBetween(QString& text, const QString& startMarker, const QString& endMarker);

// Highlighting. Occurrences of the term, in any letter case, are wrapped in
// <span style="color:C;background-color:B"> and </span>; text inside tags stays untouched.
// An empty term leaves the text unchanged.
QString highlightTerm(
    const QString& richText, const QString& term, const QString& colour, const QString& backgroundColour);
QString highlightTerms(
    const QString& richText, const QStringList& terms, const QString& colour, const QString& backgroundColour);
QString highlightInPlainText(
    const QString& text, const QString& term, const QString& openingText, const QString& closingText);

// UTF-8 checks and conversion of the platform layer, under the names that the libraries' code uses.
bool isValidUtf8(const std::string& text);
std::string utf8ToCp1252(const std::string& text);
// The same, appending the characters that code page 1252 does not have, which it drops, to the list.
std::string utf8ToCp1252(const std::string& text, std::vector<CrossPlatformApi::DroppedCharacter>& dropped);

} // namespace StringFunctions
