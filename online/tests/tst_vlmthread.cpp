/*
 * Checks that threads appear in the shared registry while they run and leave it again after a stop
 * request or a termination. The registry belongs to the whole process, and the tests expect to
 * find it empty, so each one has to end or remove its threads. A name in the registry serves as
 * the sign that a thread is really running, because start() returns earlier. The last test covers
 * the directory symbols that a thread copies when it is constructed.
 */
#include "vlmthread.h"
#include "vlmthreadmanager.h"
#include "yrnfilename.h"

#include <QSignalSpy>
#include <QTest>

#include <atomic>

namespace {

// Runs until asked to stop.
class LoopingThread : public VLMThread
{
public:
    explicit LoopingThread(const QString& name)
        : VLMThread(name)
    { }
    // Atomic because the hook may run in another thread than the one that reads the count.
    std::atomic<int> stopHooks { 0 };

protected:
    void worker() override
    {
        // The short sleep keeps the loop from occupying a processor core and still lets it notice
        // a stop request quickly.
        while (!isStopRequested())
            QThread::msleep(5);
    }
    void onStopRequested() override { ++stopHooks; }
};

void startAndWaitForRegistration(VLMThread& thread)
{
    thread.start();
    QTRY_VERIFY(VLMThreadManager::instance()->runningThreadNames().contains(thread.name()));
}

} // namespace

class TestVLMThread : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyRegistry()
    {
        VLMThreadManager* manager = VLMThreadManager::instance();
        QCOMPARE(manager->runningThreadNames(), QString());
        // With nothing registered there is nothing to stop, hence false, while the wait succeeds
        // even with a limit of 0.
        QVERIFY(!manager->stopAll());
        QVERIFY(manager->waitForAll(0, true));
    }

    void registersWhileRunningAndStopsCooperatively()
    {
        LoopingThread first(QStringLiteral("A"));
        LoopingThread second(QStringLiteral("B"));
        QCOMPARE(first.objectName(), QStringLiteral("VLMThread"));
        startAndWaitForRegistration(first);
        startAndWaitForRegistration(second);
        const QString names = VLMThreadManager::instance()->runningThreadNames();
        // Either order is accepted, so the registry need not keep the order of starting.
        QVERIFY2(names == QLatin1String("A,B") || names == QLatin1String("B,A"), qPrintable(names));

        // A worker that does not end keeps the wait from succeeding.
        QVERIFY(!VLMThreadManager::instance()->waitForAll(120, true));

        QVERIFY(VLMThreadManager::instance()->stopAll());
        QVERIFY(first.isStopRequested());
        QCOMPARE(first.stopHooks.load(), 1);
        // Both threads are local objects, and a QThread must not be destroyed while it runs, so
        // they have to end before the function does.
        QVERIFY(VLMThreadManager::instance()->waitForAll(10000, false));
        QCOMPARE(VLMThreadManager::instance()->runningThreadNames(), QString());
    }

    void addAndRemoveAreIdempotent()
    {
        LoopingThread thread(QStringLiteral("Solo"));
        VLMThreadManager* manager = VLMThreadManager::instance();
        // Entered by hand without a start, so this tests the registry alone. The second add gives
        // no double name, and the second remove finds nothing.
        manager->add(&thread);
        manager->add(&thread);
        QCOMPARE(manager->runningThreadNames(), QStringLiteral("Solo"));
        manager->remove(&thread);
        manager->remove(&thread);
        QCOMPARE(manager->runningThreadNames(), QString());
    }

    void terminateBeforeRunDoesNothing()
    {
        LoopingThread thread(QStringLiteral("Idle"));
        QSignalSpy terminated(&thread, &VLMThread::terminated);
        thread.terminate();
        QCOMPARE(terminated.count(), 0);
        QVERIFY(!thread.isRunning());
    }

    void terminateThroughQThreadIsReported()
    {
        // QThread::terminate is not virtual: ended through a QThread pointer, the worker is still
        // reported as terminated once and leaves the registry.
        LoopingThread thread(QStringLiteral("Hanging"));
        QSignalSpy terminated(&thread, &VLMThread::terminated);
        startAndWaitForRegistration(thread);
        QThread* plain = &thread;
        plain->terminate();
        QVERIFY(plain->wait(5000));
        QTRY_COMPARE(terminated.count(), 1);
        QTRY_COMPARE(VLMThreadManager::instance()->runningThreadNames(), QString());
        // The thread has already ended, so another call must not report it a second time.
        thread.terminate();
        QCOMPARE(terminated.count(), 1);
    }

    void keepsCreatorsDirectorySymbols()
    {
        // The symbol changes after the construction, yet the thread still answers /before.
        YRNFileName::getGlobalFileEnvironment().setSymbol("WORKERTEST", "/before");
        LoopingThread thread(QStringLiteral("Env"));
        YRNFileName::getGlobalFileEnvironment().setSymbol("WORKERTEST", "/after");
        QCOMPARE(thread.fileEnvironment().getSymbol("WORKERTEST"), std::string("/before"));
        // The process-wide environment is not rolled back by the worker's copy.
        thread.start();
        // The request may come before the worker has reached its loop. It must not get lost, or
        // the wait below would time out.
        thread.stop();
        QVERIFY(thread.wait(10000));
        QCOMPARE(YRNFileName::getGlobalFileEnvironment().getSymbol("WORKERTEST"), std::string("/after"));
    }
};

QTEST_GUILESS_MAIN(TestVLMThread)
#include "tst_vlmthread.moc"
