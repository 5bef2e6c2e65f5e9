#pragma once

#include <QString>

class QWidget;

// Opens the receipt manager modally over a window of the hub, for one opening: the front object
// lives on the stack of run, so the receipt manager's core (with its database) is closed first and
// its window second when run returns.
namespace ReceiptManagerLauncher {

// The JSON of the receipts linked to the reference when the user applied, else empty; empty too
// when the receipt manager could not be prepared (it has shown why).
QString run(QWidget* parent, const QString& referenceJson = QString());

// Whether a receipt manager opened by run is showing. The process must not be ended hard meanwhile:
// QCoreApplication::exit ends its modal run, and its edits are committed on the way out.
bool isOpen();

} // namespace ReceiptManagerLauncher
