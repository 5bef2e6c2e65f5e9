/*
 * Wraps each modal run of the receipt manager in a counter, raised only once init has succeeded,
 * which isOpen reads while open still blocks.
 */
#include "receiptmanagerlauncher.h"

#include "belegmanagerfront.h"

namespace ReceiptManagerLauncher {
namespace {
int g_openCount = 0;
} // namespace

QString run(QWidget* parent, const QString& referenceJson)
{
    BelegManagerFront front;
    if (!front.init(QString()))
        return QString();
    ++g_openCount;
    const QString result = front.open(parent, referenceJson);
    --g_openCount;
    return result;
}

bool isOpen()
{
    return g_openCount > 0;
}

} // namespace ReceiptManagerLauncher
