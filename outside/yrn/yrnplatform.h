#pragma once

#include <QString>

#include <string>

// The file-system side of the basic-services stand-in: the 8-bit paths are code page 1252,
// the file system speaks UTF-8.
namespace YRNPlatform {

QString decode(const std::string& bytes);
// Characters that code page 1252 cannot hold become "?".
std::string encode(const QString& text);
bool isSeparator(char character);
// Whether the path names an existing file or directory; one trailing separator is ignored.
bool exists(const std::string& path);
bool isDirectory(const std::string& path);

} // namespace YRNPlatform
