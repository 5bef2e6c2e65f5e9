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
    void noRuntimeFolderMeansAFolderOfTheUsersOwn();
    void fallbackFolderMustBeTheUsersOwn_data();
    void fallbackFolderMustBeTheUsersOwn();

private:
    // Leaves the process without a runtime folder to be had; cleanup() gives the environment back.
    [[nodiscard]] bool takeAwayTheRuntimeFolder();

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

bool TestSingleInstanceGuard::takeAwayTheRuntimeFolder()
{
    for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR", "HOME" })
        m_environment.append({ QByteArray(name), qgetenv(name) });
    // A home whose path leaves room for the socket's name within the platform's 107 bytes.
    qputenv("HOME", QFile::encodeName(m_runtime));
    // XDG_RUNTIME_DIR names a file, and so does Qt's own fallback in the temporary folder.
    const passwd* user = ::getpwuid(::geteuid());
    if (user == nullptr || !m_sandbox->writeFile(QStringLiteral("kein-laufzeitordner"), "x")
        || !m_sandbox->writeFile(QStringLiteral("geteilt/runtime-") + QString::fromLocal8Bit(user->pw_name), "x"))
        return false;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_sandbox->filePath(QStringLiteral("kein-laufzeitordner"))));
    qputenv("TMPDIR", QFile::encodeName(m_sandbox->filePath(QStringLiteral("geteilt"))));
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty();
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
    QVERIFY(takeAwayTheRuntimeFolder());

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

void TestSingleInstanceGuard::fallbackFolderMustBeTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");
    QTest::newRow("another owner's folder") << "owner" << false;
    QTest::newRow("a link to a folder of the user's") << "link" << false;
    QTest::newRow("the user's folder, open to others") << "open" << true;
}

// What may stand at the fallback folder's place before the hub starts: only a folder of the user's
// own is taken, and closed to everybody else first.
void TestSingleInstanceGuard::fallbackFolderMustBeTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    QVERIFY(takeAwayTheRuntimeFolder());
    const QString folder = SingleInstanceGuard::fallbackRuntimeFolder();
    QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
    const QByteArray path = QFile::encodeName(folder);
    // Where the lock would go when the place were taken as it is.
    QString lockFolder = folder;
    if (kind == QLatin1String("link")) {
        lockFolder = m_sandbox->filePath(QStringLiteral("verweisziel"));
        QVERIFY(QDir().mkpath(lockFolder));
        QCOMPARE(::chmod(QFile::encodeName(lockFolder).constData(), 0700), 0);
        QVERIFY(QFile::link(lockFolder, folder));
    } else {
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
        QCOMPARE(::chmod(path.constData(), kind == QLatin1String("open") ? 0777 : 0700), 0);
        if (kind == QLatin1String("owner")) {
            const passwd* nobody = ::getpwnam("nobody");
            QVERIFY(nobody != nullptr);
            if (::chown(path.constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                QSKIP("This user cannot give a folder to another user.");
        }
    }

    const QString name = QStringLiteral("Finora-Center 2026");
    SingleInstanceGuard guard(name);
    QCOMPARE(guard.isOperational(), taken);
    QVERIFY(guard.isPrimaryInstance());
    QCOMPARE(QFileInfo::exists(SingleInstanceGuard::lockFilePath(name, lockFolder)), taken);
    if (taken) {
        struct stat status
        { };
        QCOMPARE(::lstat(path.constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, 0700u);
    }
}

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
