/*
 * Runs VLMSkyhop with a real updater process and checks return codes, status texts, signals and
 * what happens when a check hangs or the updater is missing. A test sets the exit code and run
 * time, starts a check and then either waits for the finished signal or takes the returned code.
 * The updater writes its arguments to a record file, which shows which runs took place and in
 * which order. Environment and configuration values are process-wide, so they are set again before
 * each test. Starts handed to the platform are caught by a recorder.
 */
#include "cconfiguration.h"
#include "checkversionbackgroundthread.h"
#include "skyhoptesthelpers.h"
#include "startrecorder.h"
#include "vlmskyhop.h"
#include "vlmthreadmanager.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace {

// Lets each test work with an object of its own instead of the shared instance, so status and
// check thread start fresh. It also makes the wait limits accessible and can replace an updater
// run by an exception.
class TestableSkyhop : public VLMSkyhop
{
public:
    // Far more than an updater without sleep needs, so only tests that lower a limit run into one.
    TestableSkyhop() { setWaitLimits(10000, 10000, 10000); }
    using VLMSkyhop::setWaitLimits;
    // Read in the worker thread during a background check, so it has to be set before the check
    // starts.
    bool throwOnRun = false;

    // Throws before any process is started, so the exception leaves through the thread that asked
    // for the run.
    int runUpdater(const QStringList& arguments, bool wait, bool detached) override
    {
        if (throwOnRun)
            throw std::runtime_error("updater broke");
        return VLMSkyhop::runUpdater(arguments, wait, detached);
    }
};

} // namespace

class TestVLMSkyhop : public QObject
{
    Q_OBJECT

private:
    // Kept apart from m_sandbox because the shared configuration lives for the whole run, while
    // the other folder is replaced for each test.
    std::unique_ptr<TestSandbox> m_configurationSandbox;
    std::unique_ptr<TestSandbox> m_sandbox;

    QString recordPath() const { return m_sandbox->filePath(QStringLiteral("record.txt")); }
    // Runs append their lines, so the order of the list is the order of the runs. Tests that look
    // at the last entries rely on this.
    QStringList recordedRuns() const
    {
        return QString::fromUtf8(m_sandbox->readFile(QStringLiteral("record.txt")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_configurationSandbox = std::make_unique<TestSandbox>();
        QVERIFY(SkyhopTest::initConfiguration(*m_configurationSandbox));
    }

    void cleanupTestCase() { m_configurationSandbox.reset(); }

    void init()
    {
        m_sandbox = std::make_unique<TestSandbox>();
        // Checked first and with the path as message, so a missing updater is recognised at once
        // and not by some later timeout.
        QVERIFY2(QFileInfo::exists(SkyhopTest::standInPath()), qPrintable(SkyhopTest::standInPath()));
        QVERIFY(SkyhopTest::prepareProgramFolder(*m_sandbox));
        // The path changes with each sandbox, and an updater takes over the value that is set when
        // it starts.
        qputenv("FINORA_STANDIN_RECORD", recordPath().toUtf8());
        SkyhopTest::setExitCode(0);
        SkyhopTest::setSleep(0);
        // Switches the automatic check off again, as checkAtStartMarksOncePerDay leaves it on.
        cConfiguration::instance().setLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 0);
    }

    void cleanup()
    {
        qunsetenv("FINORA_STANDIN_RECORD");
        m_sandbox.reset();
    }

    void statusTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // The hint on connection and firewall goes with 6, 24 and 98. The one on the alternative
        // download mode follows only the two download errors, 6 and 24.
        const QString hint1 = QStringLiteral("<p>Bitte prüfen Sie Ihre Internetverbindung und<br>die Einstellungen "
                                             "Ihrer Sicherheitssoftware (z.B. Firewall).</p>");
        const QString hint2 = QStringLiteral("<p>Eventuell hilft es, den alternativen Download-Modus zu verwenden "
                                             "(Optionen: Internet/Konfiguration).</p>");
        // Codes 0, 3, 99 and 107 have no text, so callers must cope with an empty explanation.
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("3") << 3 << QString();
        QTest::newRow("4") << 4 << QStringLiteral("Das Update konnte nicht erfolgreich ausgeführt werden.");
        QTest::newRow("6") << 6
                           << QStringLiteral("Die Updatedateien konnten nicht fehlerfrei geladen werden.") + hint1
                + hint2;
        QTest::newRow("24") << 24
                            << QStringLiteral("Die Updatedateien konnten nicht fehlerfrei geladen werden.") + hint1
                + hint2;
        QTest::newRow("91") << 91 << QStringLiteral("Das Online Update kann nicht gestartet werden.");
        QTest::newRow("98") << 98
                            << QStringLiteral(
                                   "Die Versionsprüfung läuft noch, es gibt noch keine Antwort vom Updateserver.")
                + hint1;
        QTest::newRow("99") << 99 << QString();
        QTest::newRow("107") << 107 << QString();
    }

    void statusTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(VLMSkyhop::statusText(code), text);
    }

    void usability()
    {
        TestableSkyhop skyhop;
        QVERIFY(skyhop.isUsable());
        // The same object turns unusable after this, so isUsable() looks at the current state of
        // the folder and does not keep an earlier answer.
        QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("program/Skyhop.exe"))));
        QVERIFY(!skyhop.isUsable());
        // Without the updater this gives 0, the same code as for a current version.
        QCOMPARE(skyhop.runCheck(), 0);
        QVERIFY(!skyhop.showConfiguration());
        // Starts at 5 so that the 0 afterwards shows that the argument is set even when nothing
        // ran.
        int days = 5;
        QCOMPARE(skyhop.runOfflineCheck(days), 99);
        QCOMPARE(days, 0);
        // A check started anyway cannot start the updater.
        QSignalSpy finished(&skyhop, &VLMSkyhop::backgroundCheckFinished);
        skyhop.startVersionCheck(0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // The failed start is reported through the worker and the finished signal. 91 is the code
        // whose text says that the update cannot be started.
        QCOMPARE(skyhop.status(), 91);
    }

    void checkAtStartMarksOncePerDay()
    {
        TestableSkyhop skyhop;
        // Counts the calls that set no mark: 1 with the automatic check off, still 1 when the mark
        // is written, 2 after the repeated call on the same day.
        QSignalSpy triggered(&skyhop, &SkyhopBase::triggerNextCheck);
        // Automatic check off, nothing recorded: no mark, no new version.
        skyhop.checkAtStart();
        QCOMPARE(triggered.count(), 1);
        QVERIFY(!skyhop.isNewVersionAvailable());

        cConfiguration::instance().setLong(QStringLiteral("Start"), QStringLiteral("VersionCheckEvery"), 1);
        skyhop.checkAtStart();
        QCOMPARE(triggered.count(), 1);
        QVERIFY(skyhop.isNewVersionAvailable());
        QCOMPARE(skyhop.daysSinceLastCheck(), 0);
        // Read directly because the getter would hide in which form the date is stored.
        const QByteArray statistics = m_sandbox->readFile(QStringLiteral("common/statistics.ini"));
        QVERIFY(
            statistics.contains("LastCheck=" + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1()));

        // Same day again: no new mark.
        skyhop.checkAtStart();
        QCOMPARE(triggered.count(), 2);
    }

    void backgroundCheck_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("triggers");
        // Of the three outcomes only a current version sends triggerNextCheck. markNextCheck comes
        // once in every row.
        QTest::newRow("current") << 0 << 1;
        QTest::newRow("new version") << 2 << 0;
        QTest::newRow("download failed") << 6 << 0;
    }

    void backgroundCheck()
    {
        QFETCH(int, exitCode);
        QFETCH(int, triggers);
        SkyhopTest::setExitCode(exitCode);
        TestableSkyhop skyhop;
        // The spies are connected before the start, or signals sent early would be missed.
        QSignalSpy finished(&skyhop, &VLMSkyhop::backgroundCheckFinished);
        QSignalSpy marked(&skyhop, &SkyhopBase::markNextCheck);
        QSignalSpy triggered(&skyhop, &SkyhopBase::triggerNextCheck);
        // With a wait of 0 the call returns at once, and 98 says that the check is still running.
        QCOMPARE(skyhop.startVersionCheck(0), 98);
        QVERIFY(skyhop.checkThread());
        // A second start while one runs changes nothing.
        CheckVersionBackgroundThread* running = skyhop.checkThread();
        QCOMPARE(skyhop.startVersionCheck(0), 98);
        QCOMPARE(skyhop.checkThread(), running);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(skyhop.status(), exitCode);
        // After the end this hands out the stored result, so a wait of 0 is enough.
        QCOMPARE(skyhop.waitForVersionCheck(0), exitCode);
        QCOMPARE(marked.count(), 1);
        QCOMPARE(triggered.count(), triggers);
        QVERIFY(!skyhop.checkThread());
        QCOMPARE(recordedRuns(), QStringList { QStringLiteral("-check -auto -h") });
        // The thread may leave the registry a little after the finished signal, so this is
        // retried.
        QTRY_COMPARE(VLMThreadManager::instance()->runningThreadNames(), QString());
    }

    void backgroundCheckWithWait()
    {
        SkyhopTest::setExitCode(2);
        TestableSkyhop skyhop;
        // With a wait the call itself returns the outcome, here 2 in place of 98.
        QCOMPARE(skyhop.startVersionCheck(20), 2);
    }

    void updaterThatDoesNotEndIsStopped()
    {
        SkyhopTest::setSleep(20000);
        TestableSkyhop skyhop;
        // The updater sleeps for 20 seconds, far beyond the lowered limits of 300. The worker
        // gives up on it, and the status stays at 98, the code for a missing answer.
        skyhop.setWaitLimits(10000, 300, 300);
        QSignalSpy finished(&skyhop, &VLMSkyhop::backgroundCheckFinished);
        skyhop.startVersionCheck(0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(skyhop.status(), 98);
    }

    void quittingEndsAHangingCheck()
    {
        // The updater would take a minute; going away ends it within a few seconds.
        SkyhopTest::setSleep(60000);
        QElapsedTimer elapsed;
        {
            TestableSkyhop skyhop;
            // The second limit is as long as the updater's sleep, so it is the destructor that has
            // to end the check early.
            skyhop.setWaitLimits(10000, 60000, 300);
            skyhop.startVersionCheck(0);
            // The record file proves that the process is running. Without this wait the object
            // could go away before the start, and the test would measure nothing.
            QTRY_VERIFY(QFileInfo::exists(recordPath()));
            elapsed.start();
        }
        // The block has destroyed skyhop, so the time is mainly that of its destructor. 20 seconds
        // leave room for a slow machine and are still far below the 60 of the updater.
        QVERIFY2(elapsed.elapsed() < 20000, qPrintable(QString::number(elapsed.elapsed())));
        QTRY_COMPARE(VLMThreadManager::instance()->runningThreadNames(), QString());
    }

    void exceptionInTheWorkerIsLogged()
    {
        TestableSkyhop skyhop;
        skyhop.throwOnRun = true;
        QSignalSpy finished(&skyhop, &VLMSkyhop::backgroundCheckFinished);
        skyhop.startVersionCheck(0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        // The exception does not swallow the finished signal, so whoever waits for it still gets
        // an answer, with 3 as the code.
        QCOMPARE(skyhop.status(), 3);
        const QByteArray log = m_sandbox->readFile(QStringLiteral("logs/AppErrors.log"));
        QVERIFY2(log.contains(": Exception in CheckVersionBackgroundThread::run\r\n"), log.constData());
    }

    void offlineCheckAndDueCheck()
    {
        // A code above 100 carries a number of days: 107 comes back as 99, with days set to 107 -
        // 100 = 7.
        SkyhopTest::setExitCode(107);
        TestableSkyhop skyhop;
        int days = 0;
        QCOMPARE(skyhop.runOfflineCheck(days), 99);
        QCOMPARE(days, 7);
        // Seven days are not over a limit of 7, so only the offline check runs and the answer is
        // 0. Together with the call before, that makes two runs. With a limit of 6 the real check
        // follows.
        QCOMPARE(skyhop.checkIfDue(7), 0);
        QCOMPARE(recordedRuns().size(), 2);
        // Over the limit the check runs (and answers the stand-in's code).
        QCOMPARE(skyhop.checkIfDue(6), 107);
        QCOMPARE(recordedRuns().last(), QStringLiteral("-check -auto -t"));
        SkyhopTest::setExitCode(5);
        // A code such as 5 carries no days and is passed on unchanged.
        QCOMPARE(skyhop.runOfflineCheck(days), 5);
        QCOMPARE(days, 7);
        QCOMPARE(skyhop.runCheckWithNotify(), 5);
        QVERIFY(skyhop.showConfiguration());
        // Nothing waits before this comparison, so showConfiguration() may return only after its
        // updater has written the line.
        QCOMPARE(recordedRuns().mid(recordedRuns().size() - 3),
            (QStringList { QStringLiteral("-offlinecheck -auto"), QStringLiteral("-check -auto -h -notify"),
                QStringLiteral("-config -t") }));
    }

    void startUpdateAndCloseStartsDetachedAndClosesTheMainWindow()
    {
        TestableSkyhop skyhop;
        StartRecorder recorder;
        QMainWindow window;
        // Shown first, as the later check for an invisible window would otherwise pass by itself.
        window.show();
        QVERIFY(skyhop.startUpdateAndClose());
        QCOMPARE(recorder.count(), 1);
        QCOMPARE(recorder.last().kind, CrossPlatformApi::StartRequest::ShellExecute);
        QCOMPARE(recorder.last().target, m_sandbox->filePath(QStringLiteral("program/Skyhop.exe")));
        QCOMPARE(recorder.last().arguments, (QStringList { QStringLiteral("-update"), QStringLiteral("-auto") }));
        QTRY_VERIFY(!window.isVisible());

        // Makes the platform report a failed start, which has to reach the caller.
        recorder.setResult(false);
        QVERIFY(!skyhop.startUpdateAndClose());
    }

    void launchAutoUpdateUsesThePlatform()
    {
        TestableSkyhop skyhop;
        StartRecorder recorder;
        QVERIFY(skyhop.launchAutoUpdate());
        QCOMPARE(recorder.last().arguments, (QStringList { QStringLiteral("-update"), QStringLiteral("-auto") }));
        QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("program/Skyhop.exe"))));
        QVERIFY(!skyhop.launchAutoUpdate());
        QVERIFY(!skyhop.startUpdateAndClose());
        // Still the one request from above: without the program file neither call gets as far as
        // the platform.
        QCOMPARE(recorder.count(), 1);
    }
};

QTEST_MAIN(TestVLMSkyhop)
#include "tst_vlmskyhop.moc"
