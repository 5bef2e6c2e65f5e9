#pragma once

#include <QString>

class ModeInfos;
class TaxFile;

struct TaxFileRenameResult
{
    enum Status
    {
        RenameOk = 0,
        RenameFailed = 1,
        RenameSourceMissing = 2,
        RenameTargetExists = 3,
    };

    QString oldPath;
    QString newPath;
    int status = RenameFailed;
};

// Gives the file the name newName (a plain name without suffix) on disk, together with its "_Backup"
// companion, and updates the recent-files list of its mode. The caller shows the messages for the status.
TaxFileRenameResult renameTaxFileOnDisk(TaxFile* taxFile, const QString& newName, const ModeInfos* modeInfos);
