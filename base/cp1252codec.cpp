/*
 * Converts text to and from code page 1252 one character at a time, with a table for the bytes
 * 0x80 to 0x9F and the identity elsewhere. Two static functions map single values; the codec
 * overrides loop over them and add the replacement byte and the count of characters that could not
 * be encoded. Both directions share the one table, so every byte decodes to a character that
 * encodes back to it.
 */
#include "cp1252codec.h"

namespace {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr char16_t highControlBlock[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

constexpr char replacementByte = '?';

} // namespace

char16_t Cp1252Codec::toUnicode(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return highControlBlock[byte - 0x80];
    return byte;
}

int Cp1252Codec::fromUnicode(char16_t character)
{
    // U+0080 to U+009F are left to the table search: U+0081 stands at index 1 and gives 0x81,
    // while U+0080 is not listed and gives -1. The euro sign, U+20AC, at index 0 gives 0x80.
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return character;
    for (int index = 0; index < 32; ++index) {
        if (highControlBlock[index] == character)
            return 0x80 + index;
    }
    return -1;
}

QByteArray Cp1252Codec::name() const
{
    return QByteArrayLiteral("Finora-CP1252");
}

QList<QByteArray> Cp1252Codec::aliases() const
{
    return {};
}

int Cp1252Codec::mibEnum() const
{
    // Private number: the registry keeps ICU's "windows-1252" under the IANA number 2252.
    return 3001252;
}

QString Cp1252Codec::convertToUnicode(const char* input, int length, ConverterState*) const
{
    QString result(length, Qt::Uninitialized);
    char16_t* output = reinterpret_cast<char16_t*>(result.data());
    for (int index = 0; index < length; ++index)
        output[index] = toUnicode(static_cast<unsigned char>(input[index]));
    return result;
}

QByteArray Cp1252Codec::convertFromUnicode(const QChar* input, int length, ConverterState* state) const
{
    QByteArray result;
    result.reserve(length);
    int invalid = 0;
    for (int index = 0; index < length; ++index) {
        const char16_t character = input[index].unicode();
        // A character outside the basic plane is one character, written as one "?".
        if (QChar::isHighSurrogate(character) && index + 1 < length && input[index + 1].isLowSurrogate()) {
            // Steps over the low half so that the pair counts once. A surrogate without its
            // partner goes on to the table search, fails there and also becomes one "?".
            ++index;
            result.append(replacementByte);
            ++invalid;
            continue;
        }
        const int byte = fromUnicode(character);
        if (byte < 0) {
            result.append(replacementByte);
            ++invalid;
        } else {
            result.append(static_cast<char>(byte));
        }
    }
    // Added, not assigned, so counts from earlier calls with the same state are kept.
    if (state)
        state->invalidChars += invalid;
    return result;
}
