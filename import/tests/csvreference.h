#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <vector>

// A plain reader of a bank file's rows that defines which rows are booked: the whole file is
// explained at once, every combination of readings tried, and the fewest exceptions decide. It is
// slow on purpose (every combination), for files of up to eight bookings, and written to be read
// beside the rule, not beside the import.
//
// The rule. Below the titles every dated line whose amount field holds an amount is a booking; any
// other line is refused for what it lacks (a repeat of the titles is skipped). A booking has up to
// three readings: as it stands, and its purpose joined with the one or two fields after it (the
// joined reading: a delimiter in the purpose moved the fields on), where the field that then
// stands in the amount field holds an amount, or is empty with an amount after it (a credit under
// debit and credit: the joined reading is no booking). An explanation is one reading per booking.
// The dated lines read as they stand (bookings, and lines that are none: a balance-only line, a
// credit under debit and credit) are the evidence: they give the file's model, a set of facts:
// - each column after the amount field holds a kind (amount, date, code such as EUR, reference,
//   text) where a row fills it;
// - the amount is written in a form (whole, with a decimal comma, with a decimal point; beginning
//   with a blank or not);
// - how rows end against the widest row's field count W: as wide as W, shorter with a last field
//   written (empty fields at the end left out), or shorter with an empty last field;
// - whether the file's balances run: read with a balance column, an order and signs of the
//   amount columns where, in some explanation, at least one balance follows from an earlier one
//   and the amounts between, and no fewer follow than not.
// A joined reading is no evidence. An explanation's exceptions are: each booking read joined, and
// each fact of a joined reading that no line as it stands gives (its kinds and its amount's form;
// of how it ends only whether it is wider than W); each fact that one line as it stands alone
// gives, counted on bookings (the only one filling a column with a kind, the only amount of its
// form, the only one as wide as W, the only one shorter than W in its way); where the file's
// balances run, each balance that follows from no earlier one (in the way of reading them that
// leaves the fewest): one balance out of line is one exception, the balances after it follow from
// those before it. Of all explanations those with the fewest exceptions count: a booking read the
// same way in all of them is booked where that is as it stands and refused with the joined reading
// otherwise; a booking read differently in two is refused with both readings.
//
// Decided here where the rule leaves it open:
// - exceptions are counted by fact, not by booking: a moved row as it stands usually gives
//   several facts alone (its piece's form, a column, its width), a sound row seldom more than one;
// - a joined reading gives no fact, so moved rows never vouch for themselves; two rows as they
//   stand that give the same fact vouch for each other, moved or not;
// - a joined reading is not held to how the evidence's rows end: a moved row may also have lost
//   its last delimiter, and its joined reading is then shorter than every other row;
// - "empty" is no kind: any column may be left empty on any row;
// - whether the balances run is decided once for the file, not for each explanation: otherwise
//   reading a moved row as it stands would also make the balances stop running, and cost nothing;
// - the balance column is the first or the second column after the amount field; a dated line
//   that is no booking (a balance-only line, a credit under debit and credit) gives facts and
//   takes part in the run with its movement, but is never an exception itself; lines that are not
//   dated (footers, the titles repeated) are passed over, so a run goes on over repeated titles;
// - one amount with a decimal separator and one or two digits after it has cents; any other is
//   whole ("1.200" is whole).
namespace CsvReference {

enum class Verdict
{
    // Not below the titles, or the titles and their repeats: not judged here.
    NotJudged,
    Booked,
    // Refused for what the line lacks: no date, no amount.
    Lacks,
    // Read joined in every explanation with the fewest exceptions.
    Joined,
    // Read differently in two of them.
    BothReadings,
};

struct Line
{
    // The file line (1-based), counted as the import counts (CR LF and CR CR LF are one end).
    int line = 0;
    Verdict verdict = Verdict::NotJudged;
    // The amount field as it stands, and the joined reading's amount field (Joined, BothReadings).
    QByteArray amount;
    QByteArray joinedAmount;
    // The line's fields, split at the delimiter.
    QByteArrayList fields;
};

struct Columns
{
    int date = 0;
    int purpose = 1;
    int amount = 2;
};

// Reads a file without fields in quotes; the titles are the first line whose date field and amount
// field hold words (the amount field one that is no amount) with a booking below it. Answers every
// non-blank line; nothing is judged without titles.
std::vector<Line> read(const QByteArray& content, char delimiter, const Columns& columns = {});

// The amount in cents that the import books for an amount field.
long long centsOf(const QByteArray& amount);

} // namespace CsvReference
