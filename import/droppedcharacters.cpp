#include "droppedcharacters.h"

#include <algorithm>
#include <iterator>

void DroppedCharacters::clear()
{
    m_Lines.clear();
    m_Characters.clear();
}

void DroppedCharacters::add(int lineNumber, const std::vector<Character>& characters)
{
    if (characters.empty() || (!m_Lines.empty() && m_Lines.back().number >= lineNumber))
        return;
    m_Lines.push_back({ lineNumber, m_Characters.size() });
    m_Characters.insert(m_Characters.end(), characters.begin(), characters.end());
}

std::span<const DroppedCharacters::Character> DroppedCharacters::of(int lineNumber) const
{
    // Mostly the line asked for is the last one read.
    if (!m_Lines.empty() && m_Lines.back().number == lineNumber)
        return { m_Characters.data() + m_Lines.back().first, m_Characters.size() - m_Lines.back().first };
    const auto line = std::lower_bound(
        m_Lines.begin(), m_Lines.end(), lineNumber, [](const Line& kept, int number) { return kept.number < number; });
    if (line == m_Lines.end() || line->number != lineNumber)
        return {};
    const std::size_t end = std::next(line) == m_Lines.end() ? m_Characters.size() : std::next(line)->first;
    return { m_Characters.data() + line->first, end - line->first };
}

bool DroppedCharacters::inText(int firstLine, std::string_view text) const
{
    if (m_Lines.empty() || m_Lines.back().number < firstLine)
        return false;
    int lineNumber = firstLine;
    for (std::size_t position = 0;; ++position) {
        if (!of(lineNumber).empty())
            return true;
        position = text.find('\n', position);
        if (position == std::string_view::npos)
            return false;
        ++lineNumber;
    }
}

bool DroppedCharacters::valueText(int firstLine, std::string_view text, std::size_t begin, std::size_t end,
    std::span<const std::size_t> kept, std::string& value) const
{
    if (m_Lines.empty() || begin > end || end > text.size())
        return false;
    // The file line and its start in the text at begin.
    int lineNumber = firstLine;
    std::size_t lineStart = 0;
    for (std::size_t position = text.find('\n'); position < begin; position = text.find('\n', position + 1)) {
        ++lineNumber;
        lineStart = position + 1;
    }
    std::string result;
    bool dropped = false;
    auto keptAt = kept.begin();
    std::span<const Character> lineDropped = of(lineNumber);
    std::size_t next = 0;
    for (std::size_t position = begin; position <= end; ++position) {
        // The characters dropped before the byte at the position (at the end: before the delimiter or
        // the line end).
        if (!lineDropped.empty()) {
            const std::size_t offset = position - lineStart;
            while (next < lineDropped.size() && lineDropped[next].position < offset)
                ++next;
            for (; next < lineDropped.size() && lineDropped[next].position == offset; ++next) {
                result += valueCharacter(lineDropped[next].code);
                dropped = true;
            }
        }
        if (position == end)
            break;
        while (keptAt != kept.end() && *keptAt < position)
            ++keptAt;
        if (keptAt != kept.end() && *keptAt == position)
            result += text[position];
        if (text[position] == '\n') {
            ++lineNumber;
            lineStart = position + 1;
            lineDropped = of(lineNumber);
            next = 0;
        }
    }
    if (!dropped)
        return false;
    value = std::move(result);
    return true;
}

char DroppedCharacters::valueCharacter(char32_t code)
{
    switch (code) {
    // Minus sign, small hyphen-minus, fullwidth hyphen-minus.
    case 0x2212:
    case 0xFE63:
    case 0xFF0D:
        return '-';
    // The spaces of typography (en quad to hair space: figure, thin, narrow no-break and the like),
    // the ideographic space, and the invisible ones that stand between digits copied from a page
    // (zero width space, word joiner, zero width no-break space, which also marks a file's start).
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x200B:
    case 0x202F:
    case 0x205F:
    case 0x2060:
    case 0x3000:
    case 0xFEFF:
        return ' ';
    default:
        return '?';
    }
}
