#include "linefields.h"

// Writes the fields into the text, which read made long enough for the whole line, and each
// character's place in the line beside it.
struct LineFields::Sink
{
    LineFields& fields;
    unsigned char delimiter;
    int limit;
    char* text;
    std::size_t* places;
    std::size_t size = 0;
    bool keeping = true;

    void outside(unsigned char character, std::size_t place)
    {
        if (character == delimiter && delimiter != 0) {
            endField(place);
            return;
        }
        keep(char(character), place);
    }
    void inside(char character, std::size_t place) { keep(character, place); }
    void keep(char character, std::size_t place)
    {
        if (!keeping)
            return;
        places[size] = place;
        text[size++] = character;
    }
    // The blanks before the opening quote are no part of the field.
    void opened()
    {
        if (keeping)
            size = fields.m_Starts.back();
    }
    // end: the place of the delimiter, or the length of the line.
    void endField(std::size_t end)
    {
        ++fields.m_Count;
        if (!keeping)
            return;
        text[size++] = '\0';
        fields.m_Ends.push_back(end);
        // Where the next field begins, and so where this one's zero ends it.
        fields.m_Starts.push_back(size);
        keeping = fields.m_Count < limit;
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

LineFields::Place LineFields::place(int index) const
{
    const auto field = std::size_t(index);
    const std::size_t start = m_Starts[field];
    // The field's characters end before the zero that ends it, which stands before the next field.
    const std::size_t length = m_Starts[field + 1] - 1 - start;
    return { field == 0 ? 0 : m_Ends[field - 1] + 1, m_Ends[field],
        std::span<const std::size_t>(m_Places.data() + start, length) };
}

QuoteScan LineFields::read(QuoteScan scan, std::string_view line, char delimiter, int limit)
{
    // Each character of the line gives one character of a field at most, and every field ends in a
    // zero.
    const std::size_t room = line.size() + std::size_t(limit) + 1;
    m_Text.resize(room);
    m_Places.resize(room);
    m_Starts.clear();
    m_Starts.push_back(0);
    m_Ends.clear();
    m_Count = 0;
    Sink sink { *this, static_cast<unsigned char>(delimiter), limit, m_Text.data(), m_Places.data() };
    scan.scan(line, sink);
    sink.endField(line.size());
    return scan;
}
