/*
 * Joins a document record with the file behind it: the base class handles the document data, and
 * file questions go to the owned proxy. A file comes in through setSourceFile, and commitFile then
 * lets the proxy settle it. setSourceFile and setFileSyncState report the change through
 * setModified, while setInternalPath, setOcrState, commitFile and removeFile just forward.
 */
#include "dcdocasset.h"

#include "filefunctions.h"

#include <QFile>
#include <QFileInfo>

DcDocAsset::DcDocAsset(std::unique_ptr<DcAssetProxy> proxy)
    : DcDocument(DocTypeAsset)
    , m_proxy(std::move(proxy))
{ }

DcDocAsset::~DcDocAsset() = default;

bool DcDocAsset::fromJson(const QJsonObject& json)
{
    // A refused "doc" part is a failed read; the file part is then not taken either.
    if (!DcDocument::fromJson(json))
        return false;
    return m_proxy->fromJson(json);
}

bool DcDocAsset::toJson(QJsonObject& json, int flags)
{
    DcDocument::toJson(json, flags);
    return m_proxy->toJson(json);
}

int DcDocAsset::location() const
{
    return m_proxy->location();
}

int DcDocAsset::ocrState() const
{
    return m_proxy->ocrState();
}

QString DcDocAsset::filePath() const
{
    return m_proxy->filePath();
}

QString DcDocAsset::exportCopy(const QString& targetDir)
{
    // A name taken from the imported file ("rechnung.pdf") already ends with the suffix.
    const QString suffix = QLatin1Char('.') + fileSuffix();
    const QString base = name();
    // With a "pdf" file, "Scan.PDF" stays as it is and "Scan" becomes "Scan.pdf". The lone dot
    // left by a file without a suffix does not count, nor does a name that consists of the suffix
    // alone.
    const bool hasSuffix
        = suffix.size() > 1 && base.size() > suffix.size() && base.endsWith(suffix, Qt::CaseInsensitive);
    const QString fileName = FileFunctions::sanitizeFileName(hasSuffix ? base : base + suffix);
    return m_proxy->copyInto(targetDir, fileName);
}

bool DcDocAsset::setSourceFile(const QString& path, bool deleteSource)
{
    if (hasStoredFile()) {
        setFileSyncState(DcAssetProxy::InPlace);
        // The asset's own file is never deleted as an offered one.
        const QString stored = QFileInfo(filePath()).canonicalFilePath();
        // Canonical paths resolve links and relative parts, so the stored file is recognised under
        // another spelling. An empty one means that the stored file does not exist and there is
        // nothing to protect.
        if (deleteSource && (stored.isEmpty() || QFileInfo(path).canonicalFilePath() != stored))
            QFile::remove(path);
        return false;
    }
    // Tested before setSource, which turns state 0 into 1. In state 5 the document keeps the name
    // it has.
    if (fileSyncState() == DcAssetProxy::NoFileYet)
        setName(QFileInfo(path).fileName());
    m_proxy->setSource(path, deleteSource);
    setModified(true);
    return true;
}

void DcDocAsset::setInternalPath(const QString& path)
{
    m_proxy->setInternalPath(path);
}

bool DcDocAsset::commitFile()
{
    return m_proxy->commitFile();
}

bool DcDocAsset::removeFile()
{
    return m_proxy->removeFile();
}

int DcDocAsset::fileSyncState() const
{
    return m_proxy->fileSyncState();
}

void DcDocAsset::setFileSyncState(int state)
{
    m_proxy->setFileSyncState(state);
    setModified(true);
}

void DcDocAsset::setOcrState(int state)
{
    m_proxy->setOcrState(state);
}

QString DcDocAsset::internalPath() const
{
    return m_proxy->internalPath();
}

QString DcDocAsset::fileSuffix() const
{
    return QFileInfo(m_proxy->internalPath()).suffix();
}

int DcDocAsset::targetDocType() const
{
    return m_proxy->targetDocType();
}

bool DcDocAsset::hasStoredFile() const
{
    const int location = m_proxy->location();
    // DataDirectory (4) is in the range; NoFile (0) and External (5) are not, so an external asset
    // still takes a new source.
    return location >= 1 && location <= 4;
}

int DcDocAsset::targetDocTypeFromJson(const QJsonObject& json)
{
    return DcAssetProxy::targetDocTypeFromJson(json);
}
