#include "gleanercsv.h"

#include "datetext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

// How a bank file's rows are read below the titles: what each field from the amount's on holds,
// which rows are free of doubt and which are read two ways, the file's row shape and width, and
// what its columns hold on the rows free of doubt.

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

} // namespace

GleanerCSV::Holds GleanerCSV::holdsOf(const char* text, long long& cents, bool amountField)
{
    cents = 0;
    if (!text || ImportFileBase::isBlankLine(text))
        return Holds::Nothing;
    const char* begin = text;
    while (isBlankCharacter(*begin) || *begin == '"')
        ++begin;
    const char* end = begin + std::strlen(begin);
    while (end > begin && (isBlankCharacter(end[-1]) || end[-1] == '"'))
        --end;
    int digits = 0;
    int letters = 0;
    int capitals = 0;
    for (const char* position = begin; position < end; ++position) {
        digits += isDecimalDigit(*position) ? 1 : 0;
        letters += isAsciiLetter(*position) ? 1 : 0;
        capitals += *position >= 'A' && *position <= 'Z' ? 1 : 0;
    }
    const long long length = end - begin;
    // Digits alone that begin with a zero or run to ten or more are a number of an account or a
    // reference (a mandate "000001322985"), in the amount field an amount all the same.
    if (!amountField && digits == length && ((*begin == '0' && length > 1) || length >= 10))
        return Holds::Reference;
    double amount = 0.0;
    if (readAmount(text, amount)) {
        if (!(std::fabs(amount) < 1e13))
            return Holds::Text;
        cents = std::llround(amount * 100.0);
        return Holds::Amount;
    }
    if (digits > 0 && DateText::isReadableDateInEitherOrder(text))
        return Holds::Date;
    if (length >= 2 && length <= 4 && capitals == length)
        return Holds::Code;
    if (digits > 0 && digits >= letters)
        return Holds::Reference;
    return Holds::Text;
}

bool GleanerCSV::isDated(const CollectedRow& collected, int dateColumn)
{
    return dateColumn < 0 || DateText::isReadableDateInEitherOrder(collected.row.field(dateColumn));
}

bool GleanerCSV::isBooking(const CollectedRow& collected, int dateColumn, int amountColumn)
{
    long long cents = 0;
    return collected.refusal.empty() && isDated(collected, dateColumn)
        && (amountColumn < 0 || holdsOf(collected.row.field(amountColumn), cents, true) == Holds::Amount);
}

bool GleanerCSV::holdsAmountAfter(const CollectedRow& collected, int from, bool withoutBlank) const
{
    const int amountColumn = m_Columns.amountColumn;
    if (amountColumn < 0)
        return false;
    long long cents = 0;
    for (int field = std::max(from, amountColumn + 1); field < collected.filled; ++field) {
        const char* text = collected.row.field(field);
        if ((!withoutBlank || !startsWithBlank(text)) && holdsOf(text, cents, false) == Holds::Amount)
            return true;
    }
    return false;
}

bool GleanerCSV::startsWithBlank(const char* text)
{
    return text && isBlankCharacter(*text);
}

void GleanerCSV::readRows(const CollectedRow& titles, Readings& readings)
{
    const int dateColumn = m_Columns.dateColumn;
    const int amountColumn = m_Columns.amountColumn;
    bool below = false;
    for (CollectedRow& collected : m_CollectedRows) {
        if (!below) {
            below = &collected == &titles;
            continue;
        }
        RowReading& reading = readings.emplace_back();
        reading.collected = &collected;
        if (!collected.refusal.empty())
            continue;
        reading.repeat = sameLine(collected, titles);
        reading.dated = !reading.repeat && isDated(collected, dateColumn);
        const int fields = amountColumn < 0 ? 0 : std::min(modelled, std::max(collected.filled - amountColumn, 1));
        for (int at = 0; at < fields; ++at) {
            reading.holds[std::size_t(at)]
                = holdsOf(collected.row.field(amountColumn + at), reading.cents[std::size_t(at)], at == 0);
        }
        // isBooking, the amount field read once.
        reading.booking = reading.dated && (amountColumn < 0 || reading.holds[0] == Holds::Amount);
        collected.amountRead = amountColumn >= 0 && reading.holds[0] == Holds::Amount;
    }
}

bool GleanerCSV::blankFirst(const RowReading& reading) const
{
    const int amountColumn = m_Columns.amountColumn;
    return amountColumn >= 0 && !m_Columns.padded && startsWithBlank(reading.collected->row.field(amountColumn))
        && holdsAmountAfter(*reading.collected, 0, true);
}

bool GleanerCSV::readsJoined(const RowReading& reading)
{
    // One delimiter in the purpose leaves the amount in the field after the amount field; two leave
    // a piece of the purpose there (a word, a number with letters) and the amount after it.
    const Holds next = reading.holds[1];
    return reading.booking
        && (reading.fills(1) || ((next == Holds::Text || next == Holds::Reference) && reading.fills(2)));
}

int GleanerCSV::widthOf(const CollectedRow& collected) const
{
    // Fields after the titles that hold references alone (an untitled creditor id or mandate on
    // some rows) are columns of the file on the rows that write them.
    const int titles = m_Columns.titles;
    if (collected.filled <= titles)
        return collected.filled;
    long long cents = 0;
    for (int field = titles; field < collected.filled; ++field) {
        const Holds kind = holdsOf(collected.row.field(field), cents, false);
        if (kind != Holds::Reference && kind != Holds::Nothing)
            return collected.filled;
    }
    return titles;
}

void GleanerCSV::findPlainRows(Readings& readings)
{
    const int amountColumn = m_Columns.amountColumn;
    // Whether the file pads its columns with blanks, from the fields after the amount field of its
    // bookings.
    int blanksFirst = 0;
    int othersFirst = 0;
    for (RowReading& reading : readings) {
        reading.width = widthOf(*reading.collected);
        for (int field = amountColumn + 1; reading.booking && amountColumn >= 0 && field < reading.collected->filled;
             ++field) {
            const char* text = reading.collected->row.field(field);
            if (*text)
                ++(startsWithBlank(text) ? blanksFirst : othersFirst);
        }
    }
    m_Columns.padded = blanksFirst > othersFirst;
    const int amounts = m_Columns.titles - 1 - amountColumn;
    // A row wider than the titles with an amount after them is refused whatever the file's
    // columns: its own amount may stand there.
    const auto refusedAlone = [this](const RowReading& reading) {
        return blankFirst(reading)
            || (reading.collected->filled > m_Columns.titles && holdsAmountAfter(*reading.collected, m_Columns.titles));
    };
    // The sure rows: bookings whose purpose joined with the fields after it leaves no amount in the
    // amount field, so that no delimiter in their purpose can have moved their amount. Every other
    // booking is read two ways. The row shape of the sure rows: their number of fields, and whether
    // they end with an empty field.
    bool anySure = false;
    bool sameShape = true;
    int sureCount = 0;
    bool sureEndsEmpty = false;
    const auto endsEmpty = [](const CollectedRow& collected) { return collected.row.count() > collected.filled; };
    std::array<int, modelled> holders {};
    int readOneWay = 0;
    for (RowReading& reading : readings) {
        reading.twoWays = amountColumn >= 0 && readsJoined(reading);
        reading.plain = reading.booking && !reading.twoWays && !refusedAlone(reading);
        readOneWay += reading.plain ? 1 : 0;
        for (int at = 1; reading.plain && at < modelled; ++at)
            holders[std::size_t(at)] += reading.fills(at) ? 1 : 0;
    }
    for (RowReading& reading : readings) {
        // A row read one way that alone of them fills a column with an amount (a credit moved into
        // the empty balance, a piece of the purpose in the debit) is in doubt.
        for (int at = 1; reading.plain && readOneWay > 1 && at < modelled; ++at) {
            if (reading.fills(at) && holders[std::size_t(at)] == 1) {
                reading.plain = false;
                reading.twoWays = true;
            }
        }
        if (reading.plain) {
            const CollectedRow& collected = *reading.collected;
            sameShape = sameShape
                && (!anySure || (collected.row.count() == sureCount && endsEmpty(collected) == sureEndsEmpty));
            sureCount = collected.row.count();
            sureEndsEmpty = endsEmpty(collected);
            anySure = true;
        }
        if (!reading.dated || amountColumn < 0 || amounts < 1 || amounts > 2
            || reading.collected->filled > m_Columns.titles)
            continue;
        bool noAmount = true;
        for (int at = 0; at < amounts; ++at)
            noAmount = noAmount && reading.holds[std::size_t(at)] == Holds::Nothing;
        reading.balanceOnly = noAmount && reading.holds[std::size_t(amounts)] == Holds::Amount;
    }
    if (anySure) {
        // An export writes as many delimiters on every row. Where every sure row has as many fields
        // and ends alike, a row read two ways that has as many and ends as they do would, joined,
        // have fewer fields than each of them: it fits only as it stands. A row that ends otherwise
        // is what it is: a missing last delimiter is an empty last field, and the row stays in
        // doubt. Rows in doubt are never measured against each other.
        for (RowReading& reading : readings) {
            const CollectedRow& collected = *reading.collected;
            if (sameShape && reading.twoWays && !refusedAlone(reading) && collected.row.count() == sureCount
                && endsEmpty(collected) == sureEndsEmpty) {
                reading.twoWays = false;
                reading.plain = true;
            }
        }
        m_Columns.fields = widthOfTitles(readings, true);
        return;
    }
    // Every booking is read two ways (a balance on every row): the bookings that agree with the
    // columns the others fill and then with the titles' width are the file's rows. A booking
    // filling a titled column with an amount that fewer than half of the others fill is in doubt;
    // an amount after the titles refuses its row alone.
    const int titled = std::clamp(m_Columns.titles - amountColumn, 1, modelled);
    holders = {};
    int candidates = 0;
    for (RowReading& reading : readings) {
        reading.plain = reading.booking && !refusedAlone(reading);
        if (!reading.plain)
            continue;
        ++candidates;
        for (int at = 1; at < titled; ++at)
            holders[std::size_t(at)] += reading.fills(at) ? 1 : 0;
    }
    for (RowReading& reading : readings) {
        for (int at = 1; reading.plain && at < titled; ++at) {
            const int others = holders[std::size_t(at)] - 1;
            reading.plain = !reading.fills(at) || (others > 0 && 2 * others >= candidates - 1);
        }
    }
    m_Columns.fields = widthOfTitles(readings, false);
}

int GleanerCSV::widthOfTitles(const Readings& readings, bool sure) const
{
    // The titles' filled fields, and the untitled columns after them (a column of currencies, say)
    // that at least half of the plain rows fill: a balance line without the column does not make
    // the rows with it too wide. A row with an amount after the titles is refused whatever the
    // width (judge), its own amount may stand there: it does not count.
    const int titles = m_Columns.titles;
    const auto widerAlone = [titles, this](const RowReading& reading) {
        return reading.width > titles && !holdsAmountAfter(*reading.collected, titles);
    };
    const auto isPlain = [](const RowReading& reading) { return reading.plain; };
    const auto firstPlain = std::find_if(readings.begin(), readings.end(), isPlain);
    int wider = 0;
    for (auto reading = firstPlain; reading != readings.end(); ++reading)
        wider += reading->plain && widerAlone(*reading) ? 1 : 0;
    if (wider == 0)
        return titles;
    // The plain rows no wider than the titles and the wider ones by their width. Of sure rows, one
    // no wider at either end, or the first and the last alone no wider where they read as an
    // opening and a closing balance (the last the first with the amounts between), do not decide
    // the width of the bookings between them.
    const auto lastPlain = std::find_if(readings.rbegin(), readings.rend(), isPlain);
    int narrow = 0;
    bool narrowInside = false;
    long long between = 0;
    std::array<int, UnknownRowInfo::fieldLimit + 1> byWidth {};
    for (auto reading = firstPlain; reading != readings.end(); ++reading) {
        if (!reading->plain)
            continue;
        const bool inside = reading != firstPlain && &*reading != &*lastPlain;
        between += inside ? reading->cents[0] : 0;
        if (reading->width <= titles) {
            ++narrow;
            narrowInside = narrowInside || inside;
        } else if (widerAlone(*reading)) {
            ++byWidth[std::size_t(reading->width)];
        }
    }
    if (sure && !narrowInside && (narrow < 2 || firstPlain->cents[0] + between == lastPlain->cents[0]))
        narrow = 0;
    // Where every booking is read two ways, a column after the titles is the file's where more of
    // them fill it than not.
    if (narrow > wider || (!sure && narrow == wider))
        return titles;
    // The widest count that more plain rows reach than fall short of it (of sure rows, at least as
    // many).
    int reaching = 0;
    for (int fields = UnknownRowInfo::fieldLimit; fields > titles; --fields) {
        reaching += byWidth[std::size_t(fields)];
        int shortOf = narrow;
        for (int fewer = titles + 1; fewer < fields; ++fewer)
            shortOf += byWidth[std::size_t(fewer)];
        if (reaching > shortOf || (sure && reaching > 0 && reaching == shortOf))
            return fields;
    }
    return titles;
}

bool GleanerCSV::ColumnModel::othersHold(Holds kind, bool counted, Holds own) const
{
    return holds[std::size_t(kind)] - (counted && own == kind ? 1 : 0) > 0;
}

bool GleanerCSV::counted(const RowReading& reading) const
{
    return reading.plain && reading.width <= m_Columns.fields;
}

void GleanerCSV::learnModel(const Readings& readings)
{
    const int amountColumn = m_Columns.amountColumn;
    if (amountColumn < 0)
        return;
    m_Columns.columns = std::clamp(m_Columns.fields - amountColumn, 1, modelled);
    m_Columns.movable = m_Columns.columns;
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.column > amountColumn && entry.column - amountColumn < m_Columns.movable)
            m_Columns.movable = entry.column - amountColumn;
    }
    for (const RowReading& reading : readings) {
        if (!counted(reading))
            continue;
        ++m_Columns.plainRows;
        for (int at = 0; at < modelled; ++at)
            ++m_Columns.model[std::size_t(at)].holds[std::size_t(reading.holds[std::size_t(at)])];
    }
}
