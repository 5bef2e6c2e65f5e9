#include "datetext.h"

#include "yrndate.h"

#include <charconv>
#include <cmath>
#include <cstdio>

int DateText::s_DateOrder = DateText::OrderUnknown;
uint16_t DateText::s_CenturyWindowStart = 30;

namespace {

// The value of a run of digits; long runs stay at a value beyond every date instead of overflowing.
int numberOf(const std::string& digits)
{
    int value = 0;
    for (const char digit : digits) {
        if (value > 99999999)
            return value;
        value = value * 10 + (digit - '0');
    }
    return value;
}

} // namespace

DateText::DateText(bool allowApostropheYear)
{
    reset(allowApostropheYear);
}

void DateText::reset(bool allowApostrophe)
{
    valid = true;
    first = second = year = 0;
    apostropheYear = false;
    yearFirst = false;
    allowApostropheYear = allowApostrophe;
}

void DateText::reset()
{
    reset(allowApostropheYear);
}

bool DateText::parse(const char* text)
{
    if (!text || !*text)
        return false;
    int index = 0;
    std::string digits;
    for (const char* position = text; *position; ++position) {
        const char character = *position;
        if (character >= '0' && character <= '9') {
            digits += character;
            continue;
        }
        if (character == '\'') {
            if (index == 1 && allowApostropheYear)
                apostropheYear = true;
        } else if (character != '-' && character != '.' && character != '/') {
            continue;
        }
        setComponent(index, digits);
        digits.clear();
        if (index < 3)
            ++index;
    }
    if (index < 2)
        valid = false;
    else if (index == 2)
        setComponent(2, digits);
    return isValid();
}

void DateText::setComponent(int index, const std::string& digits)
{
    const int number = numberOf(digits);
    if (index == 0)
        yearFirst = digits.size() >= 4;
    if (yearFirst) {
        // Year, month, day: the order of day and month is plain, nothing is learnt.
        if (index == 0)
            year = number;
        else if (index == 1)
            first = number;
        else if (index == 2)
            second = number;
        return;
    }
    switch (index) {
    case 0:
        first = number;
        if (number >= 13) {
            if (s_DateOrder == OrderUnknown)
                s_DateOrder = DayFirst;
            if (s_DateOrder == MonthFirst)
                valid = false;
        }
        break;
    case 1:
        second = number;
        if (number >= 13) {
            if (s_DateOrder == OrderUnknown)
                s_DateOrder = MonthFirst;
            if (s_DateOrder == DayFirst)
                valid = false;
        }
        break;
    case 2:
        year = number;
        if (digits.size() >= 3)
            break;
        if (allowApostropheYear && apostropheYear)
            year += 2000;
        if (year <= int(s_CenturyWindowStart))
            year += 2000;
        else if (year < 100)
            year += 1900;
        break;
    default:
        break;
    }
}

bool DateText::dayAndMonth(unsigned& day, unsigned& month) const
{
    if (!valid)
        return false;
    if (yearFirst) {
        day = unsigned(second);
        month = unsigned(first);
    } else if (s_DateOrder == MonthFirst) {
        day = unsigned(second);
        month = unsigned(first);
    } else {
        day = unsigned(first);
        month = unsigned(second);
    }
    return YRNDate::DayWithinMonth(month, day, unsigned(year)) != 0;
}

bool DateText::isValid() const
{
    unsigned day = 0;
    unsigned month = 0;
    return dayAndMonth(day, month);
}

YRNDate DateText::toDate() const
{
    unsigned day = 0;
    unsigned month = 0;
    if (!dayAndMonth(day, month))
        return YRNDate(0, 0, 0);
    return YRNDate(day, month, unsigned(year));
}

std::string DateText::toText() const
{
    char buffer[64];
    if (yearFirst)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", year, first, second);
    else
        std::snprintf(buffer, sizeof buffer, "%02d.%02d.%04d", first, second, year);
    return buffer;
}

bool DateText::isReadableDate(const char* text)
{
    if (!text)
        return false;
    for (const char* position = text; *position; ++position) {
        const unsigned char character = static_cast<unsigned char>(*position);
        // Letters, also those of code page 1252 (from 0x80 upward), mean a word, not a date.
        if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || character >= 0x80)
            return false;
    }
    DateText date(false);
    return date.parse(text);
}

void DateText::resetDateOrder()
{
    s_DateOrder = OrderUnknown;
}

bool isReadableAmount(const char* text)
{
    if (!text)
        return false;
    for (const char* position = text; *position; ++position) {
        if (*position >= '0' && *position <= '9')
            return true;
    }
    return false;
}

double parseAmount(const char* text)
{
    if (!text)
        return 0.0;
    std::string kept;
    for (const char* position = text; *position; ++position) {
        const char character = *position;
        if ((character >= '0' && character <= '9') || character == ',' || character == '-' || character == '.')
            kept += character;
    }
    // Bank files write debits with a trailing minus ("12,00-"): the amount is negative.
    const std::size_t lastDigit = kept.find_last_of("0123456789");
    if (lastDigit != std::string::npos && kept.find('-', lastDigit) != std::string::npos) {
        kept.resize(lastDigit + 1);
        if (kept.find('-') == std::string::npos)
            kept.insert(0, 1, '-');
    }
    char decimalSeparator = 0;
    bool commaSeen = false;
    bool pointSeen = false;
    for (std::size_t offset = 0; offset < kept.size() && !decimalSeparator; ++offset) {
        const char character = kept[kept.size() - 1 - offset];
        if (character == ',') {
            if (!commaSeen && offset == 2)
                decimalSeparator = ',';
            commaSeen = true;
        } else if (character == '.') {
            if (!pointSeen && offset == 2)
                decimalSeparator = '.';
            pointSeen = true;
        }
    }
    if (!decimalSeparator) {
        const bool hasPoint = kept.find('.') != std::string::npos;
        const bool hasComma = kept.find(',') != std::string::npos;
        decimalSeparator = hasPoint && !hasComma ? '.' : ',';
    }
    std::string number;
    for (const char character : kept) {
        if (character == decimalSeparator)
            number += '.';
        else if (character != ',' && character != '.')
            number += character;
    }
    double value = 0.0;
    const char* begin = number.data();
    const char* end = begin + number.size();
    const std::from_chars_result result = std::from_chars(begin, end, value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double: beyond every amount, with its sign so that range checks refuse it.
        // Too small: nothing.
        const std::size_t firstNonZero = number.find_first_of("123456789");
        const std::size_t point = number.find('.');
        if (firstNonZero == std::string::npos || (point != std::string::npos && firstNonZero > point))
            return 0.0;
        return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (result.ec != std::errc())
        return 0.0;
    return value;
}
