#pragma once

#include "csvverdict.h"
#include "delimiterstatistics.h"
#include "importcsvbase.h"
#include "packedrow.h"

#include <list>
#include <vector>

// The reader of delimiter-separated files. It collects every row of the file first and writes them
// afterwards, so that the order of day and month is learnt from all dates of the file before the
// first one is converted. Without a column assignment a dry run shows the raw columns and a real
// run writes nothing; a dry run also gathers the statistics that propose the delimiter.
// A row whose assigned date or amount cannot be read is refused with a message naming its file
// line, so is a line whose quoted field is not closed. With a header line told, the titles are
// the first line naming the date and amount columns with a booking below it, and the dated lines
// below them are read (CsvReadings) and explained as a whole (CsvExplanation): a booking the
// explanation reads joined, or both ways, is refused naming both readings (CsvVerdict).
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
        // The number of fields without the empty ones at the end of the line.
        int filled = 0;
        PackedRow row;
        // Why the line was refused while it was read; empty for a row that was read.
        std::string refusal;
        // A field in quotes of the line that no quote closed took the fields after it.
        bool quoteOpen = false;
        // Its amount field was read as an amount below the titles (explainRows).
        bool amountRead = false;
        // Why the row's place or the explanation of the file refuses it (learnColumns).
        CsvVerdict verdict {};
    };

    // The file's columns: the fields a row may have without titles (those of the file's rows; empty
    // fields at the end of a line do not count), the titles and the assigned date and amount.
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
    };
    // Finds the titles and settles the verdict of every row.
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
    // Reads the dated lines below the titles and settles the verdicts of the bookings the file's
    // explanation does not read as they stand.
    void explainRows(const CollectedRow& titles);
    // The text of a row's verdict: why the row is refused.
    std::string verdictText(const CollectedRow& collected) const;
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
