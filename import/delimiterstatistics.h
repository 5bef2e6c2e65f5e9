#pragma once

#include "gleanerglobal.h"
#include "openfieldlines.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Character counts of the lines of a CSV file, from which the column delimiter is guessed: the
// character that occurs equally often in every line, the usual delimiters preferred.
//
// Characters inside fields in quotes and the quotes themselves are not counted. The lines are read
// through OpenFieldLines as the reader reads them, the delimiter not known (QuoteScan::withoutDelimiter):
// a field in quotes begins with a quote where a field may begin whatever the delimiter, as in
// ;"Miete" or ; "Miete", and any other quote, such as the inch mark in Monitor 27" Zoll, is a
// character of its field. A field in quotes that goes on over line ends makes its lines one counted
// line; a line on which a field in quotes is not closed and that stands alone is counted as the
// reader splits it, every quote closing the field. A field refused as the reader refuses it leaves
// its first line uncounted, and the lines after it are counted again on their own.
//
// A line that begins with no field open is counted in the pass that tells whether a field goes on
// over its end, and one without a quote is counted as it stands, without a scan of its quotes.
class DelimiterStatistics : private OpenFieldLines::Handler
{
public:
    // Every count 0.
    void clear();
    // Counts one line as it was read, before it is split (lines that the reader joined come as one).
    void addLine(std::string_view line);
    void addLine(const char* line) { addLine(std::string_view(line ? line : "")); }
    // The last check after the file.
    void finish();
    // The proposal; 0 when there is none.
    char bestDelimiter() const;

private:
    static constexpr int lastCharacter = 126;
    using Counts = std::array<int32_t, 256>;

    bool takeCompleteLine(int lineNumber, std::string_view text) override;
    bool refuseOpenLine(int lineNumber, OpenFieldLines::Refusal why) override;
    // Counts what stands outside fields in quotes of a complete line that the scan has counted into
    // counts already (a field not closed counted as the reader splits it).
    static void countOutsideQuotes(std::string_view text, QuoteScan scan, Counts& counts);
    // Adds the counts of one complete line.
    void addCounts(Counts& counts);

    // 0: lines counted; 1 + c: candidate count of character c (its number in the first line, 0
    // once ruled out); 128 + c: running sum of c, added for odd and subtracted for even lines;
    // 255: the sign used for the last line.
    std::array<int32_t, 256> m_Entries {};
    OpenFieldLines m_OpenField;
};
