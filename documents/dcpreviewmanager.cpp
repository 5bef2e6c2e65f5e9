/*
 * Serves document previews from memory, then from stored pictures, and otherwise queues a request
 * and returns the pending pixmap. The single-shot timer leads to processNextRequest(), which hands
 * waiting requests to the thread pool as generators. When one finishes, notifyPreviewGenerated()
 * restarts the timer if requests are left and passes on uuid and type but no pixmap.
 * m_requestMutex guards m_requests.
 */
#include "dcpreviewmanager.h"

#include "dcdocument.h"
#include "previewgenerator.h"

#include <QMutexLocker>
#include <QThreadPool>

namespace {

constexpr int retryDelayMilliseconds = 800;
constexpr int lowPriority = 1;
constexpr int normalPriority = 10;

} // namespace

DcPreviewManager::DcPreviewManager()
    : m_threadPool(QThreadPool::globalInstance())
{
    // The type must be registered to travel through queued connections, which Qt uses when a
    // signal crosses threads.
    qRegisterMetaType<DcPreviewManager::PreviewType>("DcPreviewManager::PreviewType");
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &DcPreviewManager::processNextRequest);
    // Each pixmap is inserted at cost 1, so these limits are counts: up to 100 small and 10 large
    // pixmaps, the least recently used going first.
    m_smallCache.setMaxCost(100);
    m_largeCache.setMaxCost(10);
}

DcPreviewManager::~DcPreviewManager() = default;

QString DcPreviewManager::keyOf(const DcDocument* doc)
{
    if (!doc)
        return {};
    return doc->uuid().toString(QUuid::WithBraces);
}

QCache<QString, QPixmap>& DcPreviewManager::cacheOf(PreviewType type)
{
    return type == PreviewSmall ? m_smallCache : m_largeCache;
}

// The cache owns the pixmap, and a later insert or remove may delete it, so callers copy it at
// once.
QPixmap* DcPreviewManager::cachedPixmap(const QString& key, PreviewType type)
{
    return cacheOf(type).object(key);
}

void DcPreviewManager::cachePixmap(const QString& key, PreviewType type, const QPixmap& pixmap)
{
    auto& cache = cacheOf(type);
    // An existing entry is kept, so an outdated pixmap must be removed before a new one can be
    // cached.
    if (cache.contains(key))
        return;
    cache.insert(key, new QPixmap(pixmap), 1);
}

QPixmap DcPreviewManager::preview(DcDocument* doc, PreviewType type, bool generate)
{
    if (!doc)
        return m_defaultPixmap;
    const QString key = keyOf(doc);
    if (const QPixmap* cached = cachedPixmap(key, type))
        return *cached;
    const QPixmap stored = loadCachedPixmap(doc, type);
    if (!stored.isNull()) {
        // When forgetShownOnce() returns true the picture is shown but not cached, so the next
        // call loads it again.
        if (!forgetShownOnce(doc, type))
            cachePixmap(key, type, stored);
        return stored;
    }
    if (generate && canGeneratePreview(doc, type)) {
        enqueueRequest(doc, type, true);
        return m_pendingPixmap;
    }
    return m_defaultPixmap;
}

void DcPreviewManager::enqueueRequest(DcDocument* doc, PreviewType type, bool lowPriority)
{
    if (!doc)
        return;
    {
        QMutexLocker locker(&m_requestMutex);
        // Prepending here and taking from the front serves the newest request first: A, B, C are
        // processed as C, B, A.
        m_requests.prepend(PreviewRequest { doc, type, lowPriority, QPointer<DcDocument>(doc) });
    }
    startProcessing(0);
}

void DcPreviewManager::startProcessing(int ms)
{
    // A running timer keeps its remaining time, so a start with 0 does not shorten a retry wait.
    if (m_timer.isActive())
        return;
    m_timer.start(ms);
}

void DcPreviewManager::processNextRequest()
{
    // The lock is held for the whole loop, so createGenerator() should not call the queue methods,
    // which take it too.
    QMutexLocker locker(&m_requestMutex);
    while (!m_requests.isEmpty()) {
        // With all threads busy, requests stay in this queue, where removeRequests() can still
        // drop them, and are tried again after 800 ms.
        if (m_threadPool->activeThreadCount() >= m_threadPool->maxThreadCount()) {
            startProcessing(retryDelayMilliseconds);
            return;
        }
        const PreviewRequest request = m_requests.takeFirst();
        // A document destroyed while its request waited is skipped.
        if (!request.guard)
            continue;
        PreviewGenerator* generator = createGenerator(request.document, request.type);
        if (!generator)
            continue;
        connect(generator, &PreviewGenerator::previewGenerated, this, &DcPreviewManager::notifyPreviewGenerated);
        m_threadPool->start(generator, request.lowPriority ? lowPriority : normalPriority);
    }
}

void DcPreviewManager::notifyPreviewGenerated(QString uuid, DcPreviewManager::PreviewType previewType)
{
    if (queuedRequestCount() > 0)
        startProcessing(0);
    emit previewGenerated(uuid, previewType);
}

int DcPreviewManager::queuedRequestCount() const
{
    QMutexLocker locker(&m_requestMutex);
    return int(m_requests.size());
}

void DcPreviewManager::documentEdited(DcDocument* doc)
{
    if (!doc || doc->deleteState() == 0)
        return;
    removeDocument(doc);
}

// Waiting requests go first; then both the cached and the stored pictures are removed under the
// same key.
void DcPreviewManager::removeDocument(DcDocument* doc)
{
    if (!doc)
        return;
    removeRequests(doc);
    const QString key = keyOf(doc);
    removeCachedPixmaps(key);
    removePreviews(key);
}

void DcPreviewManager::removeRequests(DcDocument* doc)
{
    QMutexLocker locker(&m_requestMutex);
    // Going backwards keeps the indexes still to be visited valid when removeAt() shifts the later
    // entries.
    for (qsizetype index = m_requests.size() - 1; index >= 0; --index) {
        if (m_requests.at(index).document == doc)
            m_requests.removeAt(index);
    }
}

void DcPreviewManager::removeCachedPixmaps(const QString& key)
{
    m_smallCache.remove(key);
    m_largeCache.remove(key);
}

void DcPreviewManager::clearCache()
{
    m_smallCache.clear();
    m_largeCache.clear();
    trimCache();
}

void DcPreviewManager::setPreviewSize(PreviewType type, QSize size)
{
    m_previewSizes.insert(type, size);
}

QSize DcPreviewManager::previewSize(PreviewType type) const
{
    // A type without a set size yields a default QSize, which is invalid.
    return m_previewSizes.value(type);
}

void DcPreviewManager::setDefaultPixmap(const QPixmap& pixmap)
{
    m_defaultPixmap = pixmap;
}

void DcPreviewManager::setPendingPixmap(const QPixmap& pixmap)
{
    m_pendingPixmap = pixmap;
}
