#pragma once

#include "csvbalanceruns.h"
#include "csvfilemodel.h"
#include "csvreadings.h"
#include "csvverdict.h"

#include <vector>

// Which reading of each booking of a bank file the file explains. An explanation is one reading
// per booking; its exceptions are each joined reading, each fact of the model one line as it
// stands alone gives or a joined reading gives and no line as it stands (CsvFileModel), and, where
// the file's balances run, each balance that does not follow (CsvBalanceRuns). Of all explanations
// those with the fewest exceptions count: a booking read one way in all of them is read so, one
// read two ways in two of them is read both ways.
class CsvExplanation
{
public:
    enum class Verdict : unsigned char
    {
        // As it stands in every explanation with the fewest exceptions.
        AsItStands,
        // Joined in every one of them.
        Joined,
        // Read differently in two of them.
        BothWays,
    };
    struct Decision : CsvRowSigns
    {
        Verdict verdict = Verdict::AsItStands;
    };

    // The dated lines below the titles in file order, with whether each is a booking (a line that
    // is none has its reading as it stands alone).
    CsvExplanation(std::vector<CsvReadings::LineReadings> lines, std::vector<bool> bookings);

    // The decision for every line (a line that is no booking stands).
    std::vector<Decision> decide() const;

private:
    // What one explanation costs to count.
    long long stepsOfOne() const;
    // The bookings with more than one reading.
    std::vector<int> openLines() const;
    // How many explanations the open lines give, and whether trying each of them stays within what
    // a file is given.
    bool triable(const std::vector<int>& open) const;
    // Tries every explanation of the open lines, the others read as base says (empty: as they
    // stand).
    void search(const std::vector<int>& open, std::vector<Decision>& decisions,
        const std::vector<int>& base = std::vector<int>()) const;
    // The explanation with every line as it stands: its tally, its exceptions and the lines whose
    // balance breaks the best running way.
    struct Standing
    {
        CsvFileModel::Tally tally;
        int exceptions = 0;
        std::vector<bool> breaks;
    };
    Standing standing() const;
    // The open lines that stand in every explanation with the fewest exceptions (see the .cpp).
    std::vector<int> unsettled(const std::vector<int>& open, const Standing& all) const;
    // A line decided by itself against the file as it stands.
    Decision alone(int line, const Standing& all) const;
    // Whether improving the explanation one reading at a time stays within what a file is given.
    bool descendable(const std::vector<int>& open) const;
    // From every line as it stands, each open line's reading changed where that leaves fewer
    // exceptions, until none does; then every explanation of the lines with a reading that leaves
    // at most two more is tried, the others read as reached. Where they are too many, a reading
    // that leaves as few as the one reached reads the line both ways.
    // The model of the lines other than the open ones, as they stand.
    CsvFileModel standingModel(const std::vector<int>& open) const;
    // Each open line's reading that reads best by itself against the file as it stands, joined
    // where that is as good.
    std::vector<int> readByItself(const std::vector<int>& open, const Standing& all) const;
    void descend(const std::vector<int>& open, const Standing& all, std::vector<Decision>& decisions) const;
    // The decisions of the open lines from the explanation reached (choice), the readings of each
    // that leave as few exceptions (used, bits), and the lines with a reading close to it.
    void decideReached(const std::vector<int>& open, const std::vector<int>& choice, const std::vector<int>& used,
        const std::vector<int>& close, std::vector<Decision>& decisions) const;

    std::vector<CsvReadings::LineReadings> m_Lines;
    std::vector<bool> m_Bookings;
    std::vector<const CsvReadings::LineReadings*> m_LinePointers;
    CsvBalanceRuns m_Runs;
};
