/*
 * Hands each call on unchanged to the CrossPlatformApi function of the same name, so callers need
 * only the StringFunctions names.
 */
#include "crossplatformapi.h"
#include "stringfunctions.h"

namespace StringFunctions {

bool isValidUtf8(const std::string& text)
{
    return CrossPlatformApi::isValidUtf8(text);
}

std::string utf8ToCp1252(const std::string& text)
{
    return CrossPlatformApi::utf8ToCp1252(text);
}

std::string utf8ToCp1252(const std::string& text, std::vector<CrossPlatformApi::DroppedCharacter>& dropped)
{
    return CrossPlatformApi::utf8ToCp1252(text, dropped);
}

} // namespace StringFunctions
