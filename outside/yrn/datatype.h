#pragma once

#include "yrncurrency.h"
#include "yrndate.h"

#include <cstdint>
#include <string>

// A value of the data manager: empty, or one integer, real number, amount of money, text (8-bit,
// code page 1252), date or truth value. Values are copied freely.
class DataType
{
public:
    enum Types
    {
        Empty = 0,
        Integer = 1,
        Double = 2,
        Currency = 3,
        String = 4,
        Date = 5,
        Bool = 6
    };

    DataType() = default;
    explicit DataType(const std::string& text);
    explicit DataType(const char* text);
    explicit DataType(const YRNDate& date);
    explicit DataType(const YRNCurrency& amount);
    explicit DataType(double number);
    explicit DataType(bool truth);
    explicit DataType(int number);
    explicit DataType(long number);
    explicit DataType(long long number);
    DataType& operator=(const std::string& text);

    // Whether the value holds anything.
    bool valid() const { return m_type != Empty; }
    Types getType() const { return m_type; }

    // The display text: texts as they are; numbers and amounts with a decimal comma and the given
    // number of decimals (grouped by points when grouped is set); integers in decimal; dates as
    // dd.mm.yyyy (the zero date as an empty text); truth values as 1 or 0; empty values as "".
    std::string asString(bool grouped = false, uint16_t precision = 2) const;
    // The text of a text value, otherwise the display text.
    std::string getString() const;

    // Integer reads answer true for integers and truth values in range; false, result unchanged, else.
    bool get(int& result) const;
    bool get(long& result) const;
    bool get(long long& result) const;
    // True for real numbers, amounts and integers.
    bool getDouble(double& result) const;
    bool getDate(YRNDate& result) const;
    bool getBool(bool& result) const;

    bool operator==(const DataType& other) const = default;

private:
    Types m_type = Empty;
    long long m_integer = 0;
    double m_number = 0.0;
    std::string m_text;
    YRNDate m_date;
};
