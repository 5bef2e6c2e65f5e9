#include "cp1252codec.h"
#include "stringfunctions.h"

#include <cstring>

namespace StringFunctions {

QTextCodec* cp1252Codec()
{
    // The codec registers itself with QTextCodec's registry and lives as long as the process.
    static QTextCodec* codec = new Cp1252Codec;
    return codec;
}

std::string toCp1252(const QString& text)
{
    const QByteArray bytes = toCp1252Bytes(text.normalized(QString::NormalizationForm_C));
    return std::string(bytes.constData(), strnlen(bytes.constData(), size_t(bytes.size())));
}

QByteArray toCp1252Bytes(const QString& text)
{
    return cp1252Codec()->fromUnicode(text);
}

QString fromCp1252(const std::string& bytes)
{
    return fromCp1252(bytes.c_str());
}

QString fromCp1252(const char* bytes)
{
    if (!bytes)
        return {};
    return cp1252Codec()->toUnicode(bytes, int(std::strlen(bytes)));
}

bool canEncodeCp1252(const QString& text)
{
    return cp1252Codec()->canEncode(text);
}

std::wstring toWideString(const QString& text)
{
    // The file system speaks UTF-8 here: the code page 1252 text is widened character by character.
    return fromCp1252(toCp1252(text)).toStdWString();
}

} // namespace StringFunctions
