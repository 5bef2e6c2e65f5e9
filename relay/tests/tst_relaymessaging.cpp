// ctest-labels: net
// Two processes exchange named messages through the real inter-process library.
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

class TestRelayMessaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void messageToAnotherProcess();
    void messageFromAnotherProcess();
    void unknownApplicationIsNotReached();

private:
    bool startPeer(const QStringList& arguments)
    {
        m_peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/relay_testpeer"), arguments);
        return m_peer.waitForStarted();
    }
    QString peerLine()
    {
        while (!m_peer.canReadLine()) {
            if (!m_peer.waitForReadyRead(30000))
                return QString();
        }
        return QString::fromUtf8(m_peer.readLine()).chopped(1);
    }
    static qulonglong ownWindow()
    {
        const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLatin1();
        return SignalpostApiWrapper::getApplicationMainWnd(program.constData(), nullptr, nullptr);
    }

    TestSandbox m_sandbox;
    QProcess m_peer;
};

void TestRelayMessaging::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QVERIFY(SignalpostQT::theInstance());
    QVERIFY(ownWindow() != 0);
}

void TestRelayMessaging::cleanup()
{
    if (m_peer.state() == QProcess::NotRunning)
        return;
    m_peer.closeWriteChannel();
    if (!m_peer.waitForFinished(30000))
        m_peer.kill();
    m_peer.waitForFinished();
}

void TestRelayMessaging::messageToAnotherProcess()
{
    QVERIFY(startPeer({ QStringLiteral("receive"), QStringLiteral("10") }));
    const QString ready = peerLine();
    QVERIFY2(ready.startsWith(QLatin1String("ready ")) && ready != QLatin1String("ready 0"), qPrintable(ready));

    long result = -5;
    QVERIFY(SignalpostApiWrapper::fireStringMessageToApplication(
        "relay_testpeer.exe", "ShowFile", "\"C:/skripte/f\xE4lle.frs\" -# 12", result));
    QCOMPARE(result, 10L);
    const QStringList arrived = peerLine().split(QLatin1Char('\t'));
    QCOMPARE(arrived,
        QStringList({ QStringLiteral("arrived"), QStringLiteral("ShowFile"),
            QStringLiteral("\"C:/skripte/fälle.frs\" -# 12"), QString::number(ownWindow(), 16) }));
}

void TestRelayMessaging::messageFromAnotherProcess()
{
    QStringList arrived;
    const QMetaObject::Connection connection = connect(SignalpostQT::theInstance(), &SignalpostQT::IpcMessageArrived,
        this, [&arrived](const QString& name, const QString& content, qulonglong) {
            arrived = QStringList({ name, content });
            return 7;
        });
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(startPeer({ QStringLiteral("send"), program, QStringLiteral("Grüße"), QStringLiteral("Hallo Welt") }));
    // The event loop serves the request while the peer waits for the answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_peer.canReadLine(), 30000);
    disconnect(connection);
    QCOMPARE(peerLine(), QStringLiteral("sent 1 7"));
    QCOMPARE(arrived, QStringList({ QStringLiteral("Grüße"), QStringLiteral("Hallo Welt") }));
}

void TestRelayMessaging::unknownApplicationIsNotReached()
{
    long result = 4;
    QVERIFY(!SignalpostApiWrapper::fireStringMessageToApplication("KelmoEdit2.exe", "ShowFile", "x", result));
    QCOMPARE(result, 4L);
}

QTEST_GUILESS_MAIN(TestRelayMessaging)
#include "tst_relaymessaging.moc"
