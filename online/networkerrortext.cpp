/*
 * Turns the codes for a refused or closed connection, an unknown host and a timeout into fixed
 * German messages; an empty result tells the caller to find another text.
 */
#include "networkerrortext.h"

namespace NetworkErrorText {

QString connectionErrorText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Server ist der derzeit nicht erreichbar");
    case 2:
        return QStringLiteral("Verbindung zum Server wurde geschlossen");
    case 3:
        return QStringLiteral("Server nicht gefunden");
    case 4:
        return QStringLiteral("Zeitüberschreitung bei Verbindung zum Server");
    default:
        return QString();
    }
}

} // namespace NetworkErrorText
