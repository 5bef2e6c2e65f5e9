/*
 * Builds tagged values, turns them into text and reads them back. A constructor sets the type tag
 * and the one member that goes with it; truth values share the integer member and amounts share
 * the floating-point member. The read methods test the tag before they touch the result, while
 * asString picks the text form by tag and leaves real numbers and amounts to formatNumber.
 */
#include "datatype.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

std::string formatNumber(double number, bool grouped, uint16_t precision)
{
    // Infinity and NaN have no display form here and give an empty text.
    if (!std::isfinite(number))
        return std::string();
    // Together with the cap of 15 decimals the buffer holds the largest double, which has 309
    // digits before the point.
    const int decimals = precision > 15 ? 15 : int(precision);
    // Independent of the C locale, which may use a decimal comma.
    char buffer[400];
    const std::to_chars_result converted
        = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals);
    if (converted.ec != std::errc())
        return std::string();
    std::string text(buffer, converted.ptr);
    bool negative = !text.empty() && text[0] == '-';
    if (negative)
        text.erase(0, 1);
    // A value that rounds to zero loses its sign: -0.004 with two decimals is converted to "-0.00"
    // and shown as "0,00".
    if (text.find_first_not_of("0.") == std::string::npos)
        negative = false;
    const std::size_t point = text.find('.');
    std::string integerPart = point == std::string::npos ? text : text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point + 1);
    if (grouped) {
        // Points are inserted from the right, so positions still to come do not shift: "1234567"
        // gets one at 4, then at 1, giving "1.234.567".
        for (std::ptrdiff_t position = std::ptrdiff_t(integerPart.size()) - 3; position > 0; position -= 3)
            integerPart.insert(std::size_t(position), 1, '.');
    }
    std::string result = negative ? "-" : "";
    result += integerPart;
    if (!fraction.empty())
        result += "," + fraction;
    return result;
}

} // namespace

DataType::DataType(const std::string& text)
    : m_type(String)
    , m_text(text)
{ }

// A null pointer gives an empty text value, which still counts as valid, unlike a
// default-constructed one.
DataType::DataType(const char* text)
    : m_type(String)
    , m_text(text ? text : "")
{ }

DataType::DataType(const YRNDate& date)
    : m_type(Date)
    , m_date(date)
{ }

DataType::DataType(const YRNCurrency& amount)
    : m_type(Currency)
    , m_number(amount.amount())
{ }

DataType::DataType(double number)
    : m_type(Double)
    , m_number(number)
{ }

DataType::DataType(bool truth)
    : m_type(Bool)
    , m_integer(truth ? 1 : 0)
{ }

DataType::DataType(int number)
    : m_type(Integer)
    , m_integer(number)
{ }

DataType::DataType(long number)
    : m_type(Integer)
    , m_integer(number)
{ }

DataType::DataType(long long number)
    : m_type(Integer)
    , m_integer(number)
{ }

// Assigning a whole new value also resets the number and date members, which the defaulted
// comparison takes into account.
DataType& DataType::operator=(const std::string& text)
{
    *this = DataType(text);
    return *this;
}

std::string DataType::asString(bool grouped, uint16_t precision) const
{
    switch (m_type) {
    case Empty:
        return std::string();
    case Integer:
        return std::to_string(m_integer);
    case Double:
    case Currency:
        return formatNumber(m_number, grouped, precision);
    case String:
        return m_text;
    case Date: {
        if (m_date.isZero())
            return std::string();
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%02u.%02u.%04u", m_date.day(), m_date.month(), m_date.year());
        return buffer;
    }
    case Bool:
        return m_integer ? "1" : "0";
    }
    return std::string();
}

std::string DataType::getString() const
{
    return asString(false, 2);
}

// The range is tested on the wide integer before narrowing, so 3000000000 is refused rather than
// cut off.
bool DataType::get(int& result) const
{
    if ((m_type != Integer && m_type != Bool) || m_integer < INT_MIN || m_integer > INT_MAX)
        return false;
    result = int(m_integer);
    return true;
}

bool DataType::get(long& result) const
{
    if (m_type != Integer && m_type != Bool)
        return false;
    result = long(m_integer);
    return true;
}

bool DataType::get(long long& result) const
{
    if (m_type != Integer && m_type != Bool)
        return false;
    result = m_integer;
    return true;
}

// Truth values are refused here although the integer reads accept them.
bool DataType::getDouble(double& result) const
{
    if (m_type == Integer) {
        result = double(m_integer);
        return true;
    }
    if (m_type != Double && m_type != Currency)
        return false;
    result = m_number;
    return true;
}

bool DataType::getDate(YRNDate& result) const
{
    if (m_type != Date)
        return false;
    result = m_date;
    return true;
}

// Strict on the type: an integer 1 is not taken as true.
bool DataType::getBool(bool& result) const
{
    if (m_type != Bool)
        return false;
    result = m_integer != 0;
    return true;
}
