#include "singleinstanceguard.h"
#include "testsandbox.h"

#include <QFile>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTest>

class TestSingleInstanceGuard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void secondInstanceActivatesTheFirst();
    void otherApplicationNamesRunBeside();
    void leftoversOfADeadProcessDoNotBlock();
    void unusableRuntimeFolderLeavesItNonOperational();
    void socketIsForTheUserOnly();

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_runtime;
};

void TestSingleInstanceGuard::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_runtime = m_sandbox->runtimePath();
}

void TestSingleInstanceGuard::secondInstanceActivatesTheFirst()
{
    const QString name = QStringLiteral("Finora-Center 2026");
    SingleInstanceGuard first(name, m_runtime);
    QVERIFY(first.isOperational());
    QVERIFY(first.isPrimaryInstance());
    QSignalSpy started(&first, &SingleInstanceGuard::instanceStarted);

    {
        SingleInstanceGuard second(name, m_runtime);
        QVERIFY(second.isOperational());
        QVERIFY(!second.isPrimaryInstance());
    }
    QTRY_COMPARE(started.count(), 1);

    // The first stays primary for every later start.
    SingleInstanceGuard third(name, m_runtime);
    QVERIFY(!third.isPrimaryInstance());
    QTRY_COMPARE(started.count(), 2);
}

void TestSingleInstanceGuard::otherApplicationNamesRunBeside()
{
    SingleInstanceGuard thisYear(QStringLiteral("Finora-Center 2026"), m_runtime);
    SingleInstanceGuard nextYear(QStringLiteral("Finora-Center 2027"), m_runtime);
    QVERIFY(thisYear.isPrimaryInstance());
    QVERIFY(nextYear.isPrimaryInstance());
}

void TestSingleInstanceGuard::leftoversOfADeadProcessDoNotBlock()
{
    const QString name = QStringLiteral("Finora-Center 2026");
    // A lock file whose process no longer exists and a socket file nobody listens on, as a process
    // killed with SIGKILL leaves them.
    QFile lock(SingleInstanceGuard::lockFilePath(name, m_runtime));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nFinoraCenter\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QFile socket(SingleInstanceGuard::serverPath(name, m_runtime));
    QVERIFY(socket.open(QIODevice::WriteOnly));
    socket.close();

    SingleInstanceGuard guard(name, m_runtime);
    QVERIFY(guard.isOperational());
    QVERIFY(guard.isPrimaryInstance());
    QSignalSpy started(&guard, &SingleInstanceGuard::instanceStarted);
    SingleInstanceGuard second(name, m_runtime);
    QVERIFY(!second.isPrimaryInstance());
    QTRY_COMPARE(started.count(), 1);
}

void TestSingleInstanceGuard::unusableRuntimeFolderLeavesItNonOperational()
{
    // A file where the folder should be: nothing can be locked there.
    QVERIFY(m_sandbox->writeFile(QStringLiteral("kein-ordner"), "x"));
    SingleInstanceGuard guard(QStringLiteral("Finora-Center 2026"), m_sandbox->filePath(QStringLiteral("kein-ordner")));
    QVERIFY(!guard.isOperational());
    QVERIFY(guard.isPrimaryInstance());
}

void TestSingleInstanceGuard::socketIsForTheUserOnly()
{
    const QString name = QStringLiteral("Finora-Center 2026");
    SingleInstanceGuard guard(name, m_runtime);
    const QFileInfo socket(SingleInstanceGuard::serverPath(name, m_runtime));
    QVERIFY(socket.exists());
    QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
}

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
