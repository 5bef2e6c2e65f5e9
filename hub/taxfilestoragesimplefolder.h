#pragma once

#include "taxfilestorage.h"

// The tax-case files of the data folder, optionally with all its subfolders (hidden ones and symbolic
// links to folders left out).
class TaxFileStorageSimpleFolder : public TaxFileStorage
{
    Q_OBJECT

public:
    TaxFileStorageSimpleFolder(ModeInfos* modeInfos, bool recursive, QObject* parent = nullptr);

    int updateStatus() override;
    // Always announces a change of folder.
    bool setDirectory(const QString& path, bool notify) override;
    QList<TaxFileEntry> taxFileEntries() override;

    bool isRecursive() const;
    void setRecursive(bool recursive);

private:
    void collectFiles(const QDir& directory, QFileInfoList& files) const;

    bool m_recursive = false;
};
