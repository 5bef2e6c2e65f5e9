/*
 * Finds pictures below one folder: each request is turned into a path by pathOf and checked for an
 * existing file before it is used.
 */
#include "pixmaploaderfile.h"

#include "filefunctions.h"

#include <QDir>
#include <QFileInfo>

PixmapLoaderFile::PixmapLoaderFile(const QString& folder)
    : m_folder(FileFunctions::makeRelativePath(folder, QString()) + QDir::separator())
{ }

QString PixmapLoaderFile::pathOf(const QString& fileName) const
{
    // Mapping files may name sub-folders with either separator.
    QString relative = fileName;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return m_folder + relative;
}

std::unique_ptr<QPixmap> PixmapLoaderFile::load(const ImageInfo& entry)
{
    const QString path = pathOf(entry.file);
    if (!QFileInfo(path).isFile())
        return nullptr;
    auto pixmap = std::make_unique<QPixmap>(path);
    // A file that exists but cannot be decoded counts as missing, so the caller can ask another
    // loader.
    if (pixmap->isNull())
        return nullptr;
    return pixmap;
}

bool PixmapLoaderFile::load(const QString& fileName, QPixmap& out)
{
    const QString path = pathOf(fileName);
    // A missing file also empties out, so no earlier picture stays in it.
    out = QFileInfo(path).isFile() ? QPixmap(path) : QPixmap();
    return !out.isNull();
}

QString PixmapLoaderFile::filePath(const ImageInfo& entry)
{
    const QString path = pathOf(entry.file);
    // Tests for existence alone; the file may still fail to load.
    return QFileInfo(path).isFile() ? path : QString();
}
