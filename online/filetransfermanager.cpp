/*
 * Moves each transfer item from a waiting list to an active list and off again, with one pair of
 * lists per direction. addTransfer connects an item's signals to the handlers here and prepares
 * it; activate then moves it to the active list and starts it. When an item ends, its handler
 * takes it off the lists, reports it and calls checkCompletion, which either schedules the next
 * start or ends the run. The manager also acts as the items' authorisation interface and forwards
 * their questions to the client.
 */
#include "filetransfermanager.h"

#include <QMutexLocker>
#include <QTimer>

#include <algorithm>

FileTransferManager::FileTransferManager(QNetworkAccessManager* manager, FileTransferAuthInterface* client)
    : m_manager(manager)
    , m_client(client)
{ }

FileTransferManager::~FileTransferManager()
{
    // Active items are expected to be gone by now; waiting ones survive abortAll and are deleted
    // here.
    qDeleteAll(m_waitingUploads);
    qDeleteAll(m_waitingDownloads);
}

QList<FileTransferItem*>& FileTransferManager::waitingList(int direction)
{
    // Hands out the list itself, not a copy, so callers hold m_mutex for as long as they use it.
    return direction == FileTransferItem::Download ? m_waitingDownloads : m_waitingUploads;
}

QList<FileTransferItem*>& FileTransferManager::activeList(int direction)
{
    return direction == FileTransferItem::Download ? m_activeDownloads : m_activeUploads;
}

void FileTransferManager::authorize(QNetworkRequest& request)
{
    if (m_client)
        m_client->authorize(request);
}

bool FileTransferManager::probeDownloadSize()
{
    // Without a client the answer is false.
    return m_client && m_client->probeDownloadSize();
}

bool FileTransferManager::uploadAsForm()
{
    return m_client && m_client->uploadAsForm();
}

FileTransferItem* FileTransferManager::addTransfer(
    const QUrl& url, const QString& localPath, int direction, const QString& id, bool startNow)
{
    // A throwaway item serves as search key; its empty id leaves the local path or URL to decide.
    const FileTransferItem probe(url, localPath, direction, QString(), nullptr, false);
    FileTransferItem* found = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        for (const QList<FileTransferItem*>* list : { &waitingList(direction), &activeList(direction) }) {
            const auto match = std::find_if(list->cbegin(), list->cend(),
                [&probe](const FileTransferItem* item) { return item->isSameTransfer(probe); });
            if (match != list->cend()) {
                found = *match;
                break;
            }
        }
    }
    // The lock is released by now because activate takes the same non-recursive mutex.
    if (found) {
        if (startNow)
            activate(found);
        return found;
    }

    auto* item = new FileTransferItem(url, localPath, direction, id, this, startNow);
    {
        QMutexLocker locker(&m_mutex);
        waitingList(direction).append(item);
    }
    connect(item, &FileTransferItem::readyForTransfer, this, [this, item] { readyForTransfer(item); });
    connect(item, &FileTransferItem::transferProgress, this, &FileTransferManager::progress);
    connect(item, &FileTransferItem::transferFinished, this, [this, item] { transferFinished(item); });
    connect(item, &FileTransferItem::transferError, this,
        [this, item](FileTransferItem::ErrorState state) { transferError(item, state); });
    // Comes last: preparing may emit a signal before it returns, and the handlers need the item
    // listed and connected.
    item->prepare(m_manager);
    return item;
}

bool FileTransferManager::activate(FileTransferItem* item)
{
    if (item->state() > FileTransferItem::Ready)
        return true;
    int downloads = 0;
    int uploads = 0;
    {
        QMutexLocker locker(&m_mutex);
        QList<FileTransferItem*>& waiting = waitingList(item->direction());
        // Not waiting means either already active, where start is called again, or unknown to the
        // queue, which answers false.
        if (!waiting.contains(item)) {
            const bool isActive = activeList(item->direction()).contains(item);
            locker.unlock();
            return isActive ? item->start(m_manager) : false;
        }
        waiting.removeOne(item);
        activeList(item->direction()).append(item);
        // Counted after the move and over both lists, so the move itself does not change them: one
        // active and two waiting downloads are reported as 3.
        downloads = int(m_activeDownloads.size() + m_waitingDownloads.size());
        uploads = int(m_activeUploads.size() + m_waitingUploads.size());
    }
    Q_EMIT progressCount(downloads, uploads);
    return item->start(m_manager);
}

void FileTransferManager::readyForTransfer(FileTransferItem* item)
{
    // Otherwise the item stays waiting until startNextTransfers picks it.
    if (m_running && item->startWhenReady())
        activate(item);
}

bool FileTransferManager::startNextTransfers()
{
    qsizetype downloads = 0;
    qsizetype uploads = 0;
    {
        QMutexLocker locker(&m_mutex);
        // Free places, capped by what waits: 5 waiting, limit 2 and 1 active give min(5, 1) = 1. A
        // limit lowered below the active count gives a negative number, and the loop below does
        // not run.
        downloads = std::min<qsizetype>(m_waitingDownloads.size(), m_maxParallelDownloads - m_activeDownloads.size());
        uploads = std::min<qsizetype>(m_waitingUploads.size(), m_maxParallelUploads - m_activeUploads.size());
    }
    bool started = false;
    for (qsizetype count = 0; count < downloads; ++count) {
        FileTransferItem* item = nullptr;
        {
            QMutexLocker locker(&m_mutex);
            // Looked at afresh each round, since handlers run by activate may have changed the
            // list.
            if (m_waitingDownloads.isEmpty())
                break;
            item = m_waitingDownloads.first();
        }
        // activate stands on the left so that it is called even when started is already true.
        started = activate(item) || started;
    }
    for (qsizetype count = 0; count < uploads; ++count) {
        FileTransferItem* item = nullptr;
        {
            QMutexLocker locker(&m_mutex);
            if (m_waitingUploads.isEmpty())
                break;
            item = m_waitingUploads.first();
        }
        started = activate(item) || started;
    }
    return started;
}

bool FileTransferManager::startTransfers()
{
    if (!m_running)
        m_errors.clear();
    const bool started = startNextTransfers();
    if (m_running)
        return true;
    // An empty queue starts nothing and so stays stopped.
    m_running = started;
    return started;
}

void FileTransferManager::transferFinished(FileTransferItem* item)
{
    {
        QMutexLocker locker(&m_mutex);
        activeList(item->direction()).removeOne(item);
    }
    Q_EMIT transferItemFinished(item);
    checkCompletion();
    item->deleteLater();
}

void FileTransferManager::transferError(FileTransferItem* item, FileTransferItem::ErrorState state)
{
    // Recorded before checkCompletion, which derives the flag of finished from this list.
    m_errors.append(item->id());
    {
        QMutexLocker locker(&m_mutex);
        // An item can fail while preparing or while transferring, so both lists are tried;
        // removing an absent item does nothing.
        waitingList(item->direction()).removeOne(item);
        activeList(item->direction()).removeOne(item);
    }
    Q_EMIT transferItemError(item, state);
    checkCompletion();
    // Deferred because the item is still emitting the signal that led here.
    item->deleteLater();
}

void FileTransferManager::checkCompletion()
{
    if (!m_running)
        return;
    qsizetype waiting = 0;
    int activeDownloads = 0;
    int activeUploads = 0;
    {
        QMutexLocker locker(&m_mutex);
        waiting = m_waitingDownloads.size() + m_waitingUploads.size();
        activeDownloads = int(m_activeDownloads.size());
        activeUploads = int(m_activeUploads.size());
    }
    if (waiting > 0) {
        // Started from the event loop, not from inside the signal of the item that just ended.
        QTimer::singleShot(0, this, &FileTransferManager::startNextTransfers);
        return;
    }
    Q_EMIT progressCount(activeDownloads, activeUploads);
    if (activeDownloads == 0 && activeUploads == 0) {
        // Reset before the signal, so that a slot may start a new run.
        m_running = false;
        Q_EMIT finished(!m_errors.isEmpty());
    }
}

void FileTransferManager::abortAll()
{
    m_running = false;
    QList<FileTransferItem*> active;
    {
        QMutexLocker locker(&m_mutex);
        // A copy, because the handlers of aborted items remove them from the lists and take the
        // mutex themselves.
        active = m_activeUploads + m_activeDownloads;
    }
    for (FileTransferItem* item : active)
        item->abort();
}

bool FileTransferManager::isBusy() const
{
    return !m_activeUploads.isEmpty() || !m_activeDownloads.isEmpty();
}

FileTransferStatistics FileTransferManager::statistics() const
{
    QMutexLocker locker(&m_mutex);
    FileTransferStatistics statistics;
    statistics.uploads = int(m_waitingUploads.size() + m_activeUploads.size());
    statistics.downloads = int(m_waitingDownloads.size() + m_activeDownloads.size());
    for (const FileTransferItem* item : m_waitingUploads)
        statistics.uploadBytes += item->bytesTotal();
    // Active items count with their remainder only: 1000 bytes in total with 400 done add 600.
    for (const FileTransferItem* item : m_activeUploads)
        statistics.uploadBytes += item->bytesTotal() - item->bytesDone();
    for (const FileTransferItem* item : m_waitingDownloads)
        statistics.downloadBytes += item->bytesTotal();
    for (const FileTransferItem* item : m_activeDownloads)
        statistics.downloadBytes += item->bytesTotal() - item->bytesDone();
    return statistics;
}
