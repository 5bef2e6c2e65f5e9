#pragma once

#include "gleanerglobal.h"

#include <cstdint>
#include <string>

class YRNDate;

// A date of three numbers as bank files write it ("31.12.2024", "12/31/24", "12/25'05"). Whether
// day or month comes first is learnt from the data: the first date whose first number is 13 or
// more fixes day first, the first whose second number is 13 or more fixes month first, for all
// later dates of the import run (every run starts from an unknown order, see resetDateOrder). A
// text whose first number has four digits or more is written year first ("2018-12-06",
// "2019.04.19."): year, month, day, and it teaches nothing. Two-digit years up to the century
// window start are 20xx, the others 19xx.
class DateText
{
public:
    enum Order
    {
        OrderUnknown = 0,
        DayFirst = 1,
        MonthFirst = 2
    };

    explicit DateText(bool allowApostropheYear = false);

    void reset(bool allowApostropheYear);
    // The same, keeping the apostrophe rule.
    void reset();
    // Reads the text into the members and answers isValid. A null or empty text changes nothing.
    bool parse(const char* text);
    bool isValid() const;
    // The zero date when the text is no valid date.
    YRNDate toDate() const;
    // The three numbers as "%02d.%02d.%04d", in the order in which the file wrote them; a year-first
    // date as "%04d-%02d-%02d".
    std::string toText() const;
    // A date column's text that can be a date: it holds no letters and parses as a valid date in
    // the order learnt so far. Teaches nothing.
    static bool isReadableDate(const char* text);
    // The same, but while no order is learnt a date that is valid month first counts too: a file
    // teaches its order from the rows it books, so which rows those are is judged before.
    static bool isReadableDateInEitherOrder(const char* text);
    // Whether the text holds a letter (also those of code page 1252, from 0x80 upward): a word, not
    // a date. A date that is no valid date ("31.02.2024") holds none.
    static bool hasLetter(const char* text);
    // Teaches the order of day and month from a date that is read: only a text of digits and
    // separators (blanks, '.', '-', '/', with the apostrophe rule also '\'') that is a valid date in
    // the order it teaches. Answers whether the text is such a date.
    static bool learnOrder(const char* text, bool allowApostropheYear = false);
    // Forgets the learnt order; every import run calls it first, so no file teaches the next one.
    static void resetDateOrder();

    // The learnt order of day and month, one of Order; set at most once per import run.
    static int s_DateOrder;
    // The highest two-digit year that is read as 20xx.
    static uint16_t s_CenturyWindowStart;

    bool valid = true;
    // An apostrophe as second separator marks a two-digit year of the 2000s.
    bool allowApostropheYear = false;
    bool apostropheYear = false;
    // The text was written year first: year holds the year, first the month and second the day.
    bool yearFirst = false;
    // parse teaches the order of day and month (the readers' checks and conversions read without).
    bool learnsOrder = true;
    int first = 0;
    int second = 0;
    int year = 0;

private:
    void setComponent(int index, const std::string& digits);
    bool dayAndMonth(unsigned& day, unsigned& month) const;
};

// Reads an amount as banks write it: a number with thousands groups (points, commas, apostrophes or
// blanks before groups of three digits, one of them throughout) and a decimal separator guessed from its position (a
// comma or point that stands alone or differs from the groups ends the number; "1.234" is read as 1,234), and beside it
// only blanks, one sign before or behind ("-12,00", "12,00-"), one currency ("\x80", "EUR", "USD", "CHF", "\xA3", "$",
// "DM") and quotes around the whole. Anything else ("Monitor 24", "2\" 15 mm", "1.500 100", blanks only) is no amount:
// the answer is false and the amount 0.
bool readAmount(const char* text, double& amount);

// Whether readAmount takes the text.
bool isReadableAmount(const char* text);

// The amount that readAmount reads; 0 for a text that is no amount.
double parseAmount(const char* text);
