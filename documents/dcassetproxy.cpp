/*
 * Carries what the storage-specific subclasses share: a path, a location, a sync state and the
 * flag for deleting the source. setSource records a file to be taken over, the subclass's
 * commitFile settles it, and refreshLocation derives the location from the path. The JSON object
 * holds the path, the OCR state and the document type, but neither the location nor the sync
 * state.
 */
#include "dcassetproxy.h"

#include "filefunctions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DcAssetProxy::DcAssetProxy(int targetDocType)
    : m_targetDocType(targetDocType)
{ }

DcAssetProxy::~DcAssetProxy()
{
    // The subclass part is already gone here, so this call relies on nothing but fields of this
    // class.
    deleteHandedOverFile();
}

QString DcAssetProxy::copyInto(const QString& targetDir, const QString& fileName)
{
    const QString source = filePath();
    if (source.isEmpty() || targetDir.isEmpty() || !isPlainFileName(fileName))
        return {};
    const QString wanted = FileFunctions::joinPath(targetDir, fileName);
    const QString target = FileFunctions::uniqueFilePath(wanted);
    // The free name must stay in the folder asked for.
    if (target.isEmpty() || QFileInfo(target).absolutePath() != QFileInfo(wanted).absolutePath())
        return {};
    if (!QFile::copy(source, target))
        return {};
    return target;
}

bool DcAssetProxy::fromJson(const QJsonObject& json)
{
    const QJsonObject asset = json.value(QLatin1String("docasset")).toObject();
    if (asset.isEmpty())
        return false;
    // Checked before the first field is written, so a refused object leaves the proxy as it was.
    const QJsonValue targetDocType = asset.value(QLatin1String("targetdoctype"));
    if (targetDocType.isUndefined())
        return false;
    m_targetDocType = targetDocType.toInt();
    const QJsonValue ocrState = asset.value(QLatin1String("ocrstate"));
    if (!ocrState.isUndefined())
        m_ocrState = ocrState.toInt();
    const QJsonValue internalPath = asset.value(QLatin1String("internalpath"));
    // A path the subclass refuses does not fail the read; the earlier path and its flag simply
    // stay.
    if (!internalPath.isUndefined() && acceptsStoredPath(internalPath.toString())) {
        m_internalPath = internalPath.toString();
        m_deleteSourceFile = false;
    }
    // A fresh proxy goes from 0 to 5, so a later setSource leads to 6 and not to 1.
    if (m_fileSyncState == NoFileYet)
        m_fileSyncState = NotLocal;
    return true;
}

bool DcAssetProxy::toJson(QJsonObject& json)
{
    QJsonObject asset;
    asset.insert(QLatin1String("ocrstate"), m_ocrState);
    asset.insert(QLatin1String("internalpath"), m_internalPath);
    asset.insert(QLatin1String("targetdoctype"), m_targetDocType);
    json.insert(QLatin1String("docasset"), asset);
    return true;
}

void DcAssetProxy::setInternalPath(const QString& path)
{
    m_internalPath = path;
    m_deleteSourceFile = false;
    refreshLocation();
}

void DcAssetProxy::setSource(const QString& path, bool deleteSource)
{
    if (m_fileSyncState == NoFileYet)
        m_fileSyncState = Waiting;
    else if (m_fileSyncState == NotLocal)
        m_fileSyncState = WaitingDownload;
    m_internalPath = path;
    m_deleteSourceFile = deleteSource;
}

int DcAssetProxy::targetDocTypeFromJson(const QJsonObject& json)
{
    return json.value(QLatin1String("docasset")).toObject().value(QLatin1String("targetdoctype")).toInt();
}

bool DcAssetProxy::acceptsStoredPath(const QString& /*path*/) const
{
    return true;
}

void DcAssetProxy::deleteHandedOverFile()
{
    if (m_deleteSourceFile && !m_internalPath.isEmpty())
        QFile::remove(m_internalPath);
    m_deleteSourceFile = false;
}

bool DcAssetProxy::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Both separators count on every platform: "a/b.pdf" and "a\b.pdf" are refused, "a..b.pdf"
    // passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
