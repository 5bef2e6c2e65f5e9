/*
 * Measures all fields first, then appends them to one string. Offsets are kept instead of
 * pointers, so they also hold in a copy of the row.
 */
#include "packedrow.h"

#include <cstring>

PackedRow::PackedRow(char** fields, int count)
{
    std::size_t total = 0;
    for (int index = 0; index < count; ++index)
        total += (fields[index] ? std::strlen(fields[index]) : 0) + 1;
    m_Texts.reserve(total);
    m_Offsets.reserve(std::size_t(count > 0 ? count : 0));
    // A null field becomes an empty text: "ab", null and "c" take 6 characters, at offsets 0, 3
    // and 4.
    for (int index = 0; index < count; ++index) {
        m_Offsets.push_back(m_Texts.size());
        if (fields[index])
            m_Texts += fields[index];
        m_Texts += '\0';
    }
}

std::vector<const char*> PackedRow::fields() const
{
    std::vector<const char*> result;
    result.reserve(m_Offsets.size());
    for (const std::size_t offset : m_Offsets)
        result.push_back(m_Texts.data() + offset);
    return result;
}
