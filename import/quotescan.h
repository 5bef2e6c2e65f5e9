#pragma once

#include <cstddef>
#include <string_view>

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

    // What a scan hands on, each character with its place in the text: outside (unsigned char,
    // place) every character that stands outside fields in quotes, the delimiter and quotes that
    // open nothing included; inside (char, place) every character of a field in quotes (one quote
    // for a doubled one, placed at the first of the two; a quote that is a character of the field as
    // it stands); opened () where a field in quotes opens. The quotes that open and close a field
    // are handed on as nothing else.
    struct Ignore
    {
        void outside(unsigned char, std::size_t) { }
        void inside(char, std::size_t) { }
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
                    sink.inside(char(character), index);
                    continue;
                }
                if (!m_EveryQuoteCloses && index + 1 < size && text[index + 1] == '"') {
                    // A doubled quote is one quote of the field (and counts twice for the odd quotes).
                    sink.inside('"', index);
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
                    if (m_FieldOverLineEnd && (m_DelimiterKnown || mayOpenFieldAt(text, index)))
                        m_CharacterQuoteOverLineEnd = true;
                    sink.inside('"', index);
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
                    sink.outside(character, index);
                }
                m_AtFieldStart = false;
                continue;
            }
            sink.outside(character, index);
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
