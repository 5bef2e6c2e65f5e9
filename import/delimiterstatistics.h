#pragma once

#include "gleanerglobal.h"

#include <array>
#include <cstdint>

// Character counts of the lines of a CSV file, from which the column delimiter is guessed: the
// character that occurs equally often in every line, the usual delimiters preferred.
class DelimiterStatistics
{
public:
    // Every count 0.
    void clear();
    // Counts one line as it was read, before it is split; characters inside double quotes and the
    // quotes themselves are not counted.
    void addLine(const char* line);
    // The last check after the file.
    void finish();
    // The proposal; 0 when there is none.
    char bestDelimiter() const;

private:
    // 0: lines counted; 1 + c: candidate count of character c (its number in the first line, 0
    // once ruled out); 128 + c: running sum of c, added for odd and subtracted for even lines;
    // 255: the sign used for the last line.
    std::array<int32_t, 256> m_Entries {};
};
