#pragma once

#include "gleanerglobal.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Character counts of the lines of a CSV file, from which the column delimiter is guessed: the
// character that occurs equally often in every line, the usual delimiters preferred.
//
// Characters inside quoted fields and the quotes themselves are not counted. A quoted field begins
// with a quote where a field may begin whatever the delimiter: at the start of the line or after a
// character that is no letter or digit (umlauts count as letters; spaces between them skipped), as
// in ;"Miete" or ; "Miete".
// Any other quote outside a quoted field, such as the inch mark in Monitor 27" Zoll, is a character
// of its field and opens nothing. A quoted field still open at the end of a line goes on in the
// next lines, which are counted with it as one line, as the reader joins them; one that is not
// closed within the longest line or until the end of the file leaves its first line uncounted, and
// the lines after it are counted again on their own.
class DelimiterStatistics
{
public:
    // Every count 0.
    void clear();
    // Counts one line as it was read, before it is split (lines that the reader joined come as one).
    void addLine(const char* line);
    // The last check after the file.
    void finish();
    // The proposal; 0 when there is none.
    char bestDelimiter() const;

private:
    static constexpr int lastCharacter = 126;

    // Reads the line into the line being read; true when a quoted field is open beyond the longest line.
    bool takeLine(const char* line);
    // Counts the characters of the text into the line being read, following its quotes.
    void scan(const char* text);
    // The line being read is complete: its counts go into the statistics.
    void countLine();
    // A new line is read from its start.
    void startLine();
    // The line where the open quoted field began is left out, and the lines after it are read again.
    void dropOpenLine();

    // 0: lines counted; 1 + c: candidate count of character c (its number in the first line, 0
    // once ruled out); 128 + c: running sum of c, added for odd and subtracted for even lines;
    // 255: the sign used for the last line.
    std::array<int32_t, 256> m_Entries {};
    // The line being read: its counts so far, whether a quoted field is open at its end and the
    // last character outside quoted fields that was no blank (0 at the start of the line).
    std::array<int32_t, lastCharacter + 1> m_LineCounts {};
    bool m_InQuotes = false;
    unsigned char m_Previous = 0;
    // The lines of a quoted field still open, and their length joined by line feeds.
    std::vector<std::string> m_OpenLines;
    std::size_t m_OpenLength = 0;
};
