/*
 * Qt Test cases that drive a DcDocManager together with a file-based preview manager whose cache
 * path lies in a temporary folder. Each case builds its own registry and gets its managers from
 * makeManager, so nothing passes from one case to the next. The two cases about queued requests
 * also attach a MemoryStorage, which is declared after the registry and therefore destroyed before
 * it; they call releaseStorage while it still exists.
 */
#include "dcdocbeleg.h"
#include "dcdocmanager.h"
#include "dcpreviewmanagerfile.h"
#include "memorystorage.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using TestDocuments::MemoryStorage;

// The registry's preview side: ownership of the preview manager, the pass-through calls, the
// forwarded signal and the withdrawal of queued requests when documents leave.
class TestDcDocManagerPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ownsAndHandsBackThePreviewManager();
    void answersPixmapsAndForwardsTheSignal();
    void releasingTheStorageWithdrawsQueuedRequests();
    void deletingADocumentWithdrawsItsRequests();
};

namespace {
std::unique_ptr<DcPreviewManagerFile> makeManager(const QString& cacheDir, const QColor& defaultColor)
{
    // Default and pending pixmap share one colour, so a preview shows it whichever of the two the
    // manager answers with.
    auto manager = std::make_unique<DcPreviewManagerFile>();
    QPixmap pixmap(4, 4);
    pixmap.fill(defaultColor);
    manager->setDefaultPixmap(pixmap);
    manager->setPendingPixmap(pixmap);
    manager->setCacheDir(cacheDir);
    return manager;
}
} // namespace

void TestDcDocManagerPreview::ownsAndHandsBackThePreviewManager()
{
    QTemporaryDir directory;
    DcDocManager registry;
    QVERIFY(!registry.previewManager());
    // Without a manager the answer is a null pixmap, here even for a null document.
    QVERIFY(registry.preview(nullptr, DcPreviewManager::PreviewSmall, false).isNull());

    auto first = makeManager(directory.filePath(QStringLiteral("cache")), Qt::red);
    // The guard is taken before the move, which empties the unique_ptr. A QPointer turns null when
    // its object is destroyed, so it shows later who deleted the manager.
    QPointer<DcPreviewManager> firstGuard = first.get();
    // The call returns the manager it replaces; the first time there is none.
    QVERIFY(!registry.setPreviewManager(std::move(first)));
    QCOMPARE(registry.previewManager(), firstGuard.data());

    std::unique_ptr<DcPreviewManager> previous
        = registry.setPreviewManager(makeManager(directory.filePath(QStringLiteral("cache")), Qt::blue));
    QCOMPARE(previous.get(), firstGuard.data());
    // The manager handed back no longer feeds the registry's signal.
    QSignalSpy spy(&registry, &DcDocManager::previewGenerated);
    previous->notifyPreviewGenerated(QStringLiteral("{x}"), DcPreviewManager::PreviewSmall);
    QCOMPARE(spy.count(), 0);
    previous.reset();
    QVERIFY(firstGuard.isNull());

    QPointer<DcPreviewManager> secondGuard = registry.previewManager();
    {
        DcDocManager other;
        // Ownership goes straight from one registry to the other, so the end of this block
        // destroys the manager along with its new holder.
        other.setPreviewManager(registry.releasePreviewManager());
        QVERIFY(!registry.previewManager());
    }
    // The registry destroys the manager it holds.
    QVERIFY(secondGuard.isNull());
}

void TestDcDocManagerPreview::answersPixmapsAndForwardsTheSignal()
{
    QTemporaryDir directory;
    DcDocManager registry;
    registry.setPreviewManager(makeManager(directory.filePath(QStringLiteral("cache")), Qt::green));
    DcDocBeleg receipt;
    receipt.initNew();
    // A receipt has no picture of its own: the default pixmap.
    QCOMPARE(
        registry.preview(&receipt, DcPreviewManager::PreviewSmall, true).toImage().pixelColor(0, 0), QColor(Qt::green));

    // The spy must be connected before the notification. That is sent by hand, so the case needs
    // no finished picture.
    QSignalSpy spy(&registry, &DcDocManager::previewGenerated);
    registry.previewManager()->notifyPreviewGenerated(
        DcPreviewManager::keyOf(&receipt), DcPreviewManager::PreviewLarge);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), DcPreviewManager::keyOf(&receipt));
    QCOMPARE(spy.at(0).at(1).value<DcPreviewManager::PreviewType>(), DcPreviewManager::PreviewLarge);
}

void TestDcDocManagerPreview::releasingTheStorageWithdrawsQueuedRequests()
{
    QTemporaryDir directory;
    DcDocManager registry;
    registry.setPreviewManager(makeManager(directory.filePath(QStringLiteral("cache")), Qt::green));
    MemoryStorage storage(directory.path());
    registry.setStorage(&storage);
    DcDocAsset* asset = registry.createAsset(3, true);
    registry.addDocument(asset);
    // Two sizes of one document count as two requests.
    registry.requestPreview(asset, DcPreviewManager::PreviewSmall);
    registry.requestPreview(asset, DcPreviewManager::PreviewLarge);
    QCOMPARE(registry.previewManager()->queuedRequestCount(), 2);

    registry.releaseStorage();
    // The registry keeps its preview manager after the release; the queue is what gets emptied.
    QCOMPARE(registry.previewManager()->queuedRequestCount(), 0);
}

void TestDcDocManagerPreview::deletingADocumentWithdrawsItsRequests()
{
    QTemporaryDir directory;
    DcDocManager registry;
    registry.setPreviewManager(makeManager(directory.filePath(QStringLiteral("cache")), Qt::green));
    MemoryStorage storage(directory.path());
    registry.setStorage(&storage);
    DcDocAsset* kept = registry.createAsset(3, true);
    DcDocAsset* deleted = registry.createAsset(3, true);
    registry.addDocument(kept);
    registry.addDocument(deleted);
    registry.requestPreview(kept, DcPreviewManager::PreviewSmall);
    registry.requestPreview(deleted, DcPreviewManager::PreviewSmall);

    registry.deleteDocument(deleted);
    // One request was queued for each asset, so deleting one of the two leaves 2 - 1 = 1.
    QCOMPARE(registry.previewManager()->queuedRequestCount(), 1);
    registry.releaseStorage();
}

// QPixmap needs a GUI application object, which this macro creates and QTEST_GUILESS_MAIN would
// not.
QTEST_MAIN(TestDcDocManagerPreview)
#include "tst_dcdocmanagerpreview.moc"
