#include "gleanercsv.h"

#include <algorithm>

// A row's verdict: judged against the file's columns, settled by its balances, its text written
// when the row is written.

GleanerCSV::Verdict GleanerCSV::widthVerdict(const RowReading& reading) const
{
    const CollectedRow& collected = *reading.collected;
    // References after the titles widen no row where rows free of doubt judge its columns; without
    // them a row in doubt is measured as written.
    const int filled = reading.plain || m_Columns.plainRows > 0 ? reading.width : collected.filled;
    Verdict verdict;
    if (m_Columns.fields > 0 && filled > m_Columns.fields) {
        verdict.reason = Verdict::Reason::Wider;
        verdict.against = static_cast<unsigned char>(m_Columns.fields);
    } else if (collected.filled > m_Columns.titles && holdsAmountAfter(collected, m_Columns.titles)) {
        verdict.reason = Verdict::Reason::Wider;
        verdict.against = static_cast<unsigned char>(m_Columns.titles);
    }
    return verdict;
}

int GleanerCSV::alienColumn(const RowReading& reading) const
{
    // As it stands, the row fills with an amount a column that the rows free of doubt other than
    // itself leave empty or fill with something else, up to the file's last column: a balance
    // where they have none, a credit where they fill only the debit, an amount where they hold a
    // currency or a mandate. Without rows free of doubt nothing is alien.
    if (!reading.twoWays)
        return 0;
    const int fields = std::min(reading.collected->filled - m_Columns.amountColumn, modelled);
    const bool isCounted = counted(reading);
    for (int at = 1; at < fields; ++at) {
        if (!reading.fills(at))
            continue;
        if (!m_Columns.model[std::size_t(at)].othersHold(Holds::Amount, isCounted, Holds::Amount))
            return m_Columns.plainRows - (isCounted ? 1 : 0) > 0 ? at : 0;
    }
    return 0;
}

GleanerCSV::Verdict GleanerCSV::judge(const RowReading& reading) const
{
    Verdict verdict = widthVerdict(reading);
    if (verdict.reason != Verdict::Reason::None)
        return verdict;
    if (m_Columns.fields > m_Columns.titles && reading.collected->filled < m_Columns.fields) {
        // Most plain rows fill a column the titles do not name; a line without it is no row like
        // theirs (a balance line, say).
        verdict.reason = Verdict::Reason::Narrower;
        verdict.against = static_cast<unsigned char>(m_Columns.fields);
        return verdict;
    }
    if (!reading.booking || m_Columns.amountColumn < 0)
        return verdict;
    // What a balance that follows may lift.
    verdict.liftable = true;
    if (blankFirst(reading)) {
        verdict.reason = Verdict::Reason::BlankFirst;
    } else if (const int column = alienColumn(reading); column > 0) {
        verdict.reason = Verdict::Reason::Alien;
        verdict.column = static_cast<unsigned char>(column);
    }
    return verdict;
}

std::string GleanerCSV::wider(const CollectedRow& collected, int fields) const
{
    return "sie hat mehr Felder als "
        + std::string(m_Columns.ofHeader ? "die Kopfzeile"
                                         : "die \xFC"
                                           "brigen Zeilen der Datei")
        + " (" + std::to_string(collected.filled) + " statt " + std::to_string(fields) + ")";
}

std::string GleanerCSV::verdictText(const CollectedRow& collected) const
{
    const Verdict& verdict = collected.verdict;
    using Reason = Verdict::Reason;
    const int amountColumn = m_Columns.amountColumn;
    const auto field = [&collected](int column) { return std::string(collected.row.field(column)); };
    // Both readings: the amount as the row stands, and the first amount after it, which a
    // delimiter in the purpose moved there.
    const auto bothReadings = [&]() {
        std::string joined;
        long long cents = 0;
        for (int column = amountColumn + 1; column < collected.filled && joined.empty(); ++column) {
            if (holdsOf(collected.row.field(column), cents, false) == Holds::Amount)
                joined = field(column);
        }
        return " (wie sie steht, ist ihr Betrag \"" + field(amountColumn)
            + "\"; hat ein Trennzeichen im Text ihre Felder verschoben, ist er \"" + joined + "\")";
    };
    switch (verdict.reason) {
    case Reason::None:
        return std::string();
    case Reason::AboveTitles:
        return "sie steht \xFC"
               "ber der Kopfzeile (Zeile "
            + std::to_string(m_Columns.titlesLine) + ") und ist keine Buchung";
    case Reason::Wider:
        return wider(collected, verdict.against);
    case Reason::Narrower:
        return "sie hat weniger Felder als die meisten Buchungen der Datei (" + std::to_string(collected.filled)
            + " statt " + std::to_string(verdict.against) + ")";
    case Reason::Alien: {
        static const char* const kinds[]
            = { "nichts", "ein Datum", "ein Betrag", "ein K\xFCrzel", "eine Nummer", "ein Text" };
        const char* title = m_Columns.titlesRow->row.field(amountColumn + verdict.column);
        long long cents = 0;
        const Holds kind = holdsOf(collected.row.field(amountColumn + verdict.column), cents, false);
        return "in ihrer Spalte "
            + (title && *title ? "\"" + std::string(title) + "\"" : std::to_string(amountColumn + verdict.column + 1))
            + " steht " + kinds[int(kind)] + " (\"" + field(amountColumn + verdict.column)
            + "\"), anders als in jeder eindeutigen Zeile der Datei" + bothReadings();
    }
    case Reason::BlankFirst:
        return "ihr Betrag \"" + field(amountColumn)
            + "\" beginnt anders als der Betrag dahinter mit einem Leerzeichen (ein Trennzeichen im Text kann "
              "den Betrag verschoben haben)";
    case Reason::BalanceAmiss:
        return "ihr Saldo \"" + field(m_Columns.titles - 1) + "\" folgt nicht aus dem vorigen Saldo und ihrem Betrag"
            + bothReadings();
    case Reason::NextBalanceAmiss:
        return "der n\xE4"
               "chste Saldo folgt nicht aus ihrem Saldo \""
            + field(m_Columns.titles - 1) + "\"" + bothReadings();
    }
    return std::string();
}

void GleanerCSV::settleVerdicts(
    Readings& readings, const std::vector<std::pair<int, bool>>& amiss, const std::vector<int>& confirmed)
{
    for (RowReading& reading : readings) {
        CollectedRow& collected = *reading.collected;
        Verdict& verdict = collected.verdict;
        const int line = collected.line;
        if (verdict.reason != Verdict::Reason::None) {
            // Where the file's balances run, a row whose balance follows from its amount is sound.
            if (verdict.liftable && std::binary_search(confirmed.begin(), confirmed.end(), line))
                verdict = Verdict();
        } else {
            // In a file whose balances run, a balance that does not follow where the balances
            // around it do with the row's last field as its amount: a delimiter in the purpose
            // moved the amount into the balance column, left empty on the row, and a piece of the
            // purpose into the amount field.
            const auto joined = std::lower_bound(amiss.begin(), amiss.end(), std::make_pair(line, false));
            if (joined != amiss.end() && joined->first == line)
                verdict.reason = joined->second ? Verdict::Reason::BalanceAmiss : Verdict::Reason::NextBalanceAmiss;
        }
    }
}

// A row below the titles as its balance is judged: the amounts (the amount, or debit and credit)
// as the row stands and in its joined reading (read one field back), and its balance.
