#pragma once

#include "packedrow.h"

#include <array>

// The readings of a dated line of a bank file below its titles. A booking is read as it stands
// and, where a delimiter in its purpose may have moved its fields on, with its purpose joined with
// the one or two fields after it: the joined reading. Each reading tells the facts it gives the
// file's model (what each column after the amount field holds, how the amount is written, its
// field count and ending) and what its balance columns hold.
namespace CsvReadings {

// What a field holds.
enum class Holds : unsigned char
{
    Nothing,
    Date,
    // A number read as an amount, whole or with cents alike.
    Amount,
    // Two to four capitals (EUR, HUF).
    Code,
    // An account number, a creditor id, a mandate or customer reference: digits with letters, or
    // digits alone that begin with a zero or run to ten or more.
    Reference,
    Text,
    Kinds,
};

// What the text holds, with the cents of an amount; in the amount field (amountField) digits alone
// are an amount whatever their length. Elsewhere a reference is never an amount: this is the one
// answer to whether a field holds an amount.
Holds holdsOf(const char* text, long long& cents, bool amountField);

// The columns after the amount field whose kinds are facts of the model; further ones are not told
// apart.
constexpr int keptColumns = 12;
// A fact of the model, numbered: a kind in a column after the amount field (the column's distance
// from the amount field times eight and the kind), a form of the amount, an ending.
using Fact = unsigned char;
constexpr int formFacts = (keptColumns + 1) * 8;
constexpr int endingFacts = formFacts + 8;
constexpr int factCount = endingFacts + 4;
static_assert(factCount <= 256, "a fact is kept in one byte");

// How a reading ends against the widest row read as it stands: as wide, narrower with its last
// field written or empty, or wider (a joined reading only).
enum class Ending : unsigned char
{
    Wide,
    ShortWritten,
    ShortOpen,
    Wider,
};

struct Reading
{
    // How many fields after the purpose the purpose took: 0 as it stands.
    unsigned char joined = 0;
    // The number of fields and whether the last one is empty.
    unsigned char width = 0;
    bool endsEmpty = false;
    unsigned char factCount = 0;
    // The kinds of the columns after the amount field that are not empty, and the amount's form.
    std::array<Fact, keptColumns + 1> facts {};
    // For a balance in the first and in the second column after the amount field: whether it holds
    // one, the balance, and the amounts of the columns before it from the amount field on (0 where
    // not an amount).
    std::array<bool, 2> hasBalance {};
    std::array<long long, 2> balance {};
    std::array<std::array<long long, 2>, 2> movement {};

    Fact endingFact(int widest) const { return Fact(endingFacts + int(endingOf(widest))); }
    Ending endingOf(int widest) const;
};

// The readings of a line: the first as it stands, then the joined ones.
struct LineReadings
{
    std::array<Reading, 3> readings {};
    int count = 1;
};

// Reads a dated line whose amount field is at amountColumn and purpose just before it; answers
// whether it is a booking (its amount field an amount). A booking is also read joined with one field
// where the field after the amount field then holds an amount, or is empty with an amount after it
// (a credit under debit and credit), and joined with two where the first of them is not empty and
// the second reads so.
bool read(const PackedRow& row, int amountColumn, LineReadings& readings);

// The amount field of a reading as the row holds it, and for a joined reading whose amount field
// is empty (a credit), the first amount after it.
const char* amountOf(const PackedRow& row, int amountColumn, int joined);

} // namespace CsvReadings
