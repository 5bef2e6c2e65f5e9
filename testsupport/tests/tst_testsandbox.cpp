// The test sandbox itself: every test stands on it leaving nothing behind and working wherever the
// temporary folder is.
#include "testsandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QSettings>
#include <QTest>

#include <memory>
#include <optional>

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

} // namespace

class TestTestSandbox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overlappingSandboxesLeaveNothing();
    void settingsOfEachSandboxStayInIt();
    void socketsFitBelowALongTemporaryFolder();
    void sandboxOfAChildProcessNestsItsRuntimeFolder();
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

QTEST_GUILESS_MAIN(TestTestSandbox)
#include "tst_testsandbox.moc"
