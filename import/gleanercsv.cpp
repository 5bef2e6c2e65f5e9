#include "gleanercsv.h"

#include "datetext.h"
#include "importinputparams.h"

#include <QByteArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
    m_CollectedRows.push_back(
        { lineNumber, PackedRow(nullptr, 0), OpenFieldLines::reason(why), false, 0, std::string(), false });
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
    m_CollectedRows.push_back(
        { m_LineNumber, PackedRow(fields, count), std::string(), m_QuoteOpenAtLineEnd, filled, std::string(), false });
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

// Whether a title names a balance ("Saldo", "Kontostand", "Balance"): such a column is never a
// credit, whatever its rows hold (a balance-only line fills it alone, as a credit would).
bool namesBalance(const char* title)
{
    QByteArray lower = QByteArray(title ? title : "").toLower();
    return lower.contains("saldo") || lower.contains("kontostand") || lower.contains("balance");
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
    return collected.refusal.empty() && isDated(collected, dateColumn)
        && (amountColumn < 0 || isReadableAmount(collected.row.field(amountColumn)));
}

bool GleanerCSV::holdsAmountAfter(const CollectedRow& collected, int from, int amountColumn, bool withoutBlank)
{
    if (amountColumn < 0)
        return false;
    for (int field = std::max(from, amountColumn + 1); field < collected.filled; ++field) {
        const char* text = collected.row.field(field);
        if ((!withoutBlank || !startsWithBlank(text)) && isReadableAmount(text))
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
    // period line) is never preferred to them, however many balance lines follow it. Of such
    // lines the last one above the bookings is the titles: an owner line that holds a word where
    // the amount stands (`Kontoinhaber;Max Mustermann;IBAN;DE12 …`) lies above the titles, and
    // the balances below it are no bookings.
    const auto names = [dateColumn, amountColumn](const CollectedRow& collected) {
        return collected.refusal.empty() && holdsTitleWord(collected.row, dateColumn, amountColumn)
            && namesAmount(collected.row, amountColumn);
    };
    auto last = m_CollectedRows.cend();
    for (auto collected = m_CollectedRows.cbegin(); collected != m_CollectedRows.cend(); ++collected) {
        if (names(*collected) && (last == m_CollectedRows.cend() || !sameLine(*last, *collected)))
            last = collected;
    }
    if (last == m_CollectedRows.cend())
        return nullptr;
    for (auto collected = std::next(last); collected != m_CollectedRows.cend(); ++collected) {
        if (isBooking(*collected, dateColumn, amountColumn))
            return &*last;
    }
    // No booking below the last such line: it is the titles of a month without bookings, or a
    // footer (words in every field, a sum line) below the bookings of the titles above it. The
    // titles are the line with the bookings below it where it holds no digit (an owner line holds
    // an account number), those bookings are more than an opening and a closing balance, or most
    // of them are at least as wide as it (an owner line is wider than the balances below it).
    const auto holdsNoDigit = [](const CollectedRow& collected) {
        for (int field = 0; field < collected.filled; ++field) {
            for (const char* position = collected.row.field(field); *position; ++position) {
                if (isDecimalDigit(*position))
                    return false;
            }
        }
        return true;
    };
    const CollectedRow* above = nullptr;
    int bookings = 0;
    int asWide = 0;
    const CollectedRow* current = nullptr;
    int currentBookings = 0;
    int currentAsWide = 0;
    for (auto collected = m_CollectedRows.cbegin(); collected != last; ++collected) {
        if (names(*collected)) {
            if (current && !sameLine(*current, *collected) && currentBookings > 0) {
                above = current;
                bookings = currentBookings;
                asWide = currentAsWide;
            }
            if (!current || !sameLine(*current, *collected)) {
                current = &*collected;
                currentBookings = 0;
                currentAsWide = 0;
            }
            continue;
        }
        if (current && isBooking(*collected, dateColumn, amountColumn)) {
            ++currentBookings;
            currentAsWide += collected->filled >= current->filled ? 1 : 0;
        }
    }
    if (current && currentBookings > 0) {
        above = current;
        bookings = currentBookings;
        asWide = currentAsWide;
    }
    if (above && (holdsNoDigit(*above) || bookings > 2 || 2 * asWide > bookings))
        return above;
    return &*last;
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

std::vector<GleanerCSV::RowReading> GleanerCSV::readRows(const CollectedRow& titles)
{
    const int dateColumn = m_Columns.dateColumn;
    const int amountColumn = m_Columns.amountColumn;
    std::vector<RowReading> readings;
    readings.reserve(m_CollectedRows.size());
    bool below = false;
    for (CollectedRow& collected : m_CollectedRows) {
        if (!below) {
            below = &collected == &titles;
            continue;
        }
        RowReading reading;
        reading.collected = &collected;
        if (collected.refusal.empty()) {
            reading.repeat = sameLine(collected, titles);
            reading.dated = !reading.repeat && isDated(collected, dateColumn);
            const int fields = amountColumn < 0 ? 0 : std::min(modelled, std::max(collected.filled - amountColumn, 1));
            for (int at = 0; at < fields; ++at) {
                reading.holds[std::size_t(at)]
                    = holdsOf(collected.row.field(amountColumn + at), reading.cents[std::size_t(at)], at == 0);
            }
            reading.booking = reading.dated && (amountColumn < 0 || reading.holds[0] == Holds::Amount);
            collected.amountRead = amountColumn >= 0 && reading.holds[0] == Holds::Amount;
        }
        readings.push_back(reading);
    }
    return readings;
}

int GleanerCSV::widthOfTitles(const std::vector<RowReading>& readings) const
{
    // The titles' filled fields, and the untitled columns after them (a column of currencies, say)
    // that at least half of the bookings fill: a balance line without the column does not make the
    // rows with it too wide. A row with an amount after the titles is refused whatever the width
    // (judge), its own amount may stand there: it does not count.
    const int titles = m_Columns.titles;
    const auto widerAlone = [titles, this](const RowReading& reading) {
        return reading.collected->refusal.empty() && reading.collected->filled > titles
            && !holdsAmountAfter(*reading.collected, titles, m_Columns.amountColumn);
    };
    const auto firstBooking
        = std::find_if(readings.begin(), readings.end(), [](const RowReading& reading) { return reading.booking; });
    int wider = 0;
    for (auto reading = firstBooking; reading != readings.end(); ++reading)
        wider += widerAlone(*reading) ? 1 : 0;
    if (wider == 0)
        return titles;
    // The bookings no wider than the titles and the wider bookings by their width. Those no wider
    // count only where one of them stands between the first and the last booking: an opening and
    // a closing balance line around one booking do not decide its width.
    const auto lastBooking
        = std::find_if(readings.rbegin(), readings.rend(), [](const RowReading& reading) { return reading.booking; });
    int narrow = 0;
    bool narrowInside = false;
    std::array<int, UnknownRowInfo::fieldLimit + 1> byWidth {};
    for (auto reading = firstBooking; reading != readings.end(); ++reading) {
        if (!reading->booking)
            continue;
        if (reading->collected->filled <= titles) {
            ++narrow;
            narrowInside = narrowInside || (reading != firstBooking && &*reading != &*lastBooking);
        } else if (widerAlone(*reading)) {
            ++byWidth[std::size_t(reading->collected->filled)];
        }
    }
    if (!narrowInside)
        narrow = 0;
    if (narrow > wider)
        return titles;
    // The widest count that at least as many bookings reach as fall short of it.
    int reaching = 0;
    for (int fields = UnknownRowInfo::fieldLimit; fields > titles; --fields) {
        reaching += byWidth[std::size_t(fields)];
        int shortOf = narrow;
        for (int fewer = titles + 1; fewer < fields; ++fewer)
            shortOf += byWidth[std::size_t(fewer)];
        if (reaching > 0 && reaching >= shortOf)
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
    return reading.collected->refusal.empty() && reading.dated && reading.collected->filled <= m_Columns.fields;
}

bool GleanerCSV::debitAndCreditApart(const std::vector<RowReading>& readings) const
{
    const int amountColumn = m_Columns.amountColumn;
    if (amountColumn < 0 || amountColumn + 1 >= m_Columns.titles || m_Columns.movable < 2)
        return false;
    int both = 0;
    int one = 0;
    int creditAlone = 0;
    // The rows each column holds an amount below and above zero on: on rows filling it alone, and
    // on all rows.
    std::array<std::array<int, 2>, 2> alone {};
    std::array<std::array<int, 2>, 2> all {};
    for (const RowReading& reading : readings) {
        if (!reading.collected->refusal.empty() || !reading.dated || reading.collected->filled > m_Columns.titles)
            continue;
        const bool debit = reading.fills(0);
        const bool credit = reading.fills(1);
        both += debit && credit ? 1 : 0;
        one += debit != credit ? 1 : 0;
        // The debit empty or zero: a piece of a purpose in it does not make a row of credit alone.
        creditAlone
            += credit && (reading.holds[0] == Holds::Nothing || reading.holds[0] == Holds::Amount) && !debit ? 1 : 0;
        for (const int at : { 0, 1 }) {
            if (!reading.fills(at))
                continue;
            const std::size_t sign = reading.cents[std::size_t(at)] > 0 ? 1 : 0;
            ++all[std::size_t(at)][sign];
            alone[std::size_t(at)][sign] += debit != credit ? 1 : 0;
        }
    }
    // A column holding amounts below and above zero is an amount or a balance, no debit or credit:
    // both on rows filling it alone, or the rarer one on two rows (a row filling both may hold a
    // piece of its purpose).
    const auto bothSigns = [&alone, &all](std::size_t at) {
        return (alone[at][0] > 0 && alone[at][1] > 0) || std::min(all[at][0], all[at][1]) >= 2;
    };
    return creditAlone > 0 && both < one && !bothSigns(0) && !bothSigns(1)
        && !namesBalance(m_Columns.titlesRow->row.field(amountColumn + 1));
}

std::string GleanerCSV::judge(const RowReading& reading, bool& sure) const
{
    const CollectedRow& collected = *reading.collected;
    const int amountColumn = m_Columns.amountColumn;
    const auto titleOf = [this, amountColumn](int at) {
        const char* title = m_Columns.titlesRow->row.field(amountColumn + at);
        return title && *title ? "\"" + std::string(title) + "\"" : std::to_string(amountColumn + at + 1);
    };
    const auto shifted
        = [](std::string refusal) { return refusal + " (ein Trennzeichen im Text kann ihre Felder verschoben haben)"; };
    sure = true;
    if (m_Columns.fields > 0 && collected.filled > m_Columns.fields)
        return wider(collected, m_Columns.fields);
    if (collected.filled > m_Columns.titles && holdsAmountAfter(collected, m_Columns.titles, amountColumn))
        return wider(collected, m_Columns.titles);
    if (m_Columns.fields > m_Columns.titles && collected.filled < m_Columns.fields) {
        // Most bookings fill a column the titles do not name; a line without it is no row like
        // theirs (a balance line, say).
        return "sie hat weniger Felder als die meisten Buchungen der Datei (" + std::to_string(collected.filled)
            + " statt " + std::to_string(m_Columns.fields) + ")";
    }
    if (m_Columns.debitCreditApart && reading.fills(0) && reading.fills(1)) {
        // Debit and credit, where the other rows fill one of them: a delimiter in the purpose moved
        // the amount from the debit into the empty credit, and a piece of the purpose into the
        // debit (`Schrauben;12,50`).
        return shifted("sie f\xFCllt sowohl " + titleOf(0) + " als auch " + titleOf(1)
            + ", anders als die meisten Zeilen der Datei, die nur eine der beiden Spalten f\xFCllen");
    }
    sure = false;
    if (!reading.booking || amountColumn < 0)
        return std::string();
    // A column holding on this row what it holds on no other dated row, where the row read one
    // field back (a delimiter in the purpose before the amount moved every field after it on: the
    // field after the amount field holds the amount) holds in each column what the column holds on
    // others: a balance where every other row leaves it empty, a code where the column holds
    // balances.
    const int fields = collected.filled - amountColumn;
    if (fields > 1 && fields <= m_Columns.movable && reading.holds[1] == Holds::Amount) {
        const bool isCounted = counted(reading);
        const auto othersHold = [this, &reading, isCounted](int at, Holds kind) {
            return m_Columns.model[std::size_t(at)].othersHold(kind, isCounted, reading.holds[std::size_t(at)]);
        };
        int alien = 0;
        bool shiftedFits = true;
        for (int at = 1; at < fields && shiftedFits; ++at) {
            const Holds kind = reading.holds[std::size_t(at)];
            if (kind == Holds::Nothing)
                continue;
            if (alien == 0 && !othersHold(at, kind))
                alien = at;
            shiftedFits = othersHold(at - 1, kind);
        }
        if (alien > 0 && shiftedFits) {
            static const char* const kinds[]
                = { "nichts", "ein Datum", "ein Betrag", "ein K\xFCrzel", "eine Nummer", "ein Text" };
            return shifted("in ihrer Spalte " + titleOf(alien) + " steht "
                + kinds[int(reading.holds[std::size_t(alien)])] + " (\"" + collected.row.field(amountColumn + alien)
                + "\"), anders als in jeder anderen Zeile der Datei");
        }
    }
    // An amount that begins with a blank where an amount behind it does not, in a file that does
    // not pad its columns: the piece of a purpose after its delimiter (`Schrauben; 12,50`).
    const char* amount = collected.row.field(amountColumn);
    if (!m_Columns.padded && startsWithBlank(amount) && holdsAmountAfter(collected, 0, amountColumn, true)) {
        return std::string("ihr Betrag \"") + amount
            + "\" beginnt anders als der Betrag dahinter mit einem Leerzeichen (ein Trennzeichen im Text kann "
              "den Betrag verschoben haben)";
    }
    return std::string();
}

std::string GleanerCSV::wider(const CollectedRow& collected, int fields) const
{
    return "sie hat mehr Felder als "
        + std::string(m_Columns.ofHeader ? "die Kopfzeile"
                                         : "die \xFC"
                                           "brigen Zeilen der Datei")
        + " (" + std::to_string(collected.filled) + " statt " + std::to_string(fields) + ")";
}

void GleanerCSV::learnColumns(const ImportInputParams& params)
{
    m_Columns = FileColumns();
    for (CollectedRow& collected : m_CollectedRows) {
        collected.doubt.clear();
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
            if (m_Columns.fields > 0 && collected.filled > m_Columns.fields)
                collected.doubt = wider(collected, m_Columns.fields);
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
        collected.doubt = "sie steht \xFC"
                          "ber der Kopfzeile (Zeile "
            + std::to_string(titles->line) + ") und ist keine Buchung";
    }
    const std::vector<RowReading> readings = readRows(*titles);
    m_Columns.fields = widthOfTitles(readings);
    if (amountColumn >= 0) {
        m_Columns.columns = std::clamp(m_Columns.fields - amountColumn, 1, modelled);
        m_Columns.movable = m_Columns.columns;
        for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
            if (entry.column > amountColumn && entry.column - amountColumn < m_Columns.movable)
                m_Columns.movable = entry.column - amountColumn;
        }
    }
    // What the columns hold on the bookings, and whether the file pads its columns with blanks.
    int blankFirst = 0;
    int otherFirst = 0;
    bool bookingSeen = false;
    for (const RowReading& reading : readings) {
        bookingSeen = bookingSeen || reading.booking;
        for (int field = amountColumn + 1; bookingSeen && amountColumn >= 0 && field < reading.collected->filled;
             ++field) {
            const char* text = reading.collected->row.field(field);
            if (*text)
                ++(startsWithBlank(text) ? blankFirst : otherFirst);
        }
        if (!counted(reading))
            continue;
        for (int at = 0; at < m_Columns.columns; ++at) {
            ColumnModel& column = m_Columns.model[std::size_t(at)];
            ++column.holds[std::size_t(reading.holds[std::size_t(at)])];
        }
    }
    m_Columns.padded = blankFirst > otherFirst;
    // The judgement without the balances, then the balances, which read a row in sure doubt
    // shifted and may confirm or doubt the others. Where the column after the amount is the
    // titles' last one, it is debit and credit only where it holds no running balance: the
    // balances are read first, as if it were none.
    const bool creditLast = m_Columns.titles - amountColumn == 2;
    m_Columns.debitCreditApart = !creditLast && debitAndCreditApart(readings);
    std::vector<std::string> doubts(readings.size());
    std::vector<char> inDoubt(readings.size());
    const auto judgeAll = [&] {
        for (std::size_t index = 0; index < readings.size(); ++index) {
            bool sure = false;
            doubts[index] = judge(readings[index], sure);
            inDoubt[index] = doubts[index].empty() ? 0 : sure ? 2 : 1;
        }
    };
    judgeAll();
    std::vector<std::pair<int, bool>> amiss;
    std::vector<int> confirmed;
    readBalances(readings, inDoubt, amiss, confirmed);
    if (creditLast && !m_Columns.balancesRun && debitAndCreditApart(readings)) {
        m_Columns.debitCreditApart = true;
        judgeAll();
    }
    for (std::size_t index = 0; index < readings.size(); ++index) {
        CollectedRow& collected = *readings[index].collected;
        const int line = collected.line;
        if (inDoubt[index] == 1 && std::binary_search(confirmed.begin(), confirmed.end(), line)) {
            // Where the file's balances run, a row whose balance follows from its amount is sound.
            continue;
        }
        if (inDoubt[index] != 0) {
            collected.doubt = std::move(doubts[index]);
            continue;
        }
        const auto shifted = std::lower_bound(amiss.begin(), amiss.end(), std::make_pair(line, false));
        if (shifted == amiss.end() || shifted->first != line)
            continue;
        // In a file whose balances run, a balance that does not follow where the balances around
        // it do with the row's last field as its amount: a delimiter in the purpose moved the
        // amount into the balance column, left empty on the row, and a piece of the purpose into
        // the amount field.
        const std::string balance = collected.row.field(m_Columns.titles - 1);
        collected.doubt = shifted->second
            ? "ihr Saldo \"" + balance + "\" folgt nicht aus dem vorigen Saldo und ihrem Betrag"
            : "der n\xE4"
              "chste Saldo folgt nicht aus ihrem Saldo \""
                + balance + "\"";
        collected.doubt += " (ein Trennzeichen im Text kann ihre Felder verschoben haben)";
    }
}

namespace {

// A row below the titles as its balance is judged: the amounts (the amount, or debit and credit)
// as the row stands and read shifted by one field, and its balance.
struct BalanceRow
{
    int line = 0;
    std::array<long long, 2> amounts {};
    std::array<long long, 2> shifted {};
    long long balance = 0;
    bool hasBalance = false;
    bool canShift = false;
    // A row in doubt by a sign the balances may lift, read shifted: its amounts and balance as
    // written.
    bool soft = false;
    std::array<long long, 2> written {};
    long long writtenBalance = 0;
};

// A reading of the rows: the balances that follow from the one before and the movements between,
// those that do not, and the rows read shifted.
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

// The best reading of one run of rows in the order of the bookings, the oldest first; the rows
// read shifted go to shifted, each with whether a balance stands before it.
BalanceScore readBalanceRun(const std::vector<const BalanceRow*>& rows, int debitSign, int creditSign,
    std::vector<std::pair<int, bool>>& shifted)
{
    // At most so many rows with a balance in a row are read shifted between two balances, and one
    // at either end of the run: there nothing tells two rows read shifted from two balances out of
    // line whose amounts are right.
    constexpr int mostShifted = 8;
    constexpr int mostShiftedAtEnd = 1;
    const auto movement = [debitSign, creditSign](const std::array<long long, 2>& amounts) {
        return debitSign * amounts[0] + creditSign * amounts[1];
    };
    // The movement of the rows before each row, and the rows with a balance.
    std::vector<long long> before(rows.size() + 1);
    std::vector<int> balances;
    for (std::size_t index = 0; index < rows.size(); ++index) {
        before[index + 1] = before[index] + movement(rows[index]->amounts);
        if (rows[index]->hasBalance)
            balances.push_back(int(index));
    }
    const int count = int(balances.size());
    if (count < 2)
        return {};
    // What reading the rows with a balance before each one shifted changes in the movement, and
    // the first row with a balance from each one on that cannot be read shifted.
    std::vector<long long> change(std::size_t(count) + 1);
    std::vector<int> fixedFrom(std::size_t(count) + 1, count);
    for (int at = 0; at < count; ++at) {
        const BalanceRow& row = *rows[std::size_t(balances[std::size_t(at)])];
        change[std::size_t(at) + 1]
            = change[std::size_t(at)] + (row.canShift ? movement(row.shifted) - movement(row.amounts) : 0);
    }
    for (int at = count - 1; at >= 0; --at) {
        fixedFrom[std::size_t(at)]
            = rows[std::size_t(balances[std::size_t(at)])]->canShift ? fixedFrom[std::size_t(at) + 1] : at;
    }
    // How a row with its balance as written is reached: as the first of the run (after rows read
    // shifted, which the next balance must then confirm), or from the last balance kept before it,
    // which its balance follows or not.
    enum State
    {
        First,
        FirstAfterShifted,
        Follows,
        Amiss,
        States
    };
    struct Step
    {
        BalanceScore score;
        bool reached = false;
        int from = -1;
        int fromState = First;
    };
    std::vector<std::array<Step, States>> steps(static_cast<std::size_t>(count));
    for (int to = 0; to < count && to <= mostShiftedAtEnd && fixedFrom[0] >= to; ++to) {
        Step& step = steps[std::size_t(to)][to == 0 ? First : FirstAfterShifted];
        step.reached = true;
        step.score.shifted = to;
    }
    const auto balanceAt = [&rows, &balances](int at) { return rows[std::size_t(balances[std::size_t(at)])]; };
    for (int to = 1; to < count; ++to) {
        for (int from = std::max(0, to - mostShifted - 1); from < to; ++from) {
            if (fixedFrom[std::size_t(from) + 1] < to)
                continue;
            const std::size_t toRow = std::size_t(balances[std::size_t(to)]);
            const std::size_t fromRow = std::size_t(balances[std::size_t(from)]);
            const long long expected = balanceAt(from)->balance + before[toRow + 1] - before[fromRow + 1]
                + change[std::size_t(to)] - change[std::size_t(from) + 1];
            const bool follows = expected == balanceAt(to)->balance;
            // Rows read shifted between two balances make the second follow from the first.
            if (!follows && to - from > 1)
                continue;
            for (int state = First; state < States; ++state) {
                const Step& step = steps[std::size_t(from)][std::size_t(state)];
                if (!step.reached || (state == FirstAfterShifted && !follows))
                    continue;
                BalanceScore score = step.score;
                ++(follows ? score.follow : score.amiss);
                score.shifted += to - from - 1;
                Step& next = steps[std::size_t(to)][follows ? Follows : Amiss];
                if (!next.reached || score > next.score)
                    next = Step { score, true, from, state };
            }
        }
    }
    // The run ends with its last balance, or with rows read shifted after a balance that follows.
    int last = -1;
    int lastState = First;
    BalanceScore best;
    for (int at = std::max(0, count - mostShiftedAtEnd - 1); at < count; ++at) {
        const int tail = count - 1 - at;
        if (tail > 0 && fixedFrom[std::size_t(at) + 1] < count)
            continue;
        for (int state = First; state < States; ++state) {
            const Step& step = steps[std::size_t(at)][std::size_t(state)];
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
    for (int at = last + 1; at < count; ++at)
        shifted.emplace_back(balanceAt(at)->line, true);
    for (int at = last, state = lastState; at >= 0;) {
        const Step& step = steps[std::size_t(at)][std::size_t(state)];
        if (step.from < 0) {
            for (int first = 0; first < at; ++first)
                shifted.emplace_back(balanceAt(first)->line, false);
            break;
        }
        for (int between = step.from + 1; between < at; ++between)
            shifted.emplace_back(balanceAt(between)->line, true);
        at = step.from;
        state = step.fromState;
    }
    return best;
}

// The balances that follow from the one before and the movements between, each run read as it
// stands in the order and with the signs given; none where any does not.
BalanceScore followAll(
    const std::vector<std::vector<BalanceRow>>& runs, bool newestFirst, int debitSign, int creditSign)
{
    BalanceScore score;
    for (const std::vector<BalanceRow>& run : runs) {
        bool known = false;
        long long balance = 0;
        for (std::size_t step = 0; step < run.size(); ++step) {
            const BalanceRow& row = run[newestFirst ? run.size() - 1 - step : step];
            balance += debitSign * row.amounts[0] + creditSign * row.amounts[1];
            if (!row.hasBalance)
                continue;
            if (known && balance != row.balance)
                return {};
            score.follow += known ? 1 : 0;
            balance = row.balance;
            known = true;
        }
    }
    return score;
}

} // namespace

void GleanerCSV::readBalances(const std::vector<RowReading>& readings, const std::vector<char>& inDoubt,
    std::vector<std::pair<int, bool>>& amiss, std::vector<int>& confirmed)
{
    // The balance is the titles' last column, after the amount or after debit and credit, and no
    // column from the amount's on is assigned but the amount's.
    const int amountColumn = m_Columns.amountColumn;
    const int amounts = m_Columns.titles - 1 - amountColumn;
    if (amountColumn < 0 || m_Columns.fields != m_Columns.titles || amounts < 1 || amounts > 2
        || m_Columns.movable <= amounts)
        return;
    const auto isAmountOrNothing = [](Holds kind) { return kind == Holds::Amount || kind == Holds::Nothing; };
    // The runs of rows below the titles. A row in sure doubt is read shifted where it can be and
    // ends the run where it cannot; one in doubt by a sign the balances may lift is read shifted
    // in the first reading and as written in the second.
    bool anySoft = false;
    const auto readRuns = [&](bool softAsWritten, bool& anyShift) {
        std::vector<std::vector<BalanceRow>> runs(1);
        const auto endRun = [&runs] {
            if (!runs.back().empty())
                runs.emplace_back();
        };
        anyShift = false;
        for (std::size_t index = 0; index < readings.size(); ++index) {
            const RowReading& reading = readings[index];
            const CollectedRow& collected = *reading.collected;
            BalanceRow row;
            row.line = collected.line;
            bool read = collected.refusal.empty() && collected.filled <= m_Columns.titles && reading.dated;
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
            // Read shifted, the balance field holds the last amount and the row has no balance.
            row.canShift = row.hasBalance && collected.filled == m_Columns.titles;
            int filledShifted = 0;
            for (int at = 1; row.canShift && at <= amounts; ++at) {
                row.canShift = isAmountOrNothing(reading.holds[std::size_t(at)]);
                row.shifted[std::size_t(at) - 1] = reading.cents[std::size_t(at)];
                filledShifted += reading.holds[std::size_t(at)] == Holds::Amount ? 1 : 0;
            }
            row.canShift = row.canShift && filledShifted == 1;
            row.soft = row.hasBalance && inDoubt[index] == 1;
            row.written = row.amounts;
            row.writtenBalance = row.balance;
            anySoft = anySoft || row.soft;
            if (row.hasBalance && (inDoubt[index] == 2 || (row.soft && !softAsWritten && row.canShift))) {
                if (!row.canShift) {
                    endRun();
                    continue;
                }
                row.amounts = row.shifted;
                row.hasBalance = false;
                row.canShift = false;
            }
            anyShift = anyShift || row.canShift;
            runs.back().push_back(row);
        }
        return runs;
    };
    // The reading with the most balances that follow, over both orders, the signs of the amounts
    // and the two readings of the rows in doubt.
    BalanceScore best;
    std::vector<std::pair<int, bool>> bestShifted;
    std::tuple<bool, int, int> bestOrder { false, 1, 1 };
    std::vector<std::vector<BalanceRow>> bestRuns;
    bool first = true;
    std::vector<const BalanceRow*> ordered;
    std::vector<std::pair<int, bool>> shifted;
    for (const bool softAsWritten : { false, true }) {
        if (softAsWritten && !anySoft)
            break;
        bool anyShift = false;
        std::vector<std::vector<BalanceRow>> runs = readRuns(softAsWritten, anyShift);
        if (!anyShift)
            continue;
        if (!anySoft && first) {
            // Where every balance follows from the one before in one reading, no row read shifted
            // makes more of them follow: that reading is the best, and the long one is not needed.
            BalanceScore all;
            for (const bool newestFirst : { false, true }) {
                for (const int debitSign : { 1, -1 }) {
                    for (const int creditSign : { 1, -1 }) {
                        if ((amounts == 1 && creditSign < 0) || all.follow > 0)
                            continue;
                        all = followAll(runs, newestFirst, debitSign, creditSign);
                    }
                }
            }
            if (all.follow > 0) {
                m_Columns.balancesRun = true;
                return;
            }
        }
        bool better = false;
        for (const bool newestFirst : { false, true }) {
            for (const int debitSign : { 1, -1 }) {
                for (const int creditSign : { 1, -1 }) {
                    if (amounts == 1 && creditSign < 0)
                        continue;
                    BalanceScore total;
                    shifted.clear();
                    for (const std::vector<BalanceRow>& run : runs) {
                        ordered.clear();
                        for (const BalanceRow& row : run)
                            ordered.push_back(&row);
                        if (newestFirst)
                            std::reverse(ordered.begin(), ordered.end());
                        total += readBalanceRun(ordered, debitSign, creditSign, shifted);
                    }
                    if (first || total > best) {
                        first = false;
                        better = true;
                        best = total;
                        bestShifted.swap(shifted);
                        bestOrder = { newestFirst, debitSign, creditSign };
                    }
                }
            }
        }
        if (better)
            bestRuns = std::move(runs);
    }
    if (first || best.follow == 0 || best.follow < best.amiss)
        return;
    m_Columns.balancesRun = true;
    std::sort(bestShifted.begin(), bestShifted.end());
    // A row in doubt by a sign the balances may lift whose balance as written follows from the
    // balance before it and the movements up to it, its own amount as written, is sound.
    const auto [newestFirst, debitSign, creditSign] = bestOrder;
    const auto movement = [debitSign, creditSign](const std::array<long long, 2>& amounts) {
        return debitSign * amounts[0] + creditSign * amounts[1];
    };
    const auto lineOrder
        = [](const std::pair<int, bool>& one, const std::pair<int, bool>& other) { return one.first < other.first; };
    for (const std::vector<BalanceRow>& run : bestRuns) {
        bool known = false;
        long long balance = 0;
        for (std::size_t step = 0; step < run.size(); ++step) {
            const BalanceRow& row = run[newestFirst ? run.size() - 1 - step : step];
            if (row.soft && known && balance + movement(row.written) == row.writtenBalance)
                confirmed.push_back(row.line);
            const bool readShifted = row.hasBalance
                && std::binary_search(
                    bestShifted.begin(), bestShifted.end(), std::make_pair(row.line, false), lineOrder);
            balance += movement(readShifted ? row.shifted : row.amounts);
            if (row.hasBalance && !readShifted) {
                balance = row.balance;
                known = true;
            }
        }
    }
    std::sort(confirmed.begin(), confirmed.end());
    amiss = std::move(bestShifted);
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
    texts.shapeRefusal = collected.doubt;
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
