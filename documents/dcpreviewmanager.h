#pragma once

#include <QCache>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

class DcDocument;
class PreviewGenerator;
class QThreadPool;

// Pictures of documents in two sizes, made on Qt's global thread pool. A request is answered at once
// from the memory caches or the stored previews, or with the pending pixmap while a job makes the
// preview, or with the default pixmap when there is none to make. A finished job is announced by
// previewGenerated; the view then asks again.
//
// Everything but the jobs runs in the GUI thread. The queue is guarded by a mutex.
class DcPreviewManager : public QObject
{
    Q_OBJECT

public:
    enum PreviewType : int
    {
        PreviewSmall = 0,
        PreviewLarge = 1,
    };
    Q_ENUM(PreviewType)

    // One queued request. The document is not owned; the guard lets a pass skip a document that was
    // destroyed while its request waited.
    struct PreviewRequest
    {
        DcDocument* document = nullptr;
        PreviewType type = PreviewSmall;
        bool lowPriority = false;
        QPointer<DcDocument> guard;
    };

    DcPreviewManager();
    ~DcPreviewManager() override;

    // The memory cache, then the stored preview; when neither has one and generate is true for a
    // document that can have a preview, a request is queued and the pending pixmap answered.
    // Otherwise the default pixmap.
    QPixmap preview(DcDocument* doc, PreviewType type, bool generate);
    // Queues a request at the front; jobs of requests without the low-priority flag run first.
    void enqueueRequest(DcDocument* doc, PreviewType type, bool lowPriority);
    // Edit notice: a document marked deleted loses its previews.
    void documentEdited(DcDocument* doc);
    // Removal notice: withdraws the document's requests and removes its cached and stored previews.
    void removeDocument(DcDocument* doc);
    void removeRequests(DcDocument* doc);
    void removeCachedPixmaps(const QString& key);
    // Empties both memory caches, then trims the stored previews.
    void clearCache();

    void setPreviewSize(PreviewType type, QSize size);
    QSize previewSize(PreviewType type) const;
    void setDefaultPixmap(const QPixmap& pixmap);
    void setPendingPixmap(const QPixmap& pixmap);
    QPixmap defaultPixmap() const { return m_defaultPixmap; }
    QPixmap pendingPixmap() const { return m_pendingPixmap; }

    // The number of queued requests.
    int queuedRequestCount() const;
    // The cache key of a document: its uuid in braced form.
    static QString keyOf(const DcDocument* doc);

signals:
    void previewGenerated(QString uuid, DcPreviewManager::PreviewType previewType);

public Q_SLOTS:
    void notifyPreviewGenerated(QString uuid, DcPreviewManager::PreviewType previewType);
    // One pass: starts jobs, newest requests first, while the pool has an idle thread; otherwise
    // tries again 800 ms later.
    void processNextRequest();

protected:
    virtual bool canGeneratePreview(DcDocument* doc, PreviewType type) = 0;
    // A new job for the document, or null when none can be made.
    virtual PreviewGenerator* createGenerator(DcDocument* doc, PreviewType type) = 0;
    virtual QPixmap loadCachedPixmap(DcDocument* doc, PreviewType type) = 0;
    // Whether the stored preview just loaded is to be shown once only (it is then forgotten, and the
    // next preview of the document is made again).
    virtual bool forgetShownOnce(DcDocument* doc, PreviewType type)
    {
        Q_UNUSED(doc);
        Q_UNUSED(type);
        return false;
    }
    virtual void removePreviews(const QString& key) = 0;
    virtual void trimCache() = 0;

    // Starts the single-shot timer with ms unless it runs already.
    void startProcessing(int ms);
    QPixmap* cachedPixmap(const QString& key, PreviewType type);
    void cachePixmap(const QString& key, PreviewType type, const QPixmap& pixmap);
    QThreadPool* threadPool() const { return m_threadPool; }
    const QTimer& timer() const { return m_timer; }

private:
    QCache<QString, QPixmap>& cacheOf(PreviewType type);

    QMap<int, QSize> m_previewSizes;
    QPixmap m_defaultPixmap;
    QPixmap m_pendingPixmap;
    QList<PreviewRequest> m_requests;
    mutable QMutex m_requestMutex;
    QThreadPool* m_threadPool = nullptr;
    QTimer m_timer;
    QCache<QString, QPixmap> m_smallCache;
    QCache<QString, QPixmap> m_largeCache;
};
