#pragma once

#include <QList>
#include <QObject>
#include <QSemaphore>
#include <QString>

class TaxFile;
class TaxFileStorage;

// Owner of the TaxFile objects of one storage. A refresh reuses the objects of files that are still
// delivered and re-reads the quick-view values only of new and modified files; one refresh runs at a time.
class TaxFileManager : public QObject
{
    Q_OBJECT

public:
    TaxFileManager(const QString& productYear, TaxFileStorage* storage, QObject* parent = nullptr);
    ~TaxFileManager() override;

    bool isRefreshing() const;
    // Valid until a refresh no longer finds the file or the manager is destroyed.
    QList<TaxFile*> taxFiles() const;
    TaxFile* taxFile(const QString& id) const;
    TaxFile* taxFileForPath(const QString& path) const;
    bool hasTaxFiles() const;
    TaxFileStorage* storage() const;

public Q_SLOTS:
    // Refused without a signal while a refresh runs.
    void refresh();

private Q_SLOTS:
    // A change of folder or recursion during a refresh is listed right after that refresh.
    void onStorageChanged();

Q_SIGNALS:
    void beginRefresh();
    void refreshProgress(int current, int max);
    void endRefresh();
    void taxFileDataChanged(const QString& taxFileId);

private:
    QString m_productYear;
    TaxFileStorage* m_storage = nullptr;
    QList<TaxFile*> m_taxFiles;
    QSemaphore m_refreshSemaphore { 1 };
    bool m_storageChangedDuringRefresh = false;
};
