#include "gleanercsv.h"

#include "csvexplanation.h"
#include "csvreadings.h"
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

} // namespace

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
                if (*position >= '0' && *position <= '9')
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
            // More than two bookings below it make it the titles whatever follows: a line equal to
            // it is a repeat, one naming the columns otherwise comes after the titles.
            if (bookings > 2)
                return current;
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

void GleanerCSV::learnColumns(const ImportInputParams& params)
{
    m_Columns = FileColumns();
    for (CollectedRow& collected : m_CollectedRows) {
        collected.verdict = CsvVerdict();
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
                collected.verdict.reason = CsvVerdict::Reason::Wider;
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
        collected.verdict.reason = CsvVerdict::Reason::AboveTitles;
    }
    explainRows(*titles);
}

bool GleanerCSV::isDated(const CollectedRow& collected, int dateColumn)
{
    return dateColumn < 0 || DateText::isReadableDateInEitherOrder(collected.row.field(dateColumn));
}

bool GleanerCSV::isBooking(const CollectedRow& collected, int dateColumn, int amountColumn)
{
    long long cents = 0;
    return collected.refusal.empty() && isDated(collected, dateColumn)
        && (amountColumn < 0
            || CsvReadings::holdsOf(collected.row.field(amountColumn), cents, true) == CsvReadings::Holds::Amount);
}

void GleanerCSV::explainRows(const CollectedRow& titles)
{
    const int dateColumn = m_Columns.dateColumn;
    const int amountColumn = m_Columns.amountColumn;
    if (amountColumn < 0)
        return;
    // The dated lines below the titles, their repeats passed over: the bookings with their
    // readings, and the lines that are none (a balance-only line, a credit) as they stand.
    std::vector<CsvReadings::LineReadings> lines;
    std::vector<bool> bookings;
    std::vector<CollectedRow*> rows;
    lines.reserve(m_CollectedRows.size());
    bookings.reserve(m_CollectedRows.size());
    rows.reserve(m_CollectedRows.size());
    bool below = false;
    for (CollectedRow& collected : m_CollectedRows) {
        if (!below) {
            below = &collected == &titles;
            continue;
        }
        if (!collected.refusal.empty() || sameLine(collected, titles) || !isDated(collected, dateColumn))
            continue;
        collected.amountRead = CsvReadings::read(collected.row, amountColumn, lines.emplace_back());
        bookings.push_back(collected.amountRead);
        rows.push_back(&collected);
    }
    const CsvExplanation explanation(std::move(lines), std::move(bookings));
    const std::vector<CsvExplanation::Decision> decisions = explanation.decide();
    for (std::size_t line = 0; line < rows.size(); ++line) {
        const CsvExplanation::Decision& decision = decisions[line];
        if (decision.verdict == CsvExplanation::Verdict::AsItStands)
            continue;
        CsvVerdict& verdict = rows[line]->verdict;
        verdict.reason = decision.verdict == CsvExplanation::Verdict::Joined ? CsvVerdict::Reason::Joined
                                                                             : CsvVerdict::Reason::BothWays;
        static_cast<CsvRowSigns&>(verdict) = decision;
    }
}

std::string GleanerCSV::verdictText(const CollectedRow& collected) const
{
    if (collected.verdict.reason == CsvVerdict::Reason::None)
        return std::string();
    const CsvVerdict::Context context { m_Columns.ofHeader, m_Columns.titlesLine,
        m_Columns.titlesRow ? &m_Columns.titlesRow->row : nullptr, m_Columns.amountColumn, m_Columns.titles };
    return collected.verdict.text(collected.row, collected.filled, context);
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
