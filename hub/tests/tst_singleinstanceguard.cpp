#include "otheruser.h"
#include "privatefolder.h"
#include "singleinstanceguard.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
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
    void cleanup();
    void secondInstanceActivatesTheFirst();
    void otherApplicationNamesRunBeside();
    void leftoversOfADeadProcessDoNotBlock();
    void unusableRuntimeFolderLeavesItNonOperational();
    void socketIsForTheUserOnly();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart();

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_runtime;
    QList<std::pair<QByteArray, QByteArray>> m_environment;
};

void TestSingleInstanceGuard::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_runtime = m_sandbox->runtimePath();
}

void TestSingleInstanceGuard::cleanup()
{
    for (const auto& [name, value] : std::as_const(m_environment))
        qputenv(name.constData(), value);
    m_environment.clear();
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

// Without $XDG_RUNTIME_DIR (su, sudo -i, cron) Qt's runtime location is "runtime-<user>" in the shared
// temporary folder, which another user may have made first; and what another user made there under the
// guard's names would keep the hub from starting. Neither plays a part: the second start finds the
// first in the hub's folder of the user's runtime folder (without /run/user/<uid> of the user's own:
// the folder named after the machine in the user's state folder, as a home may be shared by machines).
void TestSingleInstanceGuard::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart()
{
    for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR", "XDG_STATE_HOME", "HOME" })
        m_environment.append({ QByteArray(name), qgetenv(name) });
    const QString shared = m_sandbox->filePath(QStringLiteral("geteilt"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    // Short, so that the socket's name stays within the platform's 107 bytes.
    const QString state = m_runtime + QStringLiteral("/s");
    QVERIFY(QDir().mkpath(state));
    qputenv("HOME", QFile::encodeName(m_runtime));
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));

    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user != nullptr);
    const QByteArray qtRuntime
        = QFile::encodeName(shared + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name));
    const QString name = QStringLiteral("Finora-Center 2026");
    const bool planted = asOtherUser([&] {
        ::mkdir(qtRuntime.constData(), 0700);
        ::mkdir(QFile::encodeName(SingleInstanceGuard::lockFilePath(name, shared)).constData(), 0700);
        ::mkdir(QFile::encodeName(SingleInstanceGuard::serverPath(name, shared)).constData(), 0700);
    });
    if (!planted)
        QSKIP("Only a privileged user can act as another user.");
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());

    SingleInstanceGuard first(name);
    QVERIFY(first.isOperational());
    QVERIFY(first.isPrimaryInstance());
    QSignalSpy started(&first, &SingleInstanceGuard::instanceStarted);
    {
        SingleInstanceGuard second(name);
        QVERIFY(second.isOperational());
        QVERIFY(!second.isPrimaryInstance());
    }
    QVERIFY(started.wait(5000));

    QString runtime = QStringLiteral("/run/user/%1").arg(::geteuid());
    struct stat status
    { };
    if (::lstat(QFile::encodeName(runtime).constData(), &status) != 0 || !S_ISDIR(status.st_mode)
        || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0)
        runtime = state + QStringLiteral("/finora-run-") + QString::fromLatin1(PrivateFolder::hostName());
    QVERIFY2(QFile::exists(SingleInstanceGuard::lockFilePath(name, runtime + QStringLiteral("/finora-hub"))),
        qPrintable(runtime));
    QVERIFY(QDir(QFile::decodeName(qtRuntime)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
