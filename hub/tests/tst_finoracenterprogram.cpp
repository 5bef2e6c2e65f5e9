// ctest-labels: fault
// The program FinoraCenter as a user starts it: refusals at start-up, the single running instance and
// a start after the first process was killed.
#include "hubinstallationfixture.h"
#include "patience.h"
#include "privatefolder.h"
#include "singleinstanceguard.h"
#include "withoutsystemruntime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

// Whether a process listens on the socket, whatever the length of its path.
bool answers(const QString& socketPath)
{
    const QFileInfo file(socketPath);
    const PrivateFolder::SocketName name(file.absolutePath(), file.fileName());
    QLocalSocket socket;
    socket.connectToServer(name.path());
    return socket.waitForConnected(200);
}

} // namespace

class TestFinoraCenterProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void refusesToStartWithoutConfiguration_data();
    void refusesToStartWithoutConfiguration();
    void refusesModeFileWithoutPrefix();
    void secondStartActivatesTheFirstAndAKilledFirstBlocksNothing();
    void closingTheWindowStoresItsGeometryAndEndsWithZero();
    void secondStartFindsTheFirstWithoutARuntimeFolder_data();
    void secondStartFindsTheFirstWithoutARuntimeFolder();

private:
    // The program under the offscreen platform; a display name instead asks for the window system
    // of that display (an empty one: none at all).
    std::unique_ptr<QProcess> start(const QString& display = QStringLiteral("offscreen"));
    bool installProgram(bool withConfiguration);

    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_program;
    QString m_runtime;
    QList<QProcess*> m_running;
    // What keeps the test from hiding the user's "/run/user/<uid>"; empty where nothing does.
    QString m_systemRuntimeInTheWay;
};

void TestFinoraCenterProgram::initTestCase()
{
    // The programs started see no "/run/user/<uid>" either.
    m_systemRuntimeInTheWay = hideSystemRuntimeFolders();
}

void TestFinoraCenterProgram::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_runtime = HubInstallationFixture::makeRuntimeFolder(*m_sandbox);
    QVERIFY(!m_runtime.isEmpty());
}

void TestFinoraCenterProgram::cleanup()
{
    for (QProcess* process : std::as_const(m_running)) {
        process->kill();
        process->waitForFinished(10000);
        delete process;
    }
    m_running.clear();
    m_sandbox.reset();
}

bool TestFinoraCenterProgram::installProgram(bool withConfiguration)
{
    m_program
        = HubInstallationFixture::installProgram(*m_sandbox, withConfiguration, QStringLiteral(FINORA_CENTER_PROGRAM));
    return !m_program.isEmpty();
}

std::unique_ptr<QProcess> TestFinoraCenterProgram::start(const QString& display)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(HubInstallationFixture::programEnvironment(display, m_runtime));
    process->setProgram(m_program + QStringLiteral("FinoraCenter"));
    process->start();
    return process;
}

void TestFinoraCenterProgram::refusesToStartWithoutConfiguration_data()
{
    QTest::addColumn<QString>("display");
    QTest::newRow("offscreen") << QStringLiteral("offscreen");
    QTest::newRow("no display") << QString();
    // Started from a desktop the refusal is a message box; a display that does not answer must
    // neither end the program abnormally nor swallow the message.
    QTest::newRow("display that does not answer") << QStringLiteral(":4711");
}

void TestFinoraCenterProgram::refusesToStartWithoutConfiguration()
{
    QFETCH(QString, display);
    QVERIFY(installProgram(false));
    auto process = start(display);
    QVERIFY(process->waitForFinished(Patience::untilItComes()));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    QVERIFY2(process->readAllStandardError().contains(
                 "Fehler: Konfiguration nicht gefunden.\nDas Programm kann nicht gestartet werden."),
        "the configuration message is missing");
}

void TestFinoraCenterProgram::refusesModeFileWithoutPrefix()
{
    QVERIFY(installProgram(true));
    QFile modes(m_program + QStringLiteral("ModeInfos_2025.ini"));
    QVERIFY(modes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    modes.write("[ModeInfos]\r\nModes=\r\n");
    modes.close();
    auto process = start();
    QVERIFY(process->waitForFinished(Patience::untilItComes()));
    QCOMPARE(process->exitCode(), 0);
    QVERIFY(process->readAllStandardError().contains("In der ModeInfos_XXXX.ini fehlt der Eintrag: TaxFolderPrefix"));
}

void TestFinoraCenterProgram::secondStartActivatesTheFirstAndAKilledFirstBlocksNothing()
{
    QVERIFY(installProgram(true));
    // The hub's folder in the user's runtime folder.
    const QString socket = SingleInstanceGuard::serverPath(
        QStringLiteral("Finora-Center 2026"), m_runtime + QStringLiteral("/finora-hub"));

    auto first = start();
    QVERIFY(first->waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(answers(socket), Patience::untilItComes());
    QCOMPARE(first->state(), QProcess::Running);

    auto second = start();
    QVERIFY(second->waitForFinished(Patience::untilItComes()));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(first->state(), QProcess::Running);

    // Killed without a chance to clean up: its lock and socket stay behind.
    first->kill();
    QVERIFY(first->waitForFinished(Patience::untilItComes()));
    QVERIFY(QFile::exists(socket));

    auto third = start();
    QVERIFY(third->waitForStarted());
    // The third process becomes the running hub: it answers on the socket, and a fourth start ends
    // at once while the third keeps running.
    QTRY_VERIFY_WITH_TIMEOUT(answers(socket), Patience::untilItComes());
    auto fourth = start();
    QVERIFY(fourth->waitForFinished(Patience::untilItComes()));
    QCOMPARE(fourth->exitCode(), 0);
    QCOMPARE(third->state(), QProcess::Running);
    m_running.append(third.release());
}

void TestFinoraCenterProgram::closingTheWindowStoresItsGeometryAndEndsWithZero()
{
    QVERIFY(installProgram(true));
    const QString data = m_sandbox->filePath(QStringLiteral("home/.local/share/finora-center-demo/Steuerfaelle"));
    QVERIFY(TaxCaseFixture::writeTaxCase(data + QStringLiteral("/Anna M\u00fcller.est"), { QStringLiteral("Anna") }));
    // The program closes its own window once it shows the tax cases, as a user would.
    qputenv("FINORA_CENTER_QUIT_WHEN_LISTED", "1");
    auto process = start();
    qunsetenv("FINORA_CENTER_QUIT_WHEN_LISTED");
    QVERIFY(process->waitForFinished(Patience::untilItComes()));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    QFile settings(
        m_sandbox->filePath(QStringLiteral("home/.local/share/finora-center-demo/Einstellungen/VLMKonf.user.ini")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray text = settings.readAll();
    QVERIFY2(text.contains("[FinoraCenterMainWindowPos]"), text.constData());
    QVERIFY(text.contains("MinMax=0"));
    QVERIFY(text.contains("LastScreen=0"));
}

void TestFinoraCenterProgram::secondStartFindsTheFirstWithoutARuntimeFolder_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("there");
    QTest::addColumn<int>("length");
    // A fresh account: neither the state folder nor the folders on its way are there yet.
    QTest::newRow("state folder and its parents missing") << QStringLiteral("neu/s") << false << 0;
    // A long home or host name: the socket's path leaves no room in a socket's address.
    QTest::newRow("state folder's path of 100 bytes") << QStringLiteral("lang-") << true << 100;
}

// Started without $XDG_RUNTIME_DIR and without the system's runtime folder of the user (su, sudo -i,
// cron), the hub keeps its lock and socket in the folder named after the machine in the user's state
// folder: a second start finds the first there, in a fresh account and with a long home or host name.
void TestFinoraCenterProgram::secondStartFindsTheFirstWithoutARuntimeFolder()
{
    QFETCH(QString, state);
    QFETCH(bool, there);
    QFETCH(int, length);
    if (!m_systemRuntimeInTheWay.isEmpty())
        QSKIP(qPrintable(m_systemRuntimeInTheWay));
    QVERIFY(installProgram(true));
    const QString base = m_runtime + QLatin1Char('/');
    state = base + state.leftJustified(length - int(QFile::encodeName(base).size()), QLatin1Char('x'));
    if (there)
        QVERIFY(QDir().mkpath(state));
    const QString folder = state + QStringLiteral("/finora-run-") + QString::fromLatin1(PrivateFolder::hostName())
        + QStringLiteral("/finora-hub");
    const QString socket = SingleInstanceGuard::serverPath(QStringLiteral("Finora-Center 2026"), folder);
    if (length > 0)
        QVERIFY2(QFile::encodeName(socket).size() > 107, qPrintable(socket));
    auto startWithoutRuntimeFolder = [this, &state] {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment
            = HubInstallationFixture::programEnvironment(QStringLiteral("offscreen"), m_runtime);
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), state);
        process->setProcessEnvironment(environment);
        process->setProgram(m_program + QStringLiteral("FinoraCenter"));
        process->start();
        return process;
    };

    auto first = startWithoutRuntimeFolder();
    QVERIFY(first->waitForStarted());
    m_running.append(first.get());
    QProcess* running = first.release();
    QTRY_VERIFY_WITH_TIMEOUT(answers(socket), Patience::untilItComes());
    auto second = startWithoutRuntimeFolder();
    QVERIFY(second->waitForFinished(Patience::untilItComes()));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(running->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestFinoraCenterProgram)
#include "tst_finoracenterprogram.moc"
