#pragma once

#include "datatype.h"
#include "droppedcharacters.h"
#include "gleanerbase.h"
#include "importsession.h"

#include <memory>
#include <string>
#include <string_view>

class NodeTable;
class QString;
class QIODevice;

// The run shared by all import modules: it reads the file line by line and hands every non-blank
// line, and every line that belongs to a field still open, to the reader (importLine), and it writes the readers'
// bookings as rows of the target's table "DataSets" with one "Importsessions" row per run, or, in a dry run, as texts
// into the record set.
//
// A reader drives each booking through beginRow, one setColumnValue per column and finishRow.
class ImportFileBase : public GleanerBase
{
public:
    // Lines longer than this many characters stop the run.
    static constexpr int maximumLineLength = 8190;
    // The data manager's tables count their rows in 16 bits.
    static constexpr int maximumTableRows = 65535;
    // Heads the list of refused rows and values in the error text.
    static const char* const valueHeading;

    struct RowHandle
    {
        Node* row = nullptr;
        int recordRow = -1;
    };

    int importFile(const ImportInputParams& params) override;
    int getImportedDataSetsCount() const override;
    int getImportSessionID() const override;

    // Handles one non-blank line, or any line while a field is open; false stops the run.
    virtual bool importLine(const char* line, Node* target) = 0;
    // Closes the current row: attaches its ids and writes the session row with the first booking.
    virtual bool finishRow(bool skip);
    // The record-set column of a booking field in a dry run.
    virtual int columnOfField(int field);

    // What a reader judges a row by; a text the row does not have is null.
    struct RowTexts
    {
        // Why the row was refused while it was read; empty when it was not.
        std::string readRefusal;
        // The date must be a date in the order of day and month learnt.
        bool dateRequired = false;
        const char* date = nullptr;
        // The amount must be a number; otherwise an empty one is booked empty.
        bool amountRequired = false;
        const char* amount = nullptr;
        // A field in quotes that no quote closed took the rest of the line from the field of the
        // date or of the amount on: such a value, refused, is refused for that quote.
        bool dateInOpenField = false;
        bool amountInOpenField = false;
        // The reader has read the amount as an amount already (readAmount), so it is not read again.
        bool amountRead = false;
        // Why the row is refused when its values are not (its field count); empty when it is not.
        std::string shapeRefusal;
    };
    // Why the row is refused, as its message names it; empty when it is booked. The one question
    // of every reader, asked where the reader refuses a row and, through learnDateOrder, where a
    // row's date teaches the order of day and month, so that no refused row teaches it.
    static std::string refusalOf(const RowTexts& row);
    // Teaches the order of day and month from the date of a row that refusalOf books; whether the
    // text is a date is judged by DateText::learnOrder here (in the order it teaches, as the order
    // is not known yet).
    static void learnDateOrder(const RowTexts& row, bool allowApostropheYear = false);

    static int fieldOfName(const char* name);
    // Null for anything but a booking field.
    static const char* nameOfField(int field);
    static bool isBlankLine(const char* line);

protected:
    // Opens the file for reading; null when it cannot be opened.
    virtual std::unique_ptr<QIODevice> openFile(const QString& path);
    // Reads the lines of the device (the shared run without opening a file).
    int readLines(QIODevice& device);
    // Called once the last line was handled; false stops the run.
    virtual bool finishLines();
    // A field of the lines before is still open: the next line belongs to it, blank or not.
    virtual bool isFieldOpen() const { return false; }
    // The end of a run once all bookings were written: bookings that found no room in the full
    // table are reported once and fail the run; a dry run warns when the file holds more bookings
    // than the table can still take.
    int finishRun(int result);
    bool isTableFull() const { return m_TableFull; }
    // The value that the line being read holds from begin to its end, as the file wrote it where the
    // conversion to code page 1252 dropped characters there (DroppedCharacters); otherwise the line
    // as read from begin on.
    std::string valueOfLine(std::string_view line, std::size_t begin) const;
    void appendLineMessage(const std::string& message);
    void appendValueError(const std::string& heading, const std::string& line);
    // The message line of a row that is not booked, and the reason of an amount that is no number.
    static std::string refusedLine(int line, const std::string& reason);
    static std::string amountReason(const char* text);

    void startSession();
    RowHandle beginRow(int columnCount, bool isHeader);
    bool setColumnValue(const RowHandle& handle, const char* columnName, const char* valueText, bool isHeader);
    DataType convertValue(int field, const char* valueText);
    DataType convertValue(const char* columnName, const char* valueText);
    // The value of an amount that readAmount read (read) as amount: none for a text that is no
    // number or an amount beyond the currency's bounds.
    static DataType amountValue(bool read, double amount);
    bool storeSimulatedValue(int recordRow, int column, const char* valueText, bool isHeader, int field);
    Node* createDataSetsRow();
    bool attachRowIds(Node* row);
    DataType takeNextUniqueID();
    Node* writeSessionRow();

    // refusalOf, the date judged only where told.
    static std::string valueRefusal(const RowTexts& row, bool judgeDate);

    // The child of the parent by name, made ready for use; null when either is missing.
    static Node* childOf(Node* parent, const char* name);
    static NodeTable* tableOf(Node* parent, const char* name);
    // A new last row of the parent's table by name, made ready for use; null when the table is
    // missing or full (65535 rows) or the row cannot be made.
    static Node* appendRow(Node* parent, const char* tableName);

    int m_LineNumber = 0;
    int m_DataRowCount = 0;
    int m_RowCount = 0;
    ImportSession m_Session;
    bool m_SessionWritten = false;
    int m_Result = 0;
    bool m_Simulate = false;
    bool m_SkipRow = false;
    Node* m_CurrentRow = nullptr;
    int m_CurrentRecordRow = -1;
    // The file line of the booking being written, named in messages; 0 names the row count instead.
    int m_RowLine = 0;
    // "DataSets" could take no further row in this run; the bookings after it are only counted.
    bool m_TableFull = false;
    int m_RowsNotTaken = 0;
    // What the conversion of the file's lines to code page 1252 dropped, for the values.
    DroppedCharacters m_Dropped;
};
