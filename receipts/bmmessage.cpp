#include "bmmessage.h"

#include "dcdocmanager.h"
#include "stringfunctions.h"

#include <QCoreApplication>
#include <QWidget>

namespace BMMessage {

int show(QWidget* owner, const QString& title, const QString& text, unsigned int style)
{
    const std::string caption = StringFunctions::toCp1252(title);
    const std::string message = StringFunctions::toCp1252(text);
    return CrossPlatformApi::messageBox(message.c_str(), caption.c_str(), style, owner);
}

QString saveFailedText(DcDocManager* registry, const QString& lost)
{
    QString text = registry->commitErrorText() + QStringLiteral("<br><br>");
    if (!lost.isEmpty())
        return text + lost;
    return text
        + QStringLiteral("Ihre Änderungen bleiben erhalten; sie werden beim nächsten Speichern (z.B. beim Wechsel zu "
                         "einem anderen Beleg) erneut gespeichert.");
}

bool saveChanges(QWidget* owner, DcDocManager* registry, const QString& lost)
{
    static bool reported = false;
    if (registry->storage())
        return true;
    if (reported)
        return false;
    reported = true;
    show(owner, QStringLiteral("Änderungen nicht gespeichert"), saveFailedText(registry, lost), Warning);
    // The next click may report again.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), []() { reported = false; }, Qt::QueuedConnection);
    return false;
}

} // namespace BMMessage
