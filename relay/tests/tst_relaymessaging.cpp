// ctest-labels: net
// Two processes exchange named messages through the real inter-process library.
#include "otheruser.h"
#include "privatefolder.h"
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"
#include "testsandbox.h"
#include "withoutsystemruntime.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>

namespace {

// Kills a peer process that is still there when the time is up; the waits for it then end.
class PeerDeadline
{
public:
    PeerDeadline(pid_t peer, int milliseconds)
        : m_watch([this, peer, milliseconds] {
            std::unique_lock lock(m_mutex);
            if (!m_ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_done; }))
                ::kill(peer, SIGKILL);
        })
    { }
    ~PeerDeadline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }
    PeerDeadline(const PeerDeadline&) = delete;
    PeerDeadline& operator=(const PeerDeadline&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};

} // namespace

class TestRelayMessaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void messageToAnotherProcess();
    void messageFromAnotherProcess();
    void unknownApplicationIsNotReached();
    void receiverSendsBackFromItsHandler();
    void stoppedReceiverIsNotSentTo();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart_data();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart();
    void aStateFolderLinkedFromAnotherUsersFolderIsToldOnce();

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
    // What keeps the test from hiding the user's "/run/user/<uid>"; empty where nothing does.
    QString m_systemRuntimeInTheWay;
};

void TestRelayMessaging::initTestCase()
{
    // Before anything starts a thread: the peers see no "/run/user/<uid>" either.
    m_systemRuntimeInTheWay = hideSystemRuntimeFolders();
    QVERIFY(m_sandbox.isValid());
    QVERIFY(SignalpostQT::theInstance());
    QVERIFY(ownWindow() != 0);
}

void TestRelayMessaging::cleanup()
{
    if (m_peer.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_peer.processId()), SIGCONT);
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

void TestRelayMessaging::receiverSendsBackFromItsHandler()
{
    QVERIFY(startPeer({ QStringLiteral("receive-reply"), QStringLiteral("10") }));
    QVERIFY(peerLine().startsWith(QLatin1String("ready ")));
    QStringList asked;
    const QMetaObject::Connection connection = connect(SignalpostQT::theInstance(), &SignalpostQT::IpcMessageArrived,
        this, [&asked](const QString& name, const QString& content, qulonglong) {
            asked << name + QLatin1Char('|') + content;
            return 5;
        });
    // While this thread waits for the answer it serves the question the receiver sends back. A
    // sender that did not would wait for good: the receiver is ended then, which ends the wait.
    long result = -1;
    bool sent = false;
    {
        const PeerDeadline deadline(pid_t(m_peer.processId()), 15000);
        sent = SignalpostApiWrapper::fireStringMessageToApplication("relay_testpeer", "ShowFile", "a.frs", result);
    }
    disconnect(connection);
    QVERIFY(sent);
    QCOMPARE(result, 10L);
    QCOMPARE(asked, QStringList({ QStringLiteral("Rueckfrage|a.frs") }));
    QCOMPARE(peerLine(), QStringLiteral("arrived\tShowFile\ta.frs\t") + QString::number(ownWindow(), 16));
    QCOMPARE(peerLine(), QStringLiteral("replied 1 5"));
}

void TestRelayMessaging::stoppedReceiverIsNotSentTo()
{
    QVERIFY(startPeer({ QStringLiteral("receive"), QStringLiteral("10") }));
    QVERIFY(peerLine().startsWith(QLatin1String("ready ")));
    QCOMPARE(::kill(pid_t(m_peer.processId()), SIGSTOP), 0);

    // A stopped receiver takes nothing, short or large: each sender gives up once the time for
    // that has passed, instead of waiting for good.
    std::atomic<int> smallSent { -1 };
    std::atomic<long> smallResult { 4 };
    std::unique_ptr<QThread> small(QThread::create([&] {
        long answer = 4;
        smallSent = SignalpostApiWrapper::fireStringMessageToApplication("relay_testpeer", "Klein", "eins", answer);
        smallResult = answer;
    }));
    const QByteArray large(qsizetype(1024 * 1024), 'x');
    std::atomic<int> largeSent { -1 };
    std::unique_ptr<QThread> big(QThread::create([&] {
        long answer = 0;
        largeSent = SignalpostApiWrapper::fireStringMessageToApplication(
            "relay_testpeer", "Gross", large.constData(), answer);
    }));
    // However this ends, the threads are not left running: the peer goes, and their waits end.
    const auto joinThreads = qScopeGuard([&] {
        ::kill(pid_t(m_peer.processId()), SIGKILL);
        small->wait();
        big->wait();
    });
    small->start();
    big->start();
    QVERIFY(small->wait(QDeadlineTimer(60000)));
    QVERIFY(big->wait(QDeadlineTimer(60000)));
    QCOMPARE(smallSent.load(), 0);
    QCOMPARE(smallResult.load(), 4L);
    QCOMPARE(largeSent.load(), 0);

    // Going on, the receiver reads what waited for it and runs none of it: the first message it
    // handles is the one sent now.
    QCOMPARE(::kill(pid_t(m_peer.processId()), SIGCONT), 0);
    long result = 0;
    QVERIFY(SignalpostApiWrapper::fireStringMessageToApplication("relay_testpeer", "Danach", "zwei", result));
    QCOMPARE(result, 10L);
    QCOMPARE(peerLine().section(QLatin1Char('\t'), 0, 2), QStringLiteral("arrived\tDanach\tzwei"));
}

void TestRelayMessaging::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("there");
    QTest::addColumn<int>("length");
    QTest::newRow("state folder there") << QStringLiteral("s") << true << 0;
    // A fresh account: neither the state folder nor the folders on its way are there yet.
    QTest::newRow("state folder and its parents missing") << QStringLiteral("neu/s") << false << 0;
    // A long home or host name: the sockets' paths leave no room in a socket's address.
    QTest::newRow("state folder's path of 100 bytes") << QStringLiteral("lang-") << true << 100;
}

// Without $XDG_RUNTIME_DIR (su, sudo -i, cron) Qt's runtime location is "runtime-<user>" in the shared
// temporary folder, which another user may have made first. Two programs started so reach each other
// all the same, also without the system's runtime folder of the user, in a fresh account and with a
// long home or host name: the relay's folder lies in the user's runtime folder by the rule every program
// shares, and the sockets in it are reached whatever the length of its path.
void TestRelayMessaging::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart()
{
    QFETCH(QString, state);
    QFETCH(bool, there);
    QFETCH(int, length);
    if (!m_systemRuntimeInTheWay.isEmpty())
        QSKIP(qPrintable(m_systemRuntimeInTheWay));
    const QString shared = m_sandbox.filePath(QStringLiteral("geteilt"));
    QVERIFY(QDir().mkpath(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user != nullptr);
    const QByteArray qtRuntime
        = QFile::encodeName(shared + QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name));
    if (!QFileInfo::exists(QFile::decodeName(qtRuntime))
        && !asOtherUser([&qtRuntime] { ::mkdir(qtRuntime.constData(), 0700); }))
        QSKIP("Only a privileged user can act as another user.");
    const QString base = m_sandbox.runtimePath() + QLatin1Char('/');
    state = base + state.leftJustified(length - int(QFile::encodeName(base).size()), QLatin1Char('x'));
    QVERIFY(!QFileInfo::exists(state));
    if (there)
        QVERIFY(QDir().mkpath(state));
    const QByteArray folder = QFile::encodeName(state) + "/finora-run-" + PrivateFolder::hostName() + "/signalpost";
    // The relay's folder alone is longer than a socket's address may be.
    if (length > 0)
        QVERIFY2(folder.size() > 107, folder.constData());
    const QList<QByteArray> names { "XDG_RUNTIME_DIR", "TMPDIR", "XDG_STATE_HOME" };
    QList<QByteArray> values;
    for (const QByteArray& name : names)
        values.append(qgetenv(name.constData()));
    const auto restore = qScopeGuard([&names, &values] {
        for (qsizetype index = 0; index < names.size(); ++index)
            qputenv(names[index].constData(), values[index]);
    });
    // This process and the peer, both started so.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(shared));
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    QVERIFY(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation).isEmpty());
    m_peer.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    const auto inherit = qScopeGuard([this] { m_peer.setProcessEnvironment(QProcessEnvironment::InheritFromParent); });
    QVERIFY(startPeer({ QStringLiteral("receive"), QStringLiteral("10") }));
    const QString ready = peerLine();
    QVERIFY2(ready.startsWith(QLatin1String("ready ")) && ready != QLatin1String("ready 0"), qPrintable(ready));

    long result = -5;
    QVERIFY(SignalpostApiWrapper::fireStringMessageToApplication("relay_testpeer", "ShowFile", "ohne", result));
    QCOMPARE(result, 10L);
    QCOMPARE(peerLine().section(QLatin1Char('\t'), 0, 2), QStringLiteral("arrived\tShowFile\tohne"));
    QVERIFY(QDir(QFile::decodeName(qtRuntime)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(QFileInfo(QFile::decodeName(folder)).isDir());
    // What the rule made on the way is the user's alone.
    struct stat status
    { };
    if (!there) {
        QCOMPARE(::stat(QFile::encodeName(base + QStringLiteral("neu")).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    }
}

// Where the state folder lies in another user's folder, that user can put a link at its name and so
// send the programs' folders wherever it points, or switch it between two programs. The relay makes
// nothing there nor behind the link, reaches nobody, and says why once, naming the folder and what to do.
void TestRelayMessaging::aStateFolderLinkedFromAnotherUsersFolderIsToldOnce()
{
    if (!m_systemRuntimeInTheWay.isEmpty())
        QSKIP(qPrintable(m_systemRuntimeInTheWay));
    const QByteArray foreign = QFile::encodeName(m_sandbox.filePath(QStringLiteral("fremd")));
    const QByteArray target = QFile::encodeName(m_sandbox.filePath(QStringLiteral("ziel-des-anderen")));
    QCOMPARE(::mkdir(target.constData(), 0700), 0);
    if (!plantLinkInOtherUsersFolder(foreign, "state", target))
        QSKIP("Only a privileged user can act as another user.");
    const QList<QByteArray> names { "XDG_RUNTIME_DIR", "XDG_STATE_HOME" };
    QList<QByteArray> values;
    for (const QByteArray& name : names)
        values.append(qgetenv(name.constData()));
    const auto restore = qScopeGuard([&names, &values] {
        for (qsizetype index = 0; index < names.size(); ++index)
            qputenv(names[index].constData(), values[index]);
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_STATE_HOME", foreign + "/state");
    m_peer.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    const auto inherit = qScopeGuard([this] { m_peer.setProcessEnvironment(QProcessEnvironment::InheritFromParent); });
    QVERIFY(startPeer({ QStringLiteral("receive"), QStringLiteral("10") }));
    QVERIFY(peerLine().startsWith(QLatin1String("ready ")));

    long result = -5;
    QVERIFY(!SignalpostApiWrapper::fireStringMessageToApplication("relay_testpeer", "ShowFile", "fremd", result));
    QCOMPARE(result, -5L);
    m_peer.closeWriteChannel();
    QVERIFY(m_peer.waitForFinished(30000));
    const QString told = QString::fromUtf8(m_peer.readAllStandardError());
    const QString why = QStringLiteral("Der Ordner \"%1\" gehört nicht Ihnen, sondern einem anderen Benutzerkonto")
                            .arg(QFile::decodeName(foreign));
    QVERIFY2(told.count(why) == 1, qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("Wählen Sie einen Ordner, der Ihnen gehört")), qPrintable(told));
    QVERIFY(
        QDir(QFile::decodeName(target)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

QTEST_GUILESS_MAIN(TestRelayMessaging)
#include "tst_relaymessaging.moc"
