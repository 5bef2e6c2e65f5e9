// ctest-labels: widget
#include "imageprinter.h"
#include "pdfconverter.h"
#include "picturebudget.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "scannedpicture.h"
#include "testsandbox.h"

#include <QImageReader>
#include <QPdfDocument>
#include <QPrinter>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The small files of the tests, each made by its name.
bool writeFixture(const QString& kind, const QString& path)
{
    static const QHash<QString, std::function<bool(const QString&)>> makers {
        { "jpeg", [](const QString& file) { return ScannedPicture::writeJpegClaiming(file, QSize(16000, 16000)); } },
        { "png", [](const QString& file) { return ScannedPicture::writePngClaiming(file, QSize(16000, 16000)); } },
        { "tiff",
            [](const QString& file) { return ScannedPicture::writeTiffClaiming(file, { QSize(16000, 16000) }); } },
        { "tiff pages",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(8, QSize(6000, 6000)));
            } },
        { "bmp",
            [](const QString& file) { return ScannedPicture::writeTopDownBmpClaiming(file, QSize(16000, 16000)); } },
        { "gif screen", [](const QString& file) { return ScannedPicture::writeGif(file, QSize(65535, 65535), 1); } },
        { "gif frames", [](const QString& file) { return ScannedPicture::writeGif(file, QSize(3000, 3000), 40); } },
        { "svg", [](const QString& file) { return ScannedPicture::writeSvg(file, QSize(16383, 16383)); } },
        { "svg near 2^31",
            [](const QString& file) { return ScannedPicture::writeSvg(file, QSize(2147483647, 2147483647)); } },
        { "tiff near 2^31",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, { QSize(2147483647, 2147483647) });
            } },
        { "jpeg a3",
            [](const QString& file) { return ScannedPicture::writeJpegClaiming(file, ScannedPicture::a3At600Dpi()); } },
        { "png a3 deep",
            [](const QString& file) {
                return ScannedPicture::writePngClaiming(file, ScannedPicture::a3At600Dpi(), true);
            } },
        { "tiff a3 deep",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, { ScannedPicture::a3At600Dpi() }, true);
            } },
        { "tiff three a4",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(3, ScannedPicture::a4At600Dpi()));
            } },
        { "tiff 24 a4",
            [](const QString& file) {
                return ScannedPicture::writeTiffClaiming(file, QList<QSize>(24, ScannedPicture::a4At600Dpi()));
            } },
        { "jpeg beyond a3",
            [](const QString& file) { return ScannedPicture::writeJpegClaiming(file, QSize(7200, 10200)); } },
        { "gif small", [](const QString& file) { return ScannedPicture::writeGif(file, QSize(300, 200), 3); } },
        { "svg small", [](const QString& file) { return ScannedPicture::writeSvg(file, QSize(300, 400)); } },
    };
    const auto maker = makers.constFind(kind);
    return maker != makers.cend() && (*maker)(path);
}

// How long a test waits at most for another thread to come where it is expected; it goes on as soon
// as it is there.
constexpr int arrivalMilliseconds = 60000;

// A road on a thread of its own: takes a share of the budget and holds it until let go.
class ShareTaker
{
public:
    explicit ShareTaker(qint64 bytes)
        : m_thread(QThread::create([this, bytes] {
            const PictureBudget::Share share = PictureBudget::take(bytes, 0);
            m_served.store(true);
            m_letGo.acquire();
        }))
    {
        m_thread->start();
    }
    ~ShareTaker()
    {
        letGo();
        m_thread->wait();
    }
    ShareTaker(const ShareTaker&) = delete;
    ShareTaker& operator=(const ShareTaker&) = delete;

    bool served() const { return m_served.load(); }
    void letGo()
    {
        if (!std::exchange(m_lettingGo, true))
            m_letGo.release();
    }

private:
    std::atomic<bool> m_served = false;
    QSemaphore m_letGo;
    bool m_lettingGo = false;
    std::unique_ptr<QThread> m_thread;
};

int pdfPages(const QString& path)
{
    QPdfDocument document;
    return document.load(path) == QPdfDocument::Error::None ? document.pageCount() : -1;
}

} // namespace

class TestReceiptPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void sizesJudged_data();
    void sizesJudged();
    void everyRoadAnswersAlike_data();
    void everyRoadAnswersAlike();
    void previewsWaitTheirTurn();
    void theWholeBudgetIsServedInTurn();
    void aRoadDoesNotWaitForItself();
    void readerLimitOnlyWhileAPictureIsDecoded();

private:
    QString fixture(const QString& kind, const QString& suffix);

    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestReceiptPicture::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

void TestReceiptPicture::cleanup()
{
    m_sandbox.reset();
}

QString TestReceiptPicture::fixture(const QString& kind, const QString& suffix)
{
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.") + suffix);
    return writeFixture(kind, path) ? path : QString();
}

// What the header tells decides: every picture up to A3 at 600 dpi is taken, in deep colour too;
// beyond it, or where all pictures of a file together need too much, it is refused with its size,
// whatever the sides (no overflow near 2^31 lets one through).
void TestReceiptPicture::sizesJudged_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("JPEG, A3 at 600 dpi") << "jpeg a3"
                                         << "jpg" << QString();
    QTest::newRow("PNG, A3 in 48-bit colour") << "png a3 deep"
                                              << "png" << QString();
    QTest::newRow("TIFF, A3 in 16-bit grey") << "tiff a3 deep"
                                             << "tif" << QString();
    QTest::newRow("TIFF, three A4 pages") << "tiff three a4"
                                          << "tif" << QString();
    QTest::newRow("JPEG, just beyond A3")
        << "jpeg beyond a3"
        << "jpg"
        << QStringLiteral("enthält ein Bild von 7200 × 10200 Bildpunkten; das ist zu groß (möglich sind höchstens 72 "
                          "Millionen Bildpunkte");
    QTest::newRow("TIFF, sides near 2^31")
        << "tiff near 2^31"
        << "tif" << QStringLiteral("enthält ein Bild von 2147483647 × 2147483647 Bildpunkten; das ist zu groß");
    QTest::newRow("SVG, sides near 2^31") << "svg near 2^31"
                                          << "svg" << QStringLiteral("Bildpunkten; das ist zu groß");
    QTest::newRow("TIFF, 24 A4 pages together")
        << "tiff 24 a4"
        << "tif"
        << QStringLiteral("enthält 24 Bilder von bis zu 4961 × 7016 Bildpunkten; das ist zu groß (zusammen "
                          "bräuchten sie 3.187 MB Arbeitsspeicher, möglich sind höchstens 1.024 MB).");
}

void TestReceiptPicture::sizesJudged()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, refusal);
    const QString path = fixture(kind, suffix);
    QVERIFY(!path.isEmpty());
    for (const auto road :
        { ReceiptPicture::Road::Import, ReceiptPicture::Road::Preview, ReceiptPicture::Road::Print }) {
        const ReceiptPicture picture(path, road, QSize(600, 900));
        QVERIFY(picture.canRead());
        QCOMPARE(picture.isTooLarge(), !refusal.isEmpty());
        QVERIFY2(picture.tooLargeText().contains(refusal), qPrintable(picture.tooLargeText()));
    }
}

// Every road that reads a receipt's file gives the same answer for the same file: the import refuses
// it with its size, the preview keeps the default picture, the print leaves the page empty and says
// why; nothing of a refused picture is decoded. Small pictures of the same formats are taken.
void TestReceiptPicture::everyRoadAnswersAlike_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<int>("pages");
    QTest::newRow("JPEG") << "jpeg"
                          << "jpg" << QStringLiteral("enthält ein Bild von 16000 × 16000 Bildpunkten; das ist zu groß")
                          << 0;
    QTest::newRow("PNG") << "png"
                         << "png" << QStringLiteral("enthält ein Bild von 16000 × 16000 Bildpunkten; das ist zu groß")
                         << 0;
    QTest::newRow("TIFF") << "tiff"
                          << "tif" << QStringLiteral("enthält ein Bild von 16000 × 16000 Bildpunkten; das ist zu groß")
                          << 0;
    QTest::newRow("TIFF of many pages") << "tiff pages"
                                        << "tif"
                                        << QStringLiteral(
                                               "enthält 8 Bilder von bis zu 6000 × 6000 Bildpunkten; das ist zu groß")
                                        << 0;
    QTest::newRow("BMP stored top-down") << "bmp"
                                         << "bmp"
                                         << QStringLiteral(
                                                "enthält ein Bild von 16000 × 16000 Bildpunkten; das ist zu groß")
                                         << 0;
    QTest::newRow("GIF, its screen") << "gif screen"
                                     << "gif"
                                     << QStringLiteral(
                                            "enthält ein Bild von 65535 × 65535 Bildpunkten; das ist zu groß")
                                     << 0;
    QTest::newRow("GIF, its frames together")
        << "gif frames"
        << "gif" << QStringLiteral("enthält 40 Bilder von bis zu 3000 × 3000 Bildpunkten; das ist zu groß") << 0;
    QTest::newRow("SVG") << "svg"
                         << "svg" << QStringLiteral("enthält ein Bild von 16383 × 16383 Bildpunkten; das ist zu groß")
                         << 0;
    QTest::newRow("GIF, small") << "gif small"
                                << "gif" << QString() << 3;
    QTest::newRow("SVG, small") << "svg small"
                                << "svg" << QString() << 1;
}

void TestReceiptPicture::everyRoadAnswersAlike()
{
    QFETCH(QString, kind);
    QFETCH(QString, suffix);
    QFETCH(QString, refusal);
    QFETCH(int, pages);
    const QString path = fixture(kind, suffix);
    QVERIFY(!path.isEmpty());

    PdfConverter converter;
    const QString pdf = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
    if (refusal.isEmpty()) {
        QCOMPARE(pdfPages(pdf), pages);
    } else {
        QVERIFY(pdf.isEmpty());
        QVERIFY2(converter.failureText().contains(QStringLiteral("Die Datei \"Beleg.%1\" ").arg(suffix) + refusal),
            qPrintable(converter.failureText()));
        QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("import.pdf"))));
    }

    const QString preview = m_sandbox->filePath(QStringLiteral("preview.png"));
    PreviewGeneratorImage generator(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(60, 90), path, preview);
    QVERIFY(generator.generate());
    QCOMPARE(QFileInfo::exists(preview), refusal.isEmpty());
    if (refusal.isEmpty()) {
        // Drawn at the size it is shown: the picture fills the preview's width.
        const QImage shown(preview);
        QCOMPARE(shown.size(), QSize(60, 90));
        QCOMPARE(QColor(shown.pixel(30, 45)), ScannedPicture::paper());
    }

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    QStringList told;
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(path, true, false));
        told = job.tooLargePictures();
    }
    if (refusal.isEmpty()) {
        QCOMPARE(told, QStringList());
        QCOMPARE(pdfPages(m_sandbox->filePath(QStringLiteral("druck.pdf"))), pages);
    } else {
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(QStringLiteral("Die Datei \"Beleg.%1\" ").arg(suffix) + refusal),
            qPrintable(told.first()));
        QCOMPARE(pdfPages(m_sandbox->filePath(QStringLiteral("druck.pdf"))), 1);
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

// Previews made at the same time share the budget: one that does not fit waits until the memory is
// given back, then is made.
void TestReceiptPicture::previewsWaitTheirTurn()
{
    const QString path = fixture(QStringLiteral("gif small"), QStringLiteral("gif"));
    QVERIFY(!path.isEmpty());
    const QString preview = m_sandbox->filePath(QStringLiteral("preview.png"));
    auto* generator = new PreviewGeneratorImage(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(60, 90), path, preview);
    QSignalSpy made(generator, &PreviewGenerator::previewGenerated);
    QThreadPool pool;
    {
        PictureBudget::Share everything = PictureBudget::take(PictureBudget::totalBytes, 0);
        pool.start(generator);
        QTRY_COMPARE(PictureBudget::waitingCount(), 1);
        QVERIFY(!QFileInfo::exists(preview));
        QCOMPARE(made.count(), 0);
    }
    QVERIFY(pool.waitForDone(60000));
    QCOMPARE(made.count(), 1);
    QVERIFY(QFileInfo::exists(preview));
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

// A road that needs the whole budget (an import of an A3 scan) is served while previews keep asking
// for small shares: those asked for later wait behind it, though they would fit beside the share held.
void TestReceiptPicture::theWholeBudgetIsServedInTurn()
{
    const qint64 small = PictureBudget::totalBytes / 8;
    // Declared before the share held here, so that they are let go after it is given back.
    std::unique_ptr<ShareTaker> import;
    std::vector<std::unique_ptr<ShareTaker>> previews;
    PictureBudget::Share held = PictureBudget::take(small, 0);
    import = std::make_unique<ShareTaker>(PictureBudget::totalBytes);
    QTRY_COMPARE_WITH_TIMEOUT(PictureBudget::waitingCount(), 1, arrivalMilliseconds);
    for (int asked = 1; asked <= 3; ++asked) {
        previews.push_back(std::make_unique<ShareTaker>(small));
        const ShareTaker& preview = *previews.back();
        QTRY_VERIFY_WITH_TIMEOUT(preview.served() || PictureBudget::waitingCount() == 1 + asked, arrivalMilliseconds);
        QVERIFY2(!preview.served(), "a share asked for later passed the whole budget's");
    }
    held = PictureBudget::Share();
    QTRY_VERIFY_WITH_TIMEOUT(import->served(), arrivalMilliseconds);
    QCOMPARE(PictureBudget::bytesInUse(), PictureBudget::totalBytes);
    QCOMPARE(PictureBudget::waitingCount(), 3);
    import->letGo();
    for (const auto& preview : previews)
        QTRY_VERIFY_WITH_TIMEOUT(preview->served(), arrivalMilliseconds);
    QCOMPARE(PictureBudget::waitingCount(), 0);
    QCOMPARE(PictureBudget::bytesInUse(), 3 * small);
}

// A road that lets events run while it holds a share (the import draws its pages so) and is asked for
// another picture on the same thread meanwhile takes it at once instead of waiting for itself, even
// where another road waits for its turn: that one waits for the share this thread holds.
void TestReceiptPicture::aRoadDoesNotWaitForItself()
{
    const QString path = fixture(QStringLiteral("gif small"), QStringLiteral("gif"));
    QVERIFY(!path.isEmpty());
    std::unique_ptr<ShareTaker> waiting;
    PictureBudget::Share everything = PictureBudget::take(PictureBudget::totalBytes, 0);
    waiting = std::make_unique<ShareTaker>(PictureBudget::totalBytes / 8);
    QTRY_COMPARE_WITH_TIMEOUT(PictureBudget::waitingCount(), 1, arrivalMilliseconds);
    {
        ReceiptPicture picture(path, ReceiptPicture::Road::Print, QSize(600, 900));
        QCOMPARE(picture.read(0).size(), QSize(300, 200));
        QVERIFY(PictureBudget::bytesInUse() > PictureBudget::totalBytes);
        QCOMPARE(PictureBudget::waitingCount(), 1);
    }
    everything = PictureBudget::Share();
    QTRY_VERIFY_WITH_TIMEOUT(waiting->served(), arrivalMilliseconds);
}

// Qt's image reader takes more than its default only while a receipt's picture is decoded: afterwards
// a picture beyond the default is refused again.
void TestReceiptPicture::readerLimitOnlyWhileAPictureIsDecoded()
{
    const int ordinary = QImageReader::allocationLimit();
    QCOMPARE(ordinary, PictureBudget::defaultReaderMegabytes());
    // 6000 x 6000 at 32 bits: 137 MiB, beyond the default of 128 MiB.
    const QString path = m_sandbox->filePath(QStringLiteral("Beleg.gif"));
    QVERIFY(ScannedPicture::writeGif(path, QSize(6000, 6000), 1));
    {
        ReceiptPicture picture(path, ReceiptPicture::Road::Import);
        const QImage image = picture.read(0);
        QCOMPARE(image.size(), QSize(6000, 6000));
        QVERIFY(QImageReader::allocationLimit() > ordinary);
    }
    QCOMPARE(QImageReader::allocationLimit(), ordinary);
    QVERIFY(QImage(path).isNull());
}

QTEST_MAIN(TestReceiptPicture)
#include "tst_receiptpicture.moc"
