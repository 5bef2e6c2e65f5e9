/*
 * Keeps previews as image files, one for each document key and type, and answers the base class's
 * hooks from them. previewFilePath ties the steps together: createGenerator hands its path to the
 * job as the target, and loadCachedPixmap, forgetShownOnce and removePreviews look under the same
 * path. Without a cache directory that path is empty, so nothing is loaded, made or removed.
 * cacheSize and trimCache walk the directory instead and pick the files by their name pattern.
 */
#include "dcpreviewmanagerfile.h"

#include "dcdocasset.h"
#include "dcdocument.h"
#include "previewgeneratorimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A stored preview: the braced uuid, "_", the preview type and ".png".
bool isPreviewFileName(const QString& name)
{
    // Must agree with the names previewFilePath builds, such as {uuid}_0.png for small and
    // {uuid}_1.png for large; a change there alone would hide the files from cacheSize and
    // trimCache. The anchors keep longer names that merely contain a match from being counted or
    // deleted.
    static const QRegularExpression pattern(
        QStringLiteral("^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}_[0-9]+\\.png$"));
    return pattern.match(name).hasMatch();
}

} // namespace

DcPreviewManagerFile::DcPreviewManagerFile() = default;

DcPreviewManagerFile::~DcPreviewManagerFile() = default;

bool DcPreviewManagerFile::setCacheDir(const QString& path)
{
    // The path is kept even when this returns false: an empty one switches stored previews off,
    // and one that could not be created stays set.
    m_cacheDir = QDir::cleanPath(path);
    if (m_cacheDir.isEmpty())
        return false;
    return QDir().mkpath(m_cacheDir);
}

void DcPreviewManagerFile::setCacheSizeLimit(int megabytes)
{
    // The 64-bit factor keeps the product from overflowing an int: 4096 gives 4294967296 bytes.
    m_cacheSizeLimit = std::max(0, megabytes) * qint64(1048576);
}

QString DcPreviewManagerFile::previewFilePath(const QString& key, PreviewType type) const
{
    // Without a cache directory the path would name a file in the root folder.
    if (m_cacheDir.isEmpty() || key.isEmpty())
        return {};
    return QDir::cleanPath(
        m_cacheDir + QDir::separator() + key + QLatin1Char('_') + QString::number(int(type)) + QStringLiteral(".png"));
}

QFileInfoList DcPreviewManagerFile::cacheFiles(bool newestFirst) const
{
    // Callers rule out an empty m_cacheDir first, because QDir would then list the working
    // directory.
    QDir directory(m_cacheDir);
    const QDir::SortFlags sort = newestFirst ? QDir::SortFlags(QDir::Time) : QDir::SortFlags(QDir::NoSort);
    QFileInfoList files;
    const QFileInfoList entries = directory.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot, sort);
    for (const QFileInfo& entry : entries) {
        if (isPreviewFileName(entry.fileName()))
            files.append(entry);
    }
    return files;
}

qint64 DcPreviewManagerFile::cacheSize() const
{
    if (m_cacheDir.isEmpty())
        return 0;
    qint64 total = 0;
    const QFileInfoList files = cacheFiles(false);
    for (const QFileInfo& file : files)
        total += file.size();
    return total;
}

bool DcPreviewManagerFile::canGeneratePreview(DcDocument* doc, PreviewType type)
{
    Q_UNUSED(type);
    if (!doc || doc->docType() != DcDocument::DocTypeAsset)
        return false;
    const auto* asset = qobject_cast<DcDocAsset*>(doc);
    // An asset without a file has no source for a picture.
    return asset && asset->location() != DcAssetProxy::NoFile;
}

PreviewGenerator* DcPreviewManagerFile::createGenerator(DcDocument* doc, PreviewType type)
{
    if (!doc || doc->docType() != DcDocument::DocTypeAsset)
        return nullptr;
    const auto* asset = qobject_cast<DcDocAsset*>(doc);
    if (!asset)
        return nullptr;
    const QString key = keyOf(doc);
    const QString target = previewFilePath(key, type);
    if (target.isEmpty())
        return nullptr;
    return new PreviewGeneratorImage(key, type, previewSize(type), QDir::cleanPath(asset->filePath()), target);
}

QPixmap DcPreviewManagerFile::loadCachedPixmap(DcDocument* doc, PreviewType type)
{
    const QString path = previewFilePath(keyOf(doc), type);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QPixmap pixmap;
    // A file that cannot be decoded counts like a missing one: both give a null pixmap.
    if (!pixmap.load(path))
        return {};
    return pixmap;
}

bool DcPreviewManagerFile::forgetShownOnce(DcDocument* doc, PreviewType type)
{
    const QString path = previewFilePath(keyOf(doc), type);
    // The mark is a text entry inside the image file. The temporary reader is gone before the
    // removal below, so it no longer holds the file open.
    if (path.isEmpty() || QImageReader(path).text(QLatin1String(PreviewGeneratorImage::shownOnceKey)).isEmpty())
        return false;
    QFile::remove(path);
    return true;
}

void DcPreviewManagerFile::removePreviews(const QString& key)
{
    // A new preview type must be added here, or its files would outlive the document.
    for (const PreviewType type : { PreviewSmall, PreviewLarge }) {
        const QString path = previewFilePath(key, type);
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

void DcPreviewManagerFile::trimCache()
{
    if (m_cacheDir.isEmpty() || !QFileInfo(m_cacheDir).isDir())
        return;
    quint64 total = quint64(cacheSize());
    if (total < quint64(m_cacheSizeLimit))
        return;
    const QFileInfoList files = cacheFiles(true);
    for (const QFileInfo& file : files) {
        QFile::remove(file.absoluteFilePath());
        // The total is unsigned, so the subtraction is capped to stop at 0 instead of wrapping
        // round. With a limit of 1048576 and three files of 600000 bytes, the total goes from
        // 1800000 to 1200000 to 600000, and the third file stays.
        total -= std::min(total, quint64(file.size()));
        if (total <= quint64(m_cacheSizeLimit))
            return;
    }
}
