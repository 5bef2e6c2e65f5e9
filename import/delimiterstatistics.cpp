/*
 * Guesses a CSV delimiter by adding and subtracting each character's count on alternating lines,
 * so that equal neighbours cancel to 0. Lines pass through addLine, directly or by way of
 * m_OpenField and takeCompleteLine, into addCounts, which keeps its state in m_Entries. The order
 * is clear, addLine per line, finish, then bestDelimiter.
 */
#include "delimiterstatistics.h"

#include <cstring>

namespace {

constexpr int lineCountEntry = 0;
constexpr int candidateBase = 1;
// With characters up to 126 the candidates end at entry 127 and the sums at 254, so neither table
// reaches the next or the sign.
constexpr int sumBase = 128;
constexpr int signEntry = 255;

} // namespace

void DelimiterStatistics::clear()
{
    m_Entries.fill(0);
    m_OpenField.clear();
}

namespace {

struct Counter
{
    // A reference, so that counts made through a temporary Counter reach the caller's array.
    std::array<int32_t, 256>& counts;

    void outside(unsigned char character, std::size_t) { ++counts[character]; }
    void inside(char, std::size_t) { }
    void opened() { }
};

} // namespace

void DelimiterStatistics::addLine(std::string_view line)
{
    // As an even-numbered line, an empty one would rule out every candidate.
    if (line.empty())
        return;
    if (!m_OpenField.isOpen()) {
        Counts counts {};
        if (std::memchr(line.data(), '"', line.size()) == nullptr) {
            for (const char character : line)
                ++counts[static_cast<unsigned char>(character)];
            addCounts(counts);
            return;
        }
        QuoteScan scan = QuoteScan::withoutDelimiter();
        scan.scan(line, Counter { counts });
        if (!scan.goesOnOverLineEnd()) {
            countOutsideQuotes(line, scan, counts);
            addCounts(counts);
            return;
        }
    }
    // The counts made above are dropped here; the text is counted in takeCompleteLine once its
    // field is complete.
    m_OpenField.take(0, line, QuoteScan::withoutDelimiter(), *this);
}

bool DelimiterStatistics::takeCompleteLine(int /*lineNumber*/, std::string_view text)
{
    Counts counts {};
    QuoteScan scan = QuoteScan::withoutDelimiter();
    scan.scan(text, Counter { counts });
    countOutsideQuotes(text, scan, counts);
    addCounts(counts);
    return true;
}

void DelimiterStatistics::countOutsideQuotes(std::string_view text, QuoteScan scan, Counts& counts)
{
    if (scan.isInQuotedField()) {
        // A field in quotes that is not closed on a line standing alone: counted as the reader
        // splits it.
        counts.fill(0);
        // Starts from 0 again, since the first scan has already counted part of this text.
        QuoteScan::withoutDelimiter().closingOnEveryQuote().scan(text, Counter { counts });
    }
}

void DelimiterStatistics::addCounts(Counts& counts)
{
    // Quotes that open nothing are characters of their fields, but no delimiter.
    counts['"'] = 0;
    // Tested before the increment: odd means this line is the second of a pair and is subtracted.
    const bool odd = (m_Entries[lineCountEntry] & 1) != 0;
    const int32_t sign = odd ? -1 : 1;
    m_Entries[signEntry] = sign;
    const bool firstLine = m_Entries[lineCountEntry] == 0;
    for (int character = 1; character <= lastCharacter; ++character) {
        const int32_t count = counts[std::size_t(character)];
        if (count == 0)
            continue;
        if (firstLine)
            m_Entries[candidateBase + character] += count;
        // Huge files wrap instead of overflowing.
        m_Entries[sumBase + character]
            = int32_t(uint32_t(m_Entries[sumBase + character]) + uint32_t(sign) * uint32_t(count));
    }
    // A pair is complete: with 2 semicolons in both lines the sum is 0 and the candidate stays 2;
    // with 2 and 3 it is -1 and the candidate becomes 0.
    if (odd) {
        for (int character = 0; character <= lastCharacter; ++character) {
            if (m_Entries[sumBase + character] != 0)
                m_Entries[candidateBase + character] = 0;
        }
    }
    // Wraps instead of overflowing; only the parity and "not 0" matter once counted.
    m_Entries[lineCountEntry] = int32_t(uint32_t(m_Entries[lineCountEntry]) + 1u);
    // 2 keeps the parity of the wrapped 0, and firstLine does not become true again.
    if (m_Entries[lineCountEntry] == 0)
        m_Entries[lineCountEntry] = 2;
}

bool DelimiterStatistics::refuseOpenLine(int /*lineNumber*/, OpenFieldLines::Refusal /*why*/)
{
    // The reader refuses that line: it is not counted.
    return true;
}

void DelimiterStatistics::finish()
{
    // Must come before the sign is read, as a line still held may be counted here and flip it.
    m_OpenField.finish(QuoteScan::withoutDelimiter(), *this);
    // Sign 1 means the last line has no partner: after counts 2, 2, 1 the sum is 1, not 2, and the
    // candidate goes.
    if (m_Entries[signEntry] != 1)
        return;
    for (int character = 0; character <= lastCharacter; ++character) {
        const int32_t count = m_Entries[candidateBase + character];
        if (count != 0 && count != m_Entries[sumBase + character])
            m_Entries[candidateBase + character] = 0;
    }
}

char DelimiterStatistics::bestDelimiter() const
{
    if (m_Entries[lineCountEntry] == 0)
        return 0;
    static const char candidates[] = { ',', ';', '|', '\t', '#', '/', ':', '\\' };
    char choice = 0;
    int32_t best = 0;
    for (const char candidate : candidates) {
        const int32_t count = m_Entries[candidateBase + candidate];
        // Strictly greater, so on a tie the earlier candidate wins: 3 commas and 3 semicolons give
        // the comma.
        if (count > best) {
            best = count;
            choice = candidate;
        }
    }
    if (choice)
        return choice;
    // Reached with best still 0; on a tie the lowest character code wins.
    for (int character = 0; character <= lastCharacter; ++character) {
        const bool alphanumeric = (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z')
            || (character >= 'a' && character <= 'z');
        if (alphanumeric)
            continue;
        const int32_t count = m_Entries[candidateBase + character];
        if (count > best) {
            best = count;
            choice = char(character);
        }
    }
    return choice;
}
