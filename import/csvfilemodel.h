#pragma once

#include "csvreadings.h"

#include <array>
#include <vector>

// The model of a bank file as the dated lines read as they stand give it: what kind each column
// after the amount field holds where a row fills it, how the amounts are written, how wide the
// widest row is and how the others end against it. A fact one line alone gives, or one a joined
// reading gives and no line as it stands, is an exception of the explanation.
//
// The lines that stand in every explanation tried (fixed) are counted once; an explanation adds
// the readings of the open bookings, so that one explanation costs the open bookings and the
// facts, not the file.
class CsvFileModel
{
public:
    // How many lines as they stand give each fact, and the widest of them.
    struct Tally
    {
        std::array<int, CsvReadings::factCount> given {};
        int widest = 0;
    };

    void addFixed(const CsvReadings::Reading& reading, bool booking);

    // The exceptions the facts give an explanation: the fixed lines with one reading per open
    // booking (open). The tally of the explanation goes to tally.
    int exceptions(const std::vector<const CsvReadings::Reading*>& open, Tally& tally) const;

    // The exceptions one booking's reading gives against a tally its lines as they stand made
    // (the reading itself among them where it stands).
    static int exceptionsOf(const CsvReadings::Reading& reading, const Tally& tally);

private:
    // The fixed lines' facts (without endings), of them the bookings', and their field counts and
    // endings, for the lines and for the bookings.
    std::array<int, CsvReadings::factCount> m_Given {};
    std::array<int, CsvReadings::factCount> m_BookingsGiven {};
    static constexpr int widths = 256;
    std::array<std::array<int, 2>, widths> m_Widths {};
    std::array<std::array<int, 2>, widths> m_BookingWidths {};
    int m_Widest = 0;
};
