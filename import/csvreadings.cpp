/*
 * Sorts the fields of a row from the amount field on by what they hold, and builds from them up to
 * three readings of the line: as it stands, and with the amount moved one or two fields to the
 * right. Each field is classified once, and every reading then looks at the same results through
 * its own shift. A reading carries its facts, width, balances and movements as plain numbers, so
 * comparing explanations needs no text. Once a reading is chosen, amountOf fetches the text of its
 * amount from the row.
 */
#include "csvreadings.h"

#include "datetext.h"
#include "importfilebase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CsvReadings {

namespace {

bool isBlankCharacter(char character)
{
    return character == ' ' || character == '\t';
}

bool isDecimalDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool isAsciiLetter(char character)
{
    return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

// How an amount is written: a decimal separator with one or two digits after it (comma 1, point
// 2) or whole (0), plus 4 where the field begins with a blank.
int formOf(const char* text)
{
    const int blank = isBlankCharacter(*text) ? 4 : 0;
    const char* begin = text;
    while (isBlankCharacter(*begin) || *begin == '"')
        ++begin;
    const char* end = begin + std::strlen(begin);
    // Cuts off whatever follows the last digit, such as a currency or a closing quote. "-1.234,50
    // EUR" ends at the 0, has two digits after the comma and gives 1; "1.234" has three after the
    // point and counts as whole, 0; " 12.5" gives 2 + 4 = 6.
    while (end > begin && !isDecimalDigit(end[-1]))
        --end;
    const char* separator = end;
    while (separator > begin && separator[-1] != ',' && separator[-1] != '.')
        --separator;
    const long long after = end - separator;
    if (separator == begin || after < 1 || after > 2)
        return blank;
    return (separator[-1] == ',' ? 1 : 2) + blank;
}

} // namespace

Holds holdsOf(const char* text, long long& cents, bool amountField)
{
    cents = 0;
    if (!text)
        return Holds::Nothing;
    const char* begin = text;
    while (isBlankCharacter(*begin))
        ++begin;
    // Blanks alone (ImportFileBase::isBlankLine) hold nothing.
    if (!*begin)
        return Holds::Nothing;
    while (isBlankCharacter(*begin) || *begin == '"')
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && (isBlankCharacter(end[-1]) || end[-1] == '"'))
        --end;
    const long long length = end - begin;
    // Digits alone that begin with a zero or run to ten or more are a number of an account or a
    // reference (a mandate "000001322985"), in the amount field an amount all the same.
    if (!amountField && ((*begin == '0' && length > 1) || length >= 10)) {
        // Only an unbroken run of digits is a reference: "0123" is one, while "0,50" stops at the
        // comma and goes on to be tried as an amount, as does a single "0".
        const char* position = begin;
        while (position < end && isDecimalDigit(*position))
            ++position;
        if (position == end)
            return Holds::Reference;
    }
    double amount = 0.0;
    if (readAmount(text, amount)) {
        // Written as a negation so that NaN is turned away too. Below the limit the cents stay
        // under 1e15, which a double holds exactly and a long long has room for.
        if (!(std::fabs(amount) < 1e13))
            return Holds::Text;
        // Rounding matters, as 0.29 * 100.0 falls just below 29 and a cast would give 28.
        cents = std::llround(amount * 100.0);
        return Holds::Amount;
    }
    int digits = 0;
    int letters = 0;
    int capitals = 0;
    for (const char* position = begin; position < end; ++position) {
        digits += isDecimalDigit(*position) ? 1 : 0;
        letters += isAsciiLetter(*position) ? 1 : 0;
        capitals += *position >= 'A' && *position <= 'Z' ? 1 : 0;
    }
    // Dates are tested before references, since a date written in digits would otherwise pass as
    // one.
    if (digits > 0 && DateText::isReadableDateInEitherOrder(text))
        return Holds::Date;
    if (length >= 2 && length <= 4 && capitals == length)
        return Holds::Code;
    if (digits > 0 && digits >= letters)
        return Holds::Reference;
    return Holds::Text;
}

Ending Reading::endingOf(int widest) const
{
    if (width > widest)
        return Ending::Wider;
    if (width == widest)
        return Ending::Wide;
    return endsEmpty ? Ending::ShortOpen : Ending::ShortWritten;
}

namespace {

// The fields from the amount field on as read once for all readings of the line.
struct Fields
{
    // The amount field, keptColumns fields after it, and two more so that a reading joined by two
    // still finds its last column.
    static constexpr int kept = keptColumns + 3;
    std::array<Holds, kept> holds {};
    std::array<long long, kept> cents {};
    int count = 0;
    bool endsEmpty = false;
};

void readingOf(const PackedRow& row, int amountColumn, const Fields& fields, int joined, Reading& reading)
{
    reading.joined = static_cast<unsigned char>(joined);
    // The cap keeps the width within an unsigned char and within the 256 widths CsvFileModel
    // counts.
    reading.width = static_cast<unsigned char>(std::min(row.count() - joined, 255));
    reading.endsEmpty = fields.endsEmpty;
    reading.factCount = 0;
    // The reading's field at distance `at` from its amount field is the row's field joined further
    // (beyond the row's fields nothing is held: at stays below keptColumns + 1, joined below 3).
    const auto holds = [&fields, joined](int at) { return fields.holds[std::size_t(at + joined)]; };
    const auto cents = [&fields, joined](int at) { return fields.cents[std::size_t(at + joined)]; };
    const int columns = std::min(reading.width - amountColumn, keptColumns + 1);
    for (int at = 1; at < columns; ++at) {
        // Distance and kind share one number, so kinds must stay below 8: CsvExplanation gets the
        // column back with / 8 and the kind with % 8.
        if (holds(at) != Holds::Nothing)
            reading.facts[reading.factCount++] = Fact(at * 8 + int(holds(at)));
    }
    if (holds(0) == Holds::Amount)
        reading.facts[reading.factCount++] = Fact(formFacts + formOf(row.field(amountColumn + joined)));
    // The balance may be in either of the two fields after the amount. For the second, the
    // movement may come from the amount field or from the one between them; a field that holds no
    // amount gives a movement of 0.
    for (int at = 0; at < 2; ++at) {
        reading.hasBalance[std::size_t(at)] = holds(at + 1) == Holds::Amount;
        reading.balance[std::size_t(at)] = cents(at + 1);
        for (int before = 0; before <= at; ++before)
            reading.movement[std::size_t(at)][std::size_t(before)] = holds(before) == Holds::Amount ? cents(before) : 0;
    }
}

} // namespace

bool read(const PackedRow& row, int amountColumn, LineReadings& readings)
{
    Fields fields;
    fields.count = std::clamp(row.count() - amountColumn, 0, Fields::kept);
    // Joining drops fields at the front only, so the row's last field is the last one of every
    // reading.
    fields.endsEmpty = ImportFileBase::isBlankLine(row.field(row.count() - 1));
    for (int at = 0; at < fields.count; ++at) {
        fields.holds[std::size_t(at)] = holdsOf(row.field(amountColumn + at), fields.cents[std::size_t(at)], at == 0);
    }
    readings.count = 1;
    readingOf(row, amountColumn, fields, 0, readings.readings[0]);
    const bool booking = fields.count > 0 && fields.holds[0] == Holds::Amount;
    if (!booking)
        return false;
    const auto holds = [&fields](int at) { return at < fields.count ? fields.holds[std::size_t(at)] : Holds::Nothing; };
    // An amount has moved here if the field holds one, or if it is empty and the next field holds
    // one, as with separate columns for the two directions.
    const auto movedHere = [&holds](int at) {
        return holds(at) == Holds::Amount || (holds(at) == Holds::Nothing && holds(at + 1) == Holds::Amount);
    };
    if (movedHere(1))
        readingOf(row, amountColumn, fields, 1, readings.readings[std::size_t(readings.count++)]);
    // With an empty field at 1 and an amount at 2, the reading joined by one already covers that
    // amount. With text at 1 and an amount at 2, only this reading is added, at index 1 with
    // joined 2, so an index must not be taken for the number joined.
    if (holds(1) != Holds::Nothing && movedHere(2))
        readingOf(row, amountColumn, fields, 2, readings.readings[std::size_t(readings.count++)]);
    return true;
}

const char* amountOf(const PackedRow& row, int amountColumn, int joined)
{
    const char* amount = row.field(amountColumn + joined);
    if (joined == 0 || (amount && !ImportFileBase::isBlankLine(amount)))
        return amount ? amount : "";
    long long cents = 0;
    // The joined amount field is empty, so the amount is in a later one. Passing false keeps long
    // digit runs, such as account numbers, from being taken for it.
    for (int field = amountColumn + joined + 1; field < row.count(); ++field) {
        if (holdsOf(row.field(field), cents, false) == Holds::Amount)
            return row.field(field);
    }
    return "";
}

} // namespace CsvReadings
