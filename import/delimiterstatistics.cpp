#include "delimiterstatistics.h"

#include "importfilebase.h"

#include <iterator>

namespace {

constexpr int lineCountEntry = 0;
constexpr int candidateBase = 1;
constexpr int sumBase = 128;
constexpr int signEntry = 255;

bool isLetterOrDigit(unsigned char character)
{
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z')
        || (character >= 'a' && character <= 'z') || character >= 128;
}

} // namespace

void DelimiterStatistics::clear()
{
    m_Entries.fill(0);
    startLine();
}

void DelimiterStatistics::addLine(const char* line)
{
    if (!line || !*line)
        return;
    if (takeLine(line))
        dropOpenLine();
}

bool DelimiterStatistics::takeLine(const char* line)
{
    scan(line);
    if (!m_InQuotes) {
        countLine();
        return false;
    }
    m_OpenLines.emplace_back(line);
    m_OpenLength += (m_OpenLines.size() > 1 ? 1 : 0) + m_OpenLines.back().size();
    return m_OpenLength > std::size_t(ImportFileBase::maximumLineLength);
}

void DelimiterStatistics::scan(const char* text)
{
    for (const char* position = text; *position; ++position) {
        const auto character = static_cast<unsigned char>(*position);
        if (m_InQuotes) {
            if (character == '"') {
                m_InQuotes = false;
                m_Previous = character;
            }
            continue;
        }
        if (character == '"') {
            // A quote inside a field that began otherwise is a character of the field; the quote
            // characters themselves are no delimiters.
            if (m_Previous == 0 || !isLetterOrDigit(m_Previous))
                m_InQuotes = true;
            continue;
        }
        if (character >= 1 && character <= lastCharacter)
            ++m_LineCounts[character];
        if (character != ' ')
            m_Previous = character;
    }
}

void DelimiterStatistics::countLine()
{
    const bool odd = (m_Entries[lineCountEntry] & 1) != 0;
    const int32_t sign = odd ? -1 : 1;
    m_Entries[signEntry] = sign;
    const bool firstLine = m_Entries[lineCountEntry] == 0;
    for (int character = 1; character <= lastCharacter; ++character) {
        const int32_t count = m_LineCounts[std::size_t(character)];
        if (count == 0)
            continue;
        if (firstLine)
            m_Entries[candidateBase + character] += count;
        // Huge files wrap instead of overflowing.
        m_Entries[sumBase + character]
            = int32_t(uint32_t(m_Entries[sumBase + character]) + uint32_t(sign) * uint32_t(count));
    }
    if (odd) {
        for (int character = 0; character <= lastCharacter; ++character) {
            if (m_Entries[sumBase + character] != 0)
                m_Entries[candidateBase + character] = 0;
        }
    }
    // Wraps instead of overflowing; only the parity and "not 0" matter once counted.
    m_Entries[lineCountEntry] = int32_t(uint32_t(m_Entries[lineCountEntry]) + 1u);
    if (m_Entries[lineCountEntry] == 0)
        m_Entries[lineCountEntry] = 2;
    startLine();
}

void DelimiterStatistics::startLine()
{
    m_LineCounts.fill(0);
    m_InQuotes = false;
    m_Previous = 0;
    m_OpenLines.clear();
    m_OpenLength = 0;
}

void DelimiterStatistics::dropOpenLine()
{
    // The lines to count again, the next one last.
    std::vector<std::string> again(
        std::make_move_iterator(m_OpenLines.rbegin()), std::make_move_iterator(m_OpenLines.rend() - 1));
    startLine();
    while (!again.empty()) {
        const std::string line = std::move(again.back());
        again.pop_back();
        if (!takeLine(line.c_str()))
            continue;
        // Not closed within the longest line either: the lines after the one where it opened
        // come first again.
        again.insert(again.end(), std::make_move_iterator(m_OpenLines.rbegin()),
            std::make_move_iterator(m_OpenLines.rend() - 1));
        startLine();
    }
}

void DelimiterStatistics::finish()
{
    while (!m_OpenLines.empty())
        dropOpenLine();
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
        if (count > best) {
            best = count;
            choice = candidate;
        }
    }
    if (choice)
        return choice;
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
