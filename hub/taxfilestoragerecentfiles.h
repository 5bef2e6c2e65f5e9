#pragma once

#include "taxfilestoragesimplefolder.h"

// The files named in the recent-files lists that the user's settings hold per product mode. Entries keep
// absolute paths; the folder only decides the status.
class TaxFileStorageRecentFiles : public TaxFileStorageSimpleFolder
{
    Q_OBJECT

public:
    explicit TaxFileStorageRecentFiles(ModeInfos* modeInfos, QObject* parent = nullptr);

    int updateStatus() override;
    QList<TaxFileEntry> taxFileEntries() override;
    QString filePath(const TaxFile* taxFile, bool asStored) const override;
    TaxFileEntry entryForFile(const QFileInfo& fileInfo, const QDir& directory) const override;

    // "<SETTINGSDIR>/<mode>.user.ini", resolved.
    static QString recentFilesListPath(const QString& mode);
    // The absolute paths of one list, newest (highest key) first.
    static QStringList recentFilePaths(const QString& iniPath);
};

// Keeps only the first of entries that equal without regard to case, renumbering the rest. Writes nothing
// when there was no repetition.
void removeDuplicateRecentFiles(const QString& iniPath);
