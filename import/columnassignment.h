#pragma once

#include "gleanerglobal.h"

#include <cstdint>
#include <vector>

// Which column of a CSV file (0-based) holds which booking field (Import::E_ImportField).
// Lookups take the first matching entry.
class GLEANER_EXPORT ColumnAssignment
{
public:
    struct Entry
    {
        int32_t column = 0;
        int32_t field = 0;
    };

    std::vector<Entry> m_Entries;
};
