#include "otheruser.h"
#include "otheruserprocess.h"
#include "patience.h"
#include "privatefolder.h"
#include "singleinstanceguard.h"
#include "testsandbox.h"
#include "withoutsystemruntime.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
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
    void initTestCase();
    void init();
    void cleanup();
    void secondInstanceActivatesTheFirst();
    void otherApplicationNamesRunBeside();
    void leftoversOfADeadProcessDoNotBlock();
    void unusableRuntimeFolderLeavesItNonOperational();
    void socketIsForTheUserOnly();
    void aStartOfAnotherUserIsNotCounted_data();
    void aStartOfAnotherUserIsNotCounted();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart_data();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart();

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_runtime;
    QList<std::pair<QByteArray, QByteArray>> m_environment;
    // What keeps the test from hiding the user's "/run/user/<uid>"; empty where nothing does.
    QString m_systemRuntimeInTheWay;
};

void TestSingleInstanceGuard::initTestCase()
{
    m_systemRuntimeInTheWay = hideSystemRuntimeFolders();
}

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
    // A lock file whose process no longer exists and a socket nobody listens on, as a process
    // killed with SIGKILL leaves them.
    QFile lock(SingleInstanceGuard::lockFilePath(name, m_runtime));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.write("999999999\nFinoraCenter\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    const int left = OtherUserProcess::listenAt(QFile::encodeName(SingleInstanceGuard::serverPath(name, m_runtime)));
    QVERIFY(left >= 0);
    ::close(left);
    QVERIFY(QFileInfo(SingleInstanceGuard::serverPath(name, m_runtime)).exists());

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

void TestSingleInstanceGuard::aStartOfAnotherUserIsNotCounted_data()
{
    QTest::addColumn<bool>("otherListens");
    QTest::newRow("another user knocks on the running hub") << false;
    QTest::newRow("another user listens where a start knocks") << true;
}

// A process of another user that reaches the hub's socket (it keeps root's powers over files, so the
// hub's private folder does not stop it) counts for nothing: its knock brings no window forward and is
// dropped at once, and a start that knocks gives a listener of that user nothing.
void TestSingleInstanceGuard::aStartOfAnotherUserIsNotCounted()
{
    QFETCH(bool, otherListens);
    const QString name = QStringLiteral("Finora-Center 2026");
    const QByteArray socket = QFile::encodeName(SingleInstanceGuard::serverPath(name, m_runtime));
    // The running hub: the guard itself, or (where the other user listens) its lock alone.
    std::unique_ptr<SingleInstanceGuard> running;
    QLockFile lock(SingleInstanceGuard::lockFilePath(name, m_runtime));
    if (otherListens)
        QVERIFY(lock.tryLock(0));
    else
        running = std::make_unique<SingleInstanceGuard>(name, m_runtime);
    int started = 0;
    if (running)
        connect(running.get(), &SingleInstanceGuard::instanceStarted, this, [&started] { ++started; });

    OtherUserProcess other([&](OtherUserProcess& self) {
        // A knock: the hub never says a word to it, so only the end of the connection may come.
        if (!otherListens)
            return OtherUserProcess::sendAndHear(socket, "a");
        return self.listenUntilReleased(socket);
    });
    if (!other.isStarted())
        QSKIP("Only a privileged user can act as another user.");

    if (otherListens) {
        QVERIFY(other.waitUntilReady());
        {
            // Finds the lock taken, knocks and finds nobody of its user: not the primary start all the same.
            SingleInstanceGuard second(name, m_runtime);
            QVERIFY(second.isOperational());
            QVERIFY(!second.isPrimaryInstance());
        }
        other.release();
        QVERIFY(other.hasEnded(true));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(other.hasEnded() || started > 0, Patience::untilItComes());
        QVERIFY(other.hasEnded());
    }
    QCOMPARE(other.exitCode(), 0);
    QCOMPARE(started, 0);
    if (running) {
        // The hub still counts a start of its own user.
        SingleInstanceGuard second(name, m_runtime);
        QVERIFY(!second.isPrimaryInstance());
        QTRY_COMPARE(started, 1);
    }
}

void TestSingleInstanceGuard::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("there");
    QTest::addColumn<int>("length");
    QTest::newRow("state folder there") << QStringLiteral("s") << true << 0;
    // A fresh account: neither the state folder nor the folders on its way are there yet.
    QTest::newRow("state folder and its parents missing") << QStringLiteral("neu/s") << false << 0;
    // A long home or host name: the socket's path leaves no room in a socket's address.
    QTest::newRow("state folder's path of 100 bytes") << QStringLiteral("lang-") << true << 100;
}

// Without $XDG_RUNTIME_DIR (su, sudo -i, cron) Qt's runtime location is "runtime-<user>" in the shared
// temporary folder, which another user may have made first; and what another user made there under the
// guard's names would keep the hub from starting. Neither plays a part: the second start finds the
// first in the hub's folder of the user's runtime folder (without /run/user/<uid> of the user's own:
// the folder named after the machine in the user's state folder, as a home may be shared by machines),
// also in a fresh account and with a long home or host name.
void TestSingleInstanceGuard::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart()
{
    QFETCH(QString, state);
    QFETCH(bool, there);
    QFETCH(int, length);
    if (!m_systemRuntimeInTheWay.isEmpty())
        QSKIP(qPrintable(m_systemRuntimeInTheWay));
    for (const char* name : { "XDG_RUNTIME_DIR", "TMPDIR", "XDG_STATE_HOME", "HOME" })
        m_environment.append({ QByteArray(name), qgetenv(name) });
    const QString shared = m_sandbox->filePath(QStringLiteral("geteilt"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString base = m_runtime + QLatin1Char('/');
    state = base + state.leftJustified(length - int(QFile::encodeName(base).size()), QLatin1Char('x'));
    QVERIFY(!QFileInfo::exists(state));
    if (there)
        QVERIFY(QDir().mkpath(state));
    const QString folder = state + QStringLiteral("/finora-run-") + QString::fromLatin1(PrivateFolder::hostName())
        + QStringLiteral("/finora-hub");
    // The hub's folder alone is longer than a socket's address may be.
    if (length > 0)
        QVERIFY2(QFile::encodeName(folder).size() > 107, qPrintable(folder));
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

    QVERIFY2(QFile::exists(SingleInstanceGuard::lockFilePath(name, folder)), qPrintable(folder));
    QVERIFY(QDir(QFile::decodeName(qtRuntime)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    // What the rule made on the way is the user's alone.
    struct stat status
    { };
    if (!there) {
        QCOMPARE(::stat(QFile::encodeName(base + QStringLiteral("neu")).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    }
}

QTEST_GUILESS_MAIN(TestSingleInstanceGuard)
#include "tst_singleinstanceguard.moc"
