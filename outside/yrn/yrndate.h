#pragma once

// A calendar date of the data manager as day, month and year. The zero date (all three 0) stands
// for "no date"; it is what an empty YRNDate holds.
class YRNDate
{
public:
    YRNDate() = default;
    YRNDate(unsigned day, unsigned month, unsigned year);

    unsigned day() const { return m_day; }
    unsigned month() const { return m_month; }
    unsigned year() const { return m_year; }
    bool isZero() const { return m_day == 0 && m_month == 0 && m_year == 0; }
    // Whether the date names a day of the Gregorian calendar (years 1 to 9999).
    bool isValid() const { return DayWithinMonth(m_month, m_day, m_year) != 0; }

    // Non-zero when the day exists in that month of that year (years 1 to 9999).
    static int DayWithinMonth(unsigned month, unsigned day, unsigned year);

    bool operator==(const YRNDate& other) const = default;

private:
    unsigned m_day = 0;
    unsigned m_month = 0;
    unsigned m_year = 0;
};
