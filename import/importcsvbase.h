#pragma once

#include "columnassignment.h"
#include "import.h"
#include "importcsvinterface.h"

#include <algorithm>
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
template<typename RowInfo> class ImportCSVBase : public ImportCSVInterface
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

    // A line whose quoted field is still open at its end goes on with the next line: the two are
    // joined with a line feed, up to the length of the longest line.
    bool importLine(const char* line, Node* /*target*/) override
    {
        std::string text = line ? line : "";
        const bool continued = m_QuoteOpen;
        if (continued)
            text = m_OpenLine + '\n' + text;
        else
            m_OpenLineNumber = m_LineNumber;
        m_QuoteOpen = std::count(text.begin(), text.end(), '"') % 2 != 0;
        if (m_QuoteOpen) {
            if (text.size() > std::size_t(maximumLineLength)) {
                reportOpenQuote(false);
                return false;
            }
            m_OpenLine = std::move(text);
            return true;
        }
        m_OpenLine.clear();
        // Messages name the line where the booking starts.
        const int lastLine = m_LineNumber;
        m_LineNumber = m_OpenLineNumber;
        m_RowLine = m_OpenLineNumber;
        const bool taken = importCompleteLine(text);
        m_LineNumber = lastLine;
        return taken;
    }

    // A quoted field still open at the end of the file refuses its line and stops the run.
    bool finishLines() override
    {
        if (!m_QuoteOpen)
            return true;
        reportOpenQuote(true);
        return false;
    }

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

    bool importCompleteLine(std::string& line)
    {
        countLine(line.c_str());
        const int count = splitLine(line.data());
        if (count == 0)
            return false;
        if (!storeRow(m_Fields.data(), count, m_RowCount))
            return false;
        return finishRow(m_SkipRow);
    }

    // Refuses the line whose quoted field is not closed, naming the line where the field opened.
    void reportOpenQuote(bool atEndOfFile)
    {
        m_LineNumber = m_OpenLineNumber;
        appendLineMessage(atEndOfFile
                ? "Ein Feld in Anf\xFChrungszeichen wird bis zum Ende der Datei nicht geschlossen.\n"
                : "Ein Feld in Anf\xFChrungszeichen wird innerhalb von 8.190 Zeichen nicht geschlossen.\n");
        m_QuoteOpen = false;
        m_OpenLine.clear();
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
    // The lines read so far of a line whose quoted field is still open, and where it starts.
    bool m_QuoteOpen = false;
    std::string m_OpenLine;
    int m_OpenLineNumber = 0;
};
