// ctest-labels: widget
// Starting the tax-return program from the main window: every start runs the real stand-in program.
#include "blocktesting.h"
#include "cconfiguration.h"
#include "finoracenter.h"
#include "finoracenterform.h"
#include "finoracentertaxcasearea.h"
#include "finoracentertaxreturnprogram.h"
#include "hubinstallationfixture.h"
#include "modalanswerer.h"
#include "patience.h"
#include "processorwait.h"
#include "runningprocesses.h"
#include "sharedmemorysegment.h"
#include "systemwideinfo.h"
#include "taxfile.h"
#include "taxfiledelegatefunctions.h"
#include "taxfilemanager.h"
#include "taxfilesettings.h"
#include "taxfilesfiltermodel.h"
#include "taxfilesmodel.h"
#include "validatedbuffer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListView>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

using SharedMemorySegment::Presence;

namespace {

// Starting or ending a program of its own takes its time on a busy machine: a bound, never a wait.
const int programTimeoutMs = Patience::untilItComes();

void setStartCenter(const QString& key, const QString& value)
{
    cConfiguration::instance().setString(QStringLiteral("StartCenter"), key, value);
}

// The hub finds the GUI test tool's server by its name among all processes of the machine, and so
// does this test: a run that needs no server anywhere must not see the server of another run (two
// CI jobs on one machine). A run holds this lock of the machine's shared while a server of its own
// is up, and alone while it needs that no server runs; the system lets go of it however the process
// ends. Only the functions of the GUI test tool take it, for as long as they run: the others never
// ask for the server, and a lock held from one function to the next would outlive a failed cleanup
// and stop the next function of the same run for good.
class MachineWideTurn
{
public:
    enum Kind
    {
        Shared = LOCK_SH,
        Alone = LOCK_EX
    };

    explicit MachineWideTurn(Kind kind)
    {
        m_descriptor = ::open("/tmp/finora-tst-finoracentervlm.lock", O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
        if (m_descriptor >= 0 && ::flock(m_descriptor, kind) != 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
        }
    }
    ~MachineWideTurn()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    MachineWideTurn(const MachineWideTurn&) = delete;
    MachineWideTurn& operator=(const MachineWideTurn&) = delete;
    bool isHeld() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }

private:
    int m_descriptor = -1;
};

// Starts the GUI test tool's server (a stand-in that stays up for a minute) and waits until the
// process list shows it. The server holds the shared turn as long as it lives, also when this run
// ends before it could stop it.
bool startTestToolServer(QProcess& process, const QString& server, const MachineWideTurn& turn)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FINORA_STANDIN_SLEEP_MS"), QStringLiteral("60000"));
    process.setProcessEnvironment(environment);
    const int descriptor = turn.descriptor();
    process.setChildProcessModifier([descriptor] { ::fcntl(descriptor, F_SETFD, 0); });
    process.start(server, {});
    return process.waitForStarted()
        && QTest::qWaitFor(
            [] { return findRunningProcess(QStringLiteral("_squishserver.exe")) != 0; }, programTimeoutMs);
}

} // namespace

class TestFinoraCenterVlm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void arguments_data();
    void arguments();
    void aFileOpenInTheProgramIsNotOpenedAgain_data();
    void aFileOpenInTheProgramIsNotOpenedAgain();
    void anUnreadableBlockRefusesWithoutAQuestion();
    void theBlockOfAnotherFileOnTheSameSystemKeyIsNoOpenWindow();
    void aFileNobodyCanTellAboutIsNotOpened_data();
    void aFileNobodyCanTellAboutIsNotOpened();
    void theWindowGoesOnWhileTheLockIsHeldDuringAStart();
    void oneGestureStartsTheProgramOnce_data();
    void oneGestureStartsTheProgramOnce();
    void forecastNoticeCanBeSwitchedOff();
    void missingProgramShowsTheInstallationError_data();
    void missingProgramShowsTheInstallationError();
    void minimisedWhileProgramsRun();
    void otherLetterCaseDoesNotMinimise();
    void aProgramThatCrashesAtOnceIsReported();
    void guiTestLauncher_data();
    void guiTestLauncher();
    void aGuiTestLauncherThatCannotStartLetsTheFileBeOpenedAgain();
    void versionOfTheProgram();
    // Last: once the hub's event loop was told to end, no later modal loop would run in this process.
    void terminateStartsDetachedAndEndsTheHub();
    void terminateKeepsTheGuiTestLauncherRunning();

private:
    QList<QStringList> records() const;
    QString path(const QString& name) const { return m_dataFolder + QLatin1Char('/') + name; }
    TaxFile* listed(const QString& name) const;
    bool programRuns() const;

    TestSandbox m_sandbox;
    QString m_program;
    QString m_dataFolder;
    QString m_record;
    QString m_quitFile;
    std::unique_ptr<FinoraCenter> m_window;
};

void TestFinoraCenterVlm::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    m_program = HubInstallationFixture::install(m_sandbox);
    QVERIFY(!m_program.isEmpty());
    QVERIFY(HubInstallationFixture::open(m_program));
    QVERIFY(
        HubInstallationFixture::copyProgram(QStringLiteral(FINORA_VLM_STANDIN), m_program + QStringLiteral("VLM.exe")));
    QCOMPARE(FinoraCenterTaxReturnProgram::taxReturnProgramPath(), m_program + QStringLiteral("VLM.exe"));
    m_dataFolder = homeDataDir();
    m_record = m_sandbox.filePath(QStringLiteral("vlm.log"));
    m_quitFile = m_sandbox.filePath(QStringLiteral("vlm.quit"));
    // Every stand-in ends by itself at the latest after a minute.
    qputenv("FINORA_VLM_RECORD", m_record.toUtf8());
    qputenv("FINORA_VLM_TIMEOUT_MS", "60000");
}

void TestFinoraCenterVlm::init()
{
    QFile::remove(m_record);
    QFile::remove(m_quitFile);
    qputenv("FINORA_VLM_QUIT_FILE", m_quitFile.toUtf8());
    setHomeDataDir(m_dataFolder);
    QDir(m_dataFolder).removeRecursively();
    QVERIFY(TaxCaseFixture::writeTaxCase(path(QStringLiteral("Anna M\u00fcller.est")), { QStringLiteral("Anna") }));
    QVERIFY(TaxCaseFixture::writeTaxCase(path(QStringLiteral("Bernd Weber.gew")), { QStringLiteral("Bernd") }));
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), QStringLiteral("StorageType"), 2);
    cConfiguration::instance().setLong(QStringLiteral("StartCenter"), QStringLiteral("PrognoseHintOff"), 0);
    setStartCenter(QStringLiteral("OnVLMStart"), QString());
    m_window = std::make_unique<FinoraCenter>();
    QTRY_COMPARE(m_window->taxCaseArea()->directoryTaxFileManager()->taxFiles().size(), 2);
}

void TestFinoraCenterVlm::cleanup()
{
    // Every stand-in still running ends on the quit file.
    QFile quit(m_quitFile);
    QVERIFY(quit.open(QIODevice::WriteOnly));
    quit.close();
    QTRY_VERIFY_WITH_TIMEOUT(!programRuns(), programTimeoutMs);
    // The window lets go of every program it counted (a detached start is never counted down).
    if (m_window
        && cConfiguration::instance().getString(QStringLiteral("StartCenter"), QStringLiteral("OnVLMStart"), QString())
            != QLatin1String("Terminate"))
        QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), 0, programTimeoutMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_window.reset();
    setStartCenter(QStringLiteral("OnVLMStart"), QString());
}

QList<QStringList> TestFinoraCenterVlm::records() const
{
    QList<QStringList> runs;
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return runs;
    while (!file.atEnd()) {
        const QJsonArray arguments = QJsonDocument::fromJson(file.readLine()).array();
        QStringList run;
        for (const auto& argument : arguments)
            run.append(argument.toString());
        runs.append(run);
    }
    return runs;
}

TaxFile* TestFinoraCenterVlm::listed(const QString& name) const
{
    return m_window->taxCaseArea()->directoryTaxFileManager()->taxFileForPath(path(name));
}

bool TestFinoraCenterVlm::programRuns() const
{
    return findRunningProcess(m_program + QStringLiteral("VLM.exe")) != 0;
}

void TestFinoraCenterVlm::arguments_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    const QString anna = QStringLiteral("Anna M\u00fcller.est");
    QTest::newRow("listed file") << "open" << anna << QStringList { "-mest", "%path" };
    QTest::newRow("listed file gone from disk") << "open missing" << anna << QStringList { "-mest", "%path", "-n" };
    QTest::newRow("new file") << "add"
                              << "est" << QStringList { "-mest", "-n" };
    QTest::newRow("data takeover") << "add"
                                   << "convert:gew" << QStringList { "-mgew", "-c" };
    QTest::newRow("prefix in other letter case") << "add"
                                                 << "Convert:est" << QStringList { "-mConvert:est", "-n" };
}

void TestFinoraCenterVlm::arguments()
{
    QFETCH(QString, action);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    m_window->show();
    expected.replaceInStrings(QStringLiteral("%path"), path(value));
    if (action.startsWith(QLatin1String("open"))) {
        TaxFile* taxFile = listed(value);
        QVERIFY(taxFile);
        if (action == QLatin1String("open missing"))
            QVERIFY(QFile::remove(path(value)));
        m_window->taxReturnProgram()->openTaxFile(taxFile->id());
    } else {
        m_window->taxReturnProgram()->addTaxFile(value);
    }
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, programTimeoutMs);
    QCOMPARE(records().first(), expected);
    if (action.startsWith(QLatin1String("open"))) {
        // The program says that it has the file open; a missing file it writes anew.
        QTRY_COMPARE_WITH_TIMEOUT(SystemWideInfo(path(value)).presence(), Presence::Present, programTimeoutMs);
        QVERIFY(QFileInfo::exists(path(value)));
    }
    QFile quit(m_quitFile);
    QVERIFY(quit.open(QIODevice::WriteOnly));
    quit.close();
    QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), 0, programTimeoutMs);
    if (action.startsWith(QLatin1String("open")))
        QCOMPARE(SystemWideInfo(path(value)).presence(), Presence::Missing);
}

void TestFinoraCenterVlm::aFileOpenInTheProgramIsNotOpenedAgain_data()
{
    QTest::addColumn<int>("answer");
    // What is done to the block's key file while the program runs, seconds from now.
    QTest::addColumn<int>("keyFileStamped");
    QTest::addColumn<bool>("keyFileCopied");
    QTest::newRow("no") << int(QMessageBox::No) << 0 << false;
    QTest::newRow("yes") << int(QMessageBox::Yes) << 0 << false;
    QTest::newRow("key file touched") << int(QMessageBox::No) << 3 << false;
    QTest::newRow("key file stamped an hour ahead") << int(QMessageBox::No) << 3600 << false;
    QTest::newRow("key file copied back over itself") << int(QMessageBox::No) << 0 << true;
}

void TestFinoraCenterVlm::aFileOpenInTheProgramIsNotOpenedAgain()
{
    QFETCH(int, answer);
    QFETCH(int, keyFileStamped);
    QFETCH(bool, keyFileCopied);
    const QString name = QStringLiteral("Bernd Weber.gew");
    const QString id = listed(name)->id();
    m_window->taxReturnProgram()->openTaxFile(id);
    QTRY_COMPARE_WITH_TIMEOUT(SystemWideInfo(path(name)).presence(), Presence::Present, programTimeoutMs);
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    const QString keyFile = SharedMemorySegment::keyFilePath(SystemWideInfo::makeKey(path(name)));
    if (keyFileStamped != 0) {
        const QDateTime stamp = QDateTime::currentDateTime().addSecs(keyFileStamped);
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileModificationTime));
        QVERIFY(file.setFileTime(stamp, QFileDevice::FileAccessTime));
    }
    if (keyFileCopied) {
        // What "cp" does: the same file written anew.
        QFile file(keyFile);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray content = file.readAll();
        QVERIFY(file.resize(0));
        QCOMPARE(file.write(content), content.size());
    }

    ModalAnswerer answerer;
    answerer.answerNext(QMessageBox::StandardButton(answer));
    m_window->taxReturnProgram()->openTaxFile(id);
    QCOMPARE(answerer.boxCount(), 1);
    const ModalAnswerer::Box box = answerer.lastBox();
    QCOMPARE(box.title, QStringLiteral("Steuerfall bereits ge\u00f6ffnet"));
    QCOMPARE(box.text,
        QStringLiteral("Der Steuerfall ist bereits in einem anderen Fenster ge\u00f6ffnet.\nSoll das Fenster in den "
                       "Vordergrund gebracht werden?"));
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.defaultButton, QMessageBox::NoButton);
    QCOMPARE(box.owner.data(), m_window.get());
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QTest::qWait(200);
    QCOMPARE(records().size(), 1);
    // An id the list does not hold does nothing.
    m_window->taxReturnProgram()->openTaxFile(QStringLiteral("0123"));
    m_window->taxReturnProgram()->openTaxFile(QString());
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
}

void TestFinoraCenterVlm::anUnreadableBlockRefusesWithoutAQuestion()
{
    const QString name = QStringLiteral("Anna M\u00fcller.est");
    // A block whose stated length does not fit it.
    const std::unique_ptr<QSharedMemory> block = BlockTesting::plainWriter(SystemWideInfo::makeKey(path(name)), 4);
    QVERIFY(block);
    const quint32 length = 1000;
    memcpy(block->data(), &length, sizeof(length));

    ModalAnswerer answerer;
    m_window->taxReturnProgram()->openTaxFile(listed(name)->id());
    QTest::qWait(200);
    QCOMPARE(answerer.boxCount(), 0);
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 0);
    QVERIFY(records().isEmpty());
}

void TestFinoraCenterVlm::theBlockOfAnotherFileOnTheSameSystemKeyIsNoOpenWindow()
{
    const QString name = QStringLiteral("Anna M\u00fcller.est");
    // Another file open elsewhere, whose key file ftok maps to the same system key as this file's: a
    // second name of its inode agrees with it in every bit ftok keeps.
    SystemWideInfo other(path(QStringLiteral("Bernd Weber.gew")));
    QVERIFY(other.publish(ValidatedBuffer(8, 0)));
    const QByteArray otherKeyFile = BlockTesting::keyFileOf(other.key());
    const QByteArray keyFile = BlockTesting::keyFileOf(SystemWideInfo::makeKey(path(name)));
    QCOMPARE(::link(otherKeyFile.constData(), keyFile.constData()), 0);
    QCOMPARE(ftok(keyFile.constData(), 'Q'), ftok(otherKeyFile.constData(), 'Q'));

    // No question: the program starts on the file and publishes its block.
    ModalAnswerer answerer;
    m_window->taxReturnProgram()->openTaxFile(listed(name)->id());
    QCOMPARE(answerer.boxCount(), 0);
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(SystemWideInfo(path(name)).presence(), Presence::Present, programTimeoutMs);
    QCOMPARE(SystemWideInfo(path(QStringLiteral("Bernd Weber.gew"))).presence(), Presence::Present);
    QCOMPARE(records().size(), 1);
}

void TestFinoraCenterVlm::aFileNobodyCanTellAboutIsNotOpened_data()
{
    QTest::addColumn<bool>("keyFolderTaken");
    QTest::newRow("lock of the blocks held") << false;
    QTest::newRow("no folder of the user's own") << true;
}

// Whether the file is open in another window cannot be told: the hub says why and starts nothing.
void TestFinoraCenterVlm::aFileNobodyCanTellAboutIsNotOpened()
{
    QFETCH(bool, keyFolderTaken);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });
    std::unique_ptr<BlockTesting::HeldLockOfTheBlocks> held;
    if (keyFolderTaken) {
        // A link where the folder of the user's key files would be.
        const QString parent = m_sandbox.filePath(QStringLiteral("laufzeit"));
        QVERIFY(QDir().mkpath(parent));
        QVERIFY(QFile::link(
            m_sandbox.filePath(QStringLiteral("home")), parent + QStringLiteral("/finora-blocks-%1").arg(::geteuid())));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(parent));
    } else {
        held = std::make_unique<BlockTesting::HeldLockOfTheBlocks>();
        QVERIFY(held->isHeld());
    }

    ModalAnswerer answerer;
    answerer.answerNext(QMessageBox::Ok);
    m_window->taxReturnProgram()->openTaxFile(listed(QStringLiteral("Anna M\u00fcller.est"))->id());
    QCOMPARE(answerer.boxCount(), 1);
    const ModalAnswerer::Box box = answerer.lastBox();
    QCOMPARE(box.title, QStringLiteral("Steuerfall nicht ge\u00f6ffnet"));
    QCOMPARE(box.text,
        QStringLiteral("Es l\u00e4sst sich gerade nicht feststellen, ob der Steuerfall bereits in einem anderen "
                       "Fenster ge\u00f6ffnet ist.\nDamit er nicht zweimal bearbeitet wird, wird er jetzt nicht "
                       "ge\u00f6ffnet. Versuchen Sie es bitte in einigen Sekunden erneut."));
    QCOMPARE(box.buttons, QMessageBox::Ok);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.owner.data(), m_window.get());
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 0);
    QVERIFY(records().isEmpty());
}

// A start is under way (the program has not published its block yet) when a process of the user
// takes the lock of the blocks and stops inside it: the window's thread goes on as before. Its longest
// stall is measured by a timer that ticks every 10 ms.
void TestFinoraCenterVlm::theWindowGoesOnWhileTheLockIsHeldDuringAStart()
{
    const QString name = QStringLiteral("Anna M\u00fcller.est");
    const QString id = listed(name)->id();
    ModalAnswerer answerer;
    m_window->taxReturnProgram()->openTaxFile(id);
    auto held = std::make_unique<BlockTesting::HeldLockOfTheBlocks>();
    QVERIFY(held->isHeld());
    QVERIFY(m_window->taxReturnProgram()->isTaxFileStarting(path(name)));
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);

    // A gap between ticks is a stall of the thread, less the time it was ready but waited for a
    // processor (a busy machine's share, not the window's doing).
    QElapsedTimer sinceTick;
    qint64 waitedBefore = ProcessorWait::waitedForAProcessorMs();
    qint64 longestGap = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, [&] {
        const qint64 gap = sinceTick.restart();
        const qint64 waited = ProcessorWait::waitedForAProcessorMs();
        longestGap = qMax(longestGap, gap);
        longestStall = qMax(longestStall, gap - (waited - waitedBefore));
        waitedBefore = waited;
    });
    sinceTick.start();
    ticker.start();
    // The guard of the start looks every 50 ms; the same gesture once more starts nothing either.
    QTest::qWait(800);
    m_window->taxReturnProgram()->openTaxFile(id);
    QTest::qWait(800);
    ticker.stop();
    qInfo("The window's thread stood still for at most %lld ms (%lld ms with its waits for a processor).", longestStall,
        longestGap);
    QVERIFY2(longestStall <= 100, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longestStall)));
    QVERIFY(m_window->taxReturnProgram()->isTaxFileStarting(path(name)));
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QCOMPARE(answerer.boxCount(), 0);

    // With the lock free again, the guard ends once the program holds its block, or has ended (it runs
    // on without a block when it could not tell whether the file was open elsewhere).
    held.reset();
    QFile quit(m_quitFile);
    QVERIFY(quit.open(QIODevice::WriteOnly));
    quit.close();
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->taxReturnProgram()->isTaxFileStarting(path(name)), programTimeoutMs);
    QCOMPARE(records().size(), 1);
}

void TestFinoraCenterVlm::oneGestureStartsTheProgramOnce_data()
{
    QTest::addColumn<QString>("gesture");
    // A double click on the name of a table row reaches the delegate as release, double click and
    // release, each of which opens the file.
    QTest::newRow("double click on the name cell") << QStringLiteral("name");
    QTest::newRow("double click elsewhere on the row") << QStringLiteral("row");
    QTest::newRow("click on a tile's Oeffnen") << QStringLiteral("tile");
}

void TestFinoraCenterVlm::oneGestureStartsTheProgramOnce()
{
    QFETCH(QString, gesture);
    const QString name = QStringLiteral("Anna M\u00fcller.est");
    m_window->resize(1280, 800);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (gesture == QLatin1String("tile"))
        m_window->taxCaseArea()->activateTaxFileIconStyle();
    else
        m_window->taxCaseArea()->activateTaxFileListStyle();
    FinoraCenterClass* form = m_window->form();
    QListView* view = form->m_taxFilesView;
    QTRY_VERIFY(view->isVisible() && m_window->taxCaseArea()->taxFilesFilterModel()->rowCount() == 2);
    QModelIndex index;
    for (int row = 0; row < m_window->taxCaseArea()->taxFilesFilterModel()->rowCount(); ++row) {
        const QModelIndex candidate = m_window->taxCaseArea()->taxFilesFilterModel()->index(row, 0);
        if (candidate.data(TaxFilesModel::TaxFileIdRole).toString() == listed(name)->id())
            index = candidate;
    }
    QVERIFY(index.isValid());
    view->doItemsLayout();
    const QRect item = view->visualRect(index);
    QVERIFY(item.isValid());

    // Through the window system's road, as the user's mouse comes: a double click reaches the view as
    // press, release, double click and release.
    QWindow* window = m_window->windowHandle();
    QVERIFY(window);
    ModalAnswerer answerer;
    if (gesture == QLatin1String("tile")) {
        const TaxFileTileLayout layout = taxFileTileLayout(item, QSize());
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
            view->viewport()->mapTo(m_window.get(), layout.openButton.center()));
    } else {
        const QWidget* column
            = gesture == QLatin1String("name") ? form->m_nameColumWidget : form->m_fileTypeColumnWidget;
        const QPoint point(column->mapToParent(QPoint(0, 0)).x() + column->width() / 2, item.center().y());
        QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, view->viewport()->mapTo(m_window.get(), point));
    }
    QTRY_COMPARE_WITH_TIMEOUT(SystemWideInfo(path(name)).presence(), Presence::Present, programTimeoutMs);
    QTRY_VERIFY(!m_window->taxReturnProgram()->isTaxFileStarting(path(name)));
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QCOMPARE(records().size(), 1);
    QCOMPARE(answerer.boxCount(), 0);

    // Once the program has published its block, a later gesture asks about the open window instead.
    answerer.answerNext(QMessageBox::No);
    m_window->taxReturnProgram()->openTaxFile(listed(name)->id());
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(records().size(), 1);
}

void TestFinoraCenterVlm::forecastNoticeCanBeSwitchedOff()
{
    ModalAnswerer answerer;
    answerer.answerNext(QMessageBox::Cancel, true);
    QVERIFY(!m_window->taxReturnProgram()->createNewTaxFileInFolder(QStringLiteral("vorweg"), false));
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Hinweis zur Prognose"));
    QVERIFY(answerer.lastBox().text.startsWith(
        QStringLiteral("Sie haben die Prognose gestartet. Diese dient <b><u>nicht</u></b> der Erstellung")));
    QCOMPARE(answerer.lastBox().checkBoxText, QStringLiteral("Diesen Hinweis nicht mehr anzeigen"));
    QCOMPARE(answerer.lastBox().buttons, QMessageBox::Ok | QMessageBox::Cancel);
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 0);
    QCOMPARE(
        cConfiguration::instance().getLong(QStringLiteral("StartCenter"), QStringLiteral("PrognoseHintOff"), 0), 1L);

    // The notice is not shown again; the forecast starts.
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("vorweg"));
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, programTimeoutMs);
    QCOMPARE(records().first(), QStringList({ "-mvorweg", "-n" }));
}

void TestFinoraCenterVlm::missingProgramShowsTheInstallationError_data()
{
    QTest::addColumn<QString>("onStart");
    QTest::newRow("child process") << QString();
    QTest::newRow("detached before the hub ends") << QStringLiteral("Terminate");
}

void TestFinoraCenterVlm::missingProgramShowsTheInstallationError()
{
    QFETCH(QString, onStart);
    setStartCenter(QStringLiteral("OnVLMStart"), onStart);
    const QString program = m_program + QStringLiteral("VLM.exe");
    const QString aside = m_program + QStringLiteral("VLM.aside");
    QVERIFY(QFile::rename(program, aside));
    m_window->show();
    ModalAnswerer answerer;
    QEventLoop loop;
    QTimer::singleShot(0, m_window.get(), [this] { m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est")); });
    QTimer::singleShot(1000, &loop, [&loop] { loop.exit(7); });
    const int loopResult = loop.exec();
    QVERIFY(QFile::rename(aside, program));
    // The hub stays: its event loop was not ended.
    QCOMPARE(loopResult, 7);
    QCOMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Fehlerhafte Installation"));
    QCOMPARE(answerer.lastBox().text,
        QStringLiteral(
            "Ihre Installation ist fehlerhaft!\n\nDie Velmora kann nicht gestartet werden.\nInstallieren Sie "
            "das Programm erneut."));
    QCOMPARE(answerer.lastBox().icon, QMessageBox::Critical);
    QCOMPARE(answerer.lastBox().owner.data(), m_window.get());
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 0);
    QVERIFY(!m_window->isMinimized());
}

void TestFinoraCenterVlm::minimisedWhileProgramsRun()
{
    setStartCenter(QStringLiteral("OnVLMStart"), QStringLiteral("Minimize"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString firstQuit = m_sandbox.filePath(QStringLiteral("first.quit"));
    const QString secondQuit = m_sandbox.filePath(QStringLiteral("second.quit"));
    qputenv("FINORA_VLM_QUIT_FILE", firstQuit.toUtf8());
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est"));
    QVERIFY(m_window->windowState().testFlag(Qt::WindowMinimized));
    qputenv("FINORA_VLM_QUIT_FILE", secondQuit.toUtf8());
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("gew"));
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 2, programTimeoutMs);

    QVERIFY(m_sandbox.writeFile(QStringLiteral("first.quit"), {}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), 1, programTimeoutMs);
    QTest::qWait(100);
    QVERIFY(m_window->windowState().testFlag(Qt::WindowMinimized));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("second.quit"), {}));
    QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), 0, programTimeoutMs);
    QVERIFY(!m_window->windowState().testFlag(Qt::WindowMinimized));
}

void TestFinoraCenterVlm::otherLetterCaseDoesNotMinimise()
{
    setStartCenter(QStringLiteral("OnVLMStart"), QStringLiteral("minimize"));
    m_window->show();
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est"));
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QVERIFY(!m_window->windowState().testFlag(Qt::WindowMinimized));
}

void TestFinoraCenterVlm::terminateStartsDetachedAndEndsTheHub()
{
    setStartCenter(QStringLiteral("OnVLMStart"), QStringLiteral("Terminate"));
    QEventLoop loop;
    QTimer::singleShot(0, m_window.get(), [this] { m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est")); });
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, programTimeoutMs);
    QCOMPARE(records().first(), QStringList({ "-mest", "-n" }));
}

void TestFinoraCenterVlm::aProgramThatCrashesAtOnceIsReported()
{
    ModalAnswerer answerer;
    qputenv("FINORA_VLM_CRASH", "1");
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est"));
    qunsetenv("FINORA_VLM_CRASH");
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), 0, programTimeoutMs);
    QTRY_COMPARE(answerer.boxCount(), 1);
    QCOMPARE(answerer.lastBox().title, QStringLiteral("Fehlerhafte Installation"));
    QVERIFY(answerer.lastBox().text.startsWith(QStringLiteral("Die Velmora wurde direkt nach dem Start unerwartet")));
    QCOMPARE(records().size(), 1);
}

void TestFinoraCenterVlm::guiTestLauncher_data()
{
    QTest::addColumn<bool>("serverRuns");
    QTest::newRow("server runs") << true;
    QTest::newRow("server does not run") << false;
}

void TestFinoraCenterVlm::guiTestLauncher()
{
    QFETCH(bool, serverRuns);
    const QString prefix = m_sandbox.filePath(QStringLiteral("testtool"));
    QVERIFY(HubInstallationFixture::copyProgram(
        QStringLiteral(FINORA_SKYHOP_STANDIN), prefix + QStringLiteral("/bin/dllpreload.exe")));
    const QString server = prefix + QStringLiteral("/_squishserver.exe");
    QVERIFY(HubInstallationFixture::copyProgram(QStringLiteral(FINORA_SKYHOP_STANDIN), server));
    const QString launcherRecord = m_sandbox.filePath(QStringLiteral("launcher.log"));
    QFile::remove(launcherRecord);

    const MachineWideTurn turn(serverRuns ? MachineWideTurn::Shared : MachineWideTurn::Alone);
    QVERIFY(turn.isHeld());
    QProcess serverProcess;
    if (serverRuns)
        QVERIFY(startTestToolServer(serverProcess, server, turn));
    qputenv("SQUISH_PREFIX", prefix.toUtf8());
    qputenv("FINORA_STANDIN_RECORD", launcherRecord.toUtf8());
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est"));
    qunsetenv("SQUISH_PREFIX");
    qunsetenv("FINORA_STANDIN_RECORD");
    QCOMPARE(m_window->taxReturnProgram()->runningVlmCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_window->taxReturnProgram()->runningVlmCount(), serverRuns ? 0 : 1, programTimeoutMs);
    if (serverRuns) {
        QFile record(launcherRecord);
        QVERIFY(record.open(QIODevice::ReadOnly));
        QCOMPARE(record.readAll(), (m_program + QStringLiteral("VLM.exe -mest -n\n")).toUtf8());
        QVERIFY(records().isEmpty());
        serverProcess.kill();
        serverProcess.waitForFinished();
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(records().size(), 1, programTimeoutMs);
        QVERIFY(!QFileInfo::exists(launcherRecord));
    }
}

void TestFinoraCenterVlm::aGuiTestLauncherThatCannotStartLetsTheFileBeOpenedAgain()
{
    // A launcher that is no program (even root cannot run it): its start fails after the hub went on.
    const QString prefix = m_sandbox.filePath(QStringLiteral("brokentool"));
    const QString launcher = prefix + QStringLiteral("/bin/dllpreload.exe");
    QVERIFY(m_sandbox.writeFile(QStringLiteral("brokentool/bin/dllpreload.exe"), QByteArray(64, '\x01')));
    QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString server = prefix + QStringLiteral("/_squishserver.exe");
    QVERIFY(HubInstallationFixture::copyProgram(QStringLiteral(FINORA_SKYHOP_STANDIN), server));
    const MachineWideTurn turn(MachineWideTurn::Shared);
    QVERIFY(turn.isHeld());
    QProcess serverProcess;
    QVERIFY(startTestToolServer(serverProcess, server, turn));
    setStartCenter(QStringLiteral("OnVLMStart"), QStringLiteral("Minimize"));
    qputenv("SQUISH_PREFIX", prefix.toUtf8());

    TaxFile* anna = listed(QStringLiteral("Anna M\u00fcller.est"));
    QVERIFY(anna);
    const QString annaPath = anna->path(false);
    const QString annaId = anna->id();
    FinoraCenterTaxReturnProgram* program = m_window->taxReturnProgram();
    program->openTaxFile(annaId);
    QVERIFY(program->isTaxFileStarting(annaPath));
    // The failed start is over: nothing counts as running, the window is back, and the next
    // double-click on the file starts anew.
    QTRY_VERIFY_WITH_TIMEOUT(!program->isTaxFileStarting(annaPath), programTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(program->runningVlmCount(), 0, programTimeoutMs);
    QVERIFY(!m_window->windowState().testFlag(Qt::WindowMinimized));
    program->openTaxFile(annaId);
    QVERIFY(program->isTaxFileStarting(annaPath));
    QTRY_VERIFY_WITH_TIMEOUT(!program->isTaxFileStarting(annaPath), programTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(program->runningVlmCount(), 0, programTimeoutMs);

    qunsetenv("SQUISH_PREFIX");
    QVERIFY(records().isEmpty());
    serverProcess.kill();
    serverProcess.waitForFinished();
}

void TestFinoraCenterVlm::terminateKeepsTheGuiTestLauncherRunning()
{
    const QString prefix = m_sandbox.filePath(QStringLiteral("testtool"));
    const QString launcher = prefix + QStringLiteral("/bin/dllpreload.exe");
    QVERIFY(HubInstallationFixture::copyProgram(QStringLiteral(FINORA_SKYHOP_STANDIN), launcher));
    const QString server = prefix + QStringLiteral("/_squishserver.exe");
    QVERIFY(HubInstallationFixture::copyProgram(QStringLiteral(FINORA_SKYHOP_STANDIN), server));
    const QString launcherRecord = m_sandbox.filePath(QStringLiteral("launcher.log"));
    QFile::remove(launcherRecord);
    const MachineWideTurn turn(MachineWideTurn::Shared);
    QVERIFY(turn.isHeld());
    QProcess serverProcess;
    QVERIFY(startTestToolServer(serverProcess, server, turn));

    setStartCenter(QStringLiteral("OnVLMStart"), QStringLiteral("Terminate"));
    qputenv("SQUISH_PREFIX", prefix.toUtf8());
    qputenv("FINORA_STANDIN_RECORD", launcherRecord.toUtf8());
    qputenv("FINORA_STANDIN_SLEEP_MS", "60000");
    m_window->taxReturnProgram()->addTaxFile(QStringLiteral("est"));
    qunsetenv("SQUISH_PREFIX");
    qunsetenv("FINORA_STANDIN_RECORD");
    qunsetenv("FINORA_STANDIN_SLEEP_MS");
    setStartCenter(QStringLiteral("OnVLMStart"), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(launcherRecord).size() > 0, programTimeoutMs);

    // The hub's window goes, as at the end of the process; the launcher keeps running.
    m_window.reset();
    const ProcessHandle running = findRunningProcess(launcher);
    QVERIFY(running != 0);
    ::kill(pid_t(running), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(findRunningProcess(launcher) == 0, programTimeoutMs);
    serverProcess.kill();
    serverProcess.waitForFinished();
}

void TestFinoraCenterVlm::versionOfTheProgram()
{
    QCOMPARE(FinoraCenterTaxReturnProgram::readVifVersion(), QString());
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/vlm.vif"), "[Checksum]\r\nVersion=31.4.1\r\n"));
    QCOMPARE(FinoraCenterTaxReturnProgram::readVifVersion(), QStringLiteral("31.4.1"));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/vlm.vif"), "[Checksum]\r\nSumme=1\r\n"));
    QCOMPARE(FinoraCenterTaxReturnProgram::readVifVersion(), QString());
    QFile::remove(m_sandbox.filePath(QStringLiteral("app/vlm.vif")));

    // The demo installation names the version of its tax-return program, so header and footer show it.
    QVERIFY(QFile::copy(HubInstallationFixture::sourceFolder() + QStringLiteral("/vlm.vif"),
        m_sandbox.filePath(QStringLiteral("app/vlm.vif"))));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+(\\.\\d+)+$"))
                .match(FinoraCenterTaxReturnProgram::readVifVersion())
                .hasMatch());
    QFile::remove(m_sandbox.filePath(QStringLiteral("app/vlm.vif")));
}

QTEST_MAIN(TestFinoraCenterVlm)
#include "tst_finoracentervlm.moc"
