#pragma once

#include <string>
#include <vector>

// A copy of one split line in a single allocation: the field texts one after the other, each
// with its terminating zero.
class PackedRow
{
public:
    PackedRow(char** fields, int count);

    int count() const { return int(m_Offsets.size()); }
    // Pointers to the field texts; valid while the row lives unchanged.
    std::vector<const char*> fields() const;

private:
    std::string m_Texts;
    std::vector<std::size_t> m_Offsets;
};
