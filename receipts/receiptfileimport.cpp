#include "receiptfileimport.h"

#include "bmmessage.h"
#include "dcdocasset.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "dcstoragemanager.h"

#include <QFile>

QString importStoreErrorText()
{
    return QStringLiteral("Die Datei konnte nicht im Datenverzeichnis gespeichert werden. Bitte prüfen Sie, ob "
                          "das Datenverzeichnis beschreibbar ist und genügend Speicherplatz bietet.");
}

bool attachImportedPdf(
    DcDocManager* manager, DcDocument* receipt, const QString& pdfPath, const QString& assetName, QString& errorText)
{
    DcDocAsset* asset = manager->createAsset(DcDocument::DocTypeBeleg, true);
    if (!asset) {
        QFile::remove(pdfPath);
        errorText = importStoreErrorText();
        return false;
    }
    if (!asset->setSourceFile(pdfPath, true)) {
        delete asset;
        QFile::remove(pdfPath);
        errorText = importStoreErrorText();
        return false;
    }
    if (!assetName.isEmpty())
        asset->setName(assetName);
    asset->link(receipt, true, false);
    manager->addDocument(asset);
    if (manager->storage())
        return true;

    // Nothing of this commit reached the database; the file document must not come back with the
    // next one. The other changes of the commit stay pending and are tried again at once.
    const QString reason = manager->storageManager() ? manager->storageManager()->commitErrorText() : QString();
    const QString notAdded
        = QStringLiteral("Die Datei wurde dem Beleg nicht hinzugefügt; bitte importieren Sie sie erneut.");
    const QString failedText = BMMessage::saveFailedText(manager, notAdded);
    asset->unlink(receipt, true, false);
    manager->deleteDocument(asset);
    asset->removeFile();
    QFile::remove(pdfPath);
    if (manager->storage()) {
        // Only the file failed: what the second commit wrote is not reported as lost.
        QString text = QStringLiteral("Die Datei konnte nicht gespeichert werden.");
        if (!reason.isEmpty())
            text += QLatin1Char(' ') + reason;
        errorText = text + QStringLiteral("<br><br>") + notAdded
            + QStringLiteral(" Ihre übrigen Änderungen wurden gespeichert.");
        return false;
    }
    errorText = failedText
        + QStringLiteral(" Ihre übrigen Änderungen bleiben erhalten; sie werden beim nächsten Speichern erneut "
                         "gespeichert.");
    return false;
}
