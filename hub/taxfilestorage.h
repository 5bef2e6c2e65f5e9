#pragma once

#include "taxfileentry.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class ModeInfos;
class TaxFile;

// Where the hub finds its tax-case files: a folder with its status and the file-name patterns of the
// product modes. The base delivers no files; the folder and recent-files storages do.
class TaxFileStorage : public QObject
{
    Q_OBJECT

public:
    enum Status
    {
        StatusReady = 0,
        StatusReadOnly = 1,
        StatusMissing = 2,
        StatusInaccessible = 3,
    };

    explicit TaxFileStorage(ModeInfos* modeInfos, QObject* parent = nullptr);

    virtual int open(const QString& path, bool notify);
    virtual QString taxFolderPrefix() const;
    virtual int updateStatus();
    virtual int status() const;
    virtual bool isAvailable() const;
    virtual bool isReady() const;
    virtual QString directoryPath() const;
    // False when path names the current folder; a missing folder is created with its parents.
    virtual bool setDirectory(const QString& path, bool notify);
    virtual QList<TaxFileEntry> taxFileEntries();
    virtual QString filePath(const TaxFile* taxFile, bool asStored) const;
    // The id of a file inside the storage folder, else empty.
    virtual QString taxFileIdForPath(const QString& path) const;
    virtual bool loadInfo(TaxFile* taxFile);
    virtual bool fileExists(const TaxFile* taxFile) const;
    virtual void updateNameFilters();
    virtual TaxFileEntry entryForFile(const QFileInfo& fileInfo, const QDir& directory) const;
    virtual bool readQuickViewInfo(TaxFile* taxFile);

    ModeInfos* modeInfos() const { return m_modeInfos; }
    QStringList nameFilters() const { return m_nameFilters; }

Q_SIGNALS:
    // The folder or the recursion flag changed.
    void storageChanged();

protected:
    // Fills an entry of an existing file; path is the stored path.
    TaxFileEntry makeEntry(const QFileInfo& fileInfo, const QString& storedPath) const;

    QDir m_directory;
    int m_status = StatusMissing;
    ModeInfos* m_modeInfos = nullptr;
    QStringList m_nameFilters;
};

// Status of a folder for the base storage: inaccessible, ready when a test file can be made, else read-only.
int storageStatusForPath(const QString& path);
