#include "gleanercsv.h"

#include "datetext.h"
#include "importinputparams.h"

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
    m_CollectedRows.push_back({ lineNumber, PackedRow(nullptr, 0), OpenFieldLines::reason(why) });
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
    m_CollectedRows.push_back({ m_LineNumber, PackedRow(fields, count), std::string(), m_QuoteOpenAtLineEnd, filled });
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

bool GleanerCSV::isBooking(const CollectedRow& collected, int dateColumn, int amountColumn)
{
    if (!collected.refusal.empty())
        return false;
    return (dateColumn < 0 || DateText::isReadableDateInEitherOrder(collected.row.field(dateColumn)))
        && (amountColumn < 0 || isReadableAmount(collected.row.field(amountColumn)));
}

bool GleanerCSV::holdsAmountAfter(
    const CollectedRow& collected, int titles, int amountColumn, bool withCents, bool withoutBlank)
{
    if (amountColumn < 0)
        return false;
    for (int field = std::max(titles, amountColumn + 1); field < collected.filled; ++field) {
        const char* text = collected.row.field(field);
        if ((!withCents || hasCents(text)) && (!withoutBlank || !startsWithBlank(text)) && isReadableAmount(text))
            return true;
    }
    return false;
}

bool GleanerCSV::startsWithBlank(const char* text)
{
    return text && (*text == ' ' || *text == '\t');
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

const GleanerCSV::CollectedRow* GleanerCSV::findTitles(
    int dateColumn, int amountColumn, std::list<CollectedRow>::const_iterator& firstBooking) const
{
    // The lines that can be titles hold a word in the date field (or, without a date, in the amount
    // field).
    const int keyColumn = dateColumn >= 0 ? dateColumn : amountColumn;
    const auto holdsWord = [keyColumn, dateColumn](const CollectedRow& collected) {
        const char* key = collected.row.field(keyColumn);
        return DateText::hasLetter(key) && (keyColumn == dateColumn || !isReadableAmount(key));
    };
    // Titles that name the amount column too (a word that is no amount in its field) are the
    // titles whatever stands above them: a line that names no amount column (an owner, account or
    // period line) is never preferred to them, however many balance lines follow it. Of such
    // lines the last one is the titles, a line equal to it further up or down (a second section,
    // a page header repeated) being the same titles: an owner line that holds a word where the
    // amount stands (`Kontoinhaber;Max Mustermann;IBAN;DE12 …`) lies above the titles, and the
    // balances below it are no bookings whatever the rows below the titles are.
    const auto namesAmount = [amountColumn](const CollectedRow& collected) {
        if (amountColumn < 0)
            return true;
        const char* amount = collected.row.field(amountColumn);
        return DateText::hasLetter(amount) && !isReadableAmount(amount);
    };
    const CollectedRow* titles = nullptr;
    auto titlesAt = m_CollectedRows.cend();
    for (auto collected = m_CollectedRows.cbegin(); collected != m_CollectedRows.cend(); ++collected) {
        if (!collected->refusal.empty() || !holdsWord(*collected) || !namesAmount(*collected))
            continue;
        if (!titles || !sameLine(*titles, *collected)) {
            titles = &*collected;
            titlesAt = collected;
        }
    }
    if (titles) {
        // The first line equal to the titles, and the first booking below it.
        for (auto collected = m_CollectedRows.cbegin(); collected != titlesAt; ++collected) {
            if (collected->refusal.empty() && sameLine(*collected, *titles)) {
                titlesAt = collected;
                break;
            }
        }
        firstBooking = m_CollectedRows.cend();
        for (auto collected = std::next(titlesAt); collected != m_CollectedRows.cend(); ++collected) {
            if (isBooking(*collected, dateColumn, amountColumn)) {
                firstBooking = collected;
                break;
            }
        }
        return &*titlesAt;
    }
    // No line names the amount column (its title may be missing): each line holding a word has the
    // bookings below it up to the next such line. The account, owner, period and balance lines
    // banks write before the titles have fewer bookings below them, if any (an opening balance is
    // one, wider than the owner line above it).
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
        std::list<CollectedRow>::const_iterator firstBooking;
        int bookings = 0;
        int fitting = 0;
    };
    Block best { nullptr, m_CollectedRows.cend() };
    Block current = best;
    const auto settle = [&best, &current] {
        if (current.bookings > best.bookings || (current.bookings == best.bookings && current.fitting > best.fitting))
            best = current;
    };
    block = 0;
    for (auto collected = m_CollectedRows.cbegin(); collected != m_CollectedRows.cend(); ++collected) {
        if (!collected->refusal.empty())
            continue;
        if (holdsWord(*collected)) {
            settle();
            current = Block { &*collected, m_CollectedRows.cend() };
            ++block;
            continue;
        }
        if (!isBooking(*collected, dateColumn, amountColumn))
            continue;
        if (current.bookings++ == 0)
            current.firstBooking = collected;
        if (current.titles && collected->filled <= current.titles->filled)
            ++current.fitting;
        if (current.bookings > (block == mostBlock ? nextRows : mostRows)) {
            best = current;
            break;
        }
    }
    settle();
    firstBooking = best.firstBooking;
    return best.titles;
}

GleanerCSV::FieldWidth GleanerCSV::fieldWidth(const ImportInputParams& params) const
{
    const int dateColumn = assignedColumn(Import::eDatum);
    const int amountColumn = assignedColumn(Import::eBetrag);
    if (!params.m_FirstLineIsHeader || (dateColumn < 0 && amountColumn < 0))
        return widthOfRows();
    auto firstBooking = m_CollectedRows.cend();
    const CollectedRow* titles = findTitles(dateColumn, amountColumn, firstBooking);
    if (!titles)
        return widthOfRows();
    FieldWidth width = widthOfTitles(*titles, firstBooking, dateColumn, amountColumn);
    doubtBalances(width, dateColumn, amountColumn);
    width.debitCreditApart = debitAndCreditApart(width, dateColumn, amountColumn);
    return width;
}

GleanerCSV::FieldWidth GleanerCSV::widthOfTitles(const CollectedRow& titles,
    std::list<CollectedRow>::const_iterator firstBooking, int dateColumn, int amountColumn) const
{
    // The titles' filled fields, and the untitled columns after them (a column of currencies, say)
    // that at least half of the bookings fill: a balance line without the column does not make the
    // rows with it too wide. A row with an amount after the titles is refused whatever the width
    // (rowTexts), its own amount may stand there: it does not count.
    FieldWidth width;
    width.fields = titles.filled;
    width.ofHeader = true;
    width.titles = titles.filled;
    width.titlesLine = titles.line;
    width.titlesRow = &titles;
    width.amountsWithCents = amountsWithCents(firstBooking, amountColumn);
    // The filled fields after the amount field below the titles that begin with a blank, and
    // those that begin otherwise: in a file that pads its columns with blanks most do.
    int blankFirst = 0;
    int otherFirst = 0;
    for (auto collected = firstBooking; amountColumn >= 0 && collected != m_CollectedRows.end(); ++collected) {
        for (int field = amountColumn + 1; field < collected->filled; ++field) {
            const char* text = collected->row.field(field);
            if (*text)
                ++(startsWithBlank(text) ? blankFirst : otherFirst);
        }
    }
    width.unpadded = otherFirst >= blankFirst;
    int wider = 0;
    const auto widerAlone = [&width, amountColumn](const CollectedRow& collected) {
        return collected.refusal.empty() && collected.filled > width.titles
            && !holdsAmountAfter(collected, width.titles, amountColumn);
    };
    for (auto collected = firstBooking; collected != m_CollectedRows.end(); ++collected) {
        if (widerAlone(*collected))
            ++wider;
    }
    if (wider == 0)
        return width;
    // The bookings no wider than the titles, until they outnumber the rows that are wider (most
    // files stop here), and the wider bookings by their width.
    int narrow = 0;
    std::array<int, UnknownRowInfo::fieldLimit + 1> byWidth {};
    for (auto collected = firstBooking; collected != m_CollectedRows.end(); ++collected) {
        if (!isBooking(*collected, dateColumn, amountColumn))
            continue;
        if (collected->filled <= width.titles) {
            if (++narrow > wider)
                return width;
        } else if (widerAlone(*collected)) {
            ++byWidth[std::size_t(collected->filled)];
        }
    }
    // The widest count that at least as many bookings reach as fall short of it.
    int reaching = 0;
    for (int fields = UnknownRowInfo::fieldLimit; fields > width.titles; --fields) {
        reaching += byWidth[std::size_t(fields)];
        int shortOf = narrow;
        for (int fewer = width.titles + 1; fewer < fields; ++fewer)
            shortOf += byWidth[std::size_t(fewer)];
        if (reaching > 0 && reaching >= shortOf) {
            width.fields = fields;
            return width;
        }
    }
    return width;
}

bool GleanerCSV::amountsWithCents(std::list<CollectedRow>::const_iterator firstBooking, int amountColumn) const
{
    if (amountColumn < 0)
        return false;
    const int dateColumn = assignedColumn(Import::eDatum);
    for (auto collected = firstBooking; collected != m_CollectedRows.end(); ++collected) {
        if (hasCents(collected->row.field(amountColumn)) && isBooking(*collected, dateColumn, amountColumn))
            return true;
    }
    return false;
}

namespace {

enum class AmountField
{
    Empty,
    Amount,
    // No amount, or one beyond any account.
    Other,
};

// The cents of an amount field.
AmountField centsOf(const char* text, long long& cents)
{
    cents = 0;
    if (!text || ImportFileBase::isBlankLine(text))
        return AmountField::Empty;
    double amount = 0.0;
    if (!readAmount(text, amount) || !(std::fabs(amount) < 1e13))
        return AmountField::Other;
    cents = std::llround(amount * 100.0);
    return AmountField::Amount;
}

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

} // namespace

void GleanerCSV::doubtBalances(FieldWidth& width, int dateColumn, int amountColumn) const
{
    // The balance is the titles' last column, after the amount or after debit and credit, and no
    // column from the amount's on is assigned but the amount's.
    const int balanceColumn = width.titles - 1;
    const int amounts = balanceColumn - amountColumn;
    if (amountColumn < 0 || !width.titlesRow || width.fields != width.titles || amounts < 1 || amounts > 2)
        return;
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.column > amountColumn && entry.column <= balanceColumn)
            return;
    }
    // The runs of rows below the titles.
    std::vector<std::vector<BalanceRow>> runs(1);
    bool anyShift = false;
    bool below = false;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (!below) {
            below = &collected == width.titlesRow;
            continue;
        }
        BalanceRow row;
        row.line = collected.line;
        bool read = collected.refusal.empty() && collected.filled <= width.titles
            && (dateColumn < 0 || DateText::isReadableDateInEitherOrder(collected.row.field(dateColumn)))
            && !sameLine(collected, *width.titlesRow);
        int filledAmounts = 0;
        for (int index = 0; read && index < amounts; ++index) {
            const AmountField field
                = centsOf(collected.row.field(amountColumn + index), row.amounts[std::size_t(index)]);
            read = field != AmountField::Other;
            filledAmounts += field == AmountField::Amount ? 1 : 0;
        }
        AmountField balance = AmountField::Other;
        if (read && filledAmounts <= 1)
            balance = centsOf(collected.row.field(balanceColumn), row.balance);
        if (balance == AmountField::Other) {
            if (!runs.back().empty())
                runs.emplace_back();
            continue;
        }
        row.hasBalance = balance == AmountField::Amount;
        // Read shifted, the balance field holds the last amount and the row has no balance.
        row.canShift = row.hasBalance && collected.filled == width.titles;
        int filledShifted = 0;
        for (int index = 0; row.canShift && index < amounts; ++index) {
            const AmountField field
                = centsOf(collected.row.field(amountColumn + index + 1), row.shifted[std::size_t(index)]);
            row.canShift = field != AmountField::Other;
            filledShifted += field == AmountField::Amount ? 1 : 0;
        }
        row.canShift = row.canShift && filledShifted == 1;
        if (row.hasBalance && !shapeRefusal(collected, width).empty()) {
            // A row that its shape puts in doubt already is read shifted where it can be.
            if (!row.canShift) {
                if (!runs.back().empty())
                    runs.emplace_back();
                continue;
            }
            row.amounts = row.shifted;
            row.hasBalance = false;
            row.canShift = false;
        }
        anyShift = anyShift || row.canShift;
        runs.back().push_back(row);
    }
    if (!anyShift)
        return;
    // The reading with the most balances that follow, over both orders and the signs of the amounts.
    BalanceScore best;
    std::vector<std::pair<int, bool>> bestShifted;
    bool first = true;
    std::vector<const BalanceRow*> ordered;
    std::vector<std::pair<int, bool>> shifted;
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
                    best = total;
                    bestShifted = shifted;
                }
            }
        }
    }
    if (best.follow == 0 || best.follow < best.amiss)
        return;
    width.balancesRun = true;
    std::sort(bestShifted.begin(), bestShifted.end());
    width.balancesAmiss = std::move(bestShifted);
}

bool GleanerCSV::debitAndCreditApart(const FieldWidth& width, int dateColumn, int amountColumn) const
{
    const int creditColumn = amountColumn + 1;
    if (amountColumn < 0 || !width.titlesRow || creditColumn >= width.titles || width.balancesRun)
        return false;
    for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
        if (entry.column == creditColumn)
            return false;
    }
    const auto fills = [](const char* text) {
        long long cents = 0;
        return centsOf(text, cents) == AmountField::Amount && cents != 0;
    };
    int both = 0;
    int one = 0;
    int creditAlone = 0;
    bool below = false;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (!below) {
            below = &collected == width.titlesRow;
            continue;
        }
        if (!collected.refusal.empty() || collected.filled > width.titles || sameLine(collected, *width.titlesRow)
            || (dateColumn >= 0 && !DateText::isReadableDateInEitherOrder(collected.row.field(dateColumn))))
            continue;
        long long cents = 0;
        const AmountField debitField = centsOf(collected.row.field(amountColumn), cents);
        const bool debit = debitField == AmountField::Amount && cents != 0;
        const bool credit = fills(collected.row.field(creditColumn));
        both += debit && credit ? 1 : 0;
        one += debit != credit ? 1 : 0;
        // The debit empty or zero: a piece of a purpose in it does not make a row of credit alone.
        creditAlone
            += credit && (debitField == AmountField::Empty || (debitField == AmountField::Amount && !debit)) ? 1 : 0;
    }
    return creditAlone > 0 && both < one;
}

bool GleanerCSV::hasCents(const char* text)
{
    // One or two digits after the last separator of the first number, a separator being a comma
    // or point between digits (a blank between digits groups them).
    if (!text)
        return false;
    int digitsAfter = -1;
    bool inNumber = false;
    for (const char* position = text; *position; ++position) {
        const char character = *position;
        const bool digitBefore = position > text && position[-1] >= '0' && position[-1] <= '9';
        const bool digitBehind = position[1] >= '0' && position[1] <= '9';
        if (character >= '0' && character <= '9') {
            inNumber = true;
            if (digitsAfter >= 0)
                ++digitsAfter;
        } else if ((character == ',' || character == '.') && digitBefore && digitBehind) {
            digitsAfter = 0;
        } else if (character == ' ' && digitBefore && digitBehind) {
            continue;
        } else if (inNumber) {
            break;
        }
    }
    return digitsAfter == 1 || digitsAfter == 2;
}

bool GleanerCSV::isWholeNumber(const char* text)
{
    // Digits only, with blanks and a sign around them.
    if (!text)
        return false;
    const char* position = text;
    while (*position == ' ' || *position == '\t' || *position == '+' || *position == '-')
        ++position;
    const char* digits = position;
    while (*position >= '0' && *position <= '9')
        ++position;
    if (position == digits)
        return false;
    while (*position == ' ' || *position == '\t' || *position == '+' || *position == '-')
        ++position;
    return *position == '\0';
}

GleanerCSV::FieldWidth GleanerCSV::widthOfRows() const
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
    FieldWidth width;
    for (const CollectedRow& collected : m_CollectedRows) {
        if (collected.refusal.empty() && collected.row.count() == count && collected.filled > width.fields)
            width.fields = collected.filled;
    }
    return width;
}

std::string GleanerCSV::shapeRefusal(const CollectedRow& collected, const FieldWidth& width) const
{
    const int amountColumn = assignedColumn(Import::eBetrag);
    const char* amount = amountColumn >= 0 ? collected.row.field(amountColumn) : nullptr;
    std::string refusal;
    const auto wider = [&collected, &width](int fields) {
        return "sie hat mehr Felder als "
            + std::string(width.ofHeader ? "die Kopfzeile"
                                         : "die \xFC"
                                           "brigen Zeilen der Datei")
            + " (" + std::to_string(collected.filled) + " statt " + std::to_string(fields) + ")";
    };
    const auto bothAmounts = [&collected, amountColumn]() {
        long long debit = 0;
        long long credit = 0;
        return centsOf(collected.row.field(amountColumn), debit) == AmountField::Amount && debit != 0
            && centsOf(collected.row.field(amountColumn + 1), credit) == AmountField::Amount && credit != 0;
    };
    if (collected.line < width.titlesLine) {
        refusal = "sie steht \xFC"
                  "ber der Kopfzeile (Zeile "
            + std::to_string(width.titlesLine) + ") und ist keine Buchung";
    } else if (width.fields > 0 && collected.filled > width.fields) {
        refusal = wider(width.fields);
    } else if (width.titles > 0 && collected.filled > width.titles
        && holdsAmountAfter(collected, width.titles, amountColumn)) {
        refusal = wider(width.titles);
    } else if (width.fields > width.titles && width.titles > 0 && collected.filled < width.fields) {
        // Most bookings fill a column the titles do not name; a line without it is no row like
        // theirs (a balance line, say).
        refusal = "sie hat weniger Felder als die meisten Buchungen der Datei (" + std::to_string(collected.filled)
            + " statt " + std::to_string(width.fields) + ")";
    } else if (width.titles > 0 && isWholeNumber(amount)
        && holdsAmountAfter(collected, 0, amountColumn, !width.amountsWithCents)) {
        // A whole number in the amount field and behind it an amount, where the file's amounts
        // have cents (that one's or the bookings'): a delimiter in the text before may have moved
        // the amount on, and a piece of the text stands in the amount field (a row as wide as the
        // titles when the column it moved into was empty).
        refusal = std::string("ihr Betrag \"") + amount
            + "\" hat anders als andere Betr\xE4ge der Datei keine Nachkommastellen, und dahinter steht ein "
              "weiterer Betrag (ein Trennzeichen im Text kann ihn verschoben haben)";
    } else if (width.unpadded && startsWithBlank(amount) && holdsAmountAfter(collected, 0, amountColumn, false, true)) {
        // The same for an amount that begins with a blank where an amount behind it does not, in
        // a file that does not pad its columns: the piece of a purpose after its delimiter
        // (`Schrauben; 12,50`).
        refusal = std::string("ihr Betrag \"") + amount
            + "\" beginnt anders als der Betrag dahinter mit einem Leerzeichen (ein Trennzeichen im Text kann "
              "den Betrag verschoben haben)";
    } else if (width.debitCreditApart && bothAmounts()) {
        // Debit and credit, where the other rows fill one of them: a delimiter in the purpose moved
        // the amount from the debit into the empty credit, and a piece of the purpose into the
        // debit (`Schrauben;12,50`).
        refusal = std::string("sie f\xFCllt sowohl \"") + width.titlesRow->row.field(amountColumn) + "\" als auch \""
            + width.titlesRow->row.field(amountColumn + 1)
            + "\", anders als die meisten Zeilen der Datei, die nur eine der beiden Spalten f\xFCllen (ein "
              "Trennzeichen im Text kann ihre Felder verschoben haben)";
    } else if (const auto amiss = std::lower_bound(
                   width.balancesAmiss.begin(), width.balancesAmiss.end(), std::make_pair(collected.line, false));
               amiss != width.balancesAmiss.end() && amiss->first == collected.line) {
        // In a file whose balances run, a balance that does not follow where the balances around
        // it do with the row's last field as its amount: a delimiter in the purpose moved the
        // amount into the balance column, left empty on the row, and a piece of the purpose into
        // the amount field.
        const std::string balance = collected.row.field(width.titles - 1);
        refusal = amiss->second ? "ihr Saldo \"" + balance + "\" folgt nicht aus dem vorigen Saldo und ihrem Betrag"
                                : "der n\xE4"
                                  "chste Saldo folgt nicht aus ihrem Saldo \""
                + balance + "\"";
        refusal += " (ein Trennzeichen im Text kann ihre Felder verschoben haben)";
    }
    return refusal;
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
    }
    texts.shapeRefusal = shapeRefusal(collected, m_FieldWidth);
    return texts;
}

bool GleanerCSV::isHeader(const CollectedRow& collected, const ImportInputParams& params, bool firstRow) const
{
    if (!m_FieldWidth.titlesRow)
        return params.m_FirstLineIsHeader && firstRow;
    return collected.refusal.empty() && collected.filled == m_FieldWidth.titlesRow->filled
        && sameLine(collected, *m_FieldWidth.titlesRow);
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
    m_FieldWidth = assigned ? fieldWidth(params) : FieldWidth();
    learnDateOrder(params);
    bool firstRow = true;
    int booked = 0;
    for (const CollectedRow& collected : m_CollectedRows) {
        const bool header = isHeader(collected, params, firstRow);
        firstRow = false;
        if (header && &collected != m_FieldWidth.titlesRow && m_FieldWidth.titlesRow) {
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
