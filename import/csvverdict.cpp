#include "csvverdict.h"

#include "csvreadings.h"

#include <algorithm>

std::string CsvVerdict::text(const PackedRow& row, int filled, const Context& context) const
{
    const int amountColumn = context.amountColumn;
    const auto field = [&row](int column) {
        const char* text = row.field(column);
        return std::string(text ? text : "");
    };
    // Both readings: the amount as the row stands, and the one its purpose joined leaves.
    const auto bothReadings = [&]() {
        return " (wie sie steht, ist ihr Betrag \"" + field(amountColumn)
            + "\"; hat ein Trennzeichen im Text ihre Felder verschoben, ist er \""
            + CsvReadings::amountOf(row, amountColumn, joined) + "\")";
    };
    switch (reason) {
    case Reason::None:
        return std::string();
    case Reason::AboveTitles:
        return "sie steht \xFC"
               "ber der Kopfzeile (Zeile "
            + std::to_string(context.titlesLine) + ") und ist keine Buchung";
    case Reason::Wider:
        return "sie hat mehr Felder als "
            + std::string(context.ofHeader ? "die Kopfzeile"
                                           : "die \xFC"
                                             "brigen Zeilen der Datei")
            + " (" + std::to_string(filled) + " statt " + std::to_string(against) + ")";
    case Reason::Joined:
    case Reason::BothWays:
        break;
    }
    // A row wider than the titles and every other row: its own amount may stand after them. It is
    // measured against the other rows where they fill more fields than the titles (an untitled
    // amount column).
    if (widest && filled > context.titlesFilled && context.titlesFilled > 0) {
        const int against
            = nextWidest < filled ? std::max(context.titlesFilled, int(nextWidest)) : context.titlesFilled;
        return "sie hat mehr Felder als die Kopfzeile (" + std::to_string(filled) + " statt " + std::to_string(against)
            + ")";
    }
    if (balanceBreaks) {
        long long cents = 0;
        const int balance
            = CsvReadings::holdsOf(row.field(amountColumn + 1), cents, false) == CsvReadings::Holds::Amount
            ? amountColumn + 1
            : amountColumn + 2;
        return "ihr Saldo \"" + field(balance) + "\" folgt nicht aus dem vorigen Saldo und ihrem Betrag"
            + bothReadings();
    }
    if (column > 0) {
        const char* title = context.titles ? context.titles->field(amountColumn + column) : nullptr;
        return "in ihrer Spalte "
            + (title && *title ? "\"" + std::string(title) + "\"" : std::to_string(amountColumn + column + 1))
            + " steht ein Betrag (\"" + field(amountColumn + column)
            + "\"), anders als in jeder eindeutigen Zeile der Datei" + bothReadings();
    }
    return "ein Trennzeichen im Text kann ihre Felder verschoben haben" + bothReadings();
}
