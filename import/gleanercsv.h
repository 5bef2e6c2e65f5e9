#pragma once

#include "delimiterstatistics.h"
#include "importcsvbase.h"
#include "packedrow.h"

#include <array>
#include <list>
#include <utility>
#include <vector>

// The reader of delimiter-separated files. It collects every row of the file first and writes them
// afterwards, so that the order of day and month is learnt from all dates of the file before the
// first one is converted. Without a column assignment a dry run shows the raw columns and a real
// run writes nothing; a dry run also gathers the statistics that propose the delimiter.
// A row whose assigned date or amount cannot be read is refused with a message naming its file
// line, so is a line whose quoted field is not closed. With a header line told, the titles are
// found at the top (footer lines below the bookings never are), and every row below them is read
// once into a RowReading: whether it is dated, what each field from the amount on holds (nothing,
// a date, an amount, a code such as EUR, a reference, a text) and the amounts' cents. From these
// the reader learns once per file what each column holds on the dated rows (ColumnModel) and judges
// each row once against it (judge): a row that fits the columns as it stands is booked, whatever
// its amount looks like; a row is refused only where it fits them as a row shifted by a delimiter
// in its purpose (wider than the titles; a column holding on it what it holds on no other row,
// in the way a moved field would; a blank before its amount in a file that pads none; a running
// balance it contradicts and a shifted reading agrees with; debit and credit both filled where
// the file keeps them apart). A row whose balance follows from its amount is sound.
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
        // Why the row's place or shape against the file's columns refuses it; empty where they do
        // not (judge).
        std::string doubt;
        // Its amount field was read as an amount below the titles (readRows).
        bool amountRead = false;
    };

    // What a field holds, as the columns of a file are learnt.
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
    // What the text holds, with the cents of an amount; in the amount field (amountField) digits
    // alone are an amount whatever their length.
    static Holds holdsOf(const char* text, long long& cents, bool amountField);

    // The columns read from the amount's on: the amount, debit and credit, a balance, codes,
    // references, up to the last column of the file's rows.
    static constexpr int modelled = 8;

    // A row below the titles as it is read once: whether it is dated, and what each modelled field
    // holds with the cents of an amount there.
    struct RowReading
    {
        CollectedRow* collected = nullptr;
        // The date field reads as a date (in either order while the order is open), or no date is
        // assigned.
        bool dated = false;
        // A line equal to the titles (a second section, a page header repeated).
        bool repeat = false;
        std::array<Holds, modelled> holds {};
        std::array<long long, modelled> cents {};
        // A read, dated row whose amount field holds an amount (or no amount assigned).
        bool booking = false;
        // A field holding an amount other than zero.
        bool fills(int at) const { return holds[std::size_t(at)] == Holds::Amount && cents[std::size_t(at)] != 0; }
    };

    // What a modelled column holds on the dated rows below the titles no wider than the file's
    // columns: how many hold each kind.
    struct ColumnModel
    {
        std::array<int, std::size_t(Holds::Kinds)> holds {};
        // Whether a row other than the one judged holds the kind here (counted: the judged row is
        // one of those counted, holding own here).
        bool othersHold(Holds kind, bool counted, Holds own) const;
    };

    // The file's columns: the fields a row may have (those of the titles with the untitled columns
    // after them that at least half of the bookings fill or, without titles, those of the file's
    // rows; empty fields at the end of a line do not count), the titles, and what the columns
    // from the amount's on hold.
    struct FileColumns
    {
        int fields = 0;
        bool ofHeader = false;
        int titles = 0;
        int titlesLine = 0;
        // The titles; the lines equal to them are their repeats.
        const CollectedRow* titlesRow = nullptr;
        int dateColumn = -1;
        int amountColumn = -1;
        // The modelled columns from the amount's on (at most modelled), and of them those before
        // the first one assigned after the amount: where a delimiter in a purpose before the amount
        // moves what stands.
        int columns = 0;
        int movable = 0;
        std::array<ColumnModel, modelled> model {};
        // Whether the file pads its columns with blanks: more filled fields after the amount field
        // below the titles begin with a blank than otherwise.
        bool padded = false;
        // Whether the amount column and the titled, unassigned column after it are debit and
        // credit, each row filling one of them (debitAndCreditApart).
        bool debitCreditApart = false;
        // Whether more balances of the titles' last column follow than do not (readBalances).
        bool balancesRun = false;
    };
    // Learns the file's columns and judges every row against them (the doubt of each row).
    void learnColumns(const ImportInputParams& params);
    // The titles: the first of the lines equal to the titles found at the top (titlesNamingBoth),
    // or, where no line names the amount column, the line whose date field holds a word with the
    // most bookings below it (titlesOfMostBookings); null where the file has none.
    const CollectedRow* findTitles(int dateColumn, int amountColumn) const;
    // Of the lines whose date field and amount field hold words that are no date and no amount,
    // the last one above the bookings: such lines below them (a footer, a sum line) are no titles.
    const CollectedRow* titlesNamingBoth(int dateColumn, int amountColumn) const;
    // Of the read lines whose date field holds a word (without a date assigned, whose amount field
    // a word that is no amount), the one with the most bookings below it before the next such line,
    // then with the most of those no wider than itself, the first of equally many, and null where
    // the bookings before every such line are at least as many: the file has no titles.
    const CollectedRow* titlesOfMostBookings(int dateColumn, int amountColumn) const;
    // The width of the titles and of the bookings: the titles' filled fields and the untitled
    // columns after them that at least half of the bookings fill (of those that hold no amount
    // after the titles), the bookings no wider than the titles counting only where one of them
    // stands between the first and the last booking (an opening or closing balance line beside
    // one booking decides nothing).
    int widthOfTitles(const std::vector<RowReading>& readings) const;
    // Whether the row counts for the model: read, dated (no repeat of the titles), no wider than
    // the file's columns.
    bool counted(const RowReading& reading) const;
    // "sie hat mehr Felder als die Kopfzeile (5 statt 4)", or than the file's other rows.
    std::string wider(const CollectedRow& collected, int fields) const;
    // Reads every row below the titles once.
    std::vector<RowReading> readRows(const CollectedRow& titles);
    // Whether the amount column and the titled, unassigned column after it are debit and credit:
    // that column holds no running balance and its title names no balance, neither holds amounts
    // of both signs (on rows filling it alone, or the rarer sign on two rows), fewer rows fill
    // both than one, and at least one fills the second alone.
    bool debitAndCreditApart(const std::vector<RowReading>& readings) const;
    // The running balance of the titles' last column after the amount (or after debit and
    // credit): of the readings in either order of the rows and with either sign of each amount
    // column, the one with the most balances that follow from the one before and the movements
    // between, then the fewest that do not, then the fewest rows read shifted. inDoubt holds per
    // reading 0 (no doubt), 1 (a doubt a balance lifts) or 2 (a sure doubt): a row in sure doubt
    // is read shifted where it can be, one in doubt once shifted and once as written. The rows
    // read shifted go to amiss, each with whether a balance stands before it; the rows in doubt
    // whose balance as written follows from the balance before and their own amount go to
    // confirmed (both by file line).
    void readBalances(const std::vector<RowReading>& readings, const std::vector<char>& inDoubt,
        std::vector<std::pair<int, bool>>& amiss, std::vector<int>& confirmed);
    // The judgement of a row below the titles against the file's columns, without what only the
    // balances tell (learnColumns adds that); empty where the row fits them as it stands. sure
    // tells whether the doubt is one no balance can lift (a row wider or narrower than the
    // columns, debit and credit both filled) rather than one a balance that follows lifts (a
    // column holding what no other row holds, a blank before the amount).
    std::string judge(const RowReading& reading, bool& sure) const;
    // Whether the two lines have the same filled fields.
    static bool sameLine(const CollectedRow& one, const CollectedRow& other);
    // The line the run takes as its header: the titles and their repeats, without titles the
    // first line where a header line is told.
    bool isHeader(const CollectedRow& collected, const ImportInputParams& params, bool firstRow) const;
    // Without titles: the number of fields most rows have.
    FileColumns widthOfRows() const;
    // Whether the date field of a row reads as a date, valid or not, in either order (no date
    // assigned: every row is dated).
    static bool isDated(const CollectedRow& collected, int dateColumn);
    // A row that was read and whose date field reads as a date and amount field as an amount, of
    // those assigned (a column below 0 is not), the order of day and month still open.
    static bool isBooking(const CollectedRow& collected, int dateColumn, int amountColumn);
    // Whether a row holds an amount (withoutBlank: one that does not begin with a blank) in a
    // field from the given one on and after its amount field: its own amount may stand there,
    // moved on by a delimiter in its purpose. False without an amount assigned.
    static bool holdsAmountAfter(const CollectedRow& collected, int from, int amountColumn, bool withoutBlank = false);
    static bool startsWithBlank(const char* text);
    // What the row is judged by (ImportFileBase::refusalOf); fields are those of the row.
    RowTexts rowTexts(const CollectedRow& collected, const std::vector<const char*>& fields) const;
    int assignedColumn(int field) const;
    // Teaches the order of day and month from the dates of the rows that will be booked.
    void learnDateOrder(const ImportInputParams& params) const;

    std::list<CollectedRow> m_CollectedRows;
    // The columns of the file of the run being written; no fields while none are known.
    FileColumns m_Columns;
    DelimiterStatistics m_Statistics;
    bool m_SimulateRun = false;
};
