/*
 * Converts between code page 1252 bytes and Qt strings and asks the file system about paths given
 * as such bytes. Both directions use the same 32-entry table for 0x80 to 0x9F, decode by index and
 * encode by search, so an entry changed there changes both.
 */
#include "yrnplatform.h"

#include <QFileInfo>

namespace YRNPlatform {

namespace {

// Code page 1252 agrees with Latin-1 except in 0x80..0x9F; the five bytes it leaves
// undefined stay the C1 controls of the same value.
constexpr char16_t upperControlRange[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
    0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
    0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

} // namespace

QString decode(const std::string& bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (const char character : bytes) {
        // char may be signed; without the cast a byte from 0x80 up would be negative and miss the
        // table.
        const auto byte = static_cast<unsigned char>(character);
        // A zero byte ends the text as in a C string, and whatever follows it is dropped.
        if (byte == 0)
            break;
        if (byte >= 0x80 && byte < 0xA0)
            text.append(QChar(upperControlRange[byte - 0x80]));
        else
            text.append(QChar(char16_t(byte)));
    }
    return text;
}

std::string encode(const QString& text)
{
    // Composing first turns "a" followed by a combining diaeresis into the single character 0xE4;
    // uncomposed, the mark would become "?".
    const QString composed = text.normalized(QString::NormalizationForm_C);
    std::string bytes;
    bytes.reserve(size_t(composed.size()));
    for (const QChar character : composed) {
        const char16_t code = character.unicode();
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            bytes += char(code);
            continue;
        }
        char replacement = '?';
        // The euro sign 0x20AC is found at index 0 and becomes byte 0x80. A character outside the
        // 16-bit range arrives as two surrogates and gives two "?".
        for (int index = 0; index < 32; ++index) {
            if (upperControlRange[index] == code)
                replacement = char(0x80 + index);
        }
        bytes += replacement;
    }
    return bytes;
}

bool isSeparator(char character)
{
    return character == '/' || character == '\\';
}

static QString withoutTrailingSeparator(const std::string& path)
{
    std::string trimmed = path;
    // The size check keeps a lone "/" from becoming an empty path.
    if (trimmed.size() > 1 && isSeparator(trimmed.back()))
        trimmed.pop_back();
    return decode(trimmed);
}

bool exists(const std::string& path)
{
    // An empty path is what a failed symbol expansion yields, so it must count as not existing.
    if (path.empty())
        return false;
    return QFileInfo::exists(withoutTrailingSeparator(path));
}

bool isDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    return QFileInfo(withoutTrailingSeparator(path)).isDir();
}

} // namespace YRNPlatform
