#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the quotes of delimiter-separated text: where fields in quotes begin and end, and so where
// the fields of a line are (LineFields) and whether a field goes on over a line end (OpenFieldLines).
//
// A field is in quotes when it begins with a quote (blanks before it skipped). A quote in it that is
// not doubled closes it only where the delimiter, the end of the line or blanks up to either follow;
// any other quote in it, such as the inch mark in "Monitor 27" Zoll", is a character of the field, so
// is every quote of a field that began otherwise. A line feed in the text is a line end.
//
// A field in quotes goes on over a line end only where the quotes of the line leave one open, so an
// odd number of them (a doubled quote counts twice), and, with a delimiter known, while every quote
// in the field was doubled: a quote that is a character of a field is written by a file that does
// not double its quotes, and there a quote left open is a stray one rather than the start of a text
// over lines. Joining lines after it would hand the field the dates and amounts of the lines below.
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

    // The same scan, but every quote in a field in quotes closes it: how a line is read on which a
    // field in quotes is not closed by the rule and that stands alone (it does not go on).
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

    // What a scan hands on: outside (unsigned char) every character that stands outside fields in
    // quotes, the delimiter and quotes that open nothing included; inside (char) every character of a
    // field in quotes (one quote for a doubled one, a quote that is a character of the field as it
    // stands); opened () where a field in quotes opens. The quotes that open and close a field are
    // handed on as nothing else.
    struct Ignore
    {
        void outside(unsigned char) { }
        void inside(char) { }
        void opened() { }
    };

    // Follows the text on from where the text before left off.
    template<typename Sink> void scan(std::string_view text, Sink&& sink)
    {
        const std::size_t size = text.size();
        for (std::size_t index = 0; index < size; ++index) {
            const auto character = static_cast<unsigned char>(text[index]);
            if (m_InQuotes) {
                if (character == '\n')
                    m_FieldOverLineEnd = true;
                if (character != '"') {
                    sink.inside(char(character));
                    continue;
                }
                if (!m_EveryQuoteCloses && index + 1 < size && text[index + 1] == '"') {
                    // A doubled quote is one quote of the field (and counts twice for the odd quotes).
                    ++index;
                    sink.inside('"');
                    continue;
                }
                m_OddQuotes = !m_OddQuotes;
                if (m_EveryQuoteCloses || closesField(text, index + 1)) {
                    m_InQuotes = false;
                    m_AtFieldStart = false;
                    m_Previous = character;
                } else {
                    m_Clean = false;
                    if (m_FieldOverLineEnd && (m_DelimiterKnown || mayOpenFieldAt(text, index)))
                        m_CharacterQuoteOverLineEnd = true;
                    sink.inside('"');
                }
                continue;
            }
            if (character == '"') {
                m_OddQuotes = !m_OddQuotes;
                if (mayOpenField()) {
                    m_InQuotes = true;
                    m_Clean = true;
                    m_FieldOverLineEnd = false;
                    sink.opened();
                } else {
                    sink.outside(character);
                }
                m_AtFieldStart = false;
                continue;
            }
            sink.outside(character);
            if (m_DelimiterKnown) {
                if (character == static_cast<unsigned char>(m_Delimiter))
                    m_AtFieldStart = true;
                else if (character != ' ' && character != '\t')
                    m_AtFieldStart = false;
            } else if (character != ' ') {
                m_Previous = character;
            }
        }
        if (size > 0)
            m_LastOfText = static_cast<unsigned char>(text[size - 1]);
    }

    void scan(std::string_view text) { scan(text, Ignore()); }

    // A field in quotes is open at the end of the text.
    bool isInQuotedField() const { return m_InQuotes; }
    // The field in quotes open at the end of the text goes on over the line end.
    bool goesOnOverLineEnd() const { return m_InQuotes && m_OddQuotes && (!m_DelimiterKnown || m_Clean); }
    // A field in quotes that went on over a line end cannot be one field, its opening quote was a
    // stray one: a quote in it after the line end was a character of it (without a delimiter known,
    // one that stands where a field may begin, so that it looks like the opening quote of a field of
    // the next line, as in "Miete followed by a line "12.03.2024";...); or its quotes no longer leave
    // it open.
    bool fieldOverLineEndBroken() const
    {
        return m_CharacterQuoteOverLineEnd || (m_InQuotes && m_FieldOverLineEnd && !m_OddQuotes);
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

    // Without a delimiter known: whether the quote at the position stands where a field may begin,
    // behind a line end or a character that is no letter or digit, spaces skipped.
    bool mayOpenFieldAt(std::string_view text, std::size_t position) const
    {
        while (position > 0 && text[position - 1] == ' ')
            --position;
        const auto before = position > 0 ? static_cast<unsigned char>(text[position - 1]) : m_LastOfText;
        return !isLetterOrDigit(before);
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
    // The number of quotes so far is odd (a doubled one counted twice).
    bool m_OddQuotes = false;
    // No quote of the open field in quotes was a character of it.
    bool m_Clean = true;
    // The open field in quotes went on over a line end.
    bool m_FieldOverLineEnd = false;
    bool m_CharacterQuoteOverLineEnd = false;
    // Known delimiter: only blanks since the field began. Otherwise: the last character outside
    // fields in quotes that was no space, 0 at the start of the line.
    bool m_AtFieldStart = true;
    unsigned char m_Previous = 0;
    // The last character of the text scanned before, 0 before any.
    unsigned char m_LastOfText = 0;
};

// The fields of one complete line as QuoteScan reads it, with a delimiter known. A field in quotes
// gives what stands between its quotes (a doubled quote gives one, a quote that is a character of
// it stays) and what follows its closing quote up to the delimiter; the blanks before its opening
// quote are dropped. Any other field is taken as it stands, its quotes too. A line on which a
// field in quotes is still open at its end is read as QuoteScan::closingOnEveryQuote reads it.
class LineFields
{
public:
    // Splits the line at the delimiter (0: the line is one field), keeping at most limit fields and
    // ignoring the rest of the line. Answers the number of fields of the line, limit + 1 for more.
    int split(std::string_view line, char delimiter, int limit);
    // The text of a kept field of the line split last; valid until the next split.
    char* field(int index) { return m_Text.data() + m_Starts[std::size_t(index)]; }
    // The line split last ends inside a field in quotes that no quote closed: it took the rest of
    // the line.
    bool endsInOpenField() const { return m_EndsInOpenField; }

private:
    struct Sink;
    // Answers the scan at the end of the line.
    QuoteScan read(QuoteScan scan, std::string_view line, char delimiter, int limit);

    std::string m_Text;
    std::vector<std::size_t> m_Starts;
    int m_Count = 0;
    bool m_EndsInOpenField = false;
};

// The lines of a field in quotes that goes on over line ends, held until it is closed and handed on
// joined by line feeds as one line. The reader of a file and the delimiter guess read through it.
//
// A field goes on over the end of a line when it is in quotes there (QuoteScan::goesOnOverLineEnd);
// otherwise the line is complete as it is. A line without a quote, while nothing is held, goes
// straight through. A field that cannot be one over the line end (QuoteScan::fieldOverLineEndBroken),
// one not closed within the longest line, and one still open at the end of the file refuse the line
// where it opened; the lines after that one are read again on their own.
class OpenFieldLines
{
public:
    enum class Refusal
    {
        // A quote in a later line shows that the quote which opened the field was a stray one.
        QuoteNotClosed,
        LongestLine,
        EndOfFile,
    };

    // Takes what the lines come to.
    class Handler
    {
    public:
        // A complete line, of the file or joined, and the file line where it begins; false stops.
        virtual bool takeCompleteLine(int lineNumber, std::string_view text) = 0;
        // The line where a field opened that is refused; false stops.
        virtual bool refuseOpenLine(int lineNumber, Refusal why) = 0;

    protected:
        ~Handler() = default;
    };

    // Reads the next line of the file; fresh is the scan a line begins with. False when the handler stopped.
    bool take(int lineNumber, std::string_view text, const QuoteScan& fresh, Handler& handler);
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

    // again: lines handed back by a refusal, the next one to read last.
    bool read(
        int lineNumber, std::string_view text, const QuoteScan& fresh, Handler& handler, std::vector<Line>& again);
    bool readAgain(std::vector<Line>& again, const QuoteScan& fresh, Handler& handler);
    // Refuses the first held line; the others are handed back to be read again before the rest.
    bool refuseFirst(Refusal why, Handler& handler, std::vector<Line>& again);

    std::vector<Line> m_Held;
    // The length of the held lines joined by line feeds.
    std::size_t m_Length = 0;
    QuoteScan m_Scan { 0 };
};
