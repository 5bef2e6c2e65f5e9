#pragma once

#include <cstdint>

// The schema context of a data tree: the settings that hold for all of its values.
class YRNSchemaContext
{
public:
    static constexpr uint16_t defaultCenturyWindowStart = 30;

    // The highest two-digit year that is read as 20xx.
    uint16_t getCenturyWindowStart() const { return m_centuryWindowStart; }
    void setCenturyWindowStart(uint16_t year) { m_centuryWindowStart = year; }

private:
    uint16_t m_centuryWindowStart = defaultCenturyWindowStart;
};
