#pragma once

#include "quotescan.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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
