#pragma once

#include "columnassignment.h"
#include "import.h"
#include "importcsvinterface.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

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

    // Only a field that begins with a quote (after blanks) goes on over a line end: its line is joined
    // with the next ones by line feeds, blank lines included, until the field is closed. A quote
    // inside an unquoted field never reaches the next line.
    bool importLine(const char* line, Node* /*target*/) override { return takeLine(m_LineNumber, line ? line : ""); }

    bool isFieldOpen() const override { return !m_OpenLines.empty(); }

    // A quoted field still open at the end of the file refuses the line where it opened; the lines
    // after it are read again on their own.
    bool finishLines() override
    {
        while (!m_OpenLines.empty()) {
            if (!refuseOpenField(true))
                return false;
        }
        return true;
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

    // Refuses the line whose quoted field is not closed until the end of the file or within the
    // longest line. Answers whether the run goes on; here it stops with a message naming the line.
    virtual bool refuseOpenLine(int lineNumber, bool atEndOfFile)
    {
        std::string message = openFieldReason(atEndOfFile);
        message[0] = 'E';
        const int lastLine = m_LineNumber;
        m_LineNumber = lineNumber;
        appendLineMessage(message + ".\n");
        m_LineNumber = lastLine;
        return false;
    }

    // Why the line with a quoted field that goes on over its end was refused.
    static const char* openFieldReason(bool atEndOfFile)
    {
        return atEndOfFile ? "ein Feld in Anf\xFChrungszeichen wird bis zum Ende der Datei nicht geschlossen"
                           : "ein Feld in Anf\xFChrungszeichen wird innerhalb von 8.190 Zeichen nicht geschlossen";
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
    // Follows the quotes of a line as splitLine does, to tell whether a field that began with a
    // quote (after blanks) is still open at the line's end.
    struct QuoteScan
    {
        bool inQuotes = false;
        bool fieldBeganWithQuote = false;
        bool atFieldStart = true;

        void scan(const std::string& text, char delimiter)
        {
            for (const char character : text) {
                if (character == '"') {
                    if (atFieldStart)
                        fieldBeganWithQuote = true;
                    atFieldStart = false;
                    inQuotes = !inQuotes;
                } else if (character == delimiter && !inQuotes) {
                    atFieldStart = true;
                    fieldBeganWithQuote = false;
                } else if (character != ' ' && character != '\t') {
                    atFieldStart = false;
                }
            }
        }

        bool fieldOpen() const { return inQuotes && fieldBeganWithQuote; }
    };

    struct HeldLine
    {
        int number;
        std::string text;
    };

    bool takeLine(int lineNumber, std::string text)
    {
        if (m_OpenLines.empty()) {
            // Lines read again on their own skip blank lines as the first reading did.
            if (isBlankLine(text.c_str()))
                return true;
            QuoteScan scan;
            scan.scan(text, m_Delimiter);
            if (!scan.fieldOpen())
                return importCompleteLine(lineNumber, text);
            m_OpenScan = scan;
            m_OpenText = text;
            m_OpenLines.push_back({ lineNumber, std::move(text) });
            return true;
        }
        const std::string continuation = '\n' + text;
        m_OpenScan.scan(continuation, m_Delimiter);
        m_OpenText += continuation;
        m_OpenLines.push_back({ lineNumber, std::move(text) });
        if (!m_OpenScan.fieldOpen()) {
            const int firstLine = m_OpenLines.front().number;
            std::string joined = std::move(m_OpenText);
            clearOpenLines();
            return importCompleteLine(firstLine, joined);
        }
        if (m_OpenText.size() > std::size_t(maximumLineLength))
            return refuseOpenField(false);
        return true;
    }

    // Refuses the line where the open field began and reads the lines after it again on their own.
    bool refuseOpenField(bool atEndOfFile)
    {
        std::vector<HeldLine> lines = std::move(m_OpenLines);
        clearOpenLines();
        if (!refuseOpenLine(lines.front().number, atEndOfFile))
            return false;
        for (std::size_t index = 1; index < lines.size(); ++index) {
            if (!takeLine(lines[index].number, std::move(lines[index].text)))
                return false;
        }
        return true;
    }

    void clearOpenLines()
    {
        m_OpenLines.clear();
        m_OpenText.clear();
        m_OpenScan = QuoteScan();
    }

    // Splits and stores a complete line; messages name the file line where it begins.
    bool importCompleteLine(int lineNumber, std::string& line)
    {
        const int lastLine = m_LineNumber;
        m_LineNumber = lineNumber;
        m_RowLine = lineNumber;
        countLine(line.c_str());
        const int count = splitLine(line.data());
        const bool taken = count != 0 && storeRow(m_Fields.data(), count, m_RowCount) && finishRow(m_SkipRow);
        m_LineNumber = lastLine;
        return taken;
    }

    // The lines of a field still open, where they are in the file, joined, and their quotes.
    std::vector<HeldLine> m_OpenLines;
    std::string m_OpenText;
    QuoteScan m_OpenScan;
};
