#pragma once

#include "csvreadings.h"

#include <array>
#include <vector>

// The balances of a bank file as one explanation reads its dated lines: for each way of reading
// them (the balance in the first or the second column after the amount field, the rows in the
// order written or reversed, the signs of the amount columns before the balance), how many
// balances follow from an earlier one and the movements between, and how many do not. A balance
// follows where, less the movements up to it, it equals an earlier balance less the movements up
// to that one: a balance out of line breaks once, and the balances after it follow from those
// before it. One pass over the lines per way that holds a balance at all.
class CsvBalanceRuns
{
public:
    static constexpr int ways = 12;
    struct Counts
    {
        int follow = 0;
        int broken = 0;
    };
    using WayCounts = std::array<Counts, ways>;

    // The ways in which some reading of some line holds a balance; the others count nothing.
    explicit CsvBalanceRuns(const std::vector<const CsvReadings::LineReadings*>& lines);

    // The counts of the lines read as given (one reading per line, in file order); with
    // brokenLines, those of the way brokenIn alone, and per line whether its balance breaks in it.
    WayCounts count(const std::vector<const CsvReadings::Reading*>& chosen, int brokenIn = -1,
        std::vector<bool>* brokenLines = nullptr) const;

    // How many ways count anything.
    int activeWays() const { return (m_Columns[0] ? 4 : 0) + (m_Columns[1] ? 8 : 0); }

    // Whether the balances run in a way: at least one follows, and no fewer follow than not.
    static bool runs(const Counts& counts) { return counts.follow >= 1 && counts.follow >= counts.broken; }

    // The exceptions the balances give an explanation: where they run in some way, the balances
    // that break in the running way that leaves the fewest.
    static int exceptions(const WayCounts& counts, const std::array<bool, ways>& running);

private:
    Counts countWay(
        const std::vector<const CsvReadings::Reading*>& chosen, int way, std::vector<bool>* brokenLines) const;

    std::array<bool, 2> m_Columns {};
};
