#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

// Follows the quotes of delimiter-separated text to tell where fields in quotes begin and end.
//
// A field is in quotes when it begins with a quote (blanks before it skipped). A quote in it that is
// not doubled closes it only where the delimiter, the end of the line or blanks up to either follow;
// any other quote in it, such as the inch mark in "Monitor 27" Zoll", is a character of the field, so
// is every quote of a field that began otherwise. A line feed in the text is a line end.
//
// The line splitter reads quotes otherwise: every quote toggles. The scan follows it, too, so that
// lines are joined only where the splitter is inside quotes at their ends; with a delimiter known
// (the reader, whose splitter makes the bookings) also only while no quote in the field was a
// character of it.
class QuoteScan
{
public:
    // Fields begin at the start of the line and behind the delimiter (0: the line is one field).
    explicit QuoteScan(char delimiter)
        : m_Delimiter(delimiter)
    { }

    // For a delimiter not known yet (the delimiter guess): a field may begin at the start of the line
    // and behind any character that is no letter or digit (umlauts count as letters), spaces
    // skipped; what follows a quote after spaces ends the field unless it is a letter or digit.
    static QuoteScan withoutDelimiter()
    {
        QuoteScan scan(0);
        scan.m_DelimiterKnown = false;
        return scan;
    }

    // The same scan, but every quote in a field in quotes closes it, as the splitter reads a line on
    // which a field in quotes is not closed.
    QuoteScan closingOnEveryQuote() const
    {
        QuoteScan scan = *this;
        scan.m_EveryQuoteCloses = true;
        return scan;
    }

    static bool isLetterOrDigit(unsigned char character)
    {
        return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z')
            || (character >= 'a' && character <= 'z') || character >= 128;
    }

    // Follows the text on from where the text before left off; outside (unsigned char) is called
    // with every character that stands outside fields in quotes, the quotes themselves left out.
    template<typename Outside> void scan(std::string_view text, Outside&& outside)
    {
        const std::size_t size = text.size();
        for (std::size_t index = 0; index < size; ++index) {
            const auto character = static_cast<unsigned char>(text[index]);
            if (m_InQuotes) {
                if (character == '\n')
                    m_FieldOverLineEnd = true;
                if (character != '"')
                    continue;
                if (!m_EveryQuoteCloses && index + 1 < size && text[index + 1] == '"') {
                    // A doubled quote is one quote of the field; the splitter leaves and enters again.
                    ++index;
                    continue;
                }
                m_OddQuotes = !m_OddQuotes;
                if (m_EveryQuoteCloses || closesField(text, index + 1)) {
                    m_InQuotes = false;
                    m_AtFieldStart = false;
                    m_Previous = character;
                } else {
                    m_Clean = false;
                    m_SplitterLeftField = m_SplitterLeftField || m_FieldOverLineEnd;
                }
                continue;
            }
            if (character == '"') {
                m_OddQuotes = !m_OddQuotes;
                if (mayOpenField()) {
                    m_InQuotes = true;
                    m_Clean = true;
                    m_FieldOverLineEnd = false;
                }
                m_AtFieldStart = false;
                continue;
            }
            outside(character);
            if (m_DelimiterKnown) {
                if (character == static_cast<unsigned char>(m_Delimiter))
                    m_AtFieldStart = true;
                else if (character != ' ' && character != '\t')
                    m_AtFieldStart = false;
            } else if (character != ' ') {
                m_Previous = character;
            }
        }
    }

    void scan(std::string_view text)
    {
        scan(text, [](unsigned char) {});
    }

    // A field in quotes is open at the end of the text.
    bool isInQuotedField() const { return m_InQuotes; }
    // The field in quotes open at the end of the text goes on over the line end for the splitter, too.
    bool goesOnOverLineEnd() const { return m_InQuotes && m_OddQuotes && (!m_DelimiterKnown || m_Clean); }
    // The splitter cannot read the lines of a field in quotes that went on over a line end as one:
    // it is outside quotes at the end of the text, or, with a delimiter known, the field held a quote
    // that is a character of it, on which the splitter left it.
    bool splitterLeftFieldOverLineEnd() const
    {
        return (m_DelimiterKnown && m_SplitterLeftField) || (m_InQuotes && m_FieldOverLineEnd && !m_OddQuotes);
    }

private:
    bool isBlank(unsigned char character) const
    {
        if (!m_DelimiterKnown)
            return character == ' ';
        return (character == ' ' || character == '\t') && character != static_cast<unsigned char>(m_Delimiter);
    }

    // Whether a quote followed by the text from the position on closes its field.
    bool closesField(std::string_view text, std::size_t position) const
    {
        while (position < text.size() && isBlank(static_cast<unsigned char>(text[position])))
            ++position;
        if (position == text.size() || text[position] == '\n')
            return true;
        const auto next = static_cast<unsigned char>(text[position]);
        if (m_DelimiterKnown)
            return m_Delimiter != 0 && next == static_cast<unsigned char>(m_Delimiter);
        return !isLetterOrDigit(next);
    }

    bool mayOpenField() const
    {
        if (m_DelimiterKnown)
            return m_AtFieldStart;
        return m_Previous == 0 || !isLetterOrDigit(m_Previous);
    }

    char m_Delimiter = 0;
    bool m_DelimiterKnown = true;
    bool m_EveryQuoteCloses = false;
    bool m_InQuotes = false;
    // The splitter is inside quotes.
    bool m_OddQuotes = false;
    // No quote of the open field in quotes was a character of it.
    bool m_Clean = true;
    // The open field in quotes went on over a line end.
    bool m_FieldOverLineEnd = false;
    bool m_SplitterLeftField = false;
    // Known delimiter: only blanks since the field began. Otherwise: the last character outside
    // fields in quotes that was no space, 0 at the start of the line.
    bool m_AtFieldStart = true;
    unsigned char m_Previous = 0;
};

// The lines of a field in quotes that goes on over line ends, held until it is closed and handed on
// joined by line feeds as one line. The reader of a file and the delimiter guess read through it.
//
// A field goes on over the end of a line when it is in quotes there (QuoteScan::goesOnOverLineEnd);
// otherwise the line is complete as it is, and the splitter reads its quotes as written. A field
// that the splitter leaves in a later line before it is closed, one not closed within the longest
// line, and one still open at the end of the file refuse the line where it opened; the lines after
// that one are read again on their own.
class OpenFieldLines
{
public:
    enum class Refusal
    {
        // The splitter leaves the field in a later line before it is closed.
        QuoteNotClosed,
        LongestLine,
        EndOfFile,
    };

    // Takes what the lines come to.
    class Handler
    {
    public:
        // A complete line, of the file or joined, and the file line where it begins; false stops.
        virtual bool takeCompleteLine(int lineNumber, std::string& text) = 0;
        // The line where a field opened that is refused; false stops.
        virtual bool refuseOpenLine(int lineNumber, Refusal why) = 0;

    protected:
        ~Handler() = default;
    };

    // Reads the next line of the file; fresh is the scan a line begins with. False when the handler stopped.
    bool take(int lineNumber, std::string text, const QuoteScan& fresh, Handler& handler);
    // The end of the file: a field still open refuses its line. False when the handler stopped.
    bool finish(const QuoteScan& fresh, Handler& handler);
    // Lines of a field still open are held.
    bool isOpen() const { return !m_Held.empty(); }
    void clear();

    // The reason of a refusal as the user reads it (Windows-1252).
    static std::string reason(Refusal why);

private:
    struct Line
    {
        int number;
        std::string text;
    };

    bool readAll(std::deque<Line>& lines, const QuoteScan& fresh, Handler& handler);
    bool read(Line line, const QuoteScan& fresh, Handler& handler, std::deque<Line>& again);
    // Refuses the first held line; the others go to the front of the lines to read again.
    bool refuseFirst(Refusal why, Handler& handler, std::deque<Line>& again);

    std::vector<Line> m_Held;
    // The length of the held lines joined by line feeds.
    std::size_t m_Length = 0;
    QuoteScan m_Scan { 0 };
};
