#pragma once

#include <string>

// String helpers of the basic services, on 8-bit text.
namespace YRNStringFunctions {

enum StripType
{
    StripLeading = 0,
    StripTrailing = 1,
    StripBoth = 2
};

// The text without the character at its start, its end or both (every repetition of it).
std::string strip(const std::string& text, StripType type, char character);
// Compares without regard to the case of the ASCII letters: below, equal to or above 0.
int compareNoCase(const std::string& first, const std::string& second);

} // namespace YRNStringFunctions
