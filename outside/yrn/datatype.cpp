#include "datatype.h"

DataType::DataType(const std::string& text)
    : m_valid(true)
    , m_text(text)
{ }

std::string DataType::asString(bool /*flag*/, int /*precision*/) const
{
    return m_text;
}
