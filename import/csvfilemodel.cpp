/*
 * Counts how many lines give each fact and turns the facts given by a single line into exceptions.
 * The fixed lines have to be added first; each explanation then starts from a copy of their
 * counts, adds the open readings that stand, and leaves the result in the caller's tally. Endings
 * are worked out anew for each explanation, because the widest row depends on the readings chosen.
 */
#include "csvfilemodel.h"

#include <algorithm>

using CsvReadings::Ending;
using CsvReadings::Reading;

void CsvFileModel::addFixed(const Reading& reading, bool booking)
{
    for (int fact = 0; fact < reading.factCount; ++fact) {
        ++m_Given[reading.facts[std::size_t(fact)]];
        m_BookingsGiven[reading.facts[std::size_t(fact)]] += booking ? 1 : 0;
    }
    // Widths are stored instead of endings because an open line that stands may turn out wider
    // than all fixed ones: with fixed rows of 7 fields and an open one of 8, those of 7 count as
    // short.
    ++m_Widths[reading.width][reading.endsEmpty ? 1 : 0];
    m_BookingWidths[reading.width][reading.endsEmpty ? 1 : 0] += booking ? 1 : 0;
    m_Widest = std::max(m_Widest, int(reading.width));
}

int CsvFileModel::exceptions(const std::vector<const Reading*>& open, Tally& tally) const
{
    tally.widest = m_Widest;
    for (const Reading* reading : open) {
        if (reading->joined == 0)
            tally.widest = std::max(tally.widest, int(reading->width));
    }
    const int widest = tally.widest;
    tally.given = m_Given;
    // How the fixed lines end against the widest: as wide where it is theirs, else short.
    std::array<int, 4> bookingsEnding {};
    for (int width = 0; width <= m_Widest; ++width) {
        for (const int empty : { 0, 1 }) {
            const Ending ending = width == widest ? Ending::Wide : empty ? Ending::ShortOpen : Ending::ShortWritten;
            tally.given[std::size_t(CsvReadings::endingFacts + int(ending))]
                += m_Widths[std::size_t(width)][std::size_t(empty)];
            bookingsEnding[std::size_t(ending)] += m_BookingWidths[std::size_t(width)][std::size_t(empty)];
        }
    }
    // Joined readings add nothing to the tally, so they can't vouch for their own facts or for
    // each other's.
    for (const Reading* reading : open) {
        if (reading->joined > 0)
            continue;
        for (int fact = 0; fact < reading->factCount; ++fact)
            ++tally.given[reading->facts[std::size_t(fact)]];
        ++tally.given[reading->endingFact(widest)];
    }
    int exceptions = 0;
    // The bookings' count is 1 here only if the single giver is a fixed booking. A fact that an
    // open line alone gives adds 0 and is counted through exceptionsOf below, so nothing counts
    // twice.
    for (int fact = 0; fact < CsvReadings::endingFacts; ++fact)
        exceptions += tally.given[std::size_t(fact)] == 1 ? m_BookingsGiven[std::size_t(fact)] : 0;
    for (int ending = 0; ending < 4; ++ending)
        exceptions += tally.given[std::size_t(CsvReadings::endingFacts + ending)] == 1
            ? bookingsEnding[std::size_t(ending)]
            : 0;
    for (const Reading* reading : open)
        exceptions += exceptionsOf(*reading, tally);
    return exceptions;
}

int CsvFileModel::exceptionsOf(const Reading& reading, const Tally& tally)
{
    // A line as it stands gives each fact it alone gives; a joined reading is itself one, and so
    // is each fact it gives that no line as it stands gives, and its being wider than the widest.
    const int alone = reading.joined == 0 ? 1 : 0;
    int exceptions = reading.joined == 0 ? 0 : 1;
    for (int fact = 0; fact < reading.factCount; ++fact)
        exceptions += tally.given[reading.facts[std::size_t(fact)]] == alone ? 1 : 0;
    const CsvReadings::Fact ending = reading.endingFact(tally.widest);
    if (reading.joined == 0)
        exceptions += tally.given[ending] == 1 ? 1 : 0;
    else
        exceptions += reading.width > tally.widest ? 1 : 0;
    return exceptions;
}
