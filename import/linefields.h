#pragma once

#include "quotescan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The fields of one complete line as QuoteScan reads it, with a delimiter known. A field in quotes
// gives what stands between its quotes (a doubled quote gives one, a quote that is a character of
// it stays) and what follows its closing quote up to the delimiter; the blanks before its opening
// quote are dropped. Any other field is taken as it stands, its quotes too. A line on which a
// field in quotes is still open at its end is read as QuoteScan::closingOnEveryQuote reads it.
class LineFields
{
public:
    // Splits the line at the delimiter (0: the line is one field), keeping at most limit fields and
    // ignoring the rest of the line. Answers the number of fields of the line, limit + 1 for more.
    int split(std::string_view line, char delimiter, int limit);
    // The text of a kept field of the line split last; valid until the next split.
    char* field(int index) { return m_Text.data() + m_Starts[std::size_t(index)]; }
    // The line split last ends inside a field in quotes that no quote closed: it took the rest of
    // the line.
    bool endsInOpenField() const { return m_EndsInOpenField; }

private:
    struct Sink;
    // Answers the scan at the end of the line.
    QuoteScan read(QuoteScan scan, std::string_view line, char delimiter, int limit);

    std::string m_Text;
    std::vector<std::size_t> m_Starts;
    int m_Count = 0;
    bool m_EndsInOpenField = false;
};
