/*
 * Converts between 8-bit texts in code page 1252 and QString through one shared Qt codec, and
 * prepares texts for display.
 */
#include "foliotext.h"

#include <QTextCodec>

namespace {

QTextCodec* cp1252Codec()
{
    // Looked up on the first call and kept for the later ones.
    static QTextCodec* const codec = QTextCodec::codecForName("CP1252");
    return codec;
}

} // namespace

namespace FolioText {

QString decode(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    return cp1252Codec()->toUnicode(bytes.data(), static_cast<int>(bytes.size()));
}

std::string encode(const QString& text)
{
    const QByteArray bytes = cp1252Codec()->fromUnicode(text);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string encodeUtf8(const char* utf8Text)
{
    return encode(QString::fromUtf8(utf8Text));
}

bool canEncode(const QString& text)
{
    return cp1252Codec()->canEncode(text);
}

QString forDisplay(const std::string& bytes)
{
    QString text = decode(bytes);
    // Pairs go first: with the single CRs replaced before them, "a\r\nb" would become two line
    // ends.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace FolioText
