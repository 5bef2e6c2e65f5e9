#pragma once

#include "delimiterstatistics.h"
#include "importcsvbase.h"
#include "packedrow.h"

#include <list>

// The reader of delimiter-separated files. It collects every row of the file first and writes them
// afterwards, so that the order of day and month is learnt from all dates of the file before the
// first one is converted. Without a column assignment a dry run shows the raw columns and a real
// run writes nothing; a dry run also gathers the statistics that propose the delimiter.
// A row whose assigned date or amount cannot be read is refused with a message naming its file
// line, so is a line whose quoted field is not closed and one with more fields than the column
// titles (or, without them, than the file's rows); a run with an assignment that books no row at
// all fails.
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

    // The fields a row may have: those of the titles (the row right above the first booking, with
    // the untitled columns after them that most bookings fill) or, without titles, those of the
    // file's rows; empty fields at the end of a line do not count.
    struct FieldWidth
    {
        int fields = 0;
        bool ofHeader = false;
    };
    FieldWidth fieldWidth(const ImportInputParams& params) const;
    // The width of the titles and of the bookings from the first one on.
    FieldWidth widthOfTitles(const CollectedRow& titles, std::list<CollectedRow>::const_iterator firstBooking,
        int dateColumn, int amountColumn) const;
    // Without titles: the number of fields most rows have.
    FieldWidth widthOfRows() const;
    // A row that was read and whose date field reads as a date and amount field as an amount, of
    // those assigned (a column below 0 is not), the order of day and month still open.
    static bool isBooking(const CollectedRow& collected, int dateColumn, int amountColumn);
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
