/*
 * Derives a tax file's identity from its path and composes the German texts shown for its send
 * state. sendStateLine reads the two times from a model index and passes them to sendStateText,
 * which formats both and lets the caption and value helpers pick from the results; a Bescheid date
 * outranks the transfer date.
 */
#include "taxfilefunctions.h"

#include "taxfilesmodel.h"

#include <QCryptographicHash>
#include <QModelIndex>
#include <QUuid>

namespace {

const QString& notSentText()
{
    static const QString text = QStringLiteral("nicht versendet");
    return text;
}

} // namespace

QString taxFileIdFromPath(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString formatTaxFileDate(const QDateTime& dateTime, const QString& fallback)
{
    if (!dateTime.isValid())
        return fallback;
    return dateTime.toString(QStringLiteral("dd.MM.yyyy"));
}

QString sendStateCaption(const QString& bescheidText, const QString& transferText)
{
    if (!bescheidText.isEmpty())
        return QStringLiteral("Bescheid vom");
    // The unsent case is recognised by its text, so the transfer text must have been made with
    // this same fallback.
    if (transferText == notSentText())
        return QStringLiteral("Versandstatus");
    return QStringLiteral("Versendet am");
}

QString sendStateValue(const QString& transferText, const QString& bescheidText)
{
    if (!bescheidText.isEmpty())
        return bescheidText;
    return transferText;
}

QString sendStateText(const QDateTime& transferTime, const QDateTime& bescheidTime)
{
    const QString transferText = formatTaxFileDate(transferTime, notSentText());
    // The empty fallback marks a missing Bescheid time for the helpers: a transfer on 3 May 2024
    // alone gives "Versendet am: 03.05.2024".
    const QString bescheidText = formatTaxFileDate(bescheidTime, QString());
    return sendStateCaption(bescheidText, transferText) + QStringLiteral(": ")
        + sendStateValue(transferText, bescheidText);
}

QString unreadableTaxFileText()
{
    return QStringLiteral("Datei nicht lesbar");
}

QString sendStateLine(const QModelIndex& index)
{
    if (index.data(TaxFilesModel::QuickViewUnreadableRole).toBool())
        return unreadableTaxFileText();
    return sendStateText(index.data(TaxFilesModel::ElsterTransferTimeRole).toDateTime(),
        index.data(TaxFilesModel::ElsterBescheidTimeRole).toDateTime());
}

QString newShortId()
{
    // The UUID's 16 bytes encode to 24 characters, two of them padding that is left off.
    return QString::fromLatin1(
        QUuid::createUuid().toRfc4122().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
