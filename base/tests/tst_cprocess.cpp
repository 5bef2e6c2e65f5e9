/*
 * Runs a small peer program through cProcess and checks command lines, exit codes, waiting and
 * closing, then the event filtering of cMessageQueue and the search for running processes. The
 * first argument tells the peer what to do: record its arguments in a file, exit with a code,
 * crash or sleep. A test starts the process, waits for its end and then reads the exit code,
 * because a running process has none yet. Files go to a sandbox that the test functions share.
 */
#include "cmessagequeue.h"
#include "cprocess.h"
#include "runningprocesses.h"
#include "testpeerprocess.h"
#include "testsandbox.h"

#include <QEvent>
#include <QTest>
#include <QTimer>

namespace {

// Notes the type of each event delivered to it, in order of delivery. An event that was discarded
// from the queue leaves no entry, so the list shows what a call let through.
class EventCounter : public QObject
{
public:
    bool event(QEvent* event) override
    {
        m_types.append(event->type());
        // Reports the event as handled and skips QObject::event, so nothing but the record results
        // from it.
        return true;
    }
    QList<QEvent::Type> m_types;
};

} // namespace

class TestCProcess : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buildsCommandLine_data();
    void buildsCommandLine();
    void missingProgramLeavesObjectIdle();
    void refusesTooLongCommandLine();
    void passesArgumentsWithoutShell();
    void reportsExitCodes_data();
    void reportsExitCodes();
    void waitsAndClosesRunningProgram();
    void waitWhilePumpingProcessesEvents();
    void discardsOnlyInputOfRange();
    void findsRunningProcessByNameOrPath();
    void listsRunningProcesses();

private:
    // One sandbox serves all test functions, so the file and folder names they use in it must stay
    // distinct.
    TestSandbox m_sandbox;
};

void TestCProcess::buildsCommandLine_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QStringList>("argumentList");
    // The command line is the program in quotes, one space and the arguments as given; the list
    // holds the same arguments split, with quotes removed.
    QTest::newRow("two arguments") << QStringLiteral("/tmp/x") << QStringLiteral("-a -b")
                                   << QStringLiteral("\"/tmp/x\" -a -b")
                                   << QStringList { QStringLiteral("-a"), QStringLiteral("-b") };
    QTest::newRow("quoted argument") << QStringLiteral("C:\\Tools\\x.exe")
                                     << QStringLiteral("-m1 \"C:\\Steuer\\Fall 1.tax\" -n")
                                     << QStringLiteral("\"C:\\Tools\\x.exe\" -m1 \"C:\\Steuer\\Fall 1.tax\" -n")
                                     << QStringList { QStringLiteral("-m1"), QStringLiteral("C:\\Steuer\\Fall 1.tax"),
                                            QStringLiteral("-n") };
    // The separating space stays even when nothing follows it.
    QTest::newRow("no arguments") << QStringLiteral("/bin/x") << QString() << QStringLiteral("\"/bin/x\" ")
                                  << QStringList();
}

void TestCProcess::buildsCommandLine()
{
    QFETCH(QString, program);
    QFETCH(QString, arguments);
    QFETCH(QString, commandLine);
    QFETCH(QStringList, argumentList);
    cProcess process(program, arguments);
    QCOMPARE(process.commandLine(), commandLine);
    QCOMPARE(process.argumentList(), argumentList);

    cProcess fromList(program, argumentList);
    QCOMPARE(fromList.argumentList(), argumentList);
    // A list given to the constructor is joined to one string, and splitting that string must give
    // the list back. "C:\Steuer\Fall 1.tax" therefore needs quotes again because of its space.
    QCOMPARE(QProcess::splitCommand(fromList.arguments()), argumentList);
}

void TestCProcess::missingProgramLeavesObjectIdle()
{
    cProcess process(m_sandbox.filePath(QStringLiteral("fehlt")), QStringLiteral("-a"));
    // The missing program is known before start() is called.
    QVERIFY(process.programUnavailable());
    QVERIFY(!process.start());
    QVERIFY(!process.isRunning());
    QCOMPARE(process.exitCode(), 0u);
    QCOMPARE(process.mainWindow(), WindowHandle(0));
    QCOMPARE(process.processHandle(), ProcessHandle(0));
    QCOMPARE(process.closeMainWindow(), 0);
    // Without a process there is nothing to wait for, which is reported as a failure and not as a
    // timeout, even with a limit of 0.
    QCOMPARE(process.waitForExit(0), cProcess::waitFailed);
    QCOMPARE(process.waitWhilePumping(), 0);
    // An object without any program does not count as one whose program is missing.
    QVERIFY(!cProcess().programUnavailable());
}

void TestCProcess::refusesTooLongCommandLine()
{
    const QString file = m_sandbox.filePath(QStringLiteral("lang.txt"));
    const QString program = TestPeerProcess::programPath();
    // The part of the command line before the padding, with the quotes and the last space. If it
    // has 100 characters, 3995 letters bring the whole to 4095.
    const QString fixed = QStringLiteral("\"%1\" record %2 ").arg(program, file);
    cProcess fits(program, QStringLiteral("record %1 %2").arg(file, QString(4095 - fixed.size(), QLatin1Char('a'))));
    // 4095 characters is the longest command line that start() accepts; one more is refused below.
    QCOMPARE(fits.commandLine().size(), 4095);
    QVERIFY(fits.start());
    QCOMPARE(fits.waitForExit(cProcess::infinite), cProcess::waitEnded);
    QVERIFY(QFile::exists(file));

    // The file must be gone before the second attempt, since its absence afterwards proves that
    // the refused program never ran.
    QVERIFY(QFile::remove(file));
    cProcess tooLong(program, QStringLiteral("record %1 %2").arg(file, QString(4096 - fixed.size(), QLatin1Char('a'))));
    QCOMPARE(tooLong.commandLine().size(), 4096);
    QVERIFY(!tooLong.start());
    QCOMPARE(tooLong.processHandle(), ProcessHandle(0));
    QVERIFY(!QFile::exists(file));
}

void TestCProcess::passesArgumentsWithoutShell()
{
    const QString file = m_sandbox.filePath(QStringLiteral("argumente.txt"));
    // The text is split at spaces outside quotes and no shell reads it, so the semicolon, $HOME
    // and the backticks reach the peer as plain characters. The peer writes each argument after
    // the file name on a line of its own, with the umlaut as UTF-8.
    cProcess process(TestPeerProcess::programPath(),
        QStringLiteral("record \"%1\" \"Fall 1.tax\" ;touch $HOME/x `id` \u00e4").arg(file));
    QVERIFY(process.start());
    QCOMPARE(process.waitForExit(cProcess::infinite), cProcess::waitEnded);
    QCOMPARE(process.exitCode(), 0u);
    QCOMPARE(m_sandbox.readFile(QStringLiteral("argumente.txt")),
        QByteArray("Fall 1.tax\n;touch\n$HOME/x\n`id`\n\xC3\xA4\n"));

    // Inner quotes and an empty argument must survive the list constructor; the empty one shows as
    // the blank last line.
    cProcess fromList(TestPeerProcess::programPath(),
        QStringList { QStringLiteral("record"), file, QStringLiteral("a \"b\" c"), QString() });
    QVERIFY(fromList.start());
    QCOMPARE(fromList.waitForExit(cProcess::infinite), cProcess::waitEnded);
    QCOMPARE(m_sandbox.readFile(QStringLiteral("argumente.txt")), QByteArray("a \"b\" c\n\n"));
}

void TestCProcess::reportsExitCodes_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<quint32>("exitCode");
    QTest::newRow("0") << QStringLiteral("exit 0") << 0u;
    QTest::newRow("3") << QStringLiteral("exit 3") << 3u;
    // Exit codes have 8 bits here: 259 ends as 3, and is never taken for running.
    QTest::newRow("259") << QStringLiteral("exit 259") << 3u;
    // A process ended by a signal reports 128 plus the signal number, here 128 + 9 for SIGKILL.
    QTest::newRow("killed") << QStringLiteral("crash") << 137u;
}

void TestCProcess::reportsExitCodes()
{
    QFETCH(QString, arguments);
    QFETCH(quint32, exitCode);
    cProcess process(TestPeerProcess::programPath(), arguments);
    QVERIFY(!process.programUnavailable());
    QVERIFY(process.start());
    QVERIFY(process.processHandle() > 0);
    QCOMPARE(process.waitForExit(cProcess::infinite), cProcess::waitEnded);
    QVERIFY(!process.isRunning());
    QCOMPARE(process.exitCode(), exitCode);
    // Once the process has ended, pumping returns at once and there is nothing left to close.
    QCOMPARE(process.waitWhilePumping(), 0);
    QCOMPARE(process.closeMainWindow(), 0);
}

void TestCProcess::waitsAndClosesRunningProgram()
{
    cProcess process(TestPeerProcess::programPath(), QStringLiteral("sleep 120000"));
    QVERIFY(process.start());
    QVERIFY(process.isRunning());
    // While the process runs, exitCode() gives stillActive instead of a code, so callers must wait
    // or check isRunning() first.
    QCOMPARE(process.exitCode(), cProcess::stillActive);
    // A limit of 0 only looks at the state and returns without waiting.
    QCOMPARE(process.waitForExit(0), cProcess::waitTimeout);
    QCOMPARE(process.waitForInputIdle(0), cProcess::waitEnded);
    QCOMPARE(process.mainWindow(), WindowHandle(0));
    // The process has no window, yet the call counts 1 because it asks the process itself to end.
    // The exit code 128 + 15 below shows that this was done with SIGTERM.
    QCOMPARE(process.closeMainWindow(), 1);
    QCOMPARE(process.waitForExit(cProcess::infinite), cProcess::waitEnded);
    QCOMPARE(process.exitCode(), 128u + 15u);
}

void TestCProcess::waitWhilePumpingProcessesEvents()
{
    cProcess process(TestPeerProcess::programPath(), QStringLiteral("sleep 300"));
    bool timerFired = false;
    // A timer of 0 ms fires only when events are processed, so the flag proves that the wait did
    // so during the 300 ms.
    QTimer::singleShot(0, this, [&timerFired] { timerFired = true; });
    QVERIFY(process.start());
    QCOMPARE(process.waitWhilePumping(), 0);
    QVERIFY(!process.isRunning());
    QVERIFY(timerFired);
}

void TestCProcess::discardsOnlyInputOfRange()
{
    EventCounter counter;
    // The queue owns posted events and deletes them, so they must come from new.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::KeyPress));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::MouseButtonPress));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    cMessageQueue queue;
    // The key press is dropped, while the other two events are delivered during the call in the
    // order they were posted.
    QCOMPARE(queue.discardKeyboardMessages(), 0);
    QCOMPARE(counter.m_types, (QList<QEvent::Type> { QEvent::MouseButtonPress, QEvent::User }));

    counter.m_types.clear();
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::KeyRelease));
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::MouseMove));
    QCOMPARE(queue.discardMouseMessages(), 0);
    QCOMPARE(counter.m_types, QList<QEvent::Type> { QEvent::KeyRelease });

    counter.m_types.clear();
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    // With no paint event waiting, the call still delivers the user event.
    QCOMPARE(queue.pumpPaintMessages(), 0);
    QCOMPARE(counter.m_types, QList<QEvent::Type> { QEvent::User });
}

void TestCProcess::findsRunningProcessByNameOrPath()
{
    // A copy with a name of its own, so that peers of other tests running at the same time do not count.
    const QString name = QStringLiteral("FinoraPeer%1").arg(QCoreApplication::applicationPid());
    // Two folders hold the same file name, so a search by path can be told apart from a search by
    // name.
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("eins")));
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("zwei")));
    const QString program = m_sandbox.filePath(QStringLiteral("eins/") + name);
    const QString elsewhere = m_sandbox.filePath(QStringLiteral("zwei/") + name);
    QVERIFY(QFile::copy(TestPeerProcess::programPath(), program));
    QVERIFY(QFile::copy(TestPeerProcess::programPath(), elsewhere));

    QCOMPARE(findRunningProcess(name), ProcessHandle(0));
    cProcess process(program, QStringLiteral("sleep 120000"));
    QVERIFY(process.start());
    // The name is compared without regard to case.
    QCOMPARE(findRunningProcess(name.toLower()), process.processHandle());
    QCOMPARE(findRunningProcess(name.toUpper()), process.processHandle());
    QCOMPARE(findRunningProcess(program), process.processHandle());
    // This copy has the right name but is not the file that runs, so a full path must match the
    // folder too.
    QCOMPARE(findRunningProcess(elsewhere), ProcessHandle(0));
    // One extra letter must prevent the match; a common beginning is not enough.
    QCOMPARE(findRunningProcess(name + QStringLiteral("x")), ProcessHandle(0));
    QCOMPARE(findRunningProcess(QString()), ProcessHandle(0));

    QCOMPARE(process.closeMainWindow(), 1);
    QCOMPARE(process.waitForExit(cProcess::infinite), cProcess::waitEnded);
    QCOMPARE(findRunningProcess(name), ProcessHandle(0));
}

void TestCProcess::listsRunningProcesses()
{
    // The old entry must disappear, because the list is replaced and not extended.
    QStringList names { QStringLiteral("alt") };
    QVERIFY(listRunningProcesses(names));
    QVERIFY(!names.contains(QStringLiteral("alt")));
    // The test program itself is certain to be running, so its name must be found.
    QVERIFY(names.contains(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
    QVERIFY(!names.contains(QString()));
}

// Creates a QCoreApplication, which posted events, timers and applicationPid() rely on, without
// needing a display.
QTEST_GUILESS_MAIN(TestCProcess)
#include "tst_cprocess.moc"
