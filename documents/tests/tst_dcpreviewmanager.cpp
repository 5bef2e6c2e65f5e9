#include "childprocesses.h"
#include "dcassetexternal.h"
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcpreviewmanagerfile.h"
#include "lyingpdf.h"
#include "pdffixture.h"
#include "pdfplugincontract.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "scannedpicture.h"
#include "testsandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include <csignal>

namespace {

// Holds a pool thread until released.
class BlockingJob : public QRunnable
{
public:
    explicit BlockingJob(QSemaphore* release)
        : m_release(release)
    { }
    void run() override { m_release->acquire(); }

private:
    QSemaphore* m_release;
};

// Gives the tests the protected parts of the manager.
class PreviewManager : public DcPreviewManagerFile
{
public:
    using DcPreviewManager::timer;
    using DcPreviewManagerFile::trimCache;
};

} // namespace

class TestDcPreviewManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void answerWithoutPreview_data();
    void answerWithoutPreview();
    void rendersCentredPreviewAndCachesIt();
    void pdfFirstPageAndBothTypes();
    void noticeStaysClearOfButtonsAndEdges_data();
    void noticeStaysClearOfButtonsAndEdges();
    void aNoticeBreaksLinesBetweenWordsOnly_data();
    void aNoticeBreaksLinesBetweenWordsOnly();
    void anUnreadableFileIsPreviewedAsANoticeShownOnce_data();
    void anUnreadableFileIsPreviewedAsANoticeShownOnce();
    void scansArePreviewed_data();
    void scansArePreviewed();
    void newestRequestFirstAndRetryWhenPoolBusy();
    void removalDropsRequestsCachesAndFiles();
    void clearCacheDeletesOnlyPreviews();
    void cacheSizeLimitIsWide();
    void destroyedDocumentsAndManagerWhileJobsRun();
    void aNoticeOfAKilledHelperIsShownOnce();
    void aRefusedPageIsPreviewedAsANotice_data();
    void aRefusedPageIsPreviewedAsANotice();

private:
    std::unique_ptr<DcDocAsset> makeAsset(const QString& filePath);
    QString writeImage(const QString& name, QSize size, const QColor& colour);
    // Waits up to about a tenth of a second per round for the announcement.
    bool waitForPreview(QSignalSpy& spy, const QString& key, int type, int rounds = 200);

    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<PreviewManager> m_manager;
    QPixmap m_defaultPixmap;
    QPixmap m_pendingPixmap;
};

void TestDcPreviewManager::initTestCase()
{
    useBuildPlugins();
    m_defaultPixmap = QPixmap(4, 4);
    m_defaultPixmap.fill(Qt::gray);
    m_pendingPixmap = QPixmap(6, 6);
    m_pendingPixmap.fill(Qt::yellow);
}

void TestDcPreviewManager::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_manager = std::make_unique<PreviewManager>();
    QVERIFY(m_manager->setCacheDir(m_sandbox->filePath("cache/BelegManagerCache")));
    m_manager->setPreviewSize(DcPreviewManager::PreviewSmall, QSize(200, 300));
    m_manager->setPreviewSize(DcPreviewManager::PreviewLarge, QSize(600, 900));
    m_manager->setDefaultPixmap(m_defaultPixmap);
    m_manager->setPendingPixmap(m_pendingPixmap);
}

void TestDcPreviewManager::cleanup()
{
    m_manager.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_sandbox.reset();
}

std::unique_ptr<DcDocAsset> TestDcPreviewManager::makeAsset(const QString& filePath)
{
    auto asset = std::make_unique<DcDocAsset>(std::make_unique<DcAssetExternal>(DcDocument::DocTypeSteuerfall));
    asset->initNew();
    if (!filePath.isEmpty()) {
        asset->setSourceFile(filePath, false);
        asset->commitFile();
    }
    return asset;
}

QString TestDcPreviewManager::writeImage(const QString& name, QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = m_sandbox->filePath(name);
    return image.save(path) ? path : QString();
}

bool TestDcPreviewManager::waitForPreview(QSignalSpy& spy, const QString& key, int type, int rounds)
{
    auto announced = [&] {
        for (const auto& arguments : std::as_const(spy)) {
            if (arguments.at(0).toString() == key && arguments.at(1).toInt() == type)
                return true;
        }
        return false;
    };
    for (int round = 0; round < rounds && !announced(); ++round)
        spy.wait(100);
    return announced();
}

void TestDcPreviewManager::answerWithoutPreview_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("receipt") << 0;
    QTest::newRow("file document without file") << 1;
}

void TestDcPreviewManager::answerWithoutPreview()
{
    QFETCH(int, kind);
    std::unique_ptr<DcDocument> document;
    if (kind == 0) {
        document = std::make_unique<DcDocBeleg>();
        document->initNew();
    } else {
        document = makeAsset({});
    }
    const QPixmap answer = m_manager->preview(document.get(), DcPreviewManager::PreviewSmall, true);
    QCOMPARE(answer.size(), m_defaultPixmap.size());
    QCOMPARE(m_manager->queuedRequestCount(), 0);
    QVERIFY(!m_manager->timer().isActive());
}

void TestDcPreviewManager::rendersCentredPreviewAndCachesIt()
{
    auto asset = makeAsset(writeImage("scan.png", QSize(100, 100), Qt::red));
    QCOMPARE(asset->location(), int(DcAssetProxy::External));
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);

    // A miss with generation allowed queues a request and answers the pending pixmap.
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true).size(), m_pendingPixmap.size());
    QCOMPARE(m_manager->queuedRequestCount(), 1);
    // Nothing remembers the first request: a second miss queues and renders once more.
    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    QCOMPARE(m_manager->queuedRequestCount(), 2);
    QTRY_COMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1), spy.at(0));
    QCOMPARE(spy.constFirst().at(0).toString(), asset->uuid().toString(QUuid::WithBraces));

    const QString file = m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall);
    QCOMPARE(QFileInfo(file).fileName(), key + "_0.png");
    const QImage stored(file);
    QCOMPARE(stored.size(), QSize(200, 300));
    // 100 x 100 drawn as 200 x 200 at (0, 50), the band over the lowest tenth.
    QCOMPARE(QColor(stored.pixel(100, 49)), QColor(Qt::white));
    QCOMPARE(QColor(stored.pixel(100, 50)), QColor(Qt::red));
    QCOMPARE(QColor(stored.pixel(100, 249)), QColor(Qt::red));
    QCOMPARE(QColor(stored.pixel(0, 250)), QColor(Qt::white));
    QCOMPARE(QColor(stored.pixel(199, 299)), QColor(Qt::white));

    // Found in the file cache once, then answered from memory even when the file is gone.
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), QSize(200, 300));
    QVERIFY(QFile::remove(file));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), QSize(200, 300));
    // The large preview has its own cache and file.
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewLarge, false).size(), m_defaultPixmap.size());
}

void TestDcPreviewManager::noticeStaysClearOfButtonsAndEdges_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("small preview") << QSize(200, 300) << QStringLiteral("Stromrechnung.pdf");
    QTest::newRow("large preview") << QSize(600, 900) << QStringLiteral("Stromrechnung.pdf");
    QTest::newRow("small preview, a long file name") << QSize(
        200, 300) << QStringLiteral("Kontoauszug_Girokonto_Sparkasse_Musterstadt_2024-12_Nummer_1234567890.pdf");
}

// The preview of a page that could not be drawn tells why: the whole text, above the buttons that lie
// over the preview's lowest tenth, and nothing of it cut off at an edge.
void TestDcPreviewManager::noticeStaysClearOfButtonsAndEdges()
{
    QFETCH(QSize, size);
    QFETCH(QString, fileName);
    const QImage notice = PreviewGeneratorImage::composeNotice(ReceiptPicture::pdfBoundText(fileName, 1), size);
    QCOMPARE(notice.size(), size);
    QRect inked;
    for (int y = 0; y < notice.height(); ++y) {
        for (int x = 0; x < notice.width(); ++x) {
            if (qGray(notice.pixel(x, y)) < 200)
                inked |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY(!inked.isEmpty());
    const QString where = QStringLiteral("text at %1,%2 to %3,%4")
                              .arg(inked.left())
                              .arg(inked.top())
                              .arg(inked.right())
                              .arg(inked.bottom());
    QVERIFY2(inked.bottom() < size.height() * 9 / 10, qPrintable(where));
    // Text that does not fit is cut off at the margins of a twelfth.
    QVERIFY2(
        inked.left() > size.width() / 12 && inked.right() < size.width() - size.width() / 12 - 1, qPrintable(where));
    QVERIFY2(inked.top() > size.height() / 12, qPrintable(where));
}

void TestDcPreviewManager::aNoticeBreaksLinesBetweenWordsOnly_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    const QString longName = QStringLiteral("Kontoauszug_Girokonto_Sparkasse_Musterstadt_2024-12_plain.pdf");
    QTest::newRow("small preview, a long file name") << QSize(200, 300) << ReceiptPicture::pdfBoundText(longName, 1);
    QTest::newRow("large preview, a long file name")
        << QSize(600, 900) << ReceiptPicture::undrawnText(longName + longName, 1);
    QTest::newRow("small preview, a file name of words")
        << QSize(200, 300)
        << ReceiptPicture::pdfRefusalText(PdfPluginContract::missingKey, QStringLiteral("Rechnung vom 3. März.pdf"), 2);
    QTest::newRow("small preview, lines of their own")
        << QSize(200, 300) << QStringLiteral("Erste Zeile\n\nDritte Zeile nach einer leeren");
}

// A notice breaks its lines between words only, each line within the notice's width: a word wider
// than a line (a long file name) is shortened in its middle, its beginning and its end (the file's
// type) kept; no word is cut in two.
void TestDcPreviewManager::aNoticeBreaksLinesBetweenWordsOnly()
{
    QFETCH(QSize, size);
    QFETCH(QString, text);
    const PreviewGeneratorImage::Notice notice = PreviewGeneratorImage::layNotice(text, size);
    QVERIFY(!notice.lines.isEmpty());
    const QImage device(1, 1, QImage::Format_RGB32);
    const QFontMetricsF metrics(notice.font, &device);
    for (const QString& line : notice.lines)
        QVERIFY2(metrics.horizontalAdvance(line) <= notice.area.width(), qPrintable(line));
    const QStringList written = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const QStringList shown
        = notice.lines.join(QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QCOMPARE(shown.size(), written.size());
    for (qsizetype index = 0; index < written.size(); ++index) {
        const QString& word = written.at(index);
        const QString& seen = shown.at(index);
        if (seen == word)
            continue;
        // Shortened in its middle: its beginning and its end are there.
        const qsizetype ellipsis = seen.indexOf(QChar(0x2026));
        QVERIFY2(ellipsis >= 4 && seen.size() - ellipsis - 1 >= 4, qPrintable(seen));
        QVERIFY2(word.startsWith(seen.left(ellipsis)) && word.endsWith(seen.mid(ellipsis + 1)),
            qPrintable(QStringLiteral("%1 for %2").arg(seen, word)));
    }
    // Paragraphs begin lines of their own.
    QCOMPARE(notice.lines.count(QString()), text.count(QStringLiteral("\n\n")));
}

void TestDcPreviewManager::pdfFirstPageAndBothTypes()
{
    const QString pdf = m_sandbox->filePath("beleg.pdf");
    QVERIFY(writeTestPdf(pdf, { Qt::blue, Qt::green }));
    auto asset = makeAsset(pdf);
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);

    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    m_manager->preview(asset.get(), DcPreviewManager::PreviewLarge, true);
    QVERIFY(waitForPreview(spy, key, 0));
    QVERIFY(waitForPreview(spy, key, 1));

    const QImage small(m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall));
    const QImage large(m_manager->previewFilePath(key, DcPreviewManager::PreviewLarge));
    QCOMPARE(small.size(), QSize(200, 300));
    QCOMPARE(large.size(), QSize(600, 900));
    // The first page is blue; the second never shows.
    QCOMPARE(QColor(small.pixel(100, 150)), QColor(Qt::blue));
    QCOMPARE(QColor(large.pixel(300, 450)), QColor(Qt::blue));
}

// A file that gives no picture says so, where the document's default picture would look like a
// preview still being made; once, as it may be read at the next look.
void TestDcPreviewManager::anUnreadableFileIsPreviewedAsANoticeShownOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("kein Bild");
    QTest::newRow("broken pdf") << QByteArray("%PDF-1.4\n1 0 obj << /Type /Catalog >>\ntrailer\n%%EOF");
    static const char cutPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x10\0\0\0\x10\0";
    QTest::newRow("cut png") << QByteArray(cutPng, sizeof(cutPng) - 1);
}

void TestDcPreviewManager::anUnreadableFileIsPreviewedAsANoticeShownOnce()
{
    QFETCH(QByteArray, content);
    QVERIFY(m_sandbox->writeFile("scan.pdf", content));
    auto asset = makeAsset(m_sandbox->filePath("scan.pdf"));
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);

    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    QVERIFY(waitForPreview(spy, key, 0));
    const QString stored = m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall);
    QVERIFY(QFileInfo::exists(stored));
    QCOMPARE(QImageReader(stored).text(QLatin1String(PreviewGeneratorImage::shownOnceKey)), QStringLiteral("1"));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), QSize(200, 300));
    // Asked again: nothing kept.
    QVERIFY(!QFileInfo::exists(stored));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), m_defaultPixmap.size());

    // A file that does not exist gives nothing to announce.
    PreviewGeneratorImage missing(key, DcPreviewManager::PreviewSmall, QSize(200, 300), m_sandbox->filePath("weg.png"),
        m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall));
    QVERIFY(!missing.generate());
}

void TestDcPreviewManager::scansArePreviewed_data()
{
    QTest::addColumn<QSize>("size");
    // The size the header claims; the file holds a small picture.
    QTest::addColumn<QSize>("claimed");
    QTest::newRow("A4 in colour at 600 dpi") << ScannedPicture::a4At600Dpi() << QSize();
    QTest::newRow("beyond what can be held") << QSize() << QSize(40000, 30000);
}

// A scan larger than Qt's image reader takes by default is previewed; one beyond what can be held is
// previewed as the notice that says so, with its size, and nothing tries to hold it.
void TestDcPreviewManager::scansArePreviewed()
{
    QFETCH(QSize, size);
    QFETCH(QSize, claimed);
    const QString scan = m_sandbox->filePath("scan.jpg");
    QVERIFY(size.isValid() ? ScannedPicture::writeJpeg(scan, size) : ScannedPicture::writeJpegClaiming(scan, claimed));
    auto asset = makeAsset(scan);
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);
    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    // Decoding a scan takes a while on a busy machine.
    QVERIFY(waitForPreview(spy, key, 0, 1500));
    const QString file = m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall);
    if (!size.isValid()) {
        const QString told
            = QStringLiteral("Die Datei \"scan.jpg\" enthält ein Bild von 40000 × 30000 Bildpunkten; das "
                             "ist zu groß (möglich sind höchstens 72 Millionen Bildpunkte, so viele "
                             "wie eine A3-Seite mit 600 dpi hat). Scannen Sie den Beleg mit einer geringeren "
                             "Auflösung (zum Beispiel 300 dpi) und importieren Sie ihn erneut.");
        QCOMPARE(QImage(file).convertToFormat(QImage::Format_ARGB32),
            PreviewGeneratorImage::composeNotice(told, QSize(200, 300)).convertToFormat(QImage::Format_ARGB32));
        QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), QSize(200, 300));
        return;
    }
    const QImage stored(file);
    QCOMPARE(stored.size(), QSize(200, 300));
    const QColor centre = stored.pixelColor(100, 150);
    const QColor paper = ScannedPicture::paper();
    QVERIFY2(qAbs(centre.red() - paper.red()) <= 4 && qAbs(centre.green() - paper.green()) <= 4
            && qAbs(centre.blue() - paper.blue()) <= 4,
        qPrintable(centre.name()));
}

void TestDcPreviewManager::newestRequestFirstAndRetryWhenPoolBusy()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->waitForDone();
    const int maximum = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    auto older = makeAsset(writeImage("a.png", QSize(10, 10), Qt::red));
    auto newer = makeAsset(writeImage("b.png", QSize(10, 10), Qt::blue));
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);

    QSemaphore release;
    pool->start(new BlockingJob(&release));
    m_manager->enqueueRequest(older.get(), DcPreviewManager::PreviewSmall, true);
    m_manager->enqueueRequest(newer.get(), DcPreviewManager::PreviewSmall, false);
    QCOMPARE(m_manager->timer().interval(), 0);
    // The pool is busy: the pass leaves the queue alone and tries again 800 ms later.
    QTRY_COMPARE(m_manager->timer().interval(), 800);
    QVERIFY(m_manager->timer().isActive());
    QCOMPARE(m_manager->queuedRequestCount(), 2);

    release.release();
    // With room for one job at a time the newer request is made first.
    QVERIFY(waitForPreview(spy, DcPreviewManager::keyOf(newer.get()), 0));
    QVERIFY(waitForPreview(spy, DcPreviewManager::keyOf(older.get()), 0));
    QCOMPARE(spy.constFirst().at(0).toString(), DcPreviewManager::keyOf(newer.get()));
    QCOMPARE(m_manager->queuedRequestCount(), 0);
    pool->waitForDone();
    pool->setMaxThreadCount(maximum);
}

void TestDcPreviewManager::removalDropsRequestsCachesAndFiles()
{
    auto asset = makeAsset(writeImage("scan.png", QSize(30, 40), Qt::red));
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);
    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    m_manager->preview(asset.get(), DcPreviewManager::PreviewLarge, true);
    QVERIFY(waitForPreview(spy, key, 0));
    QVERIFY(waitForPreview(spy, key, 1));
    QVERIFY(!m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).isNull());

    // An edit that does not delete keeps everything.
    asset->setName("Quittung");
    m_manager->documentEdited(asset.get());
    QVERIFY(QFileInfo::exists(m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall)));

    m_manager->enqueueRequest(asset.get(), DcPreviewManager::PreviewSmall, true);
    asset->setDeleteState(1);
    m_manager->documentEdited(asset.get());
    QCOMPARE(m_manager->queuedRequestCount(), 0);
    QVERIFY(!QFileInfo::exists(m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall)));
    QVERIFY(!QFileInfo::exists(m_manager->previewFilePath(key, DcPreviewManager::PreviewLarge)));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), m_defaultPixmap.size());
}

void TestDcPreviewManager::clearCacheDeletesOnlyPreviews()
{
    auto asset = makeAsset(writeImage("scan.png", QSize(30, 40), Qt::red));
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);
    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    QVERIFY(waitForPreview(spy, key, 0));
    QVERIFY(!m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).isNull());
    const QString foreign = m_sandbox->filePath("cache/BelegManagerCache/notiz.txt");
    QVERIFY(m_sandbox->writeFile("cache/BelegManagerCache/notiz.txt", "eigene Datei"));
    const qint64 previewSize = QFileInfo(m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall)).size();
    QCOMPARE(m_manager->cacheSize(), previewSize);

    // Within the limit a trim deletes nothing.
    m_manager->setCacheSizeLimit(1);
    m_manager->trimCache();
    QVERIFY(QFileInfo::exists(m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall)));

    m_manager->setCacheSizeLimit(0);
    m_manager->clearCache();
    QVERIFY(!QFileInfo::exists(m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall)));
    QCOMPARE(m_manager->cacheSize(), 0);
    QVERIFY(QFileInfo::exists(foreign));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), m_defaultPixmap.size());
}

void TestDcPreviewManager::cacheSizeLimitIsWide()
{
    m_manager->setCacheSizeLimit(4096);
    QCOMPARE(m_manager->cacheSizeLimit(), 4096LL * 1048576);
    m_manager->setCacheSizeLimit(-5);
    QCOMPARE(m_manager->cacheSizeLimit(), 0);

    // Without a cache directory nothing is stored anywhere.
    DcPreviewManagerFile unset;
    QVERIFY(unset.previewFilePath("{00000000-0000-0000-0000-000000000001}", DcPreviewManager::PreviewSmall).isEmpty());
}

void TestDcPreviewManager::destroyedDocumentsAndManagerWhileJobsRun()
{
    const QString pdf = m_sandbox->filePath("viele.pdf");
    QVERIFY(writeTestPdf(pdf, { Qt::red, Qt::blue, Qt::green }));

    // A document destroyed while its request waits is skipped by the next pass.
    auto gone = makeAsset(pdf);
    m_manager->enqueueRequest(gone.get(), DcPreviewManager::PreviewSmall, true);
    gone.reset();
    m_manager->processNextRequest();
    QCOMPARE(m_manager->queuedRequestCount(), 0);

    // The manager goes while its jobs render; they finish on their own and are deleted in this thread.
    std::vector<std::unique_ptr<DcDocAsset>> assets;
    for (int index = 0; index < 12; ++index) {
        assets.push_back(makeAsset(pdf));
        m_manager->enqueueRequest(assets.back().get(), DcPreviewManager::PreviewLarge, index % 2 == 0);
    }
    m_manager->processNextRequest();
    m_manager.reset();
    assets.clear();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A PDF whose page helper is killed from outside while it works on the page: the preview tells that
// the page could not be drawn, once; the next preview asks again, not keeping that notice.
void TestDcPreviewManager::aNoticeOfAKilledHelperIsShownOnce()
{
    const QString pdf = m_sandbox->filePath("lang.pdf");
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Content far beyond any page: the helper works on it for seconds.
    QVERIFY(file.write(LyingPdf::overlongContentPage()) > 0);
    file.close();
    auto asset = makeAsset(pdf);
    const QString key = DcPreviewManager::keyOf(asset.get());
    QSignalSpy spy(m_manager.get(), &DcPreviewManager::previewGenerated);
    m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true);
    // Every helper is killed until the preview is made (one that waited for its next reader too: the
    // preview's reader takes another then).
    QElapsedTimer clock;
    clock.start();
    while (spy.isEmpty() && clock.elapsed() < 60000 * FINORA_TEST_TIME_FACTOR) {
        for (const QByteArray& helper : ChildProcesses::running())
            ::kill(pid_t(helper.toLongLong()), SIGKILL);
        spy.wait(20);
    }
    QVERIFY(waitForPreview(spy, key, 0));
    const QString stored = m_manager->previewFilePath(key, DcPreviewManager::PreviewSmall);
    const QImage notice(stored);
    QCOMPARE(notice.size(), QSize(200, 300));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, false).size(), QSize(200, 300));
    // Asked again: nothing kept, a new preview is made.
    QVERIFY(!QFileInfo::exists(stored));
    QCOMPARE(m_manager->preview(asset.get(), DcPreviewManager::PreviewSmall, true).size(), m_pendingPixmap.size());
    QCOMPARE(m_manager->queuedRequestCount(), 1);
}

// A refused PDF page is previewed as a notice that says why, naming the page, where the document's
// default picture would look like a preview still being made: one beyond its bounds, one that draws a
// picture the engine draws nothing of, and one that draws a picture too large to draw, with its size;
// each with what to do, as the print and the import tell it.
void TestDcPreviewManager::aRefusedPageIsPreviewedAsANotice_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("told");
    QTest::newRow("beyond its bounds") << LyingPdf::overlongContentPage()
                                       << ReceiptPicture::pdfBoundText(QStringLiteral("Beleg.pdf"), 1);
    QTest::newRow("a JBIG2 region coded with MMR") << LyingPdf::jbigTwoMmrPage()
                                                   << ReceiptPicture::undrawnText(QStringLiteral("Beleg.pdf"), 1)
            + QStringLiteral(" Drucken Sie die Datei mit Ihrem PDF-Programm in eine neue PDF-Datei und importieren "
                             "Sie diese erneut.");
    const QString tooLarge = QStringLiteral("Die Datei \"Beleg.pdf\" enthält ein Bild von 20000 × 20000 Bildpunkten "
                                            "auf Seite 1; das ist zu groß (möglich sind höchstens 72 Millionen "
                                            "Bildpunkte, so viele wie eine A3-Seite mit 600 dpi hat). Scannen Sie "
                                            "den Beleg mit einer geringeren Auflösung (zum Beispiel 300 dpi) und "
                                            "importieren Sie ihn erneut.");
    QTest::newRow("a JPEG 2000 picture of 20000 x 20000 telling 16 x 16") << LyingPdf::jpxPage(16, 20000) << tooLarge;
    QTest::newRow("a JPEG 2000 picture of 20000 x 20000") << LyingPdf::jpxPage(20000, 20000) << tooLarge;
}

void TestDcPreviewManager::aRefusedPageIsPreviewedAsANotice()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, told);
    const QString stored = m_sandbox->filePath(QStringLiteral("Beleg.pdf"));
    QFile file(stored);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(bytes) > 0);
    file.close();
    const QString preview = m_sandbox->filePath(QStringLiteral("vorschau.png"));
    PreviewGeneratorImage generator(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(600, 900), stored, preview);
    QVERIFY(generator.generate());
    const QImage shown(preview);
    QVERIFY(!shown.isNull());
    const QImage notice = PreviewGeneratorImage::composeNotice(told, QSize(600, 900));
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), notice.convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestDcPreviewManager)
#include "tst_dcpreviewmanager.moc"
