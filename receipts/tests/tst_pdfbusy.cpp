// ctest-labels: widget
#include "busyprocessor.h"
#include "childprocesses.h"
#include "lyingpdf.h"
#include "pdfboundpages.h"
#include "pdfplugincontract.h"
#include "picturebudget.h"
#include "receiptpicture.h"
#include "testsandbox.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A computer busy with other work is no fault of a PDF's page: a sound page the plug-in's helper had
// no time or memory for while the machine was busy is drawn at the next look, and a page beyond its
// bounds is refused whether the machine is busy or not; a look tells within its own deadline. A program
// of its own beside tst_pdfbound.cpp, whose scan and pages it reads (pdfboundpages.h): its pages take
// the processor for long on a busy machine, and the two programs run side by side. A look whose helper
// the test holds is short (a look's length set for the test), or goes on once the test has seen what
// it plays.
namespace {

using namespace LyingPdf;
using namespace PdfBoundPages;

// How busy the test makes the computer while it previews.
enum class Load
{
    Quiet,
    // Two busy loops on every processor the test may use.
    BusyLoops,
    // Every page helper of the test's process that draws a scan (holds more than 200 MiB) is stopped
    // there (SIGSTOP): the first scan's, while the second waits for the memory it holds.
    HeldHelpers
};

// How long a look whose helper waits for the memory a held one holds may take: short, as the test
// plays it; and how much later than its deadline a look may tell (the scheduling of a busy core).
constexpr int shortLookMilliseconds = 3000;
constexpr qint64 lateMilliseconds = 2000;

// Stops every page helper of this process that holds more than 200 MiB (it draws a scan, holding its
// memory in the plug-in's ledger) as soon as it is seen, until the object goes; then lets any still
// stopped go on. Only a helper that holds it now: not one that waits for its next reader after it drew
// a scan before (its peak stays), nor a child that has not run the helper's program yet (started with
// vfork, it shows this process's memory until then), whose stop would hold up the thread that starts
// it and the look it serves.
class HeldHelpers
{
public:
    HeldHelpers()
        : m_holder([this] {
            while (!m_done.load()) {
                for (const QByteArray& child : ChildProcesses::running())
                    if (ChildProcesses::statusOf(child, "Name") == "finora-pdfpage"
                        && ChildProcesses::residentBytes(child) > qint64(200) * 1024 * 1024) {
                        ::kill(pid_t(child.toLongLong()), SIGSTOP);
                        m_held = true;
                    }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        })
    { }
    ~HeldHelpers()
    {
        m_done = true;
        m_holder.join();
        for (const QByteArray& child : ChildProcesses::running())
            ::kill(pid_t(child.toLongLong()), SIGCONT);
    }
    HeldHelpers(const HeldHelpers&) = delete;
    HeldHelpers& operator=(const HeldHelpers&) = delete;

    // Waits until a helper is held, or done() tells that none will be.
    void untilOneIsHeld(const std::function<bool()>& done) const
    {
        while (!m_held.load() && !done())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bool holdsOne() const { return m_held.load(); }

private:
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_held { false };
    std::thread m_holder;
};

// What one preview of a file made: its page drawn, or why not and whether that is remembered; and when
// it told, from the start of its look.
struct Look
{
    QImage shown;
    QString told;
    // Refused for what the page is: its notice stays the preview.
    bool remembered = false;
    qint64 milliseconds = 0;
};

// One preview of a file, on a thread of its own as the preview's pool draws it, within a look of
// lookMilliseconds; on processor where given (the helpers it starts run there too). Between the
// file's judgement and the page read, beforeReading() is waited for where given.
class Preview
{
public:
    explicit Preview(const QString& path, int lookMilliseconds = PdfPluginContract::lookMilliseconds,
        int processor = -1, const std::function<void()>& beforeReading = {})
        : m_thread([this, path, lookMilliseconds, processor, beforeReading] {
            if (processor >= 0)
                Processors::keepOn(processor);
            QElapsedTimer clock;
            clock.start();
            ReceiptPicture picture(path, ReceiptPicture::Road::Preview, QSize(300, 424), lookMilliseconds);
            if (beforeReading)
                beforeReading();
            m_look.shown = picture.isRefused() ? QImage() : picture.read(0);
            m_look.told = picture.refusalText();
            m_look.remembered = picture.isRefused() && !picture.isFailed();
            m_look.milliseconds = clock.elapsed();
            m_done = true;
        })
    { }
    ~Preview()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    Preview(const Preview&) = delete;
    Preview& operator=(const Preview&) = delete;

    bool isDone() const { return m_done.load(); }
    // Waits for the look and gives it.
    Look look()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_look;
    }

private:
    Look m_look;
    std::atomic<bool> m_done { false };
    std::thread m_thread;
};

// Previews the files at once, each within a look of the usual length.
QList<Look> lookAt(const QStringList& paths)
{
    std::vector<std::unique_ptr<Preview>> previews;
    for (const QString& path : paths)
        previews.push_back(std::make_unique<Preview>(path));
    QList<Look> looks;
    for (const std::unique_ptr<Preview>& preview : previews)
        looks.append(preview->look());
    return looks;
}

// Whether a look told that the computer was too busy, and nothing else.
bool toldBusy(const Look& look)
{
    return look.shown.isNull() && !look.remembered
        && look.told.contains(
            QStringLiteral("der Computer war zu sehr mit anderen Aufgaben beschäftigt. Versuchen Sie es erneut"))
        && !look.told.contains(QStringLiteral("Scannen Sie"));
}

} // namespace

Q_DECLARE_METATYPE(Load)

class TestPdfBusy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aBusyComputerIsNoFaultOfThePage_data();
    void aBusyComputerIsNoFaultOfThePage();
    void twoLooksOnOneBusyCoreTellWithinTheirDeadlines();

private:
    // The two JPEG 2000 scans, plain and behind Flate: drawing one takes most of the picture budget.
    QList<QByteArray> twoScans();

    std::unique_ptr<TestSandbox> m_sandbox;
    // The JPEG 2000 scan's codestream, made once.
    QByteArray m_scan;
};

void TestPdfBusy::initTestCase()
{
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
}

void TestPdfBusy::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

void TestPdfBusy::cleanup()
{
    m_sandbox.reset();
}

// A computer busy with other work is no fault of a page. The test makes it busy itself (Load); each
// look previews the files at once. A sound page is drawn at the first look or the next: where a look
// did not draw it, it says the computer was too busy and is not remembered. A page beyond its bounds
// (its memory, its processor time) is refused and remembered, busy or not, where its
// helper is given its share of the processor: the test gives it that (as root, as CI runs) whatever
// else runs on the machine, so that the busy loops beside it, and the machine's other work, leave it
// its share. A helper kept from the processor (less than a quarter of it) is the computer's, also where
// it used up its processor time (tst_pdfplugin.cpp plays it with the test's page helper).
void TestPdfBusy::aBusyComputerIsNoFaultOfThePage_data()
{
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<Load>("load");
    // Whether each page is sound: drawn at the first look or the next; else refused.
    QTest::addColumn<bool>("sound");
    // The files are made with the processor's share, whatever else runs: what they cost to make is no
    // part of any row.
    const ShareOfTheProcessor share;
    // Two scans whose drawing takes most of the picture budget each: the second waits for the first.
    const QList<QByteArray> scans = twoScans();
    QVERIFY2(!m_scan.isEmpty(), "opj_compress (libopenjp2-tools, which scripts/setup installs) made no scan");
    QTest::newRow("two JPEG 2000 scans at once, quiet") << scans << Load::Quiet << true;
    QTest::newRow("two JPEG 2000 scans at once, beside busy loops") << scans << Load::BusyLoops << true;
    // The second waits for the memory the first's held helper holds, as long as its (short) look, and is
    // told busy; then the first goes on.
    QTest::newRow("two JPEG 2000 scans at once, the first's helper held while the second waits")
        << scans << Load::HeldHelpers << true;
    // Beyond its memory, and beyond its processor time in its own computing.
    const QList<QByteArray> beyondMemory { scanInGlyphPage(m_scan) };
    const QList<QByteArray> beyondProcessorTime { pagesInObjectStreams(150'000) };
    for (const Load load : { Load::Quiet, Load::BusyLoops }) {
        const char* const how = load == Load::Quiet ? "quiet" : "beside busy loops";
        QTest::addRow("a page beyond its memory, %s", how) << beyondMemory << load << false;
        QTest::addRow("a file beyond its processor time, %s", how) << beyondProcessorTime << load << false;
    }
}

void TestPdfBusy::aBusyComputerIsNoFaultOfThePage()
{
    QFETCH(QList<QByteArray>, files);
    QFETCH(Load, load);
    QFETCH(bool, sound);
    QStringList paths;
    for (const QByteArray& bytes : std::as_const(files)) {
        paths.append(writeInSandbox(*m_sandbox, bytes, QStringLiteral("Beleg%1.pdf").arg(paths.size() + 1)));
        QVERIFY(!paths.last().isEmpty());
    }
    QList<Look> first;
    {
        std::unique_ptr<BusyLoops> loops(
            load == Load::BusyLoops ? new BusyLoops(2 * Processors::allowedCount()) : nullptr);
        // Given its share (as root, as CI runs) wherever the test does not make the computer busy on
        // purpose, and where a page beyond its bounds is played; the test's holder of helpers too, which
        // else may not see a helper that draws before it is done.
        std::unique_ptr<ShareOfTheProcessor> share(loops && sound ? nullptr : new ShareOfTheProcessor);
        std::unique_ptr<HeldHelpers> held(load == Load::HeldHelpers ? new HeldHelpers : nullptr);
        if (held) {
            // The second begins once the first's helper is held while it draws: loading its file, it
            // waits for the memory that one holds until its short look ends; then the test lets the
            // first go on.
            Preview holding(paths.at(0));
            held->untilOneIsHeld([&holding] { return holding.isDone(); });
            QVERIFY(held->holdsOne());
            Preview waiting(paths.at(1), shortLookMilliseconds);
            first = { Look(), waiting.look() };
            held.reset();
            first[0] = holding.look();
        } else {
            first = lookAt(paths);
        }
    }
    // The next look, on a computer as busy as the first, except that no helper is held any more: each
    // file on its own, as the user looks at it again (at once, the second would wait for the first's
    // share of the budget within its own look, as at the first). Only where the first look drew nothing
    // and remembered nothing: a page drawn has shown what it can, and one refused is remembered, its
    // notice the preview from then on.
    std::unique_ptr<BusyLoops> loops(load == Load::BusyLoops ? new BusyLoops(2 * Processors::allowedCount()) : nullptr);
    std::unique_ptr<ShareOfTheProcessor> share(loops ? nullptr : new ShareOfTheProcessor);
    QList<QList<Look>> looks;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        looks.append({ first.at(index) });
        if (first.at(index).shown.isNull() && !first.at(index).remembered)
            looks.last().append(lookAt({ paths.at(index) }));
    }
    loops.reset();
    share.reset();
    for (qsizetype index = 0; index < paths.size(); ++index) {
        for (const Look& look : std::as_const(looks.at(index)))
            qInfo("%s: %s", qPrintable(QFileInfo(paths.at(index)).fileName()),
                look.shown.isNull() ? qPrintable(look.told) : "drawn");
        if (!sound) {
            QVERIFY(first.at(index).shown.isNull());
            QVERIFY2(first.at(index).remembered, qPrintable(first.at(index).told));
            continue;
        }
        // Drawn right at the first look, or told as the computer's doing and tried again.
        const Look& look = first.at(index);
        QVERIFY2(!look.remembered, qPrintable(look.told));
        if (look.shown.isNull())
            QVERIFY2(toldBusy(look), qPrintable(look.told));
        const Look& drawn = looks.at(index).constLast();
        QVERIFY2(!drawn.shown.isNull(), qPrintable(drawn.told));
        const QImage& shown = drawn.shown;
        QVERIFY(near(shown.pixelColor(shown.width() / 2, shown.height() / 2), scanBlock));
    }
    // The second waited for the memory the held helper held, as long as its look: busy, in its time.
    if (load == Load::HeldHelpers) {
        QVERIFY2(toldBusy(first.at(1)), qPrintable(first.at(1).told));
        QVERIFY2(first.at(1).milliseconds <= shortLookMilliseconds + lateMilliseconds,
            qPrintable(QStringLiteral("told after %1 ms").arg(first.at(1).milliseconds)));
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

QList<QByteArray> TestPdfBusy::twoScans()
{
    const TestSandbox folder;
    if (m_scan.isEmpty())
        m_scan = jpegTwoThousandScan(folder.filePath(QString()));
    return { scanPage(m_scan, "/JPXDecode"), scanPage(deflated(m_scan), "[/FlateDecode /JPXDecode]") };
}

// Two previews at once on one busy core, each within a look of its own: whatever waits inside a look (a
// share of the picture budget, the helper), it tells within its deadline. Both files are judged, then
// the first's page is drawn, its helper held once it draws (so it cannot be done in time), and the
// second's page asks its share of the budget meanwhile, which the first holds: it tells busy when its
// deadline passes, not behind the first, and the first when its own does.
void TestPdfBusy::twoLooksOnOneBusyCoreTellWithinTheirDeadlines()
{
    const QList<QByteArray> scans = twoScans();
    QVERIFY2(!m_scan.isEmpty(), "opj_compress (libopenjp2-tools, which scripts/setup installs) made no scan");
    QStringList paths;
    for (const QByteArray& bytes : scans) {
        paths.append(writeInSandbox(*m_sandbox, bytes, QStringLiteral("Beleg%1.pdf").arg(paths.size() + 1)));
        QVERIFY(!paths.last().isEmpty());
    }
    // The second's look, and the lateness allowed, end before the first's: waiting behind the first
    // would show.
    constexpr int firstLookMilliseconds = 11000;
    constexpr int secondLookMilliseconds = 8000;
    static_assert(secondLookMilliseconds + lateMilliseconds < firstLookMilliseconds);
    const int processor = Processors::first();
    const BusyLoops loops(2, processor);
    auto held = std::make_unique<HeldHelpers>();
    std::atomic<int> judged { 0 };
    std::atomic<bool> secondMayRead { false };
    const auto waitUntil = [](const std::function<bool()>& done) {
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    // One after the other, each judged while the other's page is not drawn (its helper holds no page).
    Preview first(paths.at(0), firstLookMilliseconds, processor, [&] {
        ++judged;
        waitUntil([&] { return judged.load() == 2; });
    });
    waitUntil([&] { return judged.load() == 1; });
    Preview second(paths.at(1), secondLookMilliseconds, processor, [&] {
        ++judged;
        waitUntil([&] { return secondMayRead.load(); });
    });
    // The second's page asks once the first's holds its share of the budget, and waits for its own.
    waitUntil([&first] { return PictureBudget::bytesInUse() > 0 || first.isDone(); });
    secondMayRead = true;
    waitUntil([&second] { return PictureBudget::waitingCount() == 1 || second.isDone(); });
    QVERIFY2(PictureBudget::waitingCount() == 1,
        qPrintable(QStringLiteral("Beleg2 did not wait for its share: %1").arg(second.look().told)));
    const Look told[] = { first.look(), second.look() };
    held.reset();
    const int lookMilliseconds[] = { firstLookMilliseconds, secondLookMilliseconds };
    for (int index = 0; index < 2; ++index) {
        qInfo("Beleg%d: told after %lld ms (its look %d ms): %s", index + 1, told[index].milliseconds,
            lookMilliseconds[index], qPrintable(told[index].told));
        QVERIFY2(toldBusy(told[index]), qPrintable(told[index].told));
        QVERIFY2(told[index].milliseconds <= lookMilliseconds[index] + lateMilliseconds,
            qPrintable(QStringLiteral("Beleg%1 told after %2 ms").arg(index + 1).arg(told[index].milliseconds)));
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

QTEST_MAIN(TestPdfBusy)
#include "tst_pdfbusy.moc"
