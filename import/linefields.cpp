#include "linefields.h"

struct LineFields::Sink
{
    LineFields& fields;
    unsigned char delimiter;
    int limit;
    bool keeping = true;

    void outside(unsigned char character)
    {
        if (character == delimiter && delimiter != 0) {
            endField();
            return;
        }
        if (keeping)
            fields.m_Text.push_back(char(character));
    }
    void inside(char character)
    {
        if (keeping)
            fields.m_Text.push_back(character);
    }
    // The blanks before the opening quote are no part of the field.
    void opened()
    {
        if (keeping)
            fields.m_Text.resize(fields.m_Starts.back());
    }
    void endField()
    {
        ++fields.m_Count;
        if (!keeping)
            return;
        fields.m_Text.push_back('\0');
        if (fields.m_Count < limit)
            fields.m_Starts.push_back(fields.m_Text.size());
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
    m_Text.clear();
    // Every field ends in a zero: the text grows by one byte a field at most.
    m_Text.reserve(line.size() + std::size_t(limit) + 1);
    m_Starts.clear();
    m_Starts.push_back(0);
    m_Count = 0;
    Sink sink { *this, static_cast<unsigned char>(delimiter), limit };
    scan.scan(line, sink);
    sink.endField();
    return scan;
}
