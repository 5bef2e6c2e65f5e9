/*
 * Decides for each line whether it is complete, belongs to a field still open, or proves that the
 * field's opening quote was a stray one. One scan runs on over the held lines, so each new line is
 * judged with the state the earlier ones left. A refusal gives up just the first held line and
 * puts the others on a stack, which take and finish work off before they return.
 */
#include "openfieldlines.h"

#include "importfilebase.h"
#include "stringfunctions.h"

#include <cstring>
#include <utility>

bool OpenFieldLines::take(int lineNumber, std::string_view text, const QuoteScan& fresh, Handler& handler)
{
    if (m_Held.empty() && std::memchr(text.data(), '"', text.size()) == nullptr)
        return handler.takeCompleteLine(lineNumber, text);
    std::vector<Line> again;
    return read(lineNumber, text, fresh, handler, again) && readAgain(again, fresh, handler);
}

bool OpenFieldLines::finish(const QuoteScan& fresh, Handler& handler)
{
    while (isOpen()) {
        std::vector<Line> again;
        if (!refuseFirst(Refusal::EndOfFile, handler, again) || !readAgain(again, fresh, handler))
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

bool OpenFieldLines::readAgain(std::vector<Line>& again, const QuoteScan& fresh, Handler& handler)
{
    while (!again.empty()) {
        // Moved out before the call, because read may push onto the same stack; lines pushed there
        // are read before those already waiting.
        const Line line = std::move(again.back());
        again.pop_back();
        if (!read(line.number, line.text, fresh, handler, again))
            return false;
    }
    return true;
}

bool OpenFieldLines::read(
    int lineNumber, std::string_view text, const QuoteScan& fresh, Handler& handler, std::vector<Line>& again)
{
    const bool first = m_Held.empty();
    if (first) {
        m_Scan = fresh;
    } else {
        // The lines come without their line feeds; this one tells the scan that the field went
        // over a line end.
        m_Scan.scan("\n");
    }
    m_Scan.scan(text);
    if (first && !m_Scan.goesOnOverLineEnd())
        return handler.takeCompleteLine(lineNumber, text);
    m_Length += (first ? 0 : 1) + text.size();
    m_Held.push_back({ lineNumber, std::string(text) });
    // Tested before completeness: a scan that is broken may also have closed its field, and the
    // lines would then be joined wrongly.
    if (m_Scan.fieldOverLineEndBroken())
        return refuseFirst(Refusal::QuoteNotClosed, handler, again);
    if (!m_Scan.goesOnOverLineEnd()) {
        const int firstLine = m_Held.front().number;
        std::string joined;
        joined.reserve(m_Length);
        for (std::size_t index = 0; index < m_Held.size(); ++index) {
            if (index > 0)
                joined += '\n';
            joined += m_Held[index].text;
        }
        clear();
        return handler.takeCompleteLine(firstLine, joined);
    }
    // A field that this line closes was handed on above, whatever its length.
    if (m_Length > std::size_t(ImportFileBase::maximumLineLength))
        return refuseFirst(Refusal::LongestLine, handler, again);
    return true;
}

bool OpenFieldLines::refuseFirst(Refusal why, Handler& handler, std::vector<Line>& again)
{
    std::vector<Line> held = std::move(m_Held);
    // Resets the length and the scan as well, so that the next line read starts from a fresh scan.
    clear();
    if (!handler.refuseOpenLine(held.front().number, why))
        return false;
    for (std::size_t index = held.size(); index > 1; --index)
        again.push_back(std::move(held[index - 1]));
    return true;
}
