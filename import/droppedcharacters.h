#pragma once

#include "crossplatformapi.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The characters that the conversion of a file's UTF-8 lines to code page 1252 dropped because the
// code page does not have them, each with its place in the converted line. Names and purposes keep
// the conversion; a value is read from its text as the file wrote it (valueText): a minus sign or a
// blank of Unicode is read as one, and any other character lost from a value refuses the value
// instead of vanishing from it ("−12,50" is no 12,50, "Монитор 24" no 24). Lines that lost nothing,
// and lines that are no UTF-8 and so were not converted, are not kept.
class DroppedCharacters
{
public:
    using Character = CrossPlatformApi::DroppedCharacter;

    void clear();
    // Keeps what the conversion of the file line dropped (nothing for an empty list); the lines
    // come in the order of the file.
    void add(int lineNumber, const std::vector<Character>& characters);
    // Whether a file line of the text lost characters: the text begins at the file line firstLine and
    // goes on over line feeds, one per file line (the lines of a field that goes on over line ends).
    bool inText(int firstLine, std::string_view text) const;

    // The value that stands between begin and end of such a text, as the file wrote it: the bytes of
    // the text at the positions in kept (ascending, inside the range), with the characters dropped
    // inside the range, at its edges included, back in their places, each as valueCharacter reads
    // it. False, and the value untouched, when nothing was dropped there. For a field of a
    // delimiter-separated line, the range and the positions are where LineFields::place says the
    // field and its characters stood.
    bool valueText(int firstLine, std::string_view text, std::size_t begin, std::size_t end,
        std::span<const std::size_t> kept, std::string& value) const;

    // A dropped character where a value is read: the minus signs of Unicode are '-', its blanks ' ',
    // and every other character is '?', which no value holds, so that the value is refused and the
    // message naming it shows where the character stood.
    static char valueCharacter(char32_t code);

private:
    struct Line
    {
        int number;
        // The index of its first character in m_Characters.
        std::size_t first;
    };

    // What the file line dropped; empty for a line that lost nothing.
    std::span<const Character> of(int lineNumber) const;

    // The lines that lost characters, in the order of the file, and their characters one after
    // another: no allocation of its own per line.
    std::vector<Line> m_Lines;
    std::vector<Character> m_Characters;
};
