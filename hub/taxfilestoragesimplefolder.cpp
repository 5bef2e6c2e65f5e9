/*
 * Lists the files of one folder, optionally with its subfolders, whose names match the patterns of
 * the base class. taxFileEntries() has collectFiles() gather them and makes an entry of each. The
 * patterns must be filled beforehand, by open() or updateNameFilters(), or the result is empty.
 */
#include "taxfilestoragesimplefolder.h"

TaxFileStorageSimpleFolder::TaxFileStorageSimpleFolder(ModeInfos* modeInfos, bool recursive, QObject* parent)
    : TaxFileStorage(modeInfos, parent)
    , m_recursive(recursive)
{ }

int TaxFileStorageSimpleFolder::updateStatus()
{
    // Existence alone decides; no test file is written.
    m_status = m_directory.exists() ? StatusReady : StatusMissing;
    return status();
}

bool TaxFileStorageSimpleFolder::setDirectory(const QString& path, bool notify)
{
    Q_UNUSED(notify)
    if (!TaxFileStorage::setDirectory(path, false))
        return false;
    // The base was told to stay silent, so the signal goes out just once.
    Q_EMIT storageChanged();
    return true;
}

QList<TaxFileEntry> TaxFileStorageSimpleFolder::taxFileEntries()
{
    const QDir directory(directoryPath());
    // Without modes no file can be opened in a mode, so none is offered.
    if (!directory.exists() || m_nameFilters.isEmpty())
        return {};

    QFileInfoList files;
    collectFiles(directory, files);

    QList<TaxFileEntry> entries;
    entries.reserve(files.size());
    for (const QFileInfo& file : std::as_const(files)) {
        TaxFileEntry entry = entryForFile(file, directory);
        // A file that vanished since the scan has an empty id and is left out.
        if (!entry.id.isEmpty())
            entries.append(std::move(entry));
    }
    return entries;
}

bool TaxFileStorageSimpleFolder::isRecursive() const
{
    return m_recursive;
}

void TaxFileStorageSimpleFolder::setRecursive(bool recursive)
{
    if (m_recursive == recursive)
        return;
    m_recursive = recursive;
    Q_EMIT storageChanged();
}

void TaxFileStorageSimpleFolder::collectFiles(const QDir& directory, QFileInfoList& files) const
{
    files.append(directory.entryInfoList(m_nameFilters, QDir::Files, QDir::NoSort));
    if (!m_recursive)
        return;
    // Leaving out links also keeps the recursion from running in circles.
    const QFileInfoList folders = directory.entryInfoList(
        { QStringLiteral("*") }, QDir::AllDirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& folder : folders)
        collectFiles(QDir(folder.absoluteFilePath()), files);
}
