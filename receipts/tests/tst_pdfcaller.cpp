// ctest-labels: widget
#include "imageprinter.h"
#include "lyingpdf.h"
#include "pdfconverter.h"
#include "previewgeneratorimage.h"
#include "sourcetree.h"
#include "testsandbox.h"
#include "textpdf.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <memory>

// What a PDF makes the process that reads it take, the receipt manager's own (not its page helper's):
// each road runs in a process of its own, whose peak memory and time tell what the road cost it. A PDF
// whose few bytes make a reader of its pages parse a great deal costs the caller no more than a page of
// text does, besides the pixels of the pages it holds: the PDF is read only in the bounded helper.
namespace {

// The most memory this process held so far (VmHWM), in bytes.
qint64 ownPeakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The pixels of a page a road holds at once, at most: an A4 page at 150 dpi (the print's and the page
// by page import's size), the one it works on and the one drawn ahead.
constexpr qint64 heldPagesBytes = qint64(2) * 1240 * 1754 * 4;
constexpr qint64 slackBytes = qint64(64) * 1024 * 1024;

// Runs the road on the file in this process: what the receipt manager does with it.
bool runRoad(const QString& road, const QString& file, const QString& scratch)
{
    if (road == QLatin1String("preview")) {
        PreviewGeneratorImage generator(QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(300, 424), file,
            scratch + QStringLiteral("/preview.png"));
        return generator.generate();
    }
    if (road == QLatin1String("print")) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setResolution(150);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(scratch + QStringLiteral("/druck.pdf"));
        ImagePrinter job(&printer);
        return job.printFile(file, true, false);
    }
    PdfConverter converter;
    return !converter.makePdf({ file }, scratch + QStringLiteral("/import.pdf")).isEmpty();
}

struct RoadCost
{
    bool ended = false;
    qint64 milliseconds = 0;
    qint64 peakBytes = -1;
};

} // namespace

class TestPdfCaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aPdfCostsTheCallerNoMoreThanItsPages_data();
    void aPdfCostsTheCallerNoMoreThanItsPages();

private:
    // Runs the road on bytes stored under name in a process of its own.
    RoadCost cost(const QString& road, const QByteArray& bytes, const QString& name);

    std::unique_ptr<TestSandbox> m_sandbox;
    QHash<QString, qint64> m_textPeak;
};

void TestPdfCaller::initTestCase()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

RoadCost TestPdfCaller::cost(const QString& road, const QByteArray& bytes, const QString& name)
{
    RoadCost result;
    const QString scratch = m_sandbox->filePath(road);
    QDir(scratch).removeRecursively();
    QDir().mkpath(scratch);
    const QString path = scratch + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return result;
    file.close();
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--road"), road, path, scratch });
    // A guard against a hang only: a road that ends at all is measured below.
    result.ended = process.waitForFinished(int(180'000 * FINORA_TEST_TIME_FACTOR));
    result.milliseconds = clock.elapsed();
    if (!result.ended) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines)
        if (line.startsWith("peak "))
            result.peakBytes = line.mid(5).toLongLong();
    return result;
}

void TestPdfCaller::aPdfCostsTheCallerNoMoreThanItsPages_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray withoutId = LyingPdf::inlineWithoutIdPage();
    const QByteArray heavy = LyingPdf::tenHeavyInlinePages();
    const QByteArray lyingJpx = LyingPdf::jpxPage(16, 20000);
    const QByteArray glyph = LyingPdf::type3GlyphPage();
    const QByteArray masked = LyingPdf::maskedPicturePage();
    const QByteArray mmr = LyingPdf::jbigTwoMmrPage();
    // An A4 page scanned at 600 dpi in colour, stored in JPEG 2000: harmless, drawn on every road.
    QFile scanFile(SourceTree::root() + QStringLiteral("/receipts/tests/data/scan-a4-600dpi.jp2"));
    QVERIFY(scanFile.open(QIODevice::ReadOnly));
    const QByteArray scan = LyingPdf::onePage("q 595 0 0 842 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
        { LyingPdf::stream("/Type /XObject /Subtype /Image /Width 4960 /Height 7016 /ColorSpace /DeviceRGB "
                           "/BitsPerComponent 8 /Filter /JPXDecode",
            scanFile.readAll()) });
    for (const QString& road : { QStringLiteral("preview"), QStringLiteral("print"), QStringLiteral("import") }) {
        // The import takes a single ".pdf" as it is, checked, and a ".PDF" page by page.
        const QList<QString> names = road == QLatin1String("import")
            ? QList<QString> { QStringLiteral("Beleg.pdf"), QStringLiteral("Beleg.PDF") }
            : QList<QString> { QStringLiteral("Beleg.pdf") };
        for (const QString& name : names) {
            const QString what = road + QLatin1Char(' ') + name;
            QTest::newRow(qPrintable(what + QStringLiteral(": an inline picture without ID")))
                << road << name << withoutId;
            QTest::newRow(qPrintable(what + QStringLiteral(": ten heavy pages"))) << road << name << heavy;
            QTest::newRow(qPrintable(what + QStringLiteral(": a lying JPX"))) << road << name << lyingJpx;
            QTest::newRow(qPrintable(what + QStringLiteral(": a Type 3 glyph picture"))) << road << name << glyph;
            QTest::newRow(qPrintable(what + QStringLiteral(": a masked picture of 20000 x 20000")))
                << road << name << masked;
            QTest::newRow(qPrintable(what + QStringLiteral(": a JPEG 2000 scan of A4 at 600 dpi")))
                << road << name << scan;
            QTest::newRow(qPrintable(what + QStringLiteral(": a JBIG2 picture coded with MMR"))) << road << name << mmr;
        }
    }
}

void TestPdfCaller::aPdfCostsTheCallerNoMoreThanItsPages()
{
    QFETCH(QString, road);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    // The files are as small as the PDFs that showed it (the scan as a scanner writes it).
    QVERIFY2(bytes.size() < 64 * 1024, qPrintable(QString::number(bytes.size())));
    const QString key = road + QLatin1Char(' ') + name;
    if (!m_textPeak.contains(key)) {
        const RoadCost text = cost(road, TextPdf::statement(1), name);
        QVERIFY(text.ended);
        QVERIFY(text.peakBytes > 0);
        m_textPeak.insert(key, text.peakBytes);
    }
    const RoadCost found = cost(road, bytes, name);
    QVERIFY(found.ended);
    QVERIFY(found.peakBytes > 0);
    qInfo("%s: %lld ms, %lld MiB (a page of text: %lld MiB)", qPrintable(key), found.milliseconds,
        found.peakBytes / 1048576, m_textPeak.value(key) / 1048576);
    QVERIFY2(found.peakBytes <= m_textPeak.value(key) + heldPagesBytes + slackBytes,
        qPrintable(QStringLiteral("%1 MiB").arg(found.peakBytes / 1048576)));
    QVERIFY2(found.milliseconds <= 20'000 * FINORA_TEST_TIME_FACTOR, qPrintable(QString::number(found.milliseconds)));
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    if (argc == 5 && std::strcmp(argv[1], "--road") == 0) {
        const bool done = runRoad(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        std::printf("done %d\npeak %lld\n", done ? 1 : 0, ownPeakBytes());
        return 0;
    }
    TestPdfCaller test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdfcaller.moc"
