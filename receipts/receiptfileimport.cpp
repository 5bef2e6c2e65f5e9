#include "receiptfileimport.h"

#include "bmmessage.h"
#include "dcdocasset.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "filefunctions.h"
#include "storagemanagersqlite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// The name of the file the user chose, in quotes, to follow "Die Datei"; empty without one.
QString quotedName(const QString& chosenFile)
{
    const QString name = QFileInfo(chosenFile).fileName();
    return name.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(name.toHtmlEscaped());
}

QString notAddedText(const QString& chosenFile)
{
    return QStringLiteral("Die Datei%1 wurde dem Beleg nicht hinzugefügt; bitte importieren Sie sie erneut.")
        .arg(quotedName(chosenFile));
}

// The rows the storage's connection has written since it was opened; -1 when it cannot tell.
qint64 writtenRows(DcDocManager* manager)
{
    auto* storage = dynamic_cast<StorageManagerSQLite*>(manager->storageManager());
    if (!storage || !storage->database().isOpen())
        return -1;
    QSqlQuery query(storage->database());
    if (!query.exec(QStringLiteral("SELECT total_changes()")) || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Whether the data directory's disk has no room for a file of that size.
bool lacksRoomFor(DcDocManager* manager, qint64 size)
{
    auto* storage = dynamic_cast<StorageManagerSQLite*>(manager->storageManager());
    return storage && FileFunctions::lacksRoomFor(storage->dataDirectory(), size);
}

// The storage refused the file document before any commit.
QString notTakenText(const QString& chosenFile)
{
    return QStringLiteral("Die Datei%1 konnte nicht im Datenverzeichnis gespeichert werden. Bitte prüfen Sie, ob "
                          "das Datenverzeichnis beschreibbar ist und genügend Speicherplatz bietet.")
        .arg(quotedName(chosenFile));
}

} // namespace

bool commitBeforeImport(DcDocManager* manager, const QString& chosenFile, bool& saved, QString& errorText)
{
    saved = false;
    const qint64 before = writtenRows(manager);
    if (manager->storage()) {
        const qint64 after = writtenRows(manager);
        // A storage that cannot tell is not said to have saved anything.
        saved = before >= 0 && after >= 0 && after != before;
        return true;
    }
    // A commit with nothing pending does not fail: there are changes, and they stay pending.
    errorText = BMMessage::saveFailedText(manager, notAddedText(chosenFile))
        + QStringLiteral(" Ihre übrigen Änderungen bleiben erhalten; sie werden beim nächsten Speichern erneut "
                         "gespeichert.");
    return false;
}

bool attachImportedPdf(DcDocManager* manager, DcDocument* receipt, const QString& pdfPath, const QString& assetName,
    const QString& chosenFile, bool othersSaved, QString& errorText)
{
    DcDocAsset* asset = manager->createAsset(DcDocument::DocTypeBeleg, true);
    if (!asset) {
        QFile::remove(pdfPath);
        errorText = notTakenText(chosenFile);
        return false;
    }
    if (!asset->setSourceFile(pdfPath, true)) {
        delete asset;
        QFile::remove(pdfPath);
        errorText = notTakenText(chosenFile);
        return false;
    }
    if (!assetName.isEmpty())
        asset->setName(assetName);
    // Linking marks the receipt changed; when the file cannot be stored, nothing of it changed.
    const QDateTime receiptModified = receipt->timestampModified();
    const bool receiptNeedsUpSync = receipt->needUpSync();
    const qint64 size = QFileInfo(pdfPath).size();
    asset->link(receipt, true, false);
    manager->addDocument(asset);
    if (manager->storage())
        return true;

    // Nothing of this commit reached the database. The file document must not come back with the
    // next one; the receipt is written again with its own values.
    QString reason = manager->storageManager() ? manager->storageManager()->commitErrorText() : QString();
    asset->unlink(receipt, true, false);
    receipt->setTimestampModified(receiptModified);
    receipt->setNeedUpSync(receiptNeedsUpSync);
    manager->deleteDocument(asset);
    asset->removeFile();
    QFile::remove(pdfPath);
    if (lacksRoomFor(manager, size))
        reason = QStringLiteral("Auf dem Datenträger des Datenverzeichnisses ist nicht genügend Speicherplatz für sie "
                                "frei; schaffen Sie dort Platz.");
    QString text = QStringLiteral("Die Datei%1 konnte nicht gespeichert werden.").arg(quotedName(chosenFile));
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    text += QStringLiteral("<br><br>Sie wurde dem Beleg nicht hinzugefügt; bitte importieren Sie sie erneut.");
    if (othersSaved)
        text += QStringLiteral(" Ihre übrigen Änderungen wurden gespeichert.");
    errorText = text;
    return false;
}

void tellPagesNotTaken(QWidget* owner, const QString& notTaken)
{
    if (!notTaken.isEmpty())
        BMMessage::show(owner, QStringLiteral("Seiten nicht übernommen"), notTaken, BMMessage::Warning);
}
