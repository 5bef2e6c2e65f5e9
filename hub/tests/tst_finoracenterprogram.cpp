// ctest-labels: fault
// The program FinoraCenter as a user starts it: refusals at start-up, the single running instance and
// a start after the first process was killed.
#include "hubinstallationfixture.h"
#include "patience.h"
#include "singleinstanceguard.h"

#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {

bool answers(const QString& socketPath)
{
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    return socket.waitForConnected(200);
}

} // namespace

class TestFinoraCenterProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void refusesToStartWithoutConfiguration_data();
    void refusesToStartWithoutConfiguration();
    void refusesModeFileWithoutPrefix();
    void secondStartActivatesTheFirstAndAKilledFirstBlocksNothing();
    void closingTheWindowStoresItsGeometryAndEndsWithZero();

private:
    // The program under the offscreen platform; a display name instead asks for the window system
    // of that display (an empty one: none at all).
    std::unique_ptr<QProcess> start(const QString& display = QStringLiteral("offscreen"));
    bool installProgram(bool withConfiguration);

    std::unique_ptr<TestSandbox> m_sandbox;
    QString m_program;
    QString m_runtime;
    QList<QProcess*> m_running;
};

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

QTEST_GUILESS_MAIN(TestFinoraCenterProgram)
#include "tst_finoracenterprogram.moc"
