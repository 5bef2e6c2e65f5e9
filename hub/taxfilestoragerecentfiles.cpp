/*
 * Builds its entries from the recent-files list of each mode instead of scanning a folder.
 * taxFileEntries() finds the list of a mode, reads its paths and passes them to entryForFile(),
 * which turns away whatever is not an existing plain file. As the stored paths are absolute,
 * filePath() needs no folder. removeDuplicateRecentFiles() works on a list file alone, without a
 * storage object.
 */
#include "taxfilestoragerecentfiles.h"

#include "inifile.h"
#include "modeinfos.h"
#include "recentfilepaths.h"
#include "taxfile.h"

#include <QSet>

TaxFileStorageRecentFiles::TaxFileStorageRecentFiles(ModeInfos* modeInfos, QObject* parent)
    : TaxFileStorageSimpleFolder(modeInfos, false, parent)
{ }

int TaxFileStorageRecentFiles::updateStatus()
{
    // No access test is made, but status() still answers StatusMissing when the folder does not
    // exist.
    m_status = StatusReady;
    return status();
}

QList<TaxFileEntry> TaxFileStorageRecentFiles::taxFileEntries()
{
    QList<TaxFileEntry> entries;
    if (!m_modeInfos)
        return entries;
    const QList<ModeInfo> modes = m_modeInfos->modes();
    for (const ModeInfo& info : modes) {
        // Entries are grouped by mode, and a file named in the lists of two modes appears twice.
        const QStringList paths = recentFilePaths(recentFilesListPath(info.mode));
        for (const QString& path : paths) {
            TaxFileEntry entry = entryForFile(QFileInfo(path), m_directory);
            if (!entry.id.isEmpty())
                entries.append(std::move(entry));
        }
    }
    return entries;
}

QString TaxFileStorageRecentFiles::filePath(const TaxFile* taxFile, bool asStored) const
{
    Q_UNUSED(asStored)
    return taxFile->filePath();
}

TaxFileEntry TaxFileStorageRecentFiles::entryForFile(const QFileInfo& fileInfo, const QDir& directory) const
{
    Q_UNUSED(directory)
    // The lists name files anywhere: folders, pipes and devices are no tax-case files (opening a pipe
    // to read its quick view would wait for a writer).
    if (!fileInfo.exists() || !fileInfo.isFile())
        return {};
    return makeEntry(fileInfo, fileInfo.absoluteFilePath());
}

QString TaxFileStorageRecentFiles::recentFilesListPath(const QString& mode)
{
    return RecentFilePaths::listPath(QStringLiteral("SETTINGSDIR"), mode);
}

QStringList TaxFileStorageRecentFiles::recentFilePaths(const QString& iniPath)
{
    QStringList paths;
    IniFile ini(iniPath);
    if (!ini.exists())
        return paths;
    const QList<int> keys = RecentFilePaths::entryKeys(ini);
    for (const int key : keys) {
        // Emptied keys are skipped; removeDuplicateRecentFiles() leaves such keys behind.
        const QString value = ini.getString(RecentFilePaths::section(), QString::number(key), QString());
        if (!value.isEmpty())
            paths.append(RecentFilePaths::absolutePath(value));
    }
    return paths;
}

void removeDuplicateRecentFiles(const QString& iniPath)
{
    IniFile ini(iniPath);
    if (!ini.exists())
        return;
    const QString section = RecentFilePaths::section();
    QList<int> keys = RecentFilePaths::entryKeys(ini);
    // From newest first to ascending keys, so that the lowest key of equal paths survives and the
    // kept values can be numbered from 0.
    std::reverse(keys.begin(), keys.end());

    QStringList kept;
    QSet<QString> seen;
    bool dropped = false;
    for (const int key : std::as_const(keys)) {
        const QString value = ini.getString(section, QString::number(key), QString());
        const QString folded = value.toCaseFolded();
        if (seen.contains(folded)) {
            dropped = true;
            continue;
        }
        seen.insert(folded);
        kept.append(value);
    }
    if (!dropped)
        return;

    // All values were read before, so overwriting low keys loses nothing. With 0=A, 1=B, 2=a, the
    // kept values are A and B, Count becomes 2 and key 2 is emptied.
    for (int index = 0; index < kept.size(); ++index)
        ini.setString(section, QString::number(index), kept.at(index));
    ini.setInt(section, QStringLiteral("Count"), int(kept.size()));
    for (const int key : std::as_const(keys)) {
        if (key >= kept.size())
            ini.setString(section, QString::number(key), QString());
    }
}
