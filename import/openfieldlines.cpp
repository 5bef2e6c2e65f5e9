#include "openfieldlines.h"

#include "importfilebase.h"
#include "stringfunctions.h"

#include <iterator>

bool OpenFieldLines::take(int lineNumber, std::string text, const QuoteScan& fresh, Handler& handler)
{
    std::deque<Line> lines;
    lines.push_back({ lineNumber, std::move(text) });
    return readAll(lines, fresh, handler);
}

bool OpenFieldLines::finish(const QuoteScan& fresh, Handler& handler)
{
    while (isOpen()) {
        std::deque<Line> again;
        if (!refuseFirst(Refusal::EndOfFile, handler, again) || !readAll(again, fresh, handler))
            return false;
    }
    return true;
}

void OpenFieldLines::clear()
{
    m_Held.clear();
    m_Length = 0;
    m_Scan = QuoteScan(0);
}

std::string OpenFieldLines::reason(Refusal why)
{
    switch (why) {
    case Refusal::QuoteNotClosed:
        return "ein Anf\xFChrungszeichen in der Zeile wird nicht geschlossen";
    case Refusal::LongestLine:
        return "ein Feld in Anf\xFChrungszeichen wird innerhalb von "
            + StringFunctions::germanLocale().toString(ImportFileBase::maximumLineLength).toStdString()
            + " Zeichen nicht geschlossen";
    case Refusal::EndOfFile:
        break;
    }
    return "ein Feld in Anf\xFChrungszeichen wird bis zum Ende der Datei nicht geschlossen";
}

bool OpenFieldLines::readAll(std::deque<Line>& lines, const QuoteScan& fresh, Handler& handler)
{
    while (!lines.empty()) {
        Line line = std::move(lines.front());
        lines.pop_front();
        if (!read(std::move(line), fresh, handler, lines))
            return false;
    }
    return true;
}

bool OpenFieldLines::read(Line line, const QuoteScan& fresh, Handler& handler, std::deque<Line>& again)
{
    const bool first = m_Held.empty();
    if (first) {
        m_Scan = fresh;
    } else {
        m_Scan.scan("\n");
    }
    m_Scan.scan(line.text);
    if (first && !m_Scan.goesOnOverLineEnd())
        return handler.takeCompleteLine(line.number, line.text);
    m_Length += (first ? 0 : 1) + line.text.size();
    m_Held.push_back(std::move(line));
    // Joined, the lines would not be split as one: the splitter leaves the field before its end.
    if (m_Scan.splitterLeftFieldOverLineEnd())
        return refuseFirst(Refusal::QuoteNotClosed, handler, again);
    if (!m_Scan.goesOnOverLineEnd()) {
        const int lineNumber = m_Held.front().number;
        std::string joined;
        joined.reserve(m_Length);
        for (std::size_t index = 0; index < m_Held.size(); ++index) {
            if (index > 0)
                joined += '\n';
            joined += m_Held[index].text;
        }
        clear();
        return handler.takeCompleteLine(lineNumber, joined);
    }
    if (m_Length > std::size_t(ImportFileBase::maximumLineLength))
        return refuseFirst(Refusal::LongestLine, handler, again);
    return true;
}

bool OpenFieldLines::refuseFirst(Refusal why, Handler& handler, std::deque<Line>& again)
{
    std::vector<Line> held = std::move(m_Held);
    clear();
    if (!handler.refuseOpenLine(held.front().number, why))
        return false;
    again.insert(again.begin(), std::make_move_iterator(held.begin() + 1), std::make_move_iterator(held.end()));
    return true;
}
