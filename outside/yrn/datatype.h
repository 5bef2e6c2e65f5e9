#pragma once

#include <string>

// One item of a tax-case file's summary: whether it exists, and its text (8-bit, code page 1252).
class DataType
{
public:
    DataType() = default;
    explicit DataType(const std::string& text);

    bool valid() const { return m_valid; }
    // The item's text. The flag and the precision are accepted for the callers that pass them; every
    // item of the stand-in is text already.
    std::string asString(bool flag = false, int precision = 2) const;

private:
    bool m_valid = false;
    std::string m_text;
};
