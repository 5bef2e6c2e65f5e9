#include "linefields.h"

// Writes the fields into the text, which read made long enough for the whole line.
struct LineFields::Sink
{
    LineFields& fields;
    unsigned char delimiter;
    int limit;
    char* text;
    std::size_t size = 0;
    bool keeping = true;

    void outside(unsigned char character)
    {
        if (character == delimiter && delimiter != 0) {
            endField();
            return;
        }
        if (keeping)
            text[size++] = char(character);
    }
    void inside(char character)
    {
        if (keeping)
            text[size++] = character;
    }
    // The blanks before the opening quote are no part of the field.
    void opened()
    {
        if (keeping)
            size = fields.m_Starts.back();
    }
    void endField()
    {
        ++fields.m_Count;
        if (!keeping)
            return;
        text[size++] = '\0';
        if (fields.m_Count < limit)
            fields.m_Starts.push_back(size);
        else
            keeping = false;
    }
};

int LineFields::split(std::string_view line, char delimiter, int limit)
{
    QuoteScan scan = read(QuoteScan(delimiter), line, delimiter, limit);
    if (scan.isInQuotedField())
        scan = read(QuoteScan(delimiter).closingOnEveryQuote(), line, delimiter, limit);
    m_EndsInOpenField = scan.isInQuotedField();
    return m_Count > limit ? limit + 1 : m_Count;
}

QuoteScan LineFields::read(QuoteScan scan, std::string_view line, char delimiter, int limit)
{
    // Each character of the line gives one character of a field at most, and every field ends in a
    // zero.
    m_Text.resize(line.size() + std::size_t(limit) + 1);
    m_Starts.clear();
    m_Starts.push_back(0);
    m_Count = 0;
    Sink sink { *this, static_cast<unsigned char>(delimiter), limit, m_Text.data() };
    scan.scan(line, sink);
    sink.endField();
    return scan;
}
