#include "singleinstanceguard.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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
    void noRuntimeFolderMeansAFolderOfTheUsersOwn();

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

void TestSingleInstanceGuard::noRuntimeFolderMeansAFolderOfTheUsersOwn()
{
    const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tempBefore = qgetenv("TMPDIR");
    const QByteArray homeBefore = qgetenv("HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", runtimeBefore);
        qputenv("TMPDIR", tempBefore);
        qputenv("HOME", homeBefore);
    });
    // A home whose path leaves room for the socket's name within the platform's 107 bytes.
    qputenv("HOME", QFile::encodeName(m_runtime));
    // No runtime folder to be had: XDG_RUNTIME_DIR names a file, and so does Qt's own fallback in
    // the temporary folder.
    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user != nullptr);
    QVERIFY(m_sandbox->writeFile(QStringLiteral("kein-laufzeitordner"), "x"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("geteilt/runtime-") + QString::fromLocal8Bit(user->pw_name), "x"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_sandbox->filePath(QStringLiteral("kein-laufzeitordner"))));
    qputenv("TMPDIR", QFile::encodeName(m_sandbox->filePath(QStringLiteral("geteilt"))));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());

    // What another user of the machine could have made first in the shared temporary folder.
    const QString name = QStringLiteral("Finora-Center 2026");
    const QString shared = QDir::tempPath();
    QVERIFY(QDir().mkpath(SingleInstanceGuard::lockFilePath(name, shared)));
    QVERIFY(QDir().mkpath(SingleInstanceGuard::serverPath(name, shared)));

    SingleInstanceGuard first(name);
    QVERIFY(first.isOperational());
    QVERIFY(first.isPrimaryInstance());
    const QString folder = SingleInstanceGuard::fallbackRuntimeFolder();
    QVERIFY(!folder.startsWith(shared));
    QVERIFY(QFile::exists(SingleInstanceGuard::lockFilePath(name, folder)));
    struct stat status
    { };
    QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    QVERIFY(S_ISDIR(status.st_mode));
    QCOMPARE(status.st_uid, ::geteuid());
    QCOMPARE(status.st_mode & 0777, 0700u);

    QSignalSpy started(&first, &SingleInstanceGuard::instanceStarted);
    SingleInstanceGuard second(name);
    QVERIFY(second.isOperational());
    QVERIFY(!second.isPrimaryInstance());
    QVERIFY(started.wait(5000));
}

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
