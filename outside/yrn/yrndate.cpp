/*
 * Holds day, month and year as given and checks on request, by month length and leap year, whether
 * they name a real day.
 */
#include "yrndate.h"

YRNDate::YRNDate(unsigned day, unsigned month, unsigned year)
    : m_day(day)
    , m_month(month)
    , m_year(year)
{ }

int YRNDate::DayWithinMonth(unsigned month, unsigned day, unsigned year)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return 0;
    static const unsigned daysOfMonth[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    unsigned days = daysOfMonth[month - 1];
    // 1900 is no leap year, 2000 is one.
    const bool leapYear = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && leapYear)
        days = 29;
    return day <= days ? 1 : 0;
}
