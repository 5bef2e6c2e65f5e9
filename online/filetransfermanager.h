#pragma once

#include "filetransferauthinterface.h"
#include "filetransferitem.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>

class QNetworkAccessManager;

// Counts of the queue: transfers waiting or active, and the bytes still to move per direction.
struct FileTransferStatistics
{
    int uploads = 0;
    int downloads = 0;
    qint64 uploadBytes = 0;
    qint64 downloadBytes = 0;
};

// A queue of downloads and uploads on the client's network access manager, authorised through the
// client's FileTransferAuthInterface. At most maxParallelDownloads downloads and maxParallelUploads
// uploads run at once (1 each by default); downloads are started before uploads. The ids of failed
// transfers are collected; `finished` reports when everything is done.
//
// The queue owns its items while they are listed; a finished or failed item is deleted later,
// after its signal has been handled. Everything runs on the thread of the network access manager;
// the mutex only guards the lists and is never held while a signal is emitted.
//
// Calling order: construct, set the limits, addTransfer for each file, startTransfers, follow the
// signals; before destroying the manager call abortAll and wait until isBusy is false.
class FileTransferManager : public QObject, public FileTransferAuthInterface
{
    Q_OBJECT

public:
    FileTransferManager(QNetworkAccessManager* manager, FileTransferAuthInterface* client);
    ~FileTransferManager() override;

    // Queues a transfer (direction 0 download into the local path, 1 upload of the local file)
    // and prepares it at once. An equal transfer already queued (upload: same local path,
    // download: same URL) is returned instead; the new id is then dropped. An item that cannot be
    // prepared has failed (transferItemError) before this returns and is already scheduled for
    // deletion: do not keep the pointer.
    FileTransferItem* addTransfer(
        const QUrl& url, const QString& localPath, int direction, const QString& id, bool startNow);
    // Starts what the limits allow; clears the error list unless the queue is running. True while
    // transfers run.
    bool startTransfers();
    // Stops the queue and aborts every active transfer (no `finished` follows); waiting ones stay.
    void abortAll();
    void resetRunning() { m_running = false; }
    bool isRunning() const { return m_running; }
    bool isBusy() const;
    FileTransferStatistics statistics() const;
    QStringList errors() const { return m_errors; }
    void setMaxParallelDownloads(int count) { m_maxParallelDownloads = count; }
    void setMaxParallelUploads(int count) { m_maxParallelUploads = count; }

    void authorize(QNetworkRequest& request) override;
    bool probeDownloadSize() override;
    bool uploadAsForm() override;

Q_SIGNALS:
    void started();
    void transferItemFinished(FileTransferItem* fileTransferItem);
    void transferItemError(FileTransferItem* fileTransferItem, FileTransferItem::ErrorState state);
    void progress();
    void progressCount(int remainingDownloads, int remainingUploads);
    void finished(bool errors);

protected Q_SLOTS:
    bool startNextTransfers();

private:
    void readyForTransfer(FileTransferItem* item);
    void transferFinished(FileTransferItem* item);
    void transferError(FileTransferItem* item, FileTransferItem::ErrorState state);
    bool activate(FileTransferItem* item);
    void checkCompletion();
    QList<FileTransferItem*>& waitingList(int direction);
    QList<FileTransferItem*>& activeList(int direction);

    QNetworkAccessManager* m_manager;
    FileTransferAuthInterface* m_client;
    QList<FileTransferItem*> m_waitingUploads;
    QList<FileTransferItem*> m_waitingDownloads;
    QList<FileTransferItem*> m_activeUploads;
    QList<FileTransferItem*> m_activeDownloads;
    mutable QMutex m_mutex;
    QStringList m_errors;
    int m_maxParallelDownloads = 1;
    int m_maxParallelUploads = 1;
    bool m_running = false;
};
