/*
 * Shows the message boxes and decides how often a failed save is reported. saveChanges() commits
 * the database and, on failure, asks SaveAction::noteFailure() whether a box is due; the outermost
 * living SaveAction holds that answer for all saves inside it. The closing questions are built and
 * shown separately and do not consult the action.
 */
#include "bmmessage.h"

#include "dcdocmanager.h"
#include "stringfunctions.h"

#include <QWidget>

namespace BMMessage {

namespace {

// The outermost action while one lives; null between actions.
SaveAction* g_action = nullptr;

} // namespace

// Only the outermost action registers itself. A nested one points directly to it, however deep the
// nesting, and its own report mode then has no effect.
SaveAction::SaveAction(Report report)
    : m_joined(g_action)
    , m_report(report)
{
    if (!m_joined)
        g_action = this;
}

// A joined action leaves the pointer alone, as the outer one is still running. The outer action
// must therefore outlive those that joined it.
SaveAction::~SaveAction()
{
    if (!m_joined)
        g_action = nullptr;
}

bool SaveAction::failed() const
{
    // noteFailure() marks only the outermost action, so a joined one has to ask there; its own
    // flag stays false.
    return m_joined ? m_joined->failed() : m_failed;
}

bool SaveAction::noteFailure()
{
    if (!g_action)
        return true;
    // Read before the flag is set: with ReportOnce two failures in one action give true, then
    // false. With CallerReports both give false, yet the failure is still noted for failed().
    const bool first = !g_action->m_failed;
    g_action->m_failed = true;
    return first && g_action->m_report == ReportOnce;
}

int show(QWidget* owner, const QString& title, const QString& text, unsigned int style)
{
    // The converted texts are kept in named variables because messageBox() gets pointers into
    // them.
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
    // After a successful commit neither the action nor the user hears anything.
    if (registry->storage())
        return true;
    if (SaveAction::noteFailure())
        show(owner, QStringLiteral("Änderungen nicht gespeichert"), saveFailedText(registry, lost), Warning);
    return false;
}

QString closeWithoutSavingText(DcDocManager* registry, const QString& notTaken)
{
    return notTaken + registry->commitErrorText()
        + QStringLiteral("<br><br>Wenn Sie das Fenster jetzt schließen, gehen die Änderungen seit dem letzten "
                         "erfolgreichen Speichern verloren.<br><br>Möchten Sie das Fenster trotzdem schließen, ohne "
                         "zu speichern? Mit \"Nein\" bleibt das Fenster mit Ihren Änderungen geöffnet; beim nächsten "
                         "Schließen wird erneut gespeichert.");
}

bool closeWithoutSaving(QWidget* owner, DcDocManager* registry, const QString& notTaken)
{
    // Any answer but Yes, such as a box that was dismissed, counts as keeping the window open.
    return show(owner, QStringLiteral("Änderungen nicht gespeichert"), closeWithoutSavingText(registry, notTaken),
               WarningYesNoDefaultNo)
        == Yes;
}

QString closeWithoutTypedTextText(const QString& notTaken)
{
    return notTaken
        + QStringLiteral("Wenn Sie das Fenster jetzt schließen, bleibt es beim bisherigen Datum; Ihre anderen "
                         "Änderungen sind gespeichert.<br><br>Möchten Sie das Fenster trotzdem schließen? Mit "
                         "\"Nein\" bleibt das Fenster geöffnet, und Sie können das Datum berichtigen.");
}

bool closeWithoutTypedText(QWidget* owner, const QString& notTaken)
{
    return show(owner, QStringLiteral("Änderungen nicht gespeichert"), closeWithoutTypedTextText(notTaken),
               WarningYesNoDefaultNo)
        == Yes;
}

} // namespace BMMessage
