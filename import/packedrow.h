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
    // The text of one field; null outside the row's fields.
    const char* field(int index) const
    {
        return index >= 0 && index < count() ? m_Texts.data() + m_Offsets[std::size_t(index)] : nullptr;
    }

private:
    std::string m_Texts;
    std::vector<std::size_t> m_Offsets;
};
