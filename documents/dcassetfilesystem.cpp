/*
 * Copies a waiting file into one directory and from then on stores just its name, which filePath
 * joins with the directory again. The internal path therefore changes meaning: a full source path
 * while the file waits, a plain name once commitFile has succeeded. The location tells removeFile
 * which of the two it is dealing with.
 */
#include "dcassetfilesystem.h"

#include "filefunctions.h"

#include <QFile>
#include <QFileInfo>

DcAssetFilesystem::DcAssetFilesystem(int targetDocType, const QString& dataDirectory)
    : DcAssetProxy(targetDocType)
    , m_dataDirectory(FileFunctions::makeRelativePath(dataDirectory, QString()))
{ }

QString DcAssetFilesystem::filePath() const
{
    if (m_location == NoFile || !isPlainFileName(m_internalPath))
        return {};
    const QString directory = m_dataDirectory.canonicalPath();
    if (directory.isEmpty())
        return {};
    return FileFunctions::joinPath(directory, m_internalPath);
}

bool DcAssetFilesystem::commitFile()
{
    m_fileLackedRoom = false;
    if (m_fileSyncState != Waiting && m_fileSyncState != WaitingDownload)
        return true;
    const QString source = m_internalPath;
    const QFileInfo sourceInfo(source);
    const QString name = sourceInfo.fileName();
    // A file that already lies in the data directory is copied, never deleted.
    if (sourceInfo.absoluteDir() == m_dataDirectory)
        m_deleteSourceFile = false;
    const QString directory = m_dataDirectory.canonicalPath();
    if (directory.isEmpty() || !isPlainFileName(name))
        return false;
    const QString target = FileFunctions::uniqueFilePath(FileFunctions::joinPath(directory, name));
    if (target.isEmpty() || QFileInfo(target).absolutePath() != directory)
        return false;
    if (!QFile::copy(source, target)) {
        // Asked at once: what else was written meanwhile (the database's journal) still takes its room.
        m_fileLackedRoom = FileFunctions::lacksRoomFor(directory, sourceInfo.size());
        // State and path are still untouched here, so commitFile can be tried again.
        return false;
    }
    m_internalPath = QFileInfo(target).fileName();
    // The source goes only after the copy exists. The flag must not outlive this step: the path is
    // now a bare name, which the base destructor would look up in the working directory.
    if (m_deleteSourceFile) {
        QFile::remove(source);
        m_deleteSourceFile = false;
    }
    m_location = DataDirectory;
    // State 1 goes on to 2, waiting for upload; state 6 goes straight to 9, in place.
    m_fileSyncState = m_fileSyncState == Waiting ? WaitsForUpload : InPlace;
    return true;
}

bool DcAssetFilesystem::removeFile()
{
    if (m_location != NoFile) {
        if (m_internalPath.isEmpty())
            return true;
        const QString path = filePath();
        if (!path.isEmpty())
            QFile::remove(path);
    } else {
        deleteHandedOverFile();
    }
    m_deleteSourceFile = false;
    m_internalPath.clear();
    m_location = NoFile;
    return true;
}

void DcAssetFilesystem::refreshLocation()
{
    m_location = m_internalPath.isEmpty() ? NoFile : DataDirectory;
}

bool DcAssetFilesystem::acceptsStoredPath(const QString& path) const
{
    return path.isEmpty() || isPlainFileName(path);
}
