#pragma once

#include <QTextCodec>

// Code page 1252 (Windows Western European) from a fixed table, independent of the ICU build.
// The bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D, undefined by Windows, decode to the C1 controls
// U+0081, U+008D, U+008F, U+0090 and U+009D and encode back to themselves: a lossless round trip.
class Cp1252Codec : public QTextCodec
{
public:
    static char16_t toUnicode(unsigned char byte);
    // The byte for a character, or -1 when code page 1252 has none.
    static int fromUnicode(char16_t character);

    QByteArray name() const override;
    QList<QByteArray> aliases() const override;
    int mibEnum() const override;

protected:
    QString convertToUnicode(const char* input, int length, ConverterState* state) const override;
    QByteArray convertFromUnicode(const QChar* input, int length, ConverterState* state) const override;
};
