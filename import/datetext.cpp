#include "datetext.h"

#include "yrndate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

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
            if (s_DateOrder == OrderUnknown && learnsOrder)
                s_DateOrder = DayFirst;
            if (s_DateOrder == MonthFirst)
                valid = false;
        }
        break;
    case 1:
        second = number;
        if (number >= 13) {
            if (s_DateOrder == OrderUnknown && learnsOrder)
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

bool DateText::hasLetter(const char* text)
{
    if (!text)
        return false;
    for (const char* position = text; *position; ++position) {
        const unsigned char character = static_cast<unsigned char>(*position);
        if ((character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') || character >= 0x80)
            return true;
    }
    return false;
}

bool DateText::isReadableDate(const char* text)
{
    if (!text || hasLetter(text))
        return false;
    DateText date(false);
    date.learnsOrder = false;
    return date.parse(text);
}

bool DateText::isReadableDateInEitherOrder(const char* text)
{
    if (!text || hasLetter(text))
        return false;
    DateText date(false);
    date.learnsOrder = false;
    if (date.parse(text))
        return true;
    // Read day first while the order is open; month first it may be valid all the same.
    return s_DateOrder == OrderUnknown && date.valid && !date.yearFirst
        && YRNDate::DayWithinMonth(unsigned(date.first), unsigned(date.second), unsigned(date.year)) != 0;
}

bool DateText::learnOrder(const char* text, bool allowApostropheYear)
{
    if (!text)
        return false;
    bool digit = false;
    for (const char* position = text; *position; ++position) {
        const char character = *position;
        if (character >= '0' && character <= '9')
            digit = true;
        else if (character != '.' && character != '-' && character != '/' && character != ' ' && character != '\t'
            && !(character == '\'' && allowApostropheYear))
            return false;
    }
    if (!digit)
        return false;
    // A date that is no date in the order it would teach ("31.02.2024") teaches nothing.
    const int orderBefore = s_DateOrder;
    DateText date(allowApostropheYear);
    if (date.parse(text))
        return true;
    s_DateOrder = orderBefore;
    return false;
}

void DateText::resetDateOrder()
{
    s_DateOrder = OrderUnknown;
}

namespace {

bool isAmountBlank(char character)
{
    // Blank, tab and the no-break space of code page 1252.
    return character == ' ' || character == '\t' || character == '\xA0';
}

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// A sign or a currency written beside the number at position: its length, 0 for none.
std::size_t signOrCurrency(std::string_view text, std::size_t position, bool& negative, bool& sign, bool& currency)
{
    const std::string_view rest = text.substr(position);
    // No sign or currency begins with a digit: the number itself, mostly.
    if (rest.empty() || isDigit(rest[0]))
        return 0;
    if (rest[0] == '-' || rest[0] == '+') {
        if (sign)
            return 0;
        sign = true;
        negative = negative || rest[0] == '-';
        return 1;
    }
    if (currency)
        return 0;
    // The euro sign in code page 1252 and in UTF-8, the pound sign and the dollar sign.
    static constexpr std::string_view signs[] = { "\x80", "\xE2\x82\xAC", "\xA3", "$" };
    for (const std::string_view symbol : signs) {
        if (rest.substr(0, symbol.size()) == symbol) {
            currency = true;
            return symbol.size();
        }
    }
    static constexpr std::string_view codes[] = { "EUR", "USD", "CHF", "DM" };
    for (const std::string_view code : codes) {
        if (rest.size() < code.size())
            continue;
        bool same = true;
        for (std::size_t index = 0; index < code.size() && same; ++index)
            same = (rest[index] & ~0x20) == code[index];
        // A code is a word of its own: "EURO" or "DMX" is no currency.
        const bool letterBehind = rest.size() > code.size()
            && ((rest[code.size()] >= 'A' && rest[code.size()] <= 'Z')
                || (rest[code.size()] >= 'a' && rest[code.size()] <= 'z'));
        if (same && !letterBehind) {
            currency = true;
            return code.size();
        }
    }
    return 0;
}

// Skips signs, currencies and blanks from position on.
std::size_t skipBeside(std::string_view text, std::size_t position, bool& negative, bool& sign, bool& currency)
{
    for (;;) {
        while (position < text.size() && isAmountBlank(text[position]))
            ++position;
        const std::size_t length = signOrCurrency(text, position, negative, sign, currency);
        if (length == 0)
            return position;
        position += length;
    }
}

bool isGroupSeparator(char character)
{
    // Points, commas, apostrophes (also the typographic one of code page 1252) and blanks group
    // thousands; only a point or a comma can end the whole number.
    return character == '.' || character == ',' || character == '\'' || character == '\x92' || isAmountBlank(character);
}

// The value of a number as the C locale writes it ("-1234.56") of at most 15 digits: the digits as
// a whole number divided by the power of ten of the decimals, both exact in a double, so the one
// rounding gives what std::from_chars gives. False for any other text.
bool exactAmount(std::string_view number, double& amount)
{
    const bool negative = !number.empty() && number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    long long digits = 0;
    int count = 0;
    int decimals = -1;
    for (const char character : number) {
        if (character == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (!isDigit(character) || ++count > 15)
            return false;
        digits = digits * 10 + (character - '0');
        decimals += decimals >= 0 ? 1 : 0;
    }
    if (count == 0)
        return false;
    static constexpr double powers[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
    const double value = double(digits) / powers[decimals < 0 ? 0 : decimals];
    amount = negative ? -value : value;
    return true;
}

// The number as the C locale writes it ("-1234.56") from digits with separators ("1.234,56"); empty
// when the separators do not stand as thousands groups and one decimal separator do.
std::string plainNumber(std::string_view body, bool negative)
{
    // The runs of digits and the separator in front of each run after the first; on the stack for
    // any number an account holds, on the heap beyond.
    std::size_t separatorCount = 0;
    for (const char character : body)
        separatorCount += isDigit(character) ? 0 : 1;
    std::array<std::string_view, 32> runBuffer;
    std::array<char, 32> separatorBuffer;
    std::vector<std::string_view> runHeap;
    std::vector<char> separatorHeap;
    std::string_view* runs = runBuffer.data();
    char* separators = separatorBuffer.data();
    if (separatorCount >= separatorBuffer.size()) {
        runHeap.resize(separatorCount + 1);
        separatorHeap.resize(separatorCount);
        runs = runHeap.data();
        separators = separatorHeap.data();
    }
    std::size_t runCount = 0;
    std::size_t start = 0;
    for (std::size_t position = 0; position <= body.size(); ++position) {
        if (position < body.size() && isDigit(body[position]))
            continue;
        runs[runCount++] = body.substr(start, position - start);
        // Every blank is one kind of separator, so is every apostrophe.
        if (position < body.size())
            separators[runCount - 1] = isAmountBlank(body[position]) ? ' '
                : body[position] == '\x92'                           ? '\''
                                                                     : body[position];
        start = position + 1;
    }
    std::string number = negative ? "-" : "";
    if (separatorCount == 0) {
        number += body;
        return number;
    }
    // The last separator ends the number when it differs from the others or stands alone, and it
    // is a point or a comma; "1.234" is 1,234 as before, "1.234.567" groups.
    const char last = separators[separatorCount - 1];
    bool sameBefore = true;
    for (std::size_t index = 0; index + 1 < separatorCount; ++index)
        sameBefore = sameBefore && separators[index] == separators[0];
    const bool decimal = (last == '.' || last == ',') && sameBefore && (separatorCount == 1 || separators[0] != last);
    const std::size_t groupCount = decimal ? separatorCount - 1 : separatorCount;
    // A number groups its thousands with one separator throughout: "1.500 100" is two numbers.
    if (!decimal && std::count(separators, separators + separatorCount, separators[0]) != std::ptrdiff_t(groupCount))
        return std::string();
    // Thousands: one to three digits, then groups of exactly three.
    if (groupCount > 0 && (runs[0].empty() || runs[0].size() > 3))
        return std::string();
    for (std::size_t index = 1; index <= groupCount; ++index) {
        if (runs[index].size() != 3)
            return std::string();
    }
    if (decimal && runs[runCount - 1].empty())
        return std::string();
    for (std::size_t index = 0; index <= groupCount; ++index)
        number += runs[index];
    if (decimal) {
        if (runs[groupCount].empty())
            number += '0';
        number += '.';
        number += runs[runCount - 1];
    }
    return number;
}

} // namespace

bool readAmount(const char* text, double& amount)
{
    amount = 0.0;
    if (!text)
        return false;
    std::string_view view(text);
    // Blanks and one pair of quotes around the whole text.
    const auto trim = [](std::string_view& part) {
        while (!part.empty() && isAmountBlank(part.front()))
            part.remove_prefix(1);
        while (!part.empty() && isAmountBlank(part.back()))
            part.remove_suffix(1);
    };
    trim(view);
    if (view.size() >= 2 && (view.front() == '"' || view.front() == '\'') && view.back() == view.front()) {
        view = view.substr(1, view.size() - 2);
        trim(view);
    }
    bool negative = false;
    bool signBefore = false;
    bool currency = false;
    std::size_t position = skipBeside(view, 0, negative, signBefore, currency);
    const std::size_t bodyStart = position;
    std::size_t bodyEnd = position;
    // Digits with separators between them; a separator counts only with a digit behind it.
    while (position < view.size()) {
        if (isDigit(view[position])) {
            bodyEnd = ++position;
            continue;
        }
        if (isGroupSeparator(view[position]) && position + 1 < view.size() && isDigit(view[position + 1])
            && (position > bodyStart || view[position] == '.' || view[position] == ',')) {
            ++position;
            continue;
        }
        break;
    }
    // A minus before the number and another one behind it ("-12,00-") are one sign, as before.
    bool signBehind = false;
    bool negativeBehind = false;
    position = skipBeside(view, bodyEnd, negativeBehind, signBehind, currency);
    if (bodyEnd == bodyStart || position != view.size())
        return false;
    if (signBefore && signBehind && !(negative && negativeBehind))
        return false;
    const std::string number = plainNumber(view.substr(bodyStart, bodyEnd - bodyStart), negative || negativeBehind);
    if (number.empty())
        return false;
    const char* begin = number.data();
    const char* end = begin + number.size();
    if (exactAmount(number, amount))
        return true;
    const std::from_chars_result result = std::from_chars(begin, end, amount);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large for a double: beyond every amount, with its sign so that range checks refuse it.
        // Too small: nothing.
        const std::size_t firstNonZero = number.find_first_of("123456789");
        const std::size_t point = number.find('.');
        if (firstNonZero == std::string::npos || (point != std::string::npos && firstNonZero > point))
            amount = 0.0;
        else
            amount = number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (result.ec != std::errc() || result.ptr != end) {
        amount = 0.0;
        return false;
    }
    return true;
}

bool isReadableAmount(const char* text)
{
    double amount = 0.0;
    return readAmount(text, amount);
}

double parseAmount(const char* text)
{
    double amount = 0.0;
    readAmount(text, amount);
    return amount;
}
