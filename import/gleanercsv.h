#pragma once

#include "delimiterstatistics.h"
#include "importcsvbase.h"
#include "packedrow.h"

#include <array>
#include <deque>
#include <list>
#include <utility>
#include <vector>

// The reader of delimiter-separated files. It collects every row of the file first and writes them
// afterwards, so that the order of day and month is learnt from all dates of the file before the
// first one is converted. Without a column assignment a dry run shows the raw columns and a real
// run writes nothing; a dry run also gathers the statistics that propose the delimiter.
// A row whose assigned date or amount cannot be read is refused with a message naming its file
// line, so is a line whose quoted field is not closed. With a header line told, the titles are
// the first line naming the date and amount columns with a booking below it, and every row below
// them is read once into a RowReading: whether it is dated, a booking, what each field from the
// amount on holds (nothing, a date, an amount, a code such as EUR, a reference, a text), and
// whether it is plain (free of doubt) or read two ways (its purpose joined with the field after
// it, or with a word and the field after that, reads as a booking too). The file's columns, up to
// its last, are learnt from the plain rows alone (ColumnModel); each row is judged against them
// into its Verdict. A row read two ways is refused only where the plain rows speak against it as
// it stands (they leave empty or hold otherwise a column it fills with an amount, are narrower
// than it, or their running balance contradicts it and agrees with the joined reading), and then
// named with both readings; else it is booked as it stands. Two balances that follow from each
// other through the amounts between them confirm both rows.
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

    // A row as its balance is read (gleanercsv.cpp).
    struct BalanceRow;

protected:
    void countLine(std::string_view line) override;
    // The refused line keeps its place among the rows, so that its message comes in file order.
    bool refuseOpenLine(int lineNumber, OpenFieldLines::Refusal why) override;

private:
    // The judgement of a row, settled once: the reason chosen while the row is judged against the
    // columns and the balances, its text written last, when the row is written (verdictText). Kept
    // in four bytes of the collected row.
    struct Verdict
    {
        enum class Reason : unsigned char
        {
            None,
            // A line above the titles (FileColumns::titlesLine).
            AboveTitles,
            // More fields than the file's columns (against) or than the titles with an amount
            // after them.
            Wider,
            // Fewer fields than an untitled column most plain rows fill.
            Narrower,
            // A column the row fills with an amount where no plain row other than itself holds one
            // (column), up to the file's last column.
            Alien,
            // A blank before the amount where an amount behind it has none, in a file that pads
            // none.
            BlankFirst,
            // Its balance does not follow from the one before and its amount; the next balance
            // does not follow from its balance (the running balance agrees with the joined
            // reading).
            BalanceAmiss,
            NextBalanceAmiss,
        };
        Reason reason = Reason::None;
        // A balance that follows lifts it (a column holding what no plain row holds, a blank before
        // the amount); the others no balance lifts.
        bool liftable = false;
        // The modelled column of Alien; the field count measured against of Wider and Narrower.
        unsigned char column = 0;
        unsigned char against = 0;
    };

    struct CollectedRow
    {
        int line;
        // The number of fields without the empty ones at the end of the line.
        int filled = 0;
        PackedRow row;
        // Why the line was refused while it was read; empty for a row that was read.
        std::string refusal;
        // A field in quotes of the line that no quote closed took the fields after it.
        bool quoteOpen = false;
        // Its amount field was read as an amount below the titles (readRows).
        bool amountRead = false;
        // Why the row's place or shape against the file's columns refuses it (learnColumns).
        Verdict verdict {};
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
    // alone are an amount whatever their length. Elsewhere a reference is never an amount: this is
    // the one answer to whether a field after the amount field holds an amount.
    static Holds holdsOf(const char* text, long long& cents, bool amountField);

    // The columns read from the amount's on: the amount, debit and credit, a balance, codes,
    // references, up to the last column of the file's rows.
    static constexpr int modelled = 8;

    // A row below the titles as it is read once: whether it is dated, and what each modelled field
    // holds with the cents of an amount there; whether it is plain or read two ways.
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
        // A booking (isBooking) that is no repeat of the titles.
        bool booking = false;
        // The booking's purpose joined with the field after its amount field (or with a word there
        // and the field after it) leaves an amount in the amount field, or the row alone of those
        // read one way fills a column: it can be read as it stands and as a row whose purpose held
        // the delimiter.
        bool twoWays = false;
        // A booking free of doubt, not refused for its own reason (a blank before its amount, more
        // fields than the titles with an amount after them): read one way, or read two ways with
        // as many fields as every row read one way and ending as they do, or, where every booking
        // is read two ways, filling only titled columns that at least half of the others fill.
        // Only plain rows teach the file's columns.
        bool plain = false;
        // A dated line with no amount in its amount columns and a balance after them: it takes no
        // part in the balances (it makes no run, breaks none and confirms none).
        bool balanceOnly = false;
        // The filled fields, those after the titles that hold references alone not counted.
        int width = 0;
        // A field holding an amount other than zero.
        bool fills(int at) const { return holds[std::size_t(at)] == Holds::Amount && cents[std::size_t(at)] != 0; }
    };

    // The readings of the rows below the titles, in file order: held in small blocks and let go
    // before the rows are written, so that the data tree takes their memory again and a file read
    // asks the system for no more than the rows and the tree.
    using Readings = std::deque<RowReading>;

    // What a modelled column holds on the plain rows no wider than the file's columns: how many
    // hold each kind.
    struct ColumnModel
    {
        std::array<int, std::size_t(Holds::Kinds)> holds {};
        // Whether a plain row other than the one judged holds the kind here (counted: the judged
        // row is one of those counted, holding own here).
        bool othersHold(Holds kind, bool counted, Holds own) const;
    };

    // The file's columns: the fields a row may have (those of the titles with the untitled columns
    // after them that at least half of the plain rows fill or, without titles, those of the file's
    // rows; empty fields at the end of a line do not count), the titles, and what the columns
    // from the amount's on hold on the plain rows.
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
        // of the bookings begin with a blank than otherwise.
        bool padded = false;
        // The rows free of doubt the model counts.
        int plainRows = 0;
    };
    // Learns the file's columns from its plain rows and settles the verdict of every row.
    void learnColumns(const ImportInputParams& params);
    // The titles: the first of the lines equal to the titles found at the top (titlesNamingBoth),
    // or, where no line names the amount column, the line whose date field holds a word with the
    // most bookings below it (titlesOfMostBookings); null where the file has none.
    const CollectedRow* findTitles(int dateColumn, int amountColumn) const;
    // Of the lines whose date field and amount field hold words that are no date and no amount,
    // the first with a booking below it before the next such line that differs from it, where it
    // holds no digit, or more than two bookings stand there, or most of them are at least as wide
    // as it (an owner line holds an account number, and is wider than the balance lines below
    // it); without such a line the last one. A later line equal to it is a repeat, a later one
    // that differs (a continuation, a footer) is no booking.
    const CollectedRow* titlesNamingBoth(int dateColumn, int amountColumn) const;
    // Of the read lines whose date field holds a word (without a date assigned, whose amount field
    // a word that is no amount), the one with the most bookings below it before the next such line,
    // then with the most of those no wider than itself, the first of equally many, and null where
    // the bookings before every such line are at least as many: the file has no titles.
    const CollectedRow* titlesOfMostBookings(int dateColumn, int amountColumn) const;
    // Reads every row below the titles once.
    void readRows(const CollectedRow& titles, Readings& readings);
    // The plain rows and those read two ways, the file's width, and whether it pads its columns.
    void findPlainRows(Readings& readings);
    // Whether the booking's purpose joined with the field after it, or with the two after it where
    // the first holds a word or a number with letters, leaves an amount in its amount field.
    static bool readsJoined(const RowReading& reading);
    // The row's filled fields, those after the titles holding references alone not counted.
    int widthOf(const CollectedRow& collected) const;
    // The width of the titles and of the plain rows: the titles' filled fields and the untitled
    // columns after them that at least half of the plain rows fill (of those that hold no amount
    // after the titles; more than half where every booking is read two ways). Of sure rows (not
    // read two ways) one no wider at either end, or the first and the last no wider where they read
    // as an opening and a closing balance, decide nothing.
    int widthOfTitles(const Readings& readings, bool sure) const;
    // What the columns from the amount's on hold on the plain rows no wider than the file's.
    void learnModel(const Readings& readings);
    // Whether the row counts for the model: plain and no wider than the file's columns.
    bool counted(const RowReading& reading) const;
    // The verdict of a row below the titles against the file's columns, without what only the
    // balances tell (settleVerdicts adds that).
    Verdict judge(const RowReading& reading) const;
    // Whether the row is wider than the columns, or than the titles with an amount after them.
    Verdict widthVerdict(const RowReading& reading) const;
    // Of a row read two ways: the first column, up to the file's last, that it fills with an
    // amount where no plain row other than itself holds one; 0 where none or without plain rows.
    int alienColumn(const RowReading& reading) const;
    // Whether the amount field begins with a blank where an amount behind it does not, in a file
    // that pads no column: the piece of a purpose after its delimiter (`Schrauben; 12,50`).
    bool blankFirst(const RowReading& reading) const;
    // The running balance of the titles' last column after the amount (or after debit and
    // credit) over the bookings (balance-only lines do not take part): of the readings in either
    // order of the rows and with either sign of each amount column, the one with the most balances
    // that follow from the one before and the movements between, then the fewest that do not, then
    // the fewest rows read in their joined reading. A row whose verdict no balance lifts is read
    // joined where it can be, one whose verdict a balance lifts once joined and once as written.
    // The rows read joined go to amiss, each with whether a balance stands before it; the rows
    // whose verdict a balance lifts and whose balance as written follows from the balance before
    // and their own amount go to confirmed, with the row of that balance before (both by file
    // line).
    void readBalances(const Readings& readings, std::vector<std::pair<int, bool>>& amiss, std::vector<int>& confirmed);
    // The runs of rows with their balances for readBalances: a row whose verdict no balance lifts
    // read joined (or ending the run where it cannot be), one whose verdict a balance may lift read
    // joined or, liftedAsWritten, as written; a line that is no booking and holds no credit ends
    // the run, a balance-only line is passed over.
    std::vector<std::vector<BalanceRow>> balanceRuns(
        const Readings& readings, bool liftedAsWritten, bool& anyJoined, bool& anyLiftable) const;
    // Lifts the verdicts the balances confirm and refuses the rows the running balance reads joined.
    void settleVerdicts(
        Readings& readings, const std::vector<std::pair<int, bool>>& amiss, const std::vector<int>& confirmed);
    // The text of a verdict: why the row is refused, for a row read two ways with both readings.
    std::string verdictText(const CollectedRow& collected) const;
    // "sie hat mehr Felder als die Kopfzeile (5 statt 4)", or than the file's other rows.
    std::string wider(const CollectedRow& collected, int fields) const;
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
    // The one definition of a booking, for the titles and below them: a row that was read and whose
    // date field reads as a date and amount field as an amount (holdsOf), of those assigned (a
    // column below 0 is not), the order of day and month still open.
    static bool isBooking(const CollectedRow& collected, int dateColumn, int amountColumn);
    // Whether a row holds an amount (holdsOf; withoutBlank: one that does not begin with a blank)
    // in a field from the given one on and after its amount field: its own amount may stand there,
    // moved on by a delimiter in its purpose. False without an amount assigned.
    bool holdsAmountAfter(const CollectedRow& collected, int from, bool withoutBlank = false) const;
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
