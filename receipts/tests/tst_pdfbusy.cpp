// ctest-labels: widget
#include "busyprocessor.h"
#include "childprocesses.h"
#include "lyingpdf.h"
#include "pdfboundpages.h"
#include "picturebudget.h"
#include "receiptpicture.h"
#include "testsandbox.h"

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

#include <sched.h>

// A computer busy with other work is no fault of a PDF's page: a sound page the plug-in's helper had
// no time or memory for while the machine was busy is drawn at the next look, and a page beyond its
// bounds is refused whether the machine is busy or not. A program of its own beside tst_pdfbound.cpp,
// whose scan and pages it reads (pdfboundpages.h): its held helpers wait out the helper's deadline,
// and the two programs run side by side.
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
    // there (SIGSTOP) until the plug-in ends it at its deadline.
    HeldHelpers
};

// Busy loops on every processor this process may use, two each, until the object goes.
class BusyLoops
{
public:
    BusyLoops()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int processors = sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
        for (int loop = 0; loop < 2 * processors; ++loop)
            m_loops.emplace_back([this] {
                while (!m_done.load(std::memory_order_relaxed)) { }
            });
    }
    ~BusyLoops()
    {
        m_done = true;
        for (std::thread& loop : m_loops)
            loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> m_done { false };
    std::vector<std::thread> m_loops;
};

// Stops every child process of this one (the page helpers) that has held more than 200 MiB (it draws
// a scan, holding its memory in the plug-in's ledger) as soon as it is seen, until the object goes;
// then lets any still stopped go on.
class HeldHelpers
{
public:
    HeldHelpers()
        : m_holder([this] {
            while (!m_done.load()) {
                for (const QByteArray& child : ChildProcesses::running())
                    if (ChildProcesses::peakBytes(child) > qint64(200) * 1024 * 1024) {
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

    // Waits until a helper is held.
    void untilOneIsHeld() const
    {
        while (!m_held.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_held { false };
    std::thread m_holder;
};

// What one preview of a file made: its page drawn, or why not and whether that is remembered.
struct Look
{
    QImage shown;
    QString told;
    // Refused for what the page is: its notice stays the preview.
    bool remembered = false;
};

// Previews the files at once, each on a thread of its own as the preview's pool draws them; between
// the start of one and the next, before() is waited for where given.
QList<Look> lookAt(const QStringList& paths, const std::function<void()>& before = {})
{
    QList<Look> looks(paths.size());
    std::vector<std::thread> previews;
    for (qsizetype index = 0; index < paths.size(); ++index) {
        if (index > 0 && before)
            before();
        previews.emplace_back([&looks, &paths, index] {
            ReceiptPicture picture(paths.at(index), ReceiptPicture::Road::Preview, QSize(300, 424));
            Look& look = looks[index];
            look.shown = picture.isRefused() ? QImage() : picture.read(0);
            look.told = picture.refusalText();
            look.remembered = picture.isRefused() && !picture.isFailed();
        });
    }
    for (std::thread& preview : previews)
        preview.join();
    return looks;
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

private:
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
// (its memory, its processor time) is refused and remembered at every look, busy or not, where its
// helper is given its share of the processor: the test gives it that (as root, as CI runs) whatever
// else runs on the machine, so that the busy loops beside it, and the machine's other work, leave it
// its share. A helper kept from the processor (less than a quarter of it) is the computer's, also where
// it used up its processor time (tst_pdfplugin.cpp plays it with the test's page helper).
void TestPdfBusy::aBusyComputerIsNoFaultOfThePage_data()
{
    QTest::addColumn<QList<QByteArray>>("files");
    QTest::addColumn<Load>("load");
    // Whether each page is sound: drawn at the first look or the next; else refused at both.
    QTest::addColumn<bool>("sound");
    const TestSandbox folder;
    if (m_scan.isEmpty())
        m_scan = jpegTwoThousandScan(folder.filePath(QString()));
    QVERIFY2(!m_scan.isEmpty(), "opj_compress (libopenjp2-tools, which scripts/setup installs) made no scan");
    // Two scans whose drawing takes most of the picture budget each: the second waits for the first.
    const QList<QByteArray> scans { scanPage(m_scan, "/JPXDecode"),
        scanPage(deflated(m_scan), "[/FlateDecode /JPXDecode]") };
    QTest::newRow("two JPEG 2000 scans at once, quiet") << scans << Load::Quiet << true;
    QTest::newRow("two JPEG 2000 scans at once, beside busy loops") << scans << Load::BusyLoops << true;
    // The one waits for the memory the other's held helper holds, past its deadline, and is held itself
    // where it has it.
    QTest::newRow("two JPEG 2000 scans at once whose helpers are held past their deadline")
        << scans << Load::HeldHelpers << true;
    // Beyond its memory, and beyond its processor time in its own computing.
    for (const Load load : { Load::Quiet, Load::BusyLoops }) {
        const char* const how = load == Load::Quiet ? "quiet" : "beside busy loops";
        QTest::addRow("a page beyond its memory, %s", how)
            << QList<QByteArray> { scanInGlyphPage(m_scan) } << load << false;
        QTest::addRow("a file beyond its processor time, %s", how)
            << QList<QByteArray> { pagesInObjectStreams(150'000) } << load << false;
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
        std::unique_ptr<BusyLoops> loops(load == Load::BusyLoops ? new BusyLoops : nullptr);
        std::unique_ptr<HeldHelpers> held(load == Load::HeldHelpers ? new HeldHelpers : nullptr);
        std::unique_ptr<ShareOfTheProcessor> share(sound ? nullptr : new ShareOfTheProcessor);
        // Where helpers are held, the second begins once the first's is held while it draws: it waits
        // for the memory that one holds.
        first = held ? lookAt(paths, [&held] { held->untilOneIsHeld(); }) : lookAt(paths);
    }
    // The next look, on a computer as busy as the first, except that no helper is held any more.
    std::unique_ptr<BusyLoops> loops(load == Load::BusyLoops ? new BusyLoops : nullptr);
    std::unique_ptr<ShareOfTheProcessor> share(sound ? nullptr : new ShareOfTheProcessor);
    const QList<Look> next = lookAt(paths);
    for (qsizetype index = 0; index < paths.size(); ++index) {
        for (const Look& look : { first.at(index), next.at(index) })
            qInfo("%s: %s", qPrintable(QFileInfo(paths.at(index)).fileName()),
                look.shown.isNull() ? qPrintable(look.told) : "drawn");
        if (!sound) {
            for (const Look& look : { first.at(index), next.at(index) }) {
                QVERIFY(look.shown.isNull());
                QVERIFY2(look.remembered, qPrintable(look.told));
            }
            continue;
        }
        // Drawn right at the first look, or told as the computer's doing and tried again.
        const Look& look = first.at(index);
        QVERIFY2(!look.remembered, qPrintable(look.told));
        if (look.shown.isNull())
            QVERIFY2(look.told.contains(QStringLiteral("der Computer war zu sehr mit anderen Aufgaben beschäftigt. "
                                                       "Versuchen Sie es erneut"))
                    && !look.told.contains(QStringLiteral("Scannen Sie")),
                qPrintable(look.told));
        const QImage& shown = look.shown.isNull() ? next.at(index).shown : look.shown;
        QVERIFY2(!shown.isNull(), qPrintable(next.at(index).told));
        QVERIFY(near(shown.pixelColor(shown.width() / 2, shown.height() / 2), scanBlock));
    }
    // Held until the plug-in ended them, the helpers drew nothing at the first look.
    if (load == Load::HeldHelpers)
        for (const Look& look : std::as_const(first))
            QVERIFY(look.shown.isNull());
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

QTEST_MAIN(TestPdfBusy)
#include "tst_pdfbusy.moc"
