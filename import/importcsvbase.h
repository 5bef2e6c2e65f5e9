#pragma once

#include "columnassignment.h"
#include "import.h"
#include "importcsvinterface.h"
#include "linefields.h"
#include "openfieldlines.h"

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

// Row type of files with any number of fields: up to 49 fields a line, the rest is ignored.
struct UnknownRowInfo
{
    static constexpr int fieldLimit = 49;
    static constexpr int pointerCount = 50;
    static constexpr bool unknownRows = true;
    // The amount column is the one assigned to "Betrag".
    static constexpr int amountColumn = -1;
};

// Row type of the Star Money export: exactly 21 fields a line.
struct ImportDataSetStartMoney
{
    static constexpr int fieldLimit = 21;
    static constexpr int pointerCount = 21;
    static constexpr bool unknownRows = false;
    static constexpr int amountColumn = 2;
};

// Splitting of delimiter-separated lines (fields in double quotes may hold the delimiter; a doubled
// quote inside is one quote; QuoteScan tells where such a field ends, for the join of lines and the
// split alike) and the handling of the column assignment, for a row type.
template<typename RowInfo> class ImportCSVBase : public ImportCSVInterface, private OpenFieldLines::Handler
{
public:
    int setColumnAssignment(const ColumnAssignment& assignment) override
    {
        m_ColumnAssignment = assignment;
        m_DateColumn = -1;
        for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
            if (entry.field == Import::eDatum) {
                m_DateColumn = entry.column;
                break;
            }
        }
        return 0;
    }

    // A field in quotes goes on over a line end (OpenFieldLines): its line is joined with the next
    // ones by line feeds, blank lines included, until the field is closed.
    bool importLine(const char* line, Node* /*target*/) override
    {
        return m_OpenField.take(m_LineNumber, line ? line : "", QuoteScan(m_Delimiter), *this);
    }

    bool isFieldOpen() const override { return m_OpenField.isOpen(); }

    // A field in quotes still open at the end of the file refuses the line where it opened; the
    // lines after it are read again on their own.
    bool finishLines() override { return m_OpenField.finish(QuoteScan(m_Delimiter), *this); }

    // Takes one split line.
    virtual bool storeRow(char** fields, int count, int rowsSoFar) = 0;

    char delimiter() const { return m_Delimiter; }
    void setDelimiter(char delimiter) { m_Delimiter = delimiter; }
    const ColumnAssignment& columnAssignment() const { return m_ColumnAssignment; }

    // Splits a complete line into m_Fields as the join read it (LineFields) and answers the number
    // of fields; 0 (with a message) for a line whose field count the row type does not allow.
    int splitLine(std::string_view line)
    {
        m_Fields.fill(nullptr);
        const int found = m_LineFields.split(line, m_Delimiter, RowInfo::fieldLimit);
        const int kept = found > RowInfo::fieldLimit ? RowInfo::fieldLimit : found;
        for (int index = 0; index < kept; ++index)
            m_Fields[std::size_t(index)] = m_LineFields.field(index);
        m_QuoteOpenAtLineEnd = found == kept && m_LineFields.endsInOpenField();
        if (RowInfo::unknownRows)
            return kept;
        if (found != RowInfo::fieldLimit) {
            setFieldCountMessage(found);
            return 0;
        }
        return RowInfo::fieldLimit;
    }

    // A field of the line split last; null outside its fields.
    const char* field(int index) const
    {
        if (index < 0 || index >= RowInfo::pointerCount)
            return nullptr;
        return m_Fields[std::size_t(index)];
    }

    // The column name of the booking field assigned to the file column; null when none.
    const char* columnName(int column) const
    {
        for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
            if (entry.column == column)
                return nameOfField(entry.field);
        }
        return nullptr;
    }

protected:
    // Called with every complete line before it is split.
    virtual void countLine(std::string_view /*line*/) { }

    // Refuses the line where a field in quotes opened that is not closed (OpenFieldLines). Answers
    // whether the run goes on; here it stops with a message naming the line.
    bool refuseOpenLine(int lineNumber, OpenFieldLines::Refusal why) override
    {
        std::string message = OpenFieldLines::reason(why);
        message[0] = 'E';
        const int lastLine = m_LineNumber;
        m_LineNumber = lineNumber;
        appendLineMessage(message + ".\n");
        m_LineNumber = lastLine;
        return false;
    }

    void setFieldCountMessage(int found)
    {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "Zeile %d: Erwartete Werte:%d    Vorhandene Werte %d", m_LineNumber,
            RowInfo::fieldLimit, found);
        m_ErrorText = std::string("Fehler beim Analysieren der Daten aus der Importdatei.\n") + buffer;
    }

    char m_Delimiter = ',';
    bool m_UnknownRows = RowInfo::unknownRows;
    ColumnAssignment m_ColumnAssignment;
    std::array<char*, RowInfo::pointerCount> m_Fields {};
    int m_DateColumn = -1;
    // The line split last ended inside a field in quotes that no quote closed: it took the rest of
    // the line.
    bool m_QuoteOpenAtLineEnd = false;

private:
    // Splits and stores a complete line; messages name the file line where it begins. Lines read
    // again on their own skip blank lines as the first reading did.
    bool takeCompleteLine(int lineNumber, std::string_view line) override
    {
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            return true;
        const int lastLine = m_LineNumber;
        m_LineNumber = lineNumber;
        m_RowLine = lineNumber;
        countLine(line);
        const int count = splitLine(line);
        readAmountsAsWritten(lineNumber, line, count);
        const bool taken = count != 0 && storeRow(m_Fields.data(), count, m_RowCount) && finishRow(m_SkipRow);
        m_LineNumber = lastLine;
        return taken;
    }

    // The amount fields of a split line that lost characters in the conversion to code page 1252
    // are read from their text as the file wrote it (DroppedCharacters), at the places where the
    // split took their characters from; the other fields keep the conversion.
    void readAmountsAsWritten(int lineNumber, std::string_view line, int count)
    {
        if (count == 0 || !m_Dropped.inText(lineNumber, line))
            return;
        for (int column = 0; column < count; ++column) {
            if (!isAmountColumn(column))
                continue;
            std::string& text = m_AmountsAsWritten[std::size_t(column)];
            const LineFields::Place place = m_LineFields.place(column);
            if (m_Dropped.valueText(lineNumber, line, place.begin, place.end, place.characters, text))
                m_Fields[std::size_t(column)] = text.data();
        }
    }

    bool isAmountColumn(int column) const
    {
        if (column == RowInfo::amountColumn)
            return true;
        for (const ColumnAssignment::Entry& entry : m_ColumnAssignment.m_Entries) {
            if (entry.column == column && entry.field == Import::eBetrag)
                return true;
        }
        return false;
    }

    OpenFieldLines m_OpenField;
    LineFields m_LineFields;
    std::array<std::string, RowInfo::pointerCount> m_AmountsAsWritten;
};
