// ctest-labels: fault
// The test sandbox itself: every test stands on it leaving nothing behind and working wherever the
// temporary folder is.
#include "patience.h"
#include "testsandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Sets a variable for the lifetime of the object and puts the previous value back afterwards.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_previous = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_previous)
            qputenv(m_name, *m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_previous;
};

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Started with this variable set, the program makes a sandbox, writes its runtime folder as a line
// and waits until it is killed: a test program that crashes or hits its time-out.
constexpr char holderVariable[] = "FINORA_TEST_SANDBOX_HOLDER";

int holdSandbox(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    TestSandbox sandbox;
    if (!sandbox.isValid())
        return 1;
    std::printf("%s\n", QFile::encodeName(sandbox.runtimePath()).constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) { }
    // Ending on its own would tidy up: the sandbox is never destroyed.
    std::_Exit(0);
}

// A test program alive with a sandbox of its own, started with the environment given.
class SandboxHolder
{
public:
    explicit SandboxHolder(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcessEnvironment holder = environment;
        holder.insert(QString::fromLatin1(holderVariable), QStringLiteral("1"));
        m_process.setProcessEnvironment(holder);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(), QStringList());
    }
    ~SandboxHolder() { kill(); }
    SandboxHolder(const SandboxHolder&) = delete;
    SandboxHolder& operator=(const SandboxHolder&) = delete;

    // The runtime folder of its sandbox, once it is made; empty when the program did not get there.
    QString runtimePath()
    {
        m_process.waitForStarted(Patience::untilItComes());
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running)
            m_process.waitForReadyRead(Patience::untilItComes());
        return QFile::decodeName(m_process.readLine().trimmed());
    }
    // Ends the program as a crash or the time-out does: at once, without tidying up.
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(Patience::untilItComes());
    }

private:
    QProcess m_process;
};

// The lock file of a sandbox's runtime folder, held open (not locked) from while its program lives.
// The sandbox of any process that removes the folder of an ended program holds this lock until the
// folder and its root are gone, so whoever takes it after that finds them gone.
class RuntimeFolderLock
{
public:
    explicit RuntimeFolderLock(const QString& runtimeFolder)
        : m_descriptor(::open(QFile::encodeName(runtimeFolder + QStringLiteral("/.finora-sandbox.lock")).constData(),
            O_RDONLY | O_NOFOLLOW | O_CLOEXEC))
    { }
    ~RuntimeFolderLock()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    RuntimeFolderLock(const RuntimeFolderLock&) = delete;
    RuntimeFolderLock& operator=(const RuntimeFolderLock&) = delete;

    bool isOpen() const { return m_descriptor >= 0; }
    // Waits until no sandbox holds the lock any more, then holds it.
    bool take() { return m_descriptor >= 0 && ::flock(m_descriptor, LOCK_EX) == 0; }

private:
    int m_descriptor;
};

} // namespace

class TestTestSandbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overlappingSandboxesLeaveNothing();
    void settingsOfEachSandboxStayInIt();
    void socketsFitBelowALongTemporaryFolder();
    void sandboxOfAChildProcessNestsItsRuntimeFolder();
    void runtimeFolderOfAnEndedProgramIsRemoved_data();
    void runtimeFolderOfAnEndedProgramIsRemoved();
};

void TestTestSandbox::overlappingSandboxesLeaveNothing()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(temporary.path()));

    auto first = std::make_unique<TestSandbox>();
    QVERIFY(first->isValid());
    // The next one is made before the last one goes, as a test's init() does with a member.
    auto second = std::make_unique<TestSandbox>();
    QVERIFY(second->isValid());
    QCOMPARE(QFileInfo(second->root()).absolutePath(), temporary.path());
    QCOMPARE(qEnvironmentVariable("TMPDIR"), second->tempPath());
    QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), second->runtimePath());

    const QString firstRuntime = first->runtimePath();
    first.reset();
    QVERIFY(!QFileInfo::exists(firstRuntime));
    // The newer one still is the world of the process, and whole.
    QCOMPARE(qEnvironmentVariable("TMPDIR"), second->tempPath());
    QVERIFY(QFileInfo(second->home()).isDir());
    QVERIFY(second->writeFile(QStringLiteral("daten/datei.txt"), "Inhalt"));

    const QString secondRuntime = second->runtimePath();
    second.reset();
    QCOMPARE(entriesOf(temporary.path()), QStringList());
    QVERIFY(!QFileInfo::exists(secondRuntime));
    QCOMPARE(qEnvironmentVariable("TMPDIR"), temporary.path());
}

void TestTestSandbox::settingsOfEachSandboxStayInIt()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(temporary.path()));

    for (int round = 0; round < 2; ++round) {
        TestSandbox sandbox;
        QVERIFY(sandbox.isValid());
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.setValue(QStringLiteral("FileDialog/lastVisited"), sandbox.home());
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
        QVERIFY2(settings.fileName().startsWith(sandbox.root() + QLatin1Char('/')), qPrintable(settings.fileName()));
    }
    QCOMPARE(entriesOf(temporary.path()), QStringList());
}

void TestTestSandbox::socketsFitBelowALongTemporaryFolder()
{
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString longFolder = temporary.filePath(QStringLiteral("ein-recht-langer-temporaerer-ordner-wie-auf-ci"));
    QVERIFY(QDir().mkpath(longFolder));
    const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(longFolder));

    QString runtime;
    {
        TestSandbox sandbox;
        QVERIFY(sandbox.isValid());
        runtime = sandbox.runtimePath();
        QVERIFY(!runtime.startsWith(sandbox.root()));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(runtime).permissions() & others, QFileDevice::Permissions());
        // A socket as the programs name theirs, below a folder of their own.
        QVERIFY(QDir(runtime).mkdir(QStringLiteral("signalpost")));
        QLocalServer server;
        QVERIFY2(server.listen(runtime + QStringLiteral("/signalpost/finoracenter-0123456789abcdef01234567.socket")),
            qPrintable(server.errorString()));
    }
    QVERIFY(!QFileInfo::exists(runtime));
    QCOMPARE(entriesOf(longFolder), QStringList());
}

void TestTestSandbox::sandboxOfAChildProcessNestsItsRuntimeFolder()
{
    // The environment as a process started from a sandbox finds it.
    QTemporaryDir parentRuntime;
    QVERIFY(parentRuntime.isValid());
    const QString inherited = parentRuntime.path();
    const ScopedVariable variable("FINORA_TEST_SANDBOX_RUNTIME", QFile::encodeName(inherited));

    QString runtime;
    {
        TestSandbox child;
        QVERIFY(child.isValid());
        runtime = child.runtimePath();
        QCOMPARE(QFileInfo(runtime).absolutePath(), inherited);
        QCOMPARE(qEnvironmentVariable("FINORA_TEST_SANDBOX_RUNTIME"), runtime);
    }
    QCOMPARE(entriesOf(inherited), QStringList());
    QCOMPARE(qEnvironmentVariable("FINORA_TEST_SANDBOX_RUNTIME"), inherited);
}

void TestTestSandbox::runtimeFolderOfAnEndedProgramIsRemoved_data()
{
    QTest::addColumn<bool>("nested");
    QTest::newRow("sandbox of the program") << false;
    // The sandbox of a program started from a test program that has ended: its folder lies in the
    // folder the ended one left.
    QTest::newRow("sandbox in the folder of an ended program") << true;
}

void TestTestSandbox::runtimeFolderOfAnEndedProgramIsRemoved()
{
    QFETCH(bool, nested);
    // The temporary folder of the programs, where the roots of their sandboxes lie.
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("FINORA_TEST_SANDBOX_RUNTIME"));
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    std::optional<SandboxHolder> parent;
    QString watched;
    if (nested) {
        parent.emplace(environment);
        watched = parent->runtimePath();
        QVERIFY(!watched.isEmpty());
        environment.insert(QStringLiteral("FINORA_TEST_SANDBOX_RUNTIME"), watched);
    }
    SandboxHolder holder(environment);
    const QString runtime = holder.runtimePath();
    QVERIFY(!runtime.isEmpty());
    QCOMPARE(QFileInfo(runtime).absolutePath(), nested ? watched : QStringLiteral("/tmp"));
    if (!nested)
        watched = runtime;
    // Opened while its program lives, so that no other process can have removed it yet.
    RuntimeFolderLock watchedLock(watched);
    QVERIFY(watchedLock.isOpen());
    if (nested)
        parent->kill();

    // While the program lives, its folder stays; so do those of the sandboxes of this program.
    {
        TestSandbox alive;
        QVERIFY(alive.isValid());
        TestSandbox next;
        QVERIFY(next.isValid());
        QVERIFY(QFileInfo(runtime).isDir());
        QVERIFY(QFileInfo(watched).isDir());
        QVERIFY(QFileInfo(alive.runtimePath()).isDir());
        QCOMPARE(entriesOf(temporary.path()).size(), nested ? 2 : 1);
    }
    // Once it has been killed, the next sandbox removes what it left, its root too; unless the
    // sandbox of another test program took the folder to remove it first, which it does while it
    // holds the folder's lock.
    holder.kill();
    {
        TestSandbox next;
        QVERIFY(next.isValid());
        QVERIFY(watchedLock.take());
        QVERIFY(!QFileInfo::exists(watched));
        QCOMPARE(entriesOf(temporary.path()), QStringList());
        QVERIFY(QFileInfo(next.runtimePath()).isDir());
    }
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(holderVariable))
        return holdSandbox(argc, argv);
    QCoreApplication application(argc, argv);
    TestTestSandbox test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_testsandbox.moc"
