#pragma once

#include "quotescan.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The fields of one complete line as QuoteScan reads it, with a delimiter known. A field in quotes
// gives what stands between its quotes (a doubled quote gives one, a quote that is a character of
// it stays) and what follows its closing quote up to the delimiter; the blanks before its opening
// quote are dropped. Any other field is taken as it stands, its quotes too. A line on which a
// field in quotes is still open at its end is read as QuoteScan::closingOnEveryQuote reads it.
// The split keeps where in the line each field and each of its characters stood.
class LineFields
{
public:
    // Where a kept field stood in the line: from behind the delimiter before it (the line start) to
    // the delimiter after it (the line end), and the place of each of its characters, ascending.
    struct Place
    {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::span<const std::size_t> characters;
    };

    // Splits the line at the delimiter (0: the line is one field), keeping at most limit fields and
    // ignoring the rest of the line. Answers the number of fields of the line, limit + 1 for more.
    int split(std::string_view line, char delimiter, int limit);
    // The text of a kept field of the line split last; valid until the next split.
    char* field(int index) { return m_Text.data() + m_Starts[std::size_t(index)]; }
    // Where a kept field of the line split last stood; valid until the next split.
    Place place(int index) const;
    // The line split last ends inside a field in quotes that no quote closed: it took the rest of
    // the line.
    bool endsInOpenField() const { return m_EndsInOpenField; }

private:
    struct Sink;
    // Answers the scan at the end of the line.
    QuoteScan read(QuoteScan scan, std::string_view line, char delimiter, int limit);

    // The fields one after another, each ending in a zero, and the place in the line of each of
    // their characters (at the same index).
    std::string m_Text;
    std::vector<std::size_t> m_Places;
    // Where each kept field begins in the text, and where a field after the last kept one would.
    std::vector<std::size_t> m_Starts;
    // The place of the delimiter after each kept field, the line's length after the last one.
    std::vector<std::size_t> m_Ends;
    int m_Count = 0;
    bool m_EndsInOpenField = false;
};
