/*
 * Trims and compares 8-bit strings byte by byte, independent of the locale.
 */
#include "yrnstringfunctions.h"

namespace YRNStringFunctions {

std::string strip(const std::string& text, StripType type, char character)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    if (type == StripLeading || type == StripBoth) {
        while (begin < end && text[begin] == character)
            ++begin;
    }
    if (type == StripTrailing || type == StripBoth) {
        // Stopping at begin matters for a text made only of the character: the first loop has then
        // moved begin to the end, and the result is empty.
        while (end > begin && text[end - 1] == character)
            --end;
    }
    return text.substr(begin, end - begin);
}

int compareNoCase(const std::string& first, const std::string& second)
{
    const std::size_t length = first.size() < second.size() ? first.size() : second.size();
    for (std::size_t index = 0; index < length; ++index) {
        // Unsigned bytes make characters from 0x80 up sort after the ASCII letters. Their case is
        // not folded.
        unsigned char left = static_cast<unsigned char>(first[index]);
        unsigned char right = static_cast<unsigned char>(second[index]);
        if (left >= 'A' && left <= 'Z')
            left = static_cast<unsigned char>(left - 'A' + 'a');
        if (right >= 'A' && right <= 'Z')
            right = static_cast<unsigned char>(right - 'A' + 'a');
        if (left != right)
            return left < right ? -1 : 1;
    }
    // Reached when the shorter text is a prefix of the other: "Ab" against "abc" gives -1.
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? -1 : 1;
}

} // namespace YRNStringFunctions
