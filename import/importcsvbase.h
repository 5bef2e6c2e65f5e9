#pragma once

#include "columnassignment.h"
#include "import.h"
#include "importcsvinterface.h"
#include "openfieldlines.h"

#include <array>
#include <cstdio>
#include <string>

// Row type of files with any number of fields: up to 49 fields a line, the rest is ignored.
struct UnknownRowInfo
{
    static constexpr int fieldLimit = 49;
    static constexpr int pointerCount = 50;
    static constexpr bool unknownRows = true;
};

// Row type of the Star Money export: exactly 21 fields a line.
struct ImportDataSetStartMoney
{
    static constexpr int fieldLimit = 21;
    static constexpr int pointerCount = 21;
    static constexpr bool unknownRows = false;
};

// Splitting of delimiter-separated lines (fields in double quotes may hold the delimiter; a doubled
// quote inside is one quote) and the handling of the column assignment, for a row type.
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

    // Splits the line in place into m_Fields and answers the number of fields; 0 (with a message)
    // for a line whose field count the row type does not allow.
    int splitLine(char* line)
    {
        m_Fields.fill(nullptr);
        m_QuoteOpenAtLineEnd = false;
        bool inQuotes = false;
        char* fieldStart = line;
        for (int index = 0;; ++index) {
            bool quoted = false;
            char* position = fieldStart;
            for (; *position; ++position) {
                if (*position == '"') {
                    inQuotes = !inQuotes;
                    quoted = true;
                } else if (*position == m_Delimiter && !inQuotes) {
                    break;
                }
            }
            const bool lineEnded = *position == '\0';
            m_QuoteOpenAtLineEnd = lineEnded && inQuotes;
            *position = '\0';
            if (quoted)
                unquoteInPlace(fieldStart);
            m_Fields[std::size_t(index)] = fieldStart;
            if (lineEnded) {
                if (RowInfo::unknownRows)
                    return index + 1;
                if (index + 1 != RowInfo::fieldLimit) {
                    setFieldCountMessage(index + 1);
                    return 0;
                }
                return RowInfo::fieldLimit;
            }
            if (index + 1 >= RowInfo::fieldLimit) {
                if (RowInfo::unknownRows)
                    return RowInfo::fieldLimit;
                setFieldCountMessage(RowInfo::fieldLimit + 1);
                return 0;
            }
            fieldStart = position + 1;
        }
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
    virtual void countLine(const char* /*line*/) { }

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

    // Drops what comes before the first quote, then every quote, copying the character behind a
    // quote whatever it is (so a doubled quote gives one).
    static void unquoteInPlace(char* field)
    {
        char* read = field;
        while (*read && *read != '"')
            ++read;
        if (!*read)
            return;
        ++read;
        char* write = field;
        while (*read) {
            if (*read == '"') {
                ++read;
                if (!*read)
                    break;
            }
            *write++ = *read++;
        }
        *write = '\0';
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
    // The line split last ended inside quotes: a quote in it took the fields after it.
    bool m_QuoteOpenAtLineEnd = false;

private:
    // Splits and stores a complete line; messages name the file line where it begins. Lines read
    // again on their own skip blank lines as the first reading did.
    bool takeCompleteLine(int lineNumber, std::string& line) override
    {
        if (isBlankLine(line.c_str()))
            return true;
        const int lastLine = m_LineNumber;
        m_LineNumber = lineNumber;
        m_RowLine = lineNumber;
        countLine(line.c_str());
        const int count = splitLine(line.data());
        const bool taken = count != 0 && storeRow(m_Fields.data(), count, m_RowCount) && finishRow(m_SkipRow);
        m_LineNumber = lastLine;
        return taken;
    }

    OpenFieldLines m_OpenField;
};
