#include "csvbalanceruns.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

// A way of reading the balances: its column, order and signs (with the first column the amount's
// sign alone counts).
struct Way
{
    int column = 0;
    bool reversed = false;
    std::array<int, 2> sign {};
};

constexpr std::array<Way, CsvBalanceRuns::ways> allWays()
{
    std::array<Way, CsvBalanceRuns::ways> ways {};
    int way = 0;
    for (int column = 0; column < 2; ++column) {
        for (const bool reversed : { false, true }) {
            for (int signs = 0; signs < (column == 0 ? 2 : 4); ++signs)
                ways[std::size_t(way++)] = { column, reversed, { signs & 1 ? -1 : 1, signs & 2 ? -1 : 1 } };
        }
    }
    return ways;
}

constexpr std::array<Way, CsvBalanceRuns::ways> wayList = allWays();

// Lines from which a file is long.
constexpr std::size_t longFile = 256;

// The balances seen so far, each less the movements up to it. Most files' balances follow from the
// one before: the last is asked first, and the set is made only once a few differ.
class EarlierBalances
{
public:
    bool contains(long long base) const
    {
        if (m_Distinct.empty())
            return false;
        if (base == m_Distinct.back())
            return true;
        if (m_Set.empty())
            return std::find(m_Distinct.begin(), m_Distinct.end(), base) != m_Distinct.end();
        return m_Set.count(base) > 0;
    }
    bool empty() const { return m_Distinct.empty(); }
    // Adds a base that contains() did not find.
    void add(long long base)
    {
        m_Distinct.push_back(base);
        if (!m_Set.empty()) {
            m_Set.insert(base);
        } else if (m_Distinct.size() > 16) {
            m_Set.insert(m_Distinct.begin(), m_Distinct.end());
        }
    }

private:
    std::vector<long long> m_Distinct;
    std::unordered_set<long long> m_Set;
};

} // namespace

CsvBalanceRuns::CsvBalanceRuns(const std::vector<const CsvReadings::LineReadings*>& lines)
{
    for (const CsvReadings::LineReadings* line : lines) {
        if (m_Columns[0] && m_Columns[1])
            break;
        for (int reading = 0; reading < line->count; ++reading) {
            for (int column = 0; column < 2; ++column)
                m_Columns[std::size_t(column)] = m_Columns[std::size_t(column)]
                    || line->readings[std::size_t(reading)].hasBalance[std::size_t(column)];
        }
    }
}

CsvBalanceRuns::Counts CsvBalanceRuns::countWay(
    const std::vector<const CsvReadings::Reading*>& chosen, int way, std::vector<bool>* brokenLines) const
{
    const Way& read = wayList[std::size_t(way)];
    const std::size_t column = std::size_t(read.column);
    Counts counts;
    EarlierBalances earlier;
    long long moved = 0;
    const std::size_t lines = chosen.size();
    // In a long file, where so many balances break that the rest cannot make them run, the way is
    // left: it counts for no explanation (its broken balances are then those it has, a bound). So is
    // a way in which more than 64 balances broke, four times as many as followed: in a file that
    // long the balances of a way that runs follow from the start. A short file is counted whole.
    int balances = 0;
    for (const CsvReadings::Reading* reading : chosen)
        balances += reading->hasBalance[column] ? 1 : 0;
    for (std::size_t step = 0; step < lines; ++step) {
        if (!brokenLines && lines > longFile
            && (counts.broken > counts.follow + balances
                || (counts.broken > 64 && counts.broken > 4 * counts.follow))) {
            counts.broken += balances;
            return counts;
        }
        const std::size_t line = read.reversed ? lines - 1 - step : step;
        const CsvReadings::Reading& reading = *chosen[line];
        moved += read.sign[0] * reading.movement[column][0];
        if (column == 1)
            moved += read.sign[1] * reading.movement[column][1];
        if (!reading.hasBalance[column])
            continue;
        --balances;
        const long long base = reading.balance[column] - moved;
        const bool known = earlier.contains(base);
        if (!earlier.empty()) {
            ++(known ? counts.follow : counts.broken);
            if (brokenLines && !known)
                (*brokenLines)[line] = true;
        }
        if (!known)
            earlier.add(base);
    }
    return counts;
}

CsvBalanceRuns::WayCounts CsvBalanceRuns::count(
    const std::vector<const CsvReadings::Reading*>& chosen, int brokenIn, std::vector<bool>* brokenLines) const
{
    WayCounts counts {};
    if (brokenLines) {
        // Only the way asked, with the lines whose balance breaks in it.
        brokenLines->assign(chosen.size(), false);
        counts[std::size_t(brokenIn)] = countWay(chosen, brokenIn, brokenLines);
        return counts;
    }
    for (int way = 0; way < ways; ++way) {
        if (m_Columns[std::size_t(wayList[std::size_t(way)].column)])
            counts[std::size_t(way)] = countWay(chosen, way, nullptr);
    }
    return counts;
}

int CsvBalanceRuns::exceptions(const WayCounts& counts, const std::array<bool, ways>& running)
{
    int fewest = std::numeric_limits<int>::max();
    for (int way = 0; way < ways; ++way) {
        if (running[std::size_t(way)])
            fewest = std::min(fewest, counts[std::size_t(way)].broken);
    }
    return fewest == std::numeric_limits<int>::max() ? 0 : fewest;
}
