#pragma once

#include <QByteArray>
#include <QString>

#include <string>

class QTextCodec;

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

} // namespace StringFunctions
