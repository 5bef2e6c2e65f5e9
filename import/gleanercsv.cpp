#include "gleanercsv.h"

#include "datetext.h"
#include "importinputparams.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

const char* GleanerCSV::getFileExtension() const
{
    return "csv";
}

int GleanerCSV::importFile(const ImportInputParams& params)
{
    m_CollectedRows.clear();
    m_Statistics.clear();
    m_SimulateRun = params.m_Simulate;
    int result = ImportFileBase::importFile(params);
    if (m_SimulateRun)
        m_Statistics.finish();
    if (result != Import::eImportFailed && !writeRows(params))
        result = Import::eImportFailed;
    return finishRun(result);
}

void GleanerCSV::countLine(std::string_view line)
{
    if (m_SimulateRun)
        m_Statistics.addLine(line);
}

bool GleanerCSV::refuseOpenLine(int lineNumber, OpenFieldLines::Refusal why)
{
    m_CollectedRows.push_back({ lineNumber, 0, PackedRow(nullptr, 0), OpenFieldLines::reason(why) });
    if (m_ColumnAssignment.m_Entries.empty())
        m_Result = Import::eImportNotAssigned;
    return true;
}

bool GleanerCSV::finishRow(bool /*skip*/)
{
    return true;
}

int GleanerCSV::columnOfField(int field)
{
    if (m_ColumnAssignment.m_Entries.empty())
        return field;
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.field == field)
            return entry.column;
    }
    return 0;
}

bool GleanerCSV::storeRow(char** fields, int count, int /*rowsSoFar*/)
{
    int filled = count;
    while (filled > 0 && isBlankLine(fields[filled - 1]))
        --filled;
    m_CollectedRows.push_back({ m_LineNumber, filled, PackedRow(fields, count), std::string(), m_QuoteOpenAtLineEnd });
    if (m_ColumnAssignment.m_Entries.empty())
        m_Result = Import::eImportNotAssigned;
    return true;
}

int GleanerCSV::assignedColumn(int field) const
{
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.field == field)
            return entry.column;
    }
    return -1;
}

namespace {

// Whether the key field (the date's, or without a date the amount's) holds a word that can title
// its column: a date column's title is any word, an amount column's a word that is no amount.
bool holdsTitleWord(const PackedRow& row, int dateColumn, int amountColumn)
{
    const int keyColumn = dateColumn >= 0 ? dateColumn : amountColumn;
    const char* key = row.field(keyColumn);
    return DateText::hasLetter(key) && (keyColumn == dateColumn || !isReadableAmount(key));
}

// Whether the amount field holds a word that is no amount (true without an amount assigned).
bool namesAmount(const PackedRow& row, int amountColumn)
{
    if (amountColumn < 0)
        return true;
    const char* amount = row.field(amountColumn);
    return DateText::hasLetter(amount) && !isReadableAmount(amount);
}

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

bool GleanerCSV::sameLine(const CollectedRow& one, const CollectedRow& other)
{
    if (one.filled != other.filled)
        return false;
    for (int field = 0; field < one.filled; ++field) {
        if (std::strcmp(one.row.field(field), other.row.field(field)) != 0)
            return false;
    }
    return true;
}

const GleanerCSV::CollectedRow* GleanerCSV::findTitles(int dateColumn, int amountColumn) const
{
    const CollectedRow* titles = titlesNamingBoth(dateColumn, amountColumn);
    if (!titles)
        titles = titlesOfMostBookings(dateColumn, amountColumn);
    if (!titles)
        return nullptr;
    // The first line equal to the titles: a line equal to it further down (a second section, a
    // page header repeated) is the same titles.
    for (const CollectedRow& collected : m_CollectedRows) {
        if (collected.refusal.empty() && sameLine(collected, *titles))
            return &collected;
    }
    return titles;
}

const GleanerCSV::CollectedRow* GleanerCSV::titlesNamingBoth(int dateColumn, int amountColumn) const
{
    // Titles that name the amount column too (a word that is no amount in its field) are the
    // titles whatever stands above them: a line that names no amount column (an owner, account or
    // period line) is never preferred to them. Of such lines the first one with bookings below it
    // is the titles, unless it reads as an owner line (`Kontoinhaber;Max Mustermann;IBAN;DE12 …`
    // holds a word where the amount stands, an account number, and opening and closing balances
    // below it narrower than itself). A later line that names the columns otherwise (a second
    // page's `Seite 2;Fortsetzung;Betrag in EUR`, a footer) is no booking and no titles.
    const auto names = [dateColumn, amountColumn](const CollectedRow& collected) {
        return collected.refusal.empty() && holdsTitleWord(collected.row, dateColumn, amountColumn)
            && namesAmount(collected.row, amountColumn);
    };
    const auto holdsNoDigit = [](const CollectedRow& collected) {
        for (int field = 0; field < collected.filled; ++field) {
            for (const char* position = collected.row.field(field); *position; ++position) {
                if (isDecimalDigit(*position))
                    return false;
            }
        }
        return true;
    };
    const CollectedRow* last = nullptr;
    const CollectedRow* firstWithoutDigit = nullptr;
    const CollectedRow* current = nullptr;
    int bookings = 0;
    int asWide = 0;
    const auto isTitles
        = [&] { return current && bookings > 0 && (holdsNoDigit(*current) || bookings > 2 || 2 * asWide > bookings); };
    // A line without a digit that names the columns is the titles where a booking stands anywhere
    // below it, also where the first rows below it are refused and a continuation follows them.
    const auto lastBooking = std::find_if(
        m_CollectedRows.crbegin(), m_CollectedRows.crend(), [dateColumn, amountColumn](const CollectedRow& collected) {
            return isBooking(collected, dateColumn, amountColumn);
        });
    bool bookingBelow = lastBooking != m_CollectedRows.crend();
    for (const CollectedRow& collected : m_CollectedRows) {
        bookingBelow = bookingBelow && &collected != &*lastBooking;
        if (names(collected)) {
            if (current && sameLine(*current, collected))
                continue;
            if (isTitles())
                return current;
            if (bookingBelow && holdsNoDigit(collected))
                return &collected;
            current = &collected;
            last = current;
            if (!firstWithoutDigit && holdsNoDigit(collected))
                firstWithoutDigit = current;
            bookings = 0;
            asWide = 0;
            continue;
        }
        if (current && isBooking(collected, dateColumn, amountColumn)) {
            ++bookings;
            asWide += collected.filled >= current->filled ? 1 : 0;
        }
    }
    // Without bookings below any of them, the titles of a month without bookings: the first such
    // line without a digit (an owner line holds an account number), else the last.
    if (isTitles())
        return current;
    return firstWithoutDigit ? firstWithoutDigit : last;
}

const GleanerCSV::CollectedRow* GleanerCSV::titlesOfMostBookings(int dateColumn, int amountColumn) const
{
    // No line names the amount column (its title may be missing): each line holding a word has the
    // bookings below it up to the next such line. The account, owner, period and balance lines
    // banks write before the titles have fewer bookings below them, if any (an opening balance is
    // one, wider than the owner line above it).
    const auto holdsWord = [dateColumn, amountColumn](const CollectedRow& collected) {
        return holdsTitleWord(collected.row, dateColumn, amountColumn);
    };
    // First the read rows of each block, the most bookings it can have: the most of any block (the
    // rows before the first line holding a word are block 0) and the next most.
    int block = 0;
    int rows = 0;
    int mostRows = 0;
    int mostBlock = 0;
    int nextRows = 0;
    const auto closeBlock = [&] {
        if (rows > mostRows) {
            nextRows = mostRows;
            mostRows = rows;
            mostBlock = block;
        } else if (rows > nextRows) {
            nextRows = rows;
        }
    };
    for (const CollectedRow& collected : m_CollectedRows) {
        if (!collected.refusal.empty())
            continue;
        if (holdsWord(collected)) {
            closeBlock();
            ++block;
            rows = 0;
        } else {
            ++rows;
        }
    }
    closeBlock();
    // Then the bookings, block by block; one with more bookings than any other block has rows wins
    // at once (a file whose titles stand above all its rows reads one booking to know it).
    struct Block
    {
        const CollectedRow* titles = nullptr;
        int bookings = 0;
        int fitting = 0;
    };
    Block best;
    Block current;
    const auto settle = [&best, &current] {
        if (current.bookings > best.bookings || (current.bookings == best.bookings && current.fitting > best.fitting))
            best = current;
    };
    block = 0;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (!collected.refusal.empty())
            continue;
        if (holdsWord(collected)) {
            settle();
            current = Block { &collected };
            ++block;
            continue;
        }
        if (!isBooking(collected, dateColumn, amountColumn))
            continue;
        ++current.bookings;
        if (current.titles && collected.filled <= current.titles->filled)
            ++current.fitting;
        if (current.bookings > (block == mostBlock ? nextRows : mostRows)) {
            best = current;
            break;
        }
    }
    settle();
    return best.titles;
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
    // References after the titles widen no row only where some of the rows are no wider than the
    // titles: rows that all hold one more field than the titles may hold a moved amount in the last.
    bool anyAsWide = false;
    for (RowReading& reading : readings) {
        for (int at = 1; reading.plain && at < titled; ++at) {
            const int others = holders[std::size_t(at)] - 1;
            reading.plain = !reading.fills(at) || (others > 0 && 2 * others >= candidates - 1);
        }
        anyAsWide = anyAsWide || (reading.plain && reading.collected->filled <= m_Columns.titles);
    }
    for (RowReading& reading : readings)
        reading.width = anyAsWide ? reading.width : reading.collected->filled;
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

GleanerCSV::Verdict GleanerCSV::widthVerdict(const RowReading& reading) const
{
    const CollectedRow& collected = *reading.collected;
    // References after the titles widen no row where rows free of doubt judge its columns; without
    // them a row in doubt is measured as written.
    const int filled = reading.plain || m_Columns.plainRows > 0 ? reading.width : collected.filled;
    Verdict verdict;
    if (m_Columns.fields > 0 && filled > m_Columns.fields) {
        verdict.reason = Verdict::Reason::Wider;
        verdict.against = static_cast<unsigned char>(m_Columns.fields);
    } else if (collected.filled > m_Columns.titles && holdsAmountAfter(collected, m_Columns.titles)) {
        verdict.reason = Verdict::Reason::Wider;
        verdict.against = static_cast<unsigned char>(m_Columns.titles);
    }
    return verdict;
}

int GleanerCSV::alienColumn(const RowReading& reading) const
{
    // As it stands, the row fills with an amount a column that the rows free of doubt other than
    // itself leave empty or fill with something else, up to the file's last column: a balance
    // where they have none, a credit where they fill only the debit, an amount where they hold a
    // currency or a mandate. Without rows free of doubt nothing is alien.
    if (!reading.twoWays)
        return 0;
    const int fields = std::min(reading.collected->filled - m_Columns.amountColumn, modelled);
    const bool isCounted = counted(reading);
    for (int at = 1; at < fields; ++at) {
        if (!reading.fills(at))
            continue;
        if (!m_Columns.model[std::size_t(at)].othersHold(Holds::Amount, isCounted, Holds::Amount))
            return m_Columns.plainRows - (isCounted ? 1 : 0) > 0 ? at : 0;
    }
    return 0;
}

GleanerCSV::Verdict GleanerCSV::judge(const RowReading& reading) const
{
    Verdict verdict = widthVerdict(reading);
    if (verdict.reason != Verdict::Reason::None)
        return verdict;
    if (m_Columns.fields > m_Columns.titles && reading.collected->filled < m_Columns.fields) {
        // Most plain rows fill a column the titles do not name; a line without it is no row like
        // theirs (a balance line, say).
        verdict.reason = Verdict::Reason::Narrower;
        verdict.against = static_cast<unsigned char>(m_Columns.fields);
        return verdict;
    }
    if (!reading.booking || m_Columns.amountColumn < 0)
        return verdict;
    // What a balance that follows may lift.
    verdict.liftable = true;
    if (blankFirst(reading)) {
        verdict.reason = Verdict::Reason::BlankFirst;
    } else if (const int column = alienColumn(reading); column > 0) {
        verdict.reason = Verdict::Reason::Alien;
        verdict.column = static_cast<unsigned char>(column);
    }
    return verdict;
}

std::string GleanerCSV::wider(const CollectedRow& collected, int fields) const
{
    return "sie hat mehr Felder als "
        + std::string(m_Columns.ofHeader ? "die Kopfzeile"
                                         : "die \xFC"
                                           "brigen Zeilen der Datei")
        + " (" + std::to_string(collected.filled) + " statt " + std::to_string(fields) + ")";
}

std::string GleanerCSV::verdictText(const CollectedRow& collected) const
{
    const Verdict& verdict = collected.verdict;
    using Reason = Verdict::Reason;
    const int amountColumn = m_Columns.amountColumn;
    const auto field = [&collected](int column) { return std::string(collected.row.field(column)); };
    // Both readings: the amount as the row stands, and the first amount after it, which a
    // delimiter in the purpose moved there.
    const auto bothReadings = [&]() {
        std::string joined;
        long long cents = 0;
        for (int column = amountColumn + 1; column < collected.filled && joined.empty(); ++column) {
            if (holdsOf(collected.row.field(column), cents, false) == Holds::Amount)
                joined = field(column);
        }
        return " (wie sie steht, ist ihr Betrag \"" + field(amountColumn)
            + "\"; hat ein Trennzeichen im Text ihre Felder verschoben, ist er \"" + joined + "\")";
    };
    switch (verdict.reason) {
    case Reason::None:
        return std::string();
    case Reason::AboveTitles:
        return "sie steht \xFC"
               "ber der Kopfzeile (Zeile "
            + std::to_string(m_Columns.titlesLine) + ") und ist keine Buchung";
    case Reason::Wider:
        return wider(collected, verdict.against);
    case Reason::Narrower:
        return "sie hat weniger Felder als die meisten Buchungen der Datei (" + std::to_string(collected.filled)
            + " statt " + std::to_string(verdict.against) + ")";
    case Reason::Alien: {
        static const char* const kinds[]
            = { "nichts", "ein Datum", "ein Betrag", "ein K\xFCrzel", "eine Nummer", "ein Text" };
        const char* title = m_Columns.titlesRow->row.field(amountColumn + verdict.column);
        long long cents = 0;
        const Holds kind = holdsOf(collected.row.field(amountColumn + verdict.column), cents, false);
        return "in ihrer Spalte "
            + (title && *title ? "\"" + std::string(title) + "\"" : std::to_string(amountColumn + verdict.column + 1))
            + " steht " + kinds[int(kind)] + " (\"" + field(amountColumn + verdict.column)
            + "\"), anders als in jeder eindeutigen Zeile der Datei" + bothReadings();
    }
    case Reason::BlankFirst:
        return "ihr Betrag \"" + field(amountColumn)
            + "\" beginnt anders als der Betrag dahinter mit einem Leerzeichen (ein Trennzeichen im Text kann "
              "den Betrag verschoben haben)";
    case Reason::BalanceAmiss:
        return "ihr Saldo \"" + field(m_Columns.titles - 1) + "\" folgt nicht aus dem vorigen Saldo und ihrem Betrag"
            + bothReadings();
    case Reason::NextBalanceAmiss:
        return "der n\xE4"
               "chste Saldo folgt nicht aus ihrem Saldo \""
            + field(m_Columns.titles - 1) + "\"" + bothReadings();
    }
    return std::string();
}

void GleanerCSV::learnColumns(const ImportInputParams& params)
{
    m_Columns = FileColumns();
    for (CollectedRow& collected : m_CollectedRows) {
        collected.verdict = Verdict();
        collected.amountRead = false;
    }
    const int dateColumn = assignedColumn(Import::eDatum);
    const int amountColumn = assignedColumn(Import::eBetrag);
    const CollectedRow* titles = params.m_FirstLineIsHeader && (dateColumn >= 0 || amountColumn >= 0)
        ? findTitles(dateColumn, amountColumn)
        : nullptr;
    if (!titles) {
        // Without titles a row is measured against the rows.
        m_Columns = widthOfRows();
        for (CollectedRow& collected : m_CollectedRows) {
            if (m_Columns.fields > 0 && collected.filled > m_Columns.fields) {
                collected.verdict.reason = Verdict::Reason::Wider;
                collected.verdict.against = static_cast<unsigned char>(m_Columns.fields);
            }
        }
        return;
    }
    m_Columns.ofHeader = true;
    m_Columns.titles = titles->filled;
    m_Columns.titlesLine = titles->line;
    m_Columns.titlesRow = titles;
    m_Columns.dateColumn = dateColumn;
    m_Columns.amountColumn = amountColumn;
    for (CollectedRow& collected : m_CollectedRows) {
        if (&collected == titles)
            break;
        collected.verdict.reason = Verdict::Reason::AboveTitles;
    }
    // The plain rows, what they teach of the columns, each row judged against them, then the
    // balances, which read a row whose verdict no balance lifts joined and may lift or refuse the
    // others.
    Readings readings;
    readRows(*titles, readings);
    findPlainRows(readings);
    learnModel(readings);
    for (RowReading& reading : readings)
        reading.collected->verdict = judge(reading);
    std::vector<std::pair<int, bool>> amiss;
    std::vector<int> confirmed;
    readBalances(readings, amiss, confirmed);
    settleVerdicts(readings, amiss, confirmed);
}

void GleanerCSV::settleVerdicts(
    Readings& readings, const std::vector<std::pair<int, bool>>& amiss, const std::vector<int>& confirmed)
{
    for (RowReading& reading : readings) {
        CollectedRow& collected = *reading.collected;
        Verdict& verdict = collected.verdict;
        const int line = collected.line;
        if (verdict.reason != Verdict::Reason::None) {
            // Where the file's balances run, a row whose balance follows from its amount is sound.
            if (verdict.liftable && std::binary_search(confirmed.begin(), confirmed.end(), line))
                verdict = Verdict();
        } else {
            // In a file whose balances run, a balance that does not follow where the balances
            // around it do with the row's last field as its amount: a delimiter in the purpose
            // moved the amount into the balance column, left empty on the row, and a piece of the
            // purpose into the amount field.
            const auto joined = std::lower_bound(amiss.begin(), amiss.end(), std::make_pair(line, false));
            if (joined != amiss.end() && joined->first == line)
                verdict.reason = joined->second ? Verdict::Reason::BalanceAmiss : Verdict::Reason::NextBalanceAmiss;
        }
    }
}

// A row below the titles as its balance is judged: the amounts (the amount, or debit and credit)
// as the row stands and in its joined reading (read one field back), and its balance.
struct GleanerCSV::BalanceRow
{
    int line = 0;
    std::array<long long, 2> amounts {};
    std::array<long long, 2> shifted {};
    long long balance = 0;
    bool hasBalance = false;
    bool canShift = false;
    // A row whose verdict a balance may lift, read joined: its amounts and balance as written.
    bool soft = false;
    std::array<long long, 2> written {};
    long long writtenBalance = 0;
};

namespace {

using BalanceRow = GleanerCSV::BalanceRow;

// A reading of the rows: the balances that follow from the one before and the movements between,
// those that do not, and the rows read joined.
struct BalanceScore
{
    int follow = 0;
    int amiss = 0;
    int shifted = 0;

    bool operator>(const BalanceScore& other) const
    {
        return std::tie(follow, other.amiss, other.shifted) > std::tie(other.follow, amiss, shifted);
    }
    BalanceScore& operator+=(const BalanceScore& other)
    {
        follow += other.follow;
        amiss += other.amiss;
        shifted += other.shifted;
        return *this;
    }
};

// The order of the rows and the signs of the amount columns a run is read with.
struct BalanceOrder
{
    bool newestFirst = false;
    int debitSign = 1;
    int creditSign = 1;

    long long movement(const std::array<long long, 2>& amounts) const
    {
        return debitSign * amounts[0] + creditSign * amounts[1];
    }
};

// At most so many rows with a balance in a row are read joined between two balances, and one at
// either end of the run: there nothing tells two rows read joined from two balances out of line
// whose amounts are right.
constexpr int mostShifted = 8;
constexpr int mostShiftedAtEnd = 1;

// The sums of one run in the order of the bookings: the movement of the rows before each row, the
// rows with a balance, what reading the rows with a balance before each one joined changes in the
// movement, and the first row with a balance from each one on that cannot be read joined.
struct RunSums
{
    std::vector<long long> before;
    std::vector<int> balances;
    std::vector<long long> change;
    std::vector<int> fixedFrom;

    RunSums(const std::vector<const BalanceRow*>& rows, const BalanceOrder& order)
        : before(rows.size() + 1)
    {
        for (std::size_t index = 0; index < rows.size(); ++index) {
            before[index + 1] = before[index] + order.movement(rows[index]->amounts);
            if (rows[index]->hasBalance)
                balances.push_back(int(index));
        }
        const std::size_t count = balances.size();
        change.assign(count + 1, 0);
        fixedFrom.assign(count + 1, int(count));
        for (std::size_t at = 0; at < count; ++at) {
            const BalanceRow& row = *rows[std::size_t(balances[at])];
            change[at + 1]
                = change[at] + (row.canShift ? order.movement(row.shifted) - order.movement(row.amounts) : 0);
        }
        for (std::size_t at = count; at-- > 0;)
            fixedFrom[at] = rows[std::size_t(balances[at])]->canShift ? fixedFrom[at + 1] : int(at);
    }
    int count() const { return int(balances.size()); }
};

// How a row with its balance as written is reached: as the first of the run (after rows read
// joined, which the next balance must then confirm), or from the last balance kept before it,
// which its balance follows or not.
enum RunState
{
    First,
    FirstAfterShifted,
    Follows,
    Amiss,
    States
};

struct RunStep
{
    BalanceScore score;
    bool reached = false;
    int from = -1;
    int fromState = First;
};

// The best way each row with a balance is reached in each state, the rows between two balances
// kept read joined.
std::vector<std::array<RunStep, States>> reachBalances(const std::vector<const BalanceRow*>& rows, const RunSums& sums)
{
    const int count = sums.count();
    std::vector<std::array<RunStep, States>> steps(static_cast<std::size_t>(count));
    for (int to = 0; to < count && to <= mostShiftedAtEnd && sums.fixedFrom[0] >= to; ++to) {
        RunStep& step = steps[std::size_t(to)][to == 0 ? First : FirstAfterShifted];
        step.reached = true;
        step.score.shifted = to;
    }
    const auto balanceAt = [&rows, &sums](int at) { return rows[std::size_t(sums.balances[std::size_t(at)])]; };
    for (int to = 1; to < count; ++to) {
        for (int from = std::max(0, to - mostShifted - 1); from < to; ++from) {
            if (sums.fixedFrom[std::size_t(from) + 1] < to)
                continue;
            const std::size_t toRow = std::size_t(sums.balances[std::size_t(to)]);
            const std::size_t fromRow = std::size_t(sums.balances[std::size_t(from)]);
            const long long expected = balanceAt(from)->balance + sums.before[toRow + 1] - sums.before[fromRow + 1]
                + sums.change[std::size_t(to)] - sums.change[std::size_t(from) + 1];
            const bool follows = expected == balanceAt(to)->balance;
            // Rows read joined between two balances make the second follow from the first.
            if (!follows && to - from > 1)
                continue;
            for (int state = First; state < States; ++state) {
                const RunStep& step = steps[std::size_t(from)][std::size_t(state)];
                if (!step.reached || (state == FirstAfterShifted && !follows))
                    continue;
                BalanceScore score = step.score;
                ++(follows ? score.follow : score.amiss);
                score.shifted += to - from - 1;
                RunStep& next = steps[std::size_t(to)][follows ? Follows : Amiss];
                if (!next.reached || score > next.score)
                    next = RunStep { score, true, from, state };
            }
        }
    }
    return steps;
}

// The best reading of one run of rows in the order of the bookings, the oldest first; the rows
// read joined go to shifted, each with whether a balance stands before it. The run ends with its
// last balance, or with rows read joined after a balance that follows.
BalanceScore readBalanceRun(
    const std::vector<const BalanceRow*>& rows, const BalanceOrder& order, std::vector<std::pair<int, bool>>& shifted)
{
    const RunSums sums(rows, order);
    const int count = sums.count();
    if (count < 2)
        return {};
    const std::vector<std::array<RunStep, States>> steps = reachBalances(rows, sums);
    int last = -1;
    int lastState = First;
    BalanceScore best;
    for (int at = std::max(0, count - mostShiftedAtEnd - 1); at < count; ++at) {
        const int tail = count - 1 - at;
        if (tail > 0 && sums.fixedFrom[std::size_t(at) + 1] < count)
            continue;
        for (int state = First; state < States; ++state) {
            const RunStep& step = steps[std::size_t(at)][std::size_t(state)];
            if (!step.reached || (tail == 0 ? state == FirstAfterShifted : state != Follows))
                continue;
            BalanceScore score = step.score;
            score.shifted += tail;
            if (last < 0 || score > best) {
                best = score;
                last = at;
                lastState = state;
            }
        }
    }
    const auto lineAt = [&rows, &sums](int at) { return rows[std::size_t(sums.balances[std::size_t(at)])]->line; };
    for (int at = last + 1; at < count; ++at)
        shifted.emplace_back(lineAt(at), true);
    for (int at = last, state = lastState; at >= 0;) {
        const RunStep& step = steps[std::size_t(at)][std::size_t(state)];
        if (step.from < 0) {
            for (int first = 0; first < at; ++first)
                shifted.emplace_back(lineAt(first), false);
            break;
        }
        for (int between = step.from + 1; between < at; ++between)
            shifted.emplace_back(lineAt(between), true);
        at = step.from;
        state = step.fromState;
    }
    return best;
}

// Whether every balance follows from the one before and the movements between, each run read as
// it stands in the order and with the signs given, and at least one does.
bool allFollow(const std::vector<std::vector<BalanceRow>>& runs, const BalanceOrder& order)
{
    int follow = 0;
    for (const std::vector<BalanceRow>& run : runs) {
        bool known = false;
        long long balance = 0;
        for (std::size_t step = 0; step < run.size(); ++step) {
            const BalanceRow& row = run[order.newestFirst ? run.size() - 1 - step : step];
            balance += order.movement(row.amounts);
            if (!row.hasBalance)
                continue;
            if (known && balance != row.balance)
                return false;
            follow += known ? 1 : 0;
            balance = row.balance;
            known = true;
        }
    }
    return follow > 0;
}

// The orders and signs a file's balances may be read with: with one amount column the credit's
// sign does not count.
std::vector<BalanceOrder> balanceOrders(int amounts)
{
    std::vector<BalanceOrder> orders;
    for (const bool newestFirst : { false, true }) {
        for (const int debitSign : { 1, -1 }) {
            for (const int creditSign : { 1, -1 }) {
                if (amounts == 1 && creditSign < 0)
                    continue;
                orders.push_back({ newestFirst, debitSign, creditSign });
            }
        }
    }
    return orders;
}

// The rows whose verdict a balance may lift and whose balance as written follows from the balance
// before it and the movements up to it, its own amount as written, in the reading given; and the
// row of that balance before it: two balances that follow from each other confirm each other.
void confirmBalances(const std::vector<std::vector<BalanceRow>>& runs, const BalanceOrder& order,
    const std::vector<std::pair<int, bool>>& joined, std::vector<int>& confirmed)
{
    const auto lineOrder
        = [](const std::pair<int, bool>& one, const std::pair<int, bool>& other) { return one.first < other.first; };
    for (const std::vector<BalanceRow>& run : runs) {
        const BalanceRow* known = nullptr;
        long long balance = 0;
        for (std::size_t step = 0; step < run.size(); ++step) {
            const BalanceRow& row = run[order.newestFirst ? run.size() - 1 - step : step];
            if (row.soft && known && balance + order.movement(row.written) == row.writtenBalance) {
                confirmed.push_back(row.line);
                confirmed.push_back(known->line);
            }
            const bool readJoined = row.hasBalance
                && std::binary_search(joined.begin(), joined.end(), std::make_pair(row.line, false), lineOrder);
            balance += order.movement(readJoined ? row.shifted : row.amounts);
            if (row.hasBalance && !readJoined) {
                balance = row.balance;
                known = &row;
            }
        }
    }
    std::sort(confirmed.begin(), confirmed.end());
}

} // namespace

std::vector<std::vector<GleanerCSV::BalanceRow>> GleanerCSV::balanceRuns(
    const Readings& readings, bool liftedAsWritten, bool& anyJoined, bool& anyLiftable) const
{
    // The balance is the titles' last column, after the amount or after debit and credit.
    const int amounts = m_Columns.titles - 1 - m_Columns.amountColumn;
    const auto isAmountOrNothing = [](Holds kind) { return kind == Holds::Amount || kind == Holds::Nothing; };
    std::vector<std::vector<BalanceRow>> runs(1);
    const auto endRun = [&runs] {
        if (!runs.back().empty())
            runs.emplace_back();
    };
    anyJoined = false;
    for (const RowReading& reading : readings) {
        const CollectedRow& collected = *reading.collected;
        // A balance-only line makes no run and breaks none.
        if (reading.balanceOnly)
            continue;
        BalanceRow row;
        row.line = collected.line;
        bool read = collected.refusal.empty() && reading.width <= m_Columns.titles && reading.dated;
        int filledAmounts = 0;
        for (int at = 0; read && at < amounts; ++at) {
            read = isAmountOrNothing(reading.holds[std::size_t(at)]);
            row.amounts[std::size_t(at)] = reading.cents[std::size_t(at)];
            filledAmounts += reading.holds[std::size_t(at)] == Holds::Amount ? 1 : 0;
        }
        const Holds balance = reading.holds[std::size_t(amounts)];
        if (!read || filledAmounts > 1 || !isAmountOrNothing(balance)) {
            endRun();
            continue;
        }
        row.hasBalance = balance == Holds::Amount;
        row.balance = reading.cents[std::size_t(amounts)];
        // Read joined, the balance field holds the last amount and the row has no balance.
        row.canShift = row.hasBalance && collected.filled == m_Columns.titles;
        int filledShifted = 0;
        for (int at = 1; row.canShift && at <= amounts; ++at) {
            row.canShift = isAmountOrNothing(reading.holds[std::size_t(at)]);
            row.shifted[std::size_t(at) - 1] = reading.cents[std::size_t(at)];
            filledShifted += reading.holds[std::size_t(at)] == Holds::Amount ? 1 : 0;
        }
        row.canShift = row.canShift && filledShifted == 1;
        const Verdict& verdict = collected.verdict;
        const bool doubted = verdict.reason != Verdict::Reason::None;
        row.soft = row.hasBalance && doubted && verdict.liftable;
        row.written = row.amounts;
        row.writtenBalance = row.balance;
        anyLiftable = anyLiftable || row.soft;
        if (row.hasBalance && doubted && (!verdict.liftable || (!liftedAsWritten && row.canShift))) {
            if (!row.canShift) {
                endRun();
                continue;
            }
            row.amounts = row.shifted;
            row.hasBalance = false;
            row.canShift = false;
        }
        anyJoined = anyJoined || row.canShift;
        runs.back().push_back(row);
    }
    return runs;
}

void GleanerCSV::readBalances(
    const Readings& readings, std::vector<std::pair<int, bool>>& amiss, std::vector<int>& confirmed)
{
    // No column from the amount's on is assigned but the amount's.
    const int amountColumn = m_Columns.amountColumn;
    const int amounts = m_Columns.titles - 1 - amountColumn;
    if (amountColumn < 0 || m_Columns.fields != m_Columns.titles || amounts < 1 || amounts > 2
        || m_Columns.movable <= amounts)
        return;
    const std::vector<BalanceOrder> orders = balanceOrders(amounts);
    // The reading with the most balances that follow, over both orders, the signs of the amounts
    // and the two readings of the rows whose verdict a balance may lift.
    BalanceScore best;
    std::vector<std::pair<int, bool>> bestJoined;
    BalanceOrder bestOrder;
    std::vector<std::vector<BalanceRow>> bestRuns;
    bool first = true;
    bool anyLiftable = false;
    std::vector<const BalanceRow*> ordered;
    std::vector<std::pair<int, bool>> joined;
    for (const bool liftedAsWritten : { false, true }) {
        if (liftedAsWritten && !anyLiftable)
            break;
        bool anyJoined = false;
        std::vector<std::vector<BalanceRow>> runs = balanceRuns(readings, liftedAsWritten, anyJoined, anyLiftable);
        if (!anyJoined)
            continue;
        if (!anyLiftable && first) {
            // Where every balance follows from the one before in one reading, no row read joined
            // makes more of them follow: that reading is the best, and the long one is not needed.
            if (std::any_of(orders.begin(), orders.end(),
                    [&runs](const BalanceOrder& order) { return allFollow(runs, order); }))
                return;
        }
        bool better = false;
        for (const BalanceOrder& order : orders) {
            BalanceScore total;
            joined.clear();
            for (const std::vector<BalanceRow>& run : runs) {
                ordered.clear();
                for (const BalanceRow& row : run)
                    ordered.push_back(&row);
                if (order.newestFirst)
                    std::reverse(ordered.begin(), ordered.end());
                total += readBalanceRun(ordered, order, joined);
            }
            if (first || total > best) {
                first = false;
                better = true;
                best = total;
                bestJoined.swap(joined);
                bestOrder = order;
            }
        }
        if (better)
            bestRuns = std::move(runs);
    }
    if (first || best.follow == 0 || best.follow < best.amiss)
        return;
    std::sort(bestJoined.begin(), bestJoined.end());
    confirmBalances(bestRuns, bestOrder, bestJoined, confirmed);
    amiss = std::move(bestJoined);
}
GleanerCSV::FileColumns GleanerCSV::widthOfRows() const
{
    // Without titles, the number of fields most rows have (the larger of equally many).
    int count = 0;
    std::array<int, UnknownRowInfo::fieldLimit + 1> rows {};
    for (const CollectedRow& collected : m_CollectedRows) {
        if (collected.refusal.empty())
            ++rows[std::size_t(collected.row.count())];
    }
    for (int fields = 1; fields <= UnknownRowInfo::fieldLimit; ++fields) {
        if (rows[std::size_t(fields)] > 0 && rows[std::size_t(fields)] >= rows[std::size_t(count)])
            count = fields;
    }
    // Empty fields at the end count where no row of that number of fields fills them: exports end
    // every line with the delimiter, and a column may have no title.
    FileColumns width;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (collected.refusal.empty() && collected.row.count() == count && collected.filled > width.fields)
            width.fields = collected.filled;
    }
    return width;
}

ImportFileBase::RowTexts GleanerCSV::rowTexts(
    const CollectedRow& collected, const std::vector<const char*>& fields) const
{
    RowTexts texts;
    texts.readRefusal = collected.refusal;
    const int count = collected.row.count();
    // A field in quotes that no quote closed took the rest of the line: a value there is not where
    // the line shows it.
    const auto inOpenField = [&collected, count](int column) { return collected.quoteOpen && column >= count - 1; };
    const int dateColumn = assignedColumn(Import::eDatum);
    if (dateColumn >= 0) {
        texts.dateRequired = true;
        texts.date = dateColumn < count ? fields[std::size_t(dateColumn)] : nullptr;
        texts.dateInOpenField = inOpenField(dateColumn);
    }
    const int amountColumn = assignedColumn(Import::eBetrag);
    if (amountColumn >= 0) {
        texts.amountRequired = true;
        texts.amount = amountColumn < count ? fields[std::size_t(amountColumn)] : nullptr;
        texts.amountInOpenField = inOpenField(amountColumn);
        texts.amountRead = collected.amountRead;
    }
    texts.shapeRefusal = verdictText(collected);
    return texts;
}

bool GleanerCSV::isHeader(const CollectedRow& collected, const ImportInputParams& params, bool firstRow) const
{
    if (!m_Columns.titlesRow)
        return params.m_FirstLineIsHeader && firstRow;
    return collected.refusal.empty() && collected.filled == m_Columns.titlesRow->filled
        && sameLine(collected, *m_Columns.titlesRow);
}

void GleanerCSV::learnDateOrder(const ImportInputParams& params) const
{
    if (m_DateColumn < 0)
        return;
    bool firstRow = true;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (DateText::s_DateOrder != DateText::OrderUnknown)
            return;
        const bool header = isHeader(collected, params, firstRow);
        firstRow = false;
        if (!header)
            ImportFileBase::learnDateOrder(rowTexts(collected, collected.row.fields()));
    }
}

bool GleanerCSV::writeRows(const ImportInputParams& params)
{
    const bool assigned = !m_ColumnAssignment.m_Entries.empty();
    if (!assigned && !m_SimulateRun)
        return true;
    if (assigned)
        learnColumns(params);
    else
        m_Columns = FileColumns();
    learnDateOrder(params);
    bool firstRow = true;
    int booked = 0;
    for (const CollectedRow& collected : m_CollectedRows) {
        const bool header = isHeader(collected, params, firstRow);
        firstRow = false;
        if (header && &collected != m_Columns.titlesRow && m_Columns.titlesRow) {
            // The titles again (a second section, a page header): no row, and nothing to tell.
            continue;
        }
        if (!collected.refusal.empty()) {
            appendValueError(valueHeading, refusedLine(collected.line, collected.refusal));
            continue;
        }
        const std::vector<const char*> fields = collected.row.fields();
        const int count = collected.row.count();
        m_RowLine = collected.line;
        if (assigned && !header) {
            const std::string reason = refusalOf(rowTexts(collected, fields));
            if (!reason.empty()) {
                appendValueError(valueHeading, refusedLine(collected.line, reason));
                continue;
            }
        }
        const RowHandle handle = beginRow(count, header);
        bool rowDropped = false;
        for (int column = 0; column < count; ++column) {
            const char* text = fields[std::size_t(column)];
            if (m_SimulateRun && !assigned) {
                if (!storeSimulatedValue(handle.recordRow, column, text, header, Import::eNoField))
                    return false;
                continue;
            }
            const char* name = columnName(column);
            if (!name)
                continue;
            if (setColumnValue(handle, name, text, header))
                continue;
            if (m_SimulateRun)
                return false;
            rowDropped = true;
            break;
        }
        if (!rowDropped) {
            ImportFileBase::finishRow(header);
            if (!header)
                ++booked;
        }
    }
    if (assigned && booked == 0) {
        // Nothing could be booked (a wrong delimiter or assignment, or no data rows): no success.
        if (!m_ErrorText.empty())
            m_ErrorText += "<br>";
        m_ErrorText += "Die Importdatei enth\xE4lt keine Buchung, die \xFC"
                       "bernommen werden konnte.";
        return false;
    }
    return true;
}

char GleanerCSV::detectDelimiter() const
{
    const char best = m_Statistics.bestDelimiter();
    return best ? best : m_Delimiter;
}
