// ctest-labels: widget
#include "childprocesses.h"
#include "imageprinter.h"
#include "lyingpdf.h"
#include "pdfconverter.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "sourcetree.h"
#include "testsandbox.h"
#include "textpdf.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <memory>

// What a PDF makes the process that reads it take, the receipt manager's own (not its page helper's):
// each road runs in a process of its own, whose peak memory and processor time tell what the road cost
// it. A PDF whose few bytes make a reader of its pages parse a great deal costs the caller no more than
// a page of text does, besides a page drawn ahead: the PDF is read only in the bounded helper. Each road
// goes to its end: its page drawn, or why not told.
namespace {

// What a road may hold beyond a page of text's: a page drawn ahead, an A4 page at 150 dpi (the print's
// and the page by page import's size), and a little slack. Reading the pictures of a page in this
// process, even within the helper's bounds, costs more (about 34 MiB).
constexpr qint64 aheadPageBytes = qint64(1240) * 1754 * 4;
constexpr qint64 slackBytes = qint64(8) * 1024 * 1024;

// What the road did: whether it drew (the preview written, the page printed, the receipt made) and
// what it told the user where it did not.
struct RoadOutcome
{
    bool drawn = false;
    QString told;
};

// Runs the road on the file in this process: what the receipt manager does with it.
RoadOutcome runRoad(const QString& road, const QString& file, const QString& scratch)
{
    RoadOutcome outcome;
    if (road == QLatin1String("preview")) {
        const QString preview = scratch + QStringLiteral("/preview.png");
        PreviewGeneratorImage generator(
            QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(300, 424), file, preview);
        // A page refused shows its notice; the text is the picture's judgement, asked again.
        const bool written = generator.generate() && QFile::exists(preview);
        ReceiptPicture picture(file, ReceiptPicture::Road::Preview, QSize(300, 424));
        if (picture.canRead() && !picture.isRefused())
            picture.read(0);
        outcome.told = picture.refusalText();
        outcome.drawn = written && outcome.told.isEmpty();
        return outcome;
    }
    if (road == QLatin1String("print")) {
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setResolution(150);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(scratch + QStringLiteral("/druck.pdf"));
        ImagePrinter job(&printer);
        outcome.drawn = job.printFile(file, true, false) && job.refusedPictures().isEmpty();
        outcome.told = job.refusedPictures().join(QLatin1Char(' '));
        return outcome;
    }
    PdfConverter converter;
    outcome.drawn = !converter.makePdf({ file }, scratch + QStringLiteral("/import.pdf")).isEmpty();
    outcome.told = converter.failureText();
    return outcome;
}

struct RoadCost
{
    bool ended = false;
    RoadOutcome outcome;
    // The processor time of the road and its helpers.
    qint64 processorMilliseconds = 0;
    qint64 peakBytes = -1;
};

// The plug-in copied into a folder of its own (its imageformats folder), with helper beside it as its
// page helper, or none where helper is null; the folder, empty where it cannot be made.
QString pluginBeside(const QString& folder, const QByteArray& helper)
{
    const QString formats = folder + QStringLiteral("/imageformats");
    if (!QDir().mkpath(formats)
        || !QFile::copy(
            QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"), formats + QStringLiteral("/libpdf.so")))
        return {};
    if (!helper.isNull()) {
        QFile file(formats + QStringLiteral("/finora-pdfpage"));
        if (!file.open(QIODevice::WriteOnly) || file.write(helper) != helper.size() || !file.flush()
            || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return {};
    }
    return folder;
}

} // namespace

class TestPdfCaller : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aPdfCostsTheCallerNoMoreThanItsPages_data();
    void aPdfCostsTheCallerNoMoreThanItsPages();
    void aHelperThatEndedOrIsMissingIsToldOnEveryRoad_data();
    void aHelperThatEndedOrIsMissingIsToldOnEveryRoad();

private:
    // Runs the road on bytes stored under name in a process of its own, with the plug-in of the
    // build or the one in plugins (a folder of plug-in folders).
    RoadCost cost(
        const QString& road, const QByteArray& bytes, const QString& name, const QString& plugins = QString());

    std::unique_ptr<TestSandbox> m_sandbox;
    QHash<QString, qint64> m_textPeak;
};

void TestPdfCaller::initTestCase()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

RoadCost TestPdfCaller::cost(const QString& road, const QByteArray& bytes, const QString& name, const QString& plugins)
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
    // The sanitizer's allocator keeps what was freed for a while (up to 256 MiB), which would count as
    // held by the road: the road's own keeps nothing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
        sanitizer + (sanitizer.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("quarantine_size_mb=0"));
    process.setProcessEnvironment(environment);
    const qint64 processorBefore = ChildProcesses::processorMilliseconds();
    process.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--road"), road, path, scratch,
            plugins.isEmpty() ? QStringLiteral(FINORA_PLUGIN_DIR) : plugins });
    // A guard against a hang only: a road that ends at all is measured below.
    result.ended = process.waitForFinished(int(180'000 * FINORA_TEST_TIME_FACTOR));
    if (!result.ended) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // The road's process collected its helpers when it ended: their time is in its own.
    result.processorMilliseconds = ChildProcesses::processorMilliseconds() - processorBefore;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("peak "))
            result.peakBytes = line.mid(5).toLongLong();
        else if (line.startsWith("drawn "))
            result.outcome.drawn = line.mid(6) == "1";
        else if (line.startsWith("told "))
            result.outcome.told = QString::fromUtf8(line.mid(5));
    }
    return result;
}

void TestPdfCaller::aPdfCostsTheCallerNoMoreThanItsPages_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // Whether the page must be drawn; else it is drawn or told.
    QTest::addColumn<bool>("harmless");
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
                << road << name << withoutId << false;
            QTest::newRow(qPrintable(what + QStringLiteral(": ten heavy pages"))) << road << name << heavy << false;
            QTest::newRow(qPrintable(what + QStringLiteral(": a lying JPX"))) << road << name << lyingJpx << false;
            QTest::newRow(qPrintable(what + QStringLiteral(": a Type 3 glyph picture")))
                << road << name << glyph << false;
            QTest::newRow(qPrintable(what + QStringLiteral(": a masked picture of 20000 x 20000")))
                << road << name << masked << false;
            QTest::newRow(qPrintable(what + QStringLiteral(": a JPEG 2000 scan of A4 at 600 dpi")))
                << road << name << scan << true;
            QTest::newRow(qPrintable(what + QStringLiteral(": a JBIG2 picture coded with MMR")))
                << road << name << mmr << false;
        }
    }
}

void TestPdfCaller::aPdfCostsTheCallerNoMoreThanItsPages()
{
    QFETCH(QString, road);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, harmless);
    // The files are as small as the PDFs that showed it (the scan as a scanner writes it).
    QVERIFY2(bytes.size() < 64 * 1024, qPrintable(QString::number(bytes.size())));
    const QString key = road + QLatin1Char(' ') + name;
    if (!m_textPeak.contains(key)) {
        const RoadCost text = cost(road, TextPdf::statement(1), name);
        QVERIFY(text.ended);
        QVERIFY2(text.outcome.drawn, qPrintable(text.outcome.told));
        QVERIFY(text.peakBytes > 0);
        m_textPeak.insert(key, text.peakBytes);
    }
    const RoadCost found = cost(road, bytes, name);
    QVERIFY(found.ended);
    qInfo("%s: %lld ms of processor time, %lld MiB (a page of text: %lld MiB); %s", qPrintable(key),
        found.processorMilliseconds, found.peakBytes / 1048576, m_textPeak.value(key) / 1048576,
        found.outcome.drawn ? "drawn" : qPrintable(found.outcome.told));
    // The road went to its end: its page drawn, or why not told.
    QVERIFY2(found.outcome.drawn || !found.outcome.told.isEmpty(), "neither drawn nor told");
    QVERIFY2(found.outcome.drawn || !harmless, qPrintable(found.outcome.told));
    QVERIFY(found.peakBytes > 0);
    QVERIFY2(found.peakBytes <= m_textPeak.value(key) + aheadPageBytes + slackBytes,
        qPrintable(QStringLiteral("%1 MiB").arg(found.peakBytes / 1048576)));
    QVERIFY2(found.processorMilliseconds <= 20'000 * FINORA_TEST_TIME_FACTOR,
        qPrintable(QString::number(found.processorMilliseconds)));
}

// A page whose helper was killed before it answered, or whose helper is missing from the installation,
// is told as what happened on every road, not as a page beyond its bounds or a damaged file.
void TestPdfCaller::aHelperThatEndedOrIsMissingIsToldOnEveryRoad_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("helper");
    QTest::addColumn<QString>("told");
    // A helper that is killed as soon as it starts.
    const QByteArray killed = "#!/bin/sh\nkill -KILL $$\n";
    for (const QString& road : { QStringLiteral("preview"), QStringLiteral("print"), QStringLiteral("import") }) {
        const QList<QString> names = road == QLatin1String("import")
            ? QList<QString> { QStringLiteral("Beleg.pdf"), QStringLiteral("Beleg.PDF") }
            : QList<QString> { QStringLiteral("Beleg.pdf") };
        for (const QString& name : names) {
            const QString what = road + QLatin1Char(' ') + name;
            QTest::newRow(qPrintable(what + QStringLiteral(": the helper killed")))
                << road << name << killed << QStringLiteral("wurde beendet, bevor es fertig war");
            QTest::newRow(qPrintable(what + QStringLiteral(": no helper")))
                << road << name << QByteArray()
                << QStringLiteral("die Installation des BelegManagers ist unvollständig");
        }
    }
}

void TestPdfCaller::aHelperThatEndedOrIsMissingIsToldOnEveryRoad()
{
    QFETCH(QString, road);
    QFETCH(QString, name);
    QFETCH(QByteArray, helper);
    QFETCH(QString, told);
    static int made = 0;
    const QString plugins = pluginBeside(m_sandbox->filePath(QStringLiteral("plugins-%1").arg(++made)), helper);
    QVERIFY(!plugins.isEmpty());
    const RoadCost found = cost(road, TextPdf::statement(1), name, plugins);
    QVERIFY(found.ended);
    QVERIFY(!found.outcome.drawn);
    QVERIFY2(found.outcome.told.contains(told), qPrintable(found.outcome.told));
    QVERIFY2(found.outcome.told.contains(name), qPrintable(found.outcome.told));
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "--road") == 0) {
        QCoreApplication::addLibraryPath(QString::fromLocal8Bit(argv[5]));
        const RoadOutcome outcome = runRoad(
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
        QString told = outcome.told;
        told.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("drawn %d\ntold %s\npeak %lld\n", outcome.drawn ? 1 : 0, told.toUtf8().constData(),
            ChildProcesses::peakBytes("self"));
        return 0;
    }
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
    TestPdfCaller test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pdfcaller.moc"
