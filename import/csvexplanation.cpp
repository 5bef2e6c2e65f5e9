#include "csvexplanation.h"

#include <algorithm>
#include <limits>

using CsvReadings::LineReadings;
using CsvReadings::Reading;

namespace {

// So many steps (an explanation tried times the lines and the ways of reading their balances) a
// file is given to try explanations: a file of up to eight bookings is tried whole.
constexpr long long triedSteps = 1LL << 22;

std::vector<const LineReadings*> pointersOf(const std::vector<LineReadings>& lines)
{
    std::vector<const LineReadings*> pointers;
    pointers.reserve(lines.size());
    for (const LineReadings& line : lines)
        pointers.push_back(&line);
    return pointers;
}

std::vector<const Reading*> asTheyStand(const std::vector<LineReadings>& lines)
{
    std::vector<const Reading*> chosen;
    chosen.reserve(lines.size());
    for (const LineReadings& line : lines)
        chosen.push_back(&line.readings[0]);
    return chosen;
}

// Of the readings read in an explanation with the fewest exceptions (bits of used), the joined one
// a refusal names: the only one, or the second of them.
int namedReading(int used)
{
    int found = 0;
    int named = 0;
    for (int at = 0; at < 3; ++at) {
        if (used & (1 << at)) {
            named = found < 2 ? at : named;
            ++found;
        }
    }
    return named == 0 ? 1 : named;
}

} // namespace

CsvExplanation::CsvExplanation(std::vector<LineReadings> lines, std::vector<bool> bookings)
    : m_Lines(std::move(lines))
    , m_Bookings(std::move(bookings))
    , m_LinePointers(pointersOf(m_Lines))
    , m_Runs(m_LinePointers)
{ }

long long CsvExplanation::stepsOfOne() const
{
    return static_cast<long long>(m_Lines.size()) * m_Runs.activeWays() + 32;
}

std::vector<int> CsvExplanation::openLines() const
{
    std::vector<int> open;
    for (std::size_t line = 0; line < m_Lines.size(); ++line) {
        if (m_Bookings[line] && m_Lines[line].count > 1)
            open.push_back(int(line));
    }
    return open;
}

bool CsvExplanation::triable(const std::vector<int>& open) const
{
    long long explanations = 1;
    const long long steps = stepsOfOne();
    for (const int line : open) {
        explanations *= m_Lines[std::size_t(line)].count;
        if (explanations * steps > triedSteps)
            return false;
    }
    return true;
}

void CsvExplanation::search(
    const std::vector<int>& open, std::vector<Decision>& decisions, const std::vector<int>& base) const
{
    CsvFileModel model;
    std::vector<bool> isOpen(m_Lines.size(), false);
    for (const int line : open)
        isOpen[std::size_t(line)] = true;
    std::vector<const Reading*> chosen = asTheyStand(m_Lines);
    // The lines read joined that are not tried are read so in every explanation; the model counts
    // them with the open ones.
    std::vector<const Reading*> openChosen(open.size());
    for (std::size_t line = 0; line < m_Lines.size(); ++line) {
        if (isOpen[line])
            continue;
        const int reading = base.empty() ? 0 : base[line];
        chosen[line] = &m_Lines[line].readings[std::size_t(reading)];
        if (reading == 0)
            model.addFixed(m_Lines[line].readings[0], m_Bookings[line]);
        else
            openChosen.push_back(chosen[line]);
    }
    long long explanations = 1;
    for (const int line : open)
        explanations *= m_Lines[std::size_t(line)].count;
    // An explanation by its number: the open lines' readings as the digits of a mixed radix.
    const auto choose = [&](long long explanation) {
        for (std::size_t at = 0; at < open.size(); ++at) {
            const LineReadings& line = m_Lines[std::size_t(open[at])];
            const Reading* reading = &line.readings[std::size_t(explanation % line.count)];
            explanation /= line.count;
            chosen[std::size_t(open[at])] = reading;
            openChosen[at] = reading;
        }
    };
    // Whether the balances run in a way is decided once for the file, over every explanation: else
    // reading a moved row as it stands would also stop the balances running, and cost nothing.
    const std::size_t tried = static_cast<std::size_t>(explanations);
    std::vector<int> factExceptions(tried, 0);
    std::vector<CsvBalanceRuns::WayCounts> counts(tried);
    std::array<bool, CsvBalanceRuns::ways> running {};
    CsvFileModel::Tally tally;
    for (long long explanation = 0; explanation < explanations; ++explanation) {
        choose(explanation);
        factExceptions[std::size_t(explanation)] = model.exceptions(openChosen, tally);
        counts[std::size_t(explanation)] = m_Runs.count(chosen);
        for (int way = 0; way < CsvBalanceRuns::ways; ++way)
            running[std::size_t(way)]
                = running[std::size_t(way)] || CsvBalanceRuns::runs(counts[std::size_t(explanation)][std::size_t(way)]);
    }
    int fewest = std::numeric_limits<int>::max();
    std::vector<unsigned char> readIn(open.size(), 0);
    for (long long explanation = 0; explanation < explanations; ++explanation) {
        const int exceptions = factExceptions[std::size_t(explanation)]
            + CsvBalanceRuns::exceptions(counts[std::size_t(explanation)], running);
        if (exceptions > fewest)
            continue;
        if (exceptions < fewest) {
            fewest = exceptions;
            std::fill(readIn.begin(), readIn.end(), 0);
        }
        long long digits = explanation;
        for (std::size_t at = 0; at < open.size(); ++at) {
            const int count = m_Lines[std::size_t(open[at])].count;
            readIn[at] |= static_cast<unsigned char>(1 << (digits % count));
            digits /= count;
        }
    }
    for (std::size_t at = 0; at < open.size(); ++at) {
        Decision& decision = decisions[std::size_t(open[at])];
        const int used = readIn[at];
        const int first = used & 1 ? 0 : used & 2 ? 1 : 2;
        decision.joined = m_Lines[std::size_t(open[at])].readings[std::size_t(namedReading(used))].joined;
        if (used & (used - 1))
            decision.verdict = Verdict::BothWays;
        else
            decision.verdict = first == 0 ? Verdict::AsItStands : Verdict::Joined;
    }
}

CsvExplanation::Standing CsvExplanation::standing() const
{
    Standing all;
    CsvFileModel model;
    for (std::size_t line = 0; line < m_Lines.size(); ++line)
        model.addFixed(m_Lines[line].readings[0], m_Bookings[line]);
    all.exceptions = model.exceptions({}, all.tally);
    const std::vector<const Reading*> chosen = asTheyStand(m_Lines);
    const CsvBalanceRuns::WayCounts counts = m_Runs.count(chosen);
    // The running way with the fewest balances out of line, where one runs; else the balances are
    // counted at most as often as they break in any way (whether they run is decided over every
    // explanation, and this is one).
    int best = -1;
    int mostBroken = 0;
    for (int way = 0; way < CsvBalanceRuns::ways; ++way) {
        const CsvBalanceRuns::Counts& way_counts = counts[std::size_t(way)];
        mostBroken = std::max(mostBroken, way_counts.broken);
        if (CsvBalanceRuns::runs(way_counts) && (best < 0 || way_counts.broken < counts[std::size_t(best)].broken))
            best = way;
    }
    all.exceptions += best >= 0 ? counts[std::size_t(best)].broken : mostBroken;
    all.breaks.assign(m_Lines.size(), false);
    if (best >= 0)
        m_Runs.count(chosen, best, &all.breaks);
    return all;
}

// Which open lines need trying. Let X be the exceptions of the explanation reading every line as it
// stands. An explanation with the fewest exceptions has at most X, so it reads at most X bookings
// joined (each is one). A fact that more than X + 1 lines as they stand give is then still given
// by two of them in it, and the widest row is still as wide where more than X + 1 rows are that
// wide. So a booking whose every fact, its ending included, more than X + 1 lines give, and whose
// balance follows where the balances run, is one no line alone vouches for and none against: read
// joined it would cost one more than as it stands, and lower no other line's count (a line as it
// stands only raises the counts of the facts it gives). It stands in every explanation with the
// fewest exceptions and is not tried. Whether the balances run is then decided over the
// explanations of the lines tried.
std::vector<int> CsvExplanation::unsettled(const std::vector<int>& open, const Standing& all) const
{
    const int many = all.exceptions + 2;
    const auto& given = all.tally.given;
    const bool widestStays = given[std::size_t(CsvReadings::endingFacts + int(CsvReadings::Ending::Wide))] >= many;
    std::vector<int> left;
    for (const int line : open) {
        const Reading& reading = m_Lines[std::size_t(line)].readings[0];
        bool settled
            = widestStays && !all.breaks[std::size_t(line)] && given[reading.endingFact(all.tally.widest)] >= many;
        for (int fact = 0; settled && fact < reading.factCount; ++fact)
            settled = given[reading.facts[std::size_t(fact)]] >= many;
        if (!settled)
            left.push_back(line);
    }
    return left;
}

CsvExplanation::Decision CsvExplanation::alone(int line, const Standing& all) const
{
    // Each reading against the file as it stands: the fewest exceptions decide, equally few read
    // both ways.
    const LineReadings& readings = m_Lines[std::size_t(line)];
    Decision decision;
    int fewest = std::numeric_limits<int>::max();
    int readIn = 0;
    for (int at = 0; at < readings.count; ++at) {
        const Reading& reading = readings.readings[std::size_t(at)];
        const int exceptions
            = CsvFileModel::exceptionsOf(reading, all.tally) + (at == 0 && all.breaks[std::size_t(line)] ? 1 : 0);
        if (exceptions < fewest) {
            fewest = exceptions;
            readIn = 0;
        }
        if (exceptions == fewest)
            readIn |= 1 << at;
    }
    decision.joined = readings.readings[std::size_t(namedReading(readIn))].joined;
    decision.verdict = readIn & (readIn - 1) ? Verdict::BothWays : readIn == 1 ? Verdict::AsItStands : Verdict::Joined;
    return decision;
}

bool CsvExplanation::descendable(const std::vector<int>& open) const
{
    // Two starts, a few rounds over the open lines each, each reading tried against the whole file.
    return static_cast<long long>(open.size()) * 2 * 2 * 4 * stepsOfOne() <= triedSteps;
}

CsvFileModel CsvExplanation::standingModel(const std::vector<int>& open) const
{
    CsvFileModel model;
    std::vector<bool> isOpen(m_Lines.size(), false);
    for (const int line : open)
        isOpen[std::size_t(line)] = true;
    for (std::size_t line = 0; line < m_Lines.size(); ++line) {
        if (!isOpen[line])
            model.addFixed(m_Lines[line].readings[0], m_Bookings[line]);
    }
    return model;
}

std::vector<int> CsvExplanation::readByItself(const std::vector<int>& open, const Standing& all) const
{
    std::vector<int> byItself(open.size(), 0);
    for (std::size_t at = 0; at < open.size(); ++at) {
        const Decision decision = alone(open[at], all);
        const LineReadings& line = m_Lines[std::size_t(open[at])];
        for (int reading = 1; decision.verdict != Verdict::AsItStands && reading < line.count; ++reading)
            byItself[at] = line.readings[std::size_t(reading)].joined == decision.joined ? reading : byItself[at];
    }
    return byItself;
}

void CsvExplanation::descend(const std::vector<int>& open, const Standing& all, std::vector<Decision>& decisions) const
{
    const CsvFileModel model = standingModel(open);
    std::vector<const Reading*> chosen = asTheyStand(m_Lines);
    std::vector<const Reading*> openChosen(open.size());
    std::vector<int> choice(open.size(), 0);
    std::array<bool, CsvBalanceRuns::ways> running {};
    CsvFileModel::Tally tally;
    // The exceptions of the readings chosen; the ways in which the balances run are gathered over
    // every explanation tried.
    const auto exceptions = [&]() {
        for (std::size_t at = 0; at < open.size(); ++at) {
            openChosen[at] = &m_Lines[std::size_t(open[at])].readings[std::size_t(choice[at])];
            chosen[std::size_t(open[at])] = openChosen[at];
        }
        const CsvBalanceRuns::WayCounts counts = m_Runs.count(chosen);
        for (int way = 0; way < CsvBalanceRuns::ways; ++way)
            running[std::size_t(way)] = running[std::size_t(way)] || CsvBalanceRuns::runs(counts[std::size_t(way)]);
        return model.exceptions(openChosen, tally) + CsvBalanceRuns::exceptions(counts, running);
    };
    const auto descendFrom = [&](const std::vector<int>& start) {
        choice = start;
        int reached = exceptions();
        for (int round = 0; round < 4; ++round) {
            bool better = false;
            for (std::size_t at = 0; at < open.size(); ++at) {
                const int kept = choice[at];
                for (int reading = 0; reading < m_Lines[std::size_t(open[at])].count; ++reading) {
                    if (reading == kept)
                        continue;
                    choice[at] = reading;
                    const int tried = exceptions();
                    if (tried < reached) {
                        reached = tried;
                        better = true;
                        break;
                    }
                    choice[at] = kept;
                }
            }
            reached = exceptions();
            if (!better)
                break;
        }
        return reached;
    };
    // Two starts: every line as it stands, and each line read as it reads best by itself against
    // the file as it stands, joined where that is as good (moved rows alike widen the file
    // together, and only all of them read joined narrow it again).
    const std::vector<int> byItself = readByItself(open, all);
    int fewest = descendFrom(byItself);
    const std::vector<int> second = choice;
    const int standing = descendFrom(std::vector<int>(open.size(), 0));
    if (standing > fewest)
        choice = second;
    fewest = exceptions();
    // Each line's readings that leave as few exceptions as the explanation reached, and the lines
    // with a reading that leaves at most two more.
    std::vector<int> used(open.size());
    std::vector<int> close;
    for (std::size_t at = 0; at < open.size(); ++at) {
        const int kept = choice[at];
        used[at] = 1 << kept;
        bool near = false;
        for (int reading = 0; reading < m_Lines[std::size_t(open[at])].count; ++reading) {
            if (reading == kept)
                continue;
            choice[at] = reading;
            const int tried = exceptions();
            used[at] |= tried <= fewest ? 1 << reading : 0;
            near = near || tried <= fewest + 2;
        }
        choice[at] = kept;
        if (near)
            close.push_back(open[at]);
    }
    decideReached(open, choice, used, close, decisions);
}

void CsvExplanation::decideReached(const std::vector<int>& open, const std::vector<int>& choice,
    const std::vector<int>& used, const std::vector<int>& close, std::vector<Decision>& decisions) const
{
    // Where the lines close to the explanation reached are few enough, every explanation of them is
    // tried, the others read as reached; else each line is read the ways that leave as few.
    const bool tried = triable(close);
    for (std::size_t at = 0; at < open.size(); ++at) {
        const int readIn = tried ? 1 << choice[at] : used[at];
        Decision& decision = decisions[std::size_t(open[at])];
        decision.joined = m_Lines[std::size_t(open[at])].readings[std::size_t(namedReading(readIn))].joined;
        decision.verdict = readIn & (readIn - 1) ? Verdict::BothWays
            : readIn == 1                        ? Verdict::AsItStands
                                                 : Verdict::Joined;
    }
    if (!tried)
        return;
    std::vector<int> base(m_Lines.size(), 0);
    for (std::size_t at = 0; at < open.size(); ++at)
        base[std::size_t(open[at])] = choice[at];
    search(close, decisions, base);
}

std::vector<CsvExplanation::Decision> CsvExplanation::decide() const
{
    std::vector<Decision> decisions(m_Lines.size());
    const std::vector<int> open = openLines();
    const Standing all = standing();
    if (triable(open)) {
        search(open, decisions);
    } else {
        const std::vector<int> left = unsettled(open, all);
        if (left.empty()) {
            // Every booking stands: the file as it stands is the explanation.
        } else if (triable(left)) {
            search(left, decisions);
        } else if (descendable(left)) {
            descend(left, all, decisions);
        } else {
            for (const int line : left)
                decisions[std::size_t(line)] = alone(line, all);
        }
    }
    // Why a line read otherwise is refused, as it stands: it alone is the widest, its balance breaks
    // the run, or it alone holds an amount in a column.
    if (std::all_of(decisions.begin(), decisions.end(),
            [](const Decision& decision) { return decision.verdict == Verdict::AsItStands; }))
        return decisions;
    int nextWidest = 0;
    for (const LineReadings& line : m_Lines) {
        if (line.readings[0].width < all.tally.widest)
            nextWidest = std::max(nextWidest, int(line.readings[0].width));
    }
    for (std::size_t line = 0; line < m_Lines.size(); ++line) {
        Decision& decision = decisions[line];
        if (decision.verdict == Verdict::AsItStands)
            continue;
        decision.balanceBreaks = all.breaks[line];
        const Reading& reading = m_Lines[line].readings[0];
        decision.widest = all.tally.given[reading.endingFact(all.tally.widest)] == 1
            && reading.endingOf(all.tally.widest) == CsvReadings::Ending::Wide;
        decision.nextWidest = static_cast<unsigned char>(nextWidest);
        for (int fact = 0; fact < reading.factCount && decision.column == 0; ++fact) {
            const CsvReadings::Fact kind = reading.facts[std::size_t(fact)];
            if (kind < CsvReadings::formFacts && kind % 8 == int(CsvReadings::Holds::Amount)
                && all.tally.given[kind] == 1)
                decision.column = static_cast<unsigned char>(kind / 8);
        }
    }
    return decisions;
}
