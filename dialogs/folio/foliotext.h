#pragma once

#include <QString>

#include <string>

// The 8-bit texts at the library's boundary are code page 1252.
namespace FolioText {

QString decode(const std::string& bytes);
// Characters that code page 1252 cannot hold become "?".
std::string encode(const QString& text);
// A UTF-8 literal of our own sources as code page 1252.
std::string encodeUtf8(const char* utf8Text);
bool canEncode(const QString& text);
// Windows line ends as the widgets show them: CR LF and single CRs become LF.
QString forDisplay(const std::string& bytes);

} // namespace FolioText
