#pragma once

#include "packedrow.h"

#include <string>

// A bank-file row's verdict, settled once while the file is judged and told when the row is
// written: above the titles, wider than the file's rows (a file without titles), or read joined
// (a delimiter in its purpose moved its fields on) or both ways by the explanation of the file.
// Kept in a few bytes of the collected row.
// What the explanation of the file tells of a row it reads joined or both ways: the fields the
// purpose took in the joined reading named; as it stands, whether its balance breaks the run, the
// first column after the amount field where it alone holds an amount (0: none), whether it alone
// is as wide as the widest row, and the field count of the next widest.
struct CsvRowSigns
{
    unsigned char joined = 0;
    bool balanceBreaks = false;
    unsigned char column = 0;
    bool widest = false;
    unsigned char nextWidest = 0;
};

struct CsvVerdict : CsvRowSigns
{
    enum class Reason : unsigned char
    {
        None,
        AboveTitles,
        Wider,
        Joined,
        BothWays,
    };
    Reason reason = Reason::None;
    // Wider: the field count it is measured against.
    unsigned char against = 0;

    // What the text of a verdict names beside the row.
    struct Context
    {
        bool ofHeader = false;
        int titlesLine = 0;
        const PackedRow* titles = nullptr;
        int amountColumn = -1;
        // The titles' fields without the empty ones at their end.
        int titlesFilled = 0;
    };
    // Why the row (with filled fields not empty at its end) is refused; empty where it is not.
    std::string text(const PackedRow& row, int filled, const Context& context) const;
};
