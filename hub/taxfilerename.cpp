#include "taxfilerename.h"

#include "inifile.h"
#include "modeinfos.h"
#include "recentfilepaths.h"
#include "taxfile.h"
#include "taxfilefunctions.h"
#include "taxfilestorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The file an entry of a recent-files list names, as the list's reader finds it.
QString fileNamedBy(const QString& entry)
{
    return QDir::cleanPath(QFileInfo(RecentFilePaths::absolutePath(entry)).absoluteFilePath());
}

// Rewrites every entry of the mode's recent-files list that names the old file: the tax-return
// program stores them with directory symbols, but a list may also hold plain paths (written by an
// older version or by hand). An entry keeps its form: one with symbols gets the new path with
// symbols, a plain one the plain new path.
void updateRecentFiles(const QString& oldPath, const QString& newPath, const ModeInfos* modeInfos)
{
    if (!modeInfos)
        return;
    const QString mode = modeInfos->modeForSuffix(QFileInfo(newPath).suffix());
    const QString iniPath = RecentFilePaths::listPath(QStringLiteral("USERSETTINGSDIR"), mode);
    const QString oldStored = RecentFilePaths::storedForm(oldPath);
    const QString newStored = RecentFilePaths::storedForm(newPath);
    const QString oldFile = QDir::cleanPath(oldPath);

    IniFile ini(iniPath);
    if (!ini.exists())
        return;
    const QList<int> keys = RecentFilePaths::entryKeys(ini);
    for (const int key : keys) {
        const QString name = QString::number(key);
        const QString entry = ini.getString(RecentFilePaths::section(), name, QString());
        // Whole entries only: an entry that merely contains the old path names another file.
        if (entry.isEmpty() || (entry != oldStored && fileNamedBy(entry) != oldFile))
            continue;
        const bool plain = RecentFilePaths::absolutePath(entry) == entry;
        ini.setString(RecentFilePaths::section(), name, plain ? QDir::cleanPath(newPath) : newStored);
    }
}

} // namespace

TaxFileRenameResult renameTaxFileOnDisk(TaxFile* taxFile, const QString& newName, const ModeInfos* modeInfos)
{
    TaxFileRenameResult result;
    if (!taxFile || !taxFile->storage())
        return result;

    const QString stored = taxFile->filePath();
    const QFileInfo storedInfo(stored);
    const QString folder = storedInfo.path();
    const QString folderPart = folder == QStringLiteral(".") ? QString() : folder + QLatin1Char('/');
    const QString newStored = folderPart + newName + QLatin1Char('.') + storedInfo.suffix();

    const QDir storageFolder(taxFile->storage()->directoryPath());
    const QString oldAbsolute = QDir::cleanPath(storageFolder.absoluteFilePath(stored));
    result.oldPath = QFileInfo(oldAbsolute).canonicalFilePath();
    const bool sourceFound = !result.oldPath.isEmpty();
    // A file that is gone is named by the path it had.
    if (!sourceFound)
        result.oldPath = oldAbsolute;
    result.newPath = QDir::cleanPath(storageFolder.absoluteFilePath(newStored));

    // The caller hands in a plain file name; anything that would leave the file's folder is refused.
    const bool validName
        = !newName.isEmpty() && !newName.contains(QLatin1Char('/')) && !newName.contains(QLatin1Char('\\'));
    // The listed name is renamed: for a symbolic link the link, not the file it points to elsewhere.
    if (validName && sourceFound && QFile::rename(oldAbsolute, result.newPath)) {
        result.newPath = QFileInfo(result.newPath).canonicalFilePath();
        result.status = TaxFileRenameResult::RenameOk;
        taxFile->setFilePath(newStored);
        taxFile->m_name = newName;
        taxFile->setId(taxFileIdFromPath(taxFile->path(false)));
        updateRecentFiles(oldAbsolute, taxFile->path(false), modeInfos);
        // The companion keeps following the file; its own fate is not reported.
        QFile::rename(storageFolder.absoluteFilePath(stored + QStringLiteral("_Backup")),
            storageFolder.absoluteFilePath(newStored + QStringLiteral("_Backup")));
        return result;
    }

    if (validName && QFileInfo::exists(result.newPath)) {
        result.status = TaxFileRenameResult::RenameTargetExists;
        result.newPath = QFileInfo(result.newPath).canonicalFilePath();
    } else if (QFileInfo::exists(oldAbsolute)) {
        result.status = TaxFileRenameResult::RenameFailed;
    } else {
        result.status = TaxFileRenameResult::RenameSourceMissing;
    }
    return result;
}
