#include "droppedcharacters.h"

#include "openfieldlines.h"

#include <utility>

void DroppedCharacters::add(int lineNumber, std::vector<Character>&& characters)
{
    if (!characters.empty())
        m_Lines[lineNumber] = std::move(characters);
}

bool DroppedCharacters::inText(int firstLine, std::string_view text) const
{
    if (m_Lines.empty())
        return false;
    int lineNumber = firstLine;
    for (std::size_t position = 0;; ++position) {
        if (m_Lines.count(lineNumber) != 0)
            return true;
        position = text.find('\n', position);
        if (position == std::string_view::npos)
            return false;
        ++lineNumber;
    }
}

bool DroppedCharacters::valueText(int firstLine, std::string_view text, std::size_t begin, std::size_t end,
    const std::vector<std::size_t>& kept, std::string& value) const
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
    const std::vector<Character>* lineDropped = nullptr;
    std::size_t next = 0;
    const auto enterLine = [&]() {
        const auto found = m_Lines.find(lineNumber);
        lineDropped = found == m_Lines.end() ? nullptr : &found->second;
        next = 0;
    };
    enterLine();
    for (std::size_t position = begin; position <= end; ++position) {
        // The characters dropped before the byte at the position (at the end: before the delimiter or
        // the line end).
        if (lineDropped) {
            const std::size_t offset = position - lineStart;
            while (next < lineDropped->size() && (*lineDropped)[next].position < offset)
                ++next;
            for (; next < lineDropped->size() && (*lineDropped)[next].position == offset; ++next) {
                result += valueCharacter((*lineDropped)[next].code);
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
            enterLine();
        }
    }
    if (!dropped)
        return false;
    value = std::move(result);
    return true;
}

namespace {

// Follows a scan of QuoteScan to the places of the characters it hands on: every byte of the text
// but the quotes that open and close fields and the first of a doubled quote is handed on, in
// order, so each character handed on is the next byte equal to it, quotes skipped.
struct FieldPlaces
{
    FieldPlaces(std::string_view line, char delimiterOfLine, int columnOfField, bool closingOnEveryQuote)
        : text(line)
        , delimiter(static_cast<unsigned char>(delimiterOfLine))
        , column(columnOfField)
        , everyQuoteCloses(closingOnEveryQuote)
    { }

    std::string_view text;
    unsigned char delimiter;
    int column;
    bool everyQuoteCloses;
    std::size_t cursor = 0;
    int field = 0;
    std::size_t begin = 0;
    std::size_t end = std::string_view::npos;
    std::vector<std::size_t> kept;

    std::size_t take(char character)
    {
        while (cursor < text.size() && text[cursor] != character)
            ++cursor;
        return cursor++;
    }
    void outside(unsigned char character)
    {
        const std::size_t place = take(char(character));
        if (character == delimiter && delimiter != 0) {
            if (field == column)
                end = place;
            ++field;
            if (field == column)
                begin = place + 1;
            return;
        }
        if (field == column)
            kept.push_back(place);
    }
    void inside(char character)
    {
        const std::size_t place = take(character);
        // A doubled quote is one quote of the field.
        if (character == '"' && !everyQuoteCloses && cursor < text.size() && text[cursor] == '"')
            ++cursor;
        if (field == column)
            kept.push_back(place);
    }
    // As in LineFields, the blanks before the opening quote are no part of the field.
    void opened()
    {
        take('"');
        if (field == column)
            kept.clear();
    }
};

} // namespace

bool DroppedCharacters::fieldValueText(
    int firstLine, std::string_view text, char delimiter, int column, std::string& value) const
{
    if (column < 0 || !inText(firstLine, text))
        return false;
    // Read as LineFields::split reads: a line on which a field in quotes stays open is read again
    // with every quote closing its field.
    FieldPlaces places(text, delimiter, column, false);
    QuoteScan scan(delimiter);
    scan.scan(text, places);
    if (scan.isInQuotedField()) {
        places = FieldPlaces(text, delimiter, column, true);
        QuoteScan again = QuoteScan(delimiter).closingOnEveryQuote();
        again.scan(text, places);
    }
    if (places.field < column)
        return false;
    if (places.field == column)
        places.end = text.size();
    return valueText(firstLine, text, places.begin, places.end, places.kept, value);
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
