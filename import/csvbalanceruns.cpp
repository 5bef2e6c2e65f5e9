#include "gleanercsv.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <vector>

// The running balance of a bank file: the runs of rows with their balances, the best reading of
// each run in either order and with either sign, and the rows its balances refuse or confirm.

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
