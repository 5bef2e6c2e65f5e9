#pragma once

#include "delimiterstatistics.h"
#include "importcsvbase.h"
#include "packedrow.h"

#include <list>
#include <utility>
#include <vector>

// The reader of delimiter-separated files. It collects every row of the file first and writes them
// afterwards, so that the order of day and month is learnt from all dates of the file before the
// first one is converted. Without a column assignment a dry run shows the raw columns and a real
// run writes nothing; a dry run also gathers the statistics that propose the delimiter.
// A row whose assigned date or amount cannot be read is refused with a message naming its file
// line, so is a line whose quoted field is not closed and one with more fields than the column
// titles (or, without them, than the file's rows); a run with an assignment that books no row at
// all fails. With a header line told, the titles are the last line whose date field and amount
// field hold words that are no date and no amount (without such a line, the line whose date field
// holds a word with the most bookings below it); a row whose date field holds a date, valid or
// not, is never the titles. A line above the titles is never booked, whatever stands below them,
// and one that would be is named as no booking. The titles and every line equal to them (a second
// section, a page header repeated) are headers: never booked, never told, the rows of every
// section booked. A column without a title counts where at least half of the bookings fill it,
// and a booking without it is refused. No row is booked with a number from its purpose: a row
// wider than the titles with an amount after them and after its amount field is refused, and so
// is a row whose amount field holds a whole number with an amount behind it where the file's
// amounts have cents (that one or the bookings'), or begins with a blank where an amount behind it
// does not (in a file that does not pad its columns): a delimiter in the purpose moved the amount
// into a column left empty on the row (a balance, a credit), so the row is as wide as the titles.
// Where the titles' last column after the amount (or after debit and credit) holds a running
// balance (each balance the one before plus the amounts between, to the cent, oldest or newest
// first), a row of the titles' width whose balance does not follow is refused where, read with its
// last field as the amount and without a balance, it makes the balances around it follow, or
// where it stands alone at the end of a run of balances next to one that follows: the amount
// moved into the empty balance column, whatever piece of the purpose took the amount field. A file
// in which no balance follows, or fewer follow than do not, puts no row in doubt by its balances.
// Where the titled column after the amount is no assigned one and no running balance, and fewer of
// the rows fill both with an amount other than zero than fill one of them (a credit alone among
// them), a row that fills both is refused: a delimiter in its purpose moved the debit into the
// empty credit.
class GleanerCSV : public ImportCSVBase<UnknownRowInfo>
{
public:
    const char* getFileExtension() const override;
    int importFile(const ImportInputParams& params) override;
    // The rows are finished when they are written.
    bool finishRow(bool skip) override;
    int columnOfField(int field) override;
    bool storeRow(char** fields, int count, int rowsSoFar) override;
    virtual bool writeRows(const ImportInputParams& params);

    // The delimiter that the statistics of the last dry run propose, else the current one.
    char detectDelimiter() const;

protected:
    void countLine(std::string_view line) override;
    // The refused line keeps its place among the rows, so that its message comes in file order.
    bool refuseOpenLine(int lineNumber, OpenFieldLines::Refusal why) override;

private:
    struct CollectedRow
    {
        int line;
        PackedRow row;
        // Why the line was refused while it was read; empty for a row that was read.
        std::string refusal;
        // A field in quotes of the line that no quote closed took the fields after it.
        bool quoteOpen = false;
        // The number of fields without the empty ones at the end of the line.
        int filled = 0;
    };

    // The fields a row may have: those of the titles with the untitled columns after them that
    // at least half of the bookings fill (see widthOfTitles) or, without titles, those of the
    // file's rows; empty fields at the end of a line do not count. With titles, also their own
    // fields and their file line: a line above them is no booking.
    struct FieldWidth
    {
        int fields = 0;
        bool ofHeader = false;
        int titles = 0;
        int titlesLine = 0;
        // The titles; the lines equal to them are their repeats.
        const CollectedRow* titlesRow = nullptr;
        // Whether a booking below the titles has cents: a whole number beside it is in doubt.
        bool amountsWithCents = false;
        // Whether the file does not pad its columns with blanks: at least as many filled fields
        // after the amount field below the titles begin otherwise as with a blank.
        bool unpadded = false;
        // The rows whose balance puts them in doubt (doubtBalances), by file line, each with whether
        // a balance stands before it in the order of the bookings.
        std::vector<std::pair<int, bool>> balancesAmiss;
        // Whether more balances of the titles' last column follow than do not (doubtBalances).
        bool balancesRun = false;
        // Whether the amount column and the titled, unassigned column after it are debit and
        // credit, each row filling one of them (debitAndCreditApart).
        bool debitCreditApart = false;
    };
    FieldWidth fieldWidth(const ImportInputParams& params) const;
    // The titles: the first of the lines equal to the last read line whose date field holds a word
    // and whose amount field a word that is no amount (the titles name both columns). Without such
    // a line, of the read lines whose date field holds a word (without a date assigned, whose
    // amount field holds a word that is no amount), the one with the most bookings below it before
    // the next such line, then with the most of those no wider than itself, the first of equally
    // many, and null where the bookings before every such line are at least as many: the file has
    // no titles. firstBooking is set to the first booking below them.
    const CollectedRow* findTitles(
        int dateColumn, int amountColumn, std::list<CollectedRow>::const_iterator& firstBooking) const;
    // The width of the titles and of the bookings from the first one on: the titles' filled fields
    // and the untitled columns after them that at least half of the bookings fill, of those that
    // hold no amount after the titles.
    FieldWidth widthOfTitles(const CollectedRow& titles, std::list<CollectedRow>::const_iterator firstBooking,
        int dateColumn, int amountColumn) const;
    // Where the titled column after the amount (and, with debit and credit, after the credit) holds
    // a running balance: each balance the previous one plus the movement of the rows up to it, in
    // the file's order or the reverse, the movement the amount (debit and credit, each with its
    // sign). The reading of the rows with the most balances that follow, then the fewest that do
    // not, then the fewest rows read shifted; a row of the titles' width may be read shifted (its
    // last field the last of the amounts, its amount field a piece of the purpose, its balance
    // empty) where that makes the balances around it follow, or where it stands at the end of its
    // run of balances next to one that follows. The rows read so fill width.balancesAmiss where
    // more balances follow than not. A line that is no dated row, a repeat of the titles, a row
    // wider than the titles, one whose amounts or balance are no amounts or that fills both debit
    // and credit ends a run.
    void doubtBalances(FieldWidth& width, int dateColumn, int amountColumn) const;
    // Whether the amount column and the titled column after it, which no field is assigned to, are
    // debit and credit: the balances of that column do not run, and of the dated rows below the
    // titles no wider than them, fewer fill both with an amount other than zero than fill one, and
    // at least one fills the column after the amount with the amount field empty or zero (a
    // balance stands beside the amount, on most rows).
    bool debitAndCreditApart(const FieldWidth& width, int dateColumn, int amountColumn) const;
    // Whether a booking from firstBooking on has an amount with cents (hasCents).
    bool amountsWithCents(std::list<CollectedRow>::const_iterator firstBooking, int amountColumn) const;
    // Whether the first number of the text ends in one or two digits after a comma or point.
    static bool hasCents(const char* text);
    // Whether the text is digits alone, with blanks and signs around them.
    static bool isWholeNumber(const char* text);
    // Whether the two lines have the same filled fields.
    static bool sameLine(const CollectedRow& one, const CollectedRow& other);
    // The line the run takes as its header: the titles and their repeats, without titles the
    // first line where a header line is told.
    bool isHeader(const CollectedRow& collected, const ImportInputParams& params, bool firstRow) const;
    // Without titles: the number of fields most rows have.
    FieldWidth widthOfRows() const;
    // A row that was read and whose date field reads as a date and amount field as an amount, of
    // those assigned (a column below 0 is not), the order of day and month still open.
    static bool isBooking(const CollectedRow& collected, int dateColumn, int amountColumn);
    // Whether a row holds an amount (withCents: one with cents; withoutBlank: one that does not
    // begin with a blank) in a field after the titles' fields and after its amount field: its own
    // amount may stand there, moved on by a delimiter in its purpose. False without an amount
    // assigned.
    static bool holdsAmountAfter(
        const CollectedRow& collected, int titles, int amountColumn, bool withCents = false, bool withoutBlank = false);
    static bool startsWithBlank(const char* text);
    // Why the row's shape refuses it against the width (its place, its fields, a number that may
    // come from its purpose); empty where it does not.
    std::string shapeRefusal(const CollectedRow& collected, const FieldWidth& width) const;
    // What the row is judged by (ImportFileBase::refusalOf); fields are those of the row.
    RowTexts rowTexts(const CollectedRow& collected, const std::vector<const char*>& fields) const;
    int assignedColumn(int field) const;
    // Teaches the order of day and month from the dates of the rows that will be booked.
    void learnDateOrder(const ImportInputParams& params) const;

    std::list<CollectedRow> m_CollectedRows;
    // The width of the rows of the run being written; 0 while none is known.
    FieldWidth m_FieldWidth;
    DelimiterStatistics m_Statistics;
    bool m_SimulateRun = false;
};
