// ctest-labels: net
// The inter-process stand-in on its own: lookup, delivery through the native event filters, and
// what it does with faulty input on its socket.
#include "filesizelimit.h"
#include "otheruserprocess.h"
#include "patience.h"
#include "signalpost.h"
#include "signalpostprotocol.h"
#include "signalpostsender.h"
#include "testsandbox.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Plays the host: hands every native message to the library and answers string messages.
class HostFilter : public QAbstractNativeEventFilter
{
public:
    explicit HostFilter(void* manager)
        : m_manager(manager)
    { }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr* result) override
    {
        long long value = 0;
        if (winEventFilter(m_manager, message, &value) != 2)
            return false;
        received.append(QByteArray(getMsgName(m_manager)) + '|' + getMsgContent(m_manager));
        senders.append(quint64(quintptr(getSenderWnd(m_manager))));
        if (whileHandling)
            whileHandling();
        *result = answer;
        return true;
    }

    QList<QByteArray> received;
    QList<quint64> senders;
    qintptr answer = 33;
    std::function<void()> whileHandling;

private:
    void* m_manager;
};

// Speaks the wire format by hand as a sender does: the request, the receiver's taken byte, the
// go-on byte, the answer. No value when a step does not come; the connection is left as it is.
std::optional<qint64> exchangeByHand(QLocalSocket& client, const QByteArray& request)
{
    client.write(request);
    if (!QTest::qWaitFor(
            [&client] { return client.bytesAvailable() > 0 || client.state() != QLocalSocket::ConnectedState; }, 30000))
        return std::nullopt;
    char taken = 0;
    if (client.bytesAvailable() == 0 || client.read(&taken, 1) != 1 || taken != SignalpostProtocol::takenByte)
        return std::nullopt;
    client.write(&SignalpostProtocol::goOnByte, 1);
    if (!QTest::qWaitFor(
            [&client] {
                return client.bytesAvailable() >= SignalpostProtocol::answerSize
                    || client.state() != QLocalSocket::ConnectedState;
            },
            30000))
        return std::nullopt;
    qint64 answer = 0;
    if (client.bytesAvailable() != SignalpostProtocol::answerSize
        || !SignalpostProtocol::parseAnswer(client.readAll(), answer))
        return std::nullopt;
    return answer;
}

std::optional<qint64> pingByHand(const QString& socketPath)
{
    QLocalSocket pinger;
    pinger.connectToServer(socketPath);
    if (!pinger.waitForConnected(30000))
        return std::nullopt;
    return exchangeByHand(pinger, SignalpostProtocol::encodeRequest(SignalpostProtocol::Request()));
}

} // namespace

class TestSignalpost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void folderAndSocketArePrivate();
    void lookup_data();
    void lookup();
    void ownWindowIsServedAtOnce();
    void messageOverTheSocket_data();
    void messageOverTheSocket();
    void faultyRequestsAreDropped_data();
    void faultyRequestsAreDropped();
    void connectionsBeyondTheLimitAreRefused();
    void aPeerOfAnotherUserIsNotServed_data();
    void aPeerOfAnotherUserIsNotServed();
    void requestRunsOnlyWhenItsSenderWaits_data();
    void requestRunsOnlyWhenItsSenderWaits();
    void receiverThatDoesNotTakeIsNotSentTo();
    void slowHandlerIsWaitedFor();
    void oversizedMessageIsNotSent();
    void registrationOfEndedProcessIsRemoved();
    void unknownHandlesAreIgnored();
    void socketIsPrivateWhateverTheMask();
    void registrationStaysWholeOnAFullDisk();

private:
    QString folder() const { return m_sandbox.runtimePath() + QStringLiteral("/signalpost"); }
    QString socketPath() const { return folder() + QLatin1Char('/') + SignalpostProtocol::socketFileName(m_window); }

    TestSandbox m_sandbox;
    void* m_manager = nullptr;
    quint64 m_window = 0;
    HostFilter* m_filter = nullptr;
};

void TestSignalpost::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    QCoreApplication::setApplicationName(QStringLiteral("Buchhaltung"));
    m_manager = createWinApplicationIpcManager();
    QVERIFY(m_manager);
    m_window = IpcGetApplicationMainWndByThreadID(::gettid());
    QVERIFY(m_window != 0);
    m_filter = new HostFilter(m_manager);
    QCoreApplication::instance()->installNativeEventFilter(m_filter);
    addKnownMessages(m_manager, "ShowFile", nullptr);
}

void TestSignalpost::cleanupTestCase()
{
    deleteWinApplicationIpcManager(m_manager);
    QVERIFY(!QFileInfo::exists(socketPath()));
    QCOMPARE(IpcGetApplicationMainWndByThreadID(::gettid()), 0ULL);
    delete m_filter;
}

void TestSignalpost::folderAndSocketArePrivate()
{
    struct stat status
    { };
    QCOMPARE(::stat(QFile::encodeName(folder()).constData(), &status), 0);
    QCOMPARE(int(status.st_mode & 07777), 0700);
    QVERIFY(QFileInfo::exists(socketPath()));
    char names[64] = {};
    QCOMPARE(IpcQuerySupportedMessages(m_window, names, sizeof names), 8);
    QCOMPARE(QByteArray(names), QByteArray("ShowFile"));
}

void TestSignalpost::lookup_data()
{
    const QByteArray program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLatin1();
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("found");
    QTest::newRow("program") << program << QByteArray() << true;
    QTest::newRow("program as a Windows path")
        << "C:\\Programme\\" + program.toUpper() + ".EXE" << QByteArray() << true;
    QTest::newRow("program and application") << program << QByteArray("buchhaltung") << true;
    QTest::newRow("other application") << program << QByteArray("Kalender") << false;
    QTest::newRow("other program") << QByteArray("KelmoEdit2.exe") << QByteArray() << false;
    QTest::newRow("no criteria") << QByteArray() << QByteArray() << false;
}

void TestSignalpost::lookup()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, found);
    const char* application = second.isNull() ? nullptr : second.constData();
    QCOMPARE(IpcGetApplicationMainWnd(first.isNull() ? nullptr : first.constData(), application, nullptr),
        found ? m_window : 0ULL);
    if (first.isEmpty())
        QCOMPARE(IpcFindDesktopWindow("Buchhaltung", nullptr), m_window);
}

void TestSignalpost::ownWindowIsServedAtOnce()
{
    m_filter->received.clear();
    long result = 0;
    QVERIFY(IpcFireStringMessage(m_window, "ShowFile", "\"a.frs\" -# 3", result));
    QCOMPARE(result, 33L);
    QCOMPARE(m_filter->received, QList<QByteArray>({ "ShowFile|\"a.frs\" -# 3" }));
    QCOMPARE(m_filter->senders, QList<quint64>({ m_window }));
    QVERIFY(IpcPing(m_window));
    // Without a GUI application there is nothing to raise; the request is still answered.
    IpcBringToTop(m_window);
    QVERIFY(m_filter->received.size() == 1);
}

void TestSignalpost::messageOverTheSocket_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("short") << QByteArray("Inhalt");
    // The largest content arrives in many pieces and must be put together whole.
    QByteArray largest(qsizetype(SignalpostProtocol::maximumContentLength), 'x');
    largest.back() = 'z';
    QTest::newRow("largest allowed") << largest;
}

void TestSignalpost::messageOverTheSocket()
{
    QFETCH(QByteArray, content);
    m_filter->received.clear();
    // A sender on another thread goes through the socket, served by this thread's event loop.
    bool sent = false;
    long result = 0;
    QThread* sender
        = QThread::create([&] { sent = IpcFireStringMessage(m_window, "Nachricht", content.constData(), result); });
    sender->start();
    QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 30000);
    delete sender;
    QVERIFY(sent);
    QCOMPARE(result, 33L);
    QCOMPARE(m_filter->received, QList<QByteArray>({ "Nachricht|" + content }));
}

void TestSignalpost::faultyRequestsAreDropped_data()
{
    SignalpostProtocol::Request valid;
    valid.kind = SignalpostProtocol::Kind::StringMessage;
    valid.name = "Name";
    valid.content = "Inhalt";
    const QByteArray frame = SignalpostProtocol::encodeRequest(valid);

    QByteArray oversized = frame;
    oversized[17] = char(0x7F); // content length far beyond the limit
    QByteArray unknownKind = frame;
    unknownKind[4] = char(9);
    SignalpostProtocol::Request withZero = valid;
    withZero.name = QByteArray("Na\0me", 5);

    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("wrong magic") << QByteArray("HTTP/1.1 GET /\r\n\r\n");
    QTest::newRow("length beyond limit") << oversized;
    QTest::newRow("unknown kind") << unknownKind;
    QTest::newRow("zero byte in name") << SignalpostProtocol::encodeRequest(withZero);
    // A sender says whether it still waits only after it has heard that the request was taken.
    QTest::newRow("go-on byte before the request was taken") << frame + SignalpostProtocol::goOnByte;
}

void TestSignalpost::faultyRequestsAreDropped()
{
    QFETCH(QByteArray, bytes);
    m_filter->received.clear();
    QLocalSocket client;
    client.connectToServer(socketPath());
    QVERIFY(client.waitForConnected(30000));
    client.write(bytes);
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 30000);
    QCOMPARE(client.bytesAvailable(), 0);
    QVERIFY(m_filter->received.isEmpty());

    // A request cut short ends with its connection; the server keeps serving.
    QLocalSocket truncated;
    truncated.connectToServer(socketPath());
    QVERIFY(truncated.waitForConnected(30000));
    truncated.write(bytes.left(10));
    truncated.flush();
    truncated.disconnectFromServer();
    QCOMPARE(pingByHand(socketPath()), std::optional<qint64>(1));
    QVERIFY(m_filter->received.isEmpty());
}

void TestSignalpost::connectionsBeyondTheLimitAreRefused()
{
    // Clients that connect and send nothing hold their places; one more is refused at once.
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int index = 0; index < 32; ++index) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(socketPath());
        QVERIFY(idle.back()->waitForConnected(30000));
    }
    QLocalSocket extra;
    extra.connectToServer(socketPath());
    QVERIFY(extra.waitForConnected(30000));
    QTRY_COMPARE_WITH_TIMEOUT(extra.state(), QLocalSocket::UnconnectedState, 30000);
    for (const auto& client : idle)
        QCOMPARE(client->state(), QLocalSocket::ConnectedState);

    // Once they go, the places are free again.
    for (const auto& client : idle)
        client->disconnectFromServer();
    idle.clear();
    QTRY_VERIFY_WITH_TIMEOUT(pingByHand(socketPath()) == std::optional<qint64>(1), 30000);
}

void TestSignalpost::aPeerOfAnotherUserIsNotServed_data()
{
    QTest::addColumn<bool>("otherListens");
    QTest::newRow("another user sends to our window") << false;
    QTest::newRow("another user listens at a window's socket") << true;
}

// A process of another user that reaches the sockets (it keeps root's powers over files, so the
// private folder does not stop it) is neither served nor sent to: the receiver drops its request
// before it takes it, and a sender gives it nothing.
void TestSignalpost::aPeerOfAnotherUserIsNotServed()
{
    QFETCH(bool, otherListens);
    m_filter->received.clear();
    SignalpostProtocol::Request message;
    message.kind = SignalpostProtocol::Kind::StringMessage;
    message.name = "ShowFile";
    message.content = "Steuerfall 2025";
    constexpr quint64 otherWindow = (quint64(0x7FFF) << 16) | 1;
    const QByteArray otherSocket
        = QFile::encodeName(folder() + QLatin1Char('/') + SignalpostProtocol::socketFileName(otherWindow));

    OtherUserProcess other([&](OtherUserProcess& self) {
        // A whole request, then the receiver's word: the taken byte, or the end of the connection.
        if (!otherListens)
            return OtherUserProcess::sendAndHear(
                QFile::encodeName(socketPath()), SignalpostProtocol::encodeRequest(message));
        return self.listenUntilReleased(otherSocket);
    });
    if (!other.isStarted())
        QSKIP("Only a privileged user can act as another user.");

    if (otherListens) {
        QVERIFY(other.waitUntilReady());
        long result = 7;
        QVERIFY(!IpcFireStringMessage(otherWindow, message.name.constData(), message.content.constData(), result));
        QCOMPARE(result, 7L);
        other.release();
    }
    QTRY_VERIFY_WITH_TIMEOUT(other.hasEnded(), Patience::untilItComes());
    QCOMPARE(other.exitCode(), 0);
    QVERIFY(m_filter->received.isEmpty());
    // The receiver keeps serving its own user.
    QCOMPARE(pingByHand(socketPath()), std::optional<qint64>(1));
}

void TestSignalpost::requestRunsOnlyWhenItsSenderWaits_data()
{
    QTest::addColumn<int>("senderGoesAfter");
    QTest::addColumn<bool>("runs");
    // How far the sender by hand goes before it closes: 0 right after the request, 1 after the
    // taken byte came, 2 after it answered with the go-on byte (and read the answer).
    QTest::newRow("closed before the request was taken") << 0 << false;
    QTest::newRow("closed after the request was taken") << 1 << false;
    QTest::newRow("confirmed") << 2 << true;
}

void TestSignalpost::requestRunsOnlyWhenItsSenderWaits()
{
    QFETCH(int, senderGoesAfter);
    QFETCH(bool, runs);
    m_filter->received.clear();
    SignalpostProtocol::Request request;
    request.kind = SignalpostProtocol::Kind::StringMessage;
    request.name = "Auftrag";
    request.content = "x";
    const QByteArray frame = SignalpostProtocol::encodeRequest(request);
    {
        QLocalSocket client;
        client.connectToServer(socketPath());
        QVERIFY(client.waitForConnected(30000));
        if (senderGoesAfter == 2) {
            QCOMPARE(exchangeByHand(client, frame), std::optional<qint64>(33));
        } else {
            client.write(frame);
            QVERIFY(client.waitForBytesWritten(30000));
            if (senderGoesAfter == 1) {
                QTRY_VERIFY_WITH_TIMEOUT(client.bytesAvailable() > 0, 30000);
                QCOMPARE(client.read(1), QByteArray(1, SignalpostProtocol::takenByte));
            }
        }
        client.abort();
    }
    // The receiver has served the closed connection by the time a later ping is answered.
    QCOMPARE(pingByHand(socketPath()), std::optional<qint64>(1));
    QCOMPARE(m_filter->received, runs ? QList<QByteArray>({ "Auftrag|x" }) : QList<QByteArray>());
}

void TestSignalpost::receiverThatDoesNotTakeIsNotSentTo()
{
    m_filter->received.clear();
    // This thread serves the window; while it waits for the sender without serving, the request
    // stays unread, as with a receiver that is stopped or hung.
    std::atomic<int> sent { -1 };
    long result = 8;
    std::unique_ptr<QThread> sender(
        QThread::create([&] { sent = IpcFireStringMessage(m_window, "Spaet", "x", result); }));
    // However this ends, the thread is not left running: served, a request ends its wait.
    const auto joinThread = qScopeGuard([&sender] {
        const QDeadlineTimer bound(30000);
        while (!sender->wait(QDeadlineTimer(10)) && !bound.hasExpired())
            QCoreApplication::processEvents();
        if (!sender->isFinished())
            sender.release();
    });
    sender->start();
    QVERIFY(sender->wait(QDeadlineTimer(60000)));
    QCOMPARE(sent.load(), 0);
    QCOMPARE(result, 8L);

    // Served afterwards, the request whose sender gave up is not run.
    QCOMPARE(pingByHand(socketPath()), std::optional<qint64>(1));
    QVERIFY(m_filter->received.isEmpty());
}

void TestSignalpost::slowHandlerIsWaitedFor()
{
    m_filter->received.clear();
    // A handler that runs past the time a sender has to get its request taken.
    m_filter->whileHandling = [] { QThread::msleep(SignalpostSender::answerTimeoutMilliseconds + 1000); };
    std::atomic<int> sent { -1 };
    long result = 0;
    std::unique_ptr<QThread> sender(
        QThread::create([&] { sent = IpcFireStringMessage(m_window, "Lang", "x", result); }));
    sender->start();
    QTRY_VERIFY_WITH_TIMEOUT(sender->isFinished(), 60000);
    m_filter->whileHandling = nullptr;
    QCOMPARE(sent.load(), 1);
    QCOMPARE(result, 33L);
    QCOMPARE(m_filter->received, QList<QByteArray>({ "Lang|x" }));
}

void TestSignalpost::oversizedMessageIsNotSent()
{
    m_filter->received.clear();
    const QByteArray content(SignalpostProtocol::maximumContentLength + 1, 'x');
    long result = 8;
    QVERIFY(!IpcFireStringMessage(m_window, "Name", content.constData(), result));
    QCOMPARE(result, 8L);
    QVERIFY(m_filter->received.isEmpty());
    QVERIFY(!IpcFireStringMessage(0, "Name", "x", result));
    QVERIFY(!IpcFireStringMessage(0x7FFF0001ULL, "Name", "x", result));
}

void TestSignalpost::registrationOfEndedProcessIsRemoved()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    const quint64 window = (quint64(child) << 16) | 1;
    QFile registration(
        folder() + QLatin1Char('/') + SignalpostProtocol::windowFileStem(window) + QStringLiteral(".info"));
    QVERIFY(registration.open(QIODevice::WriteOnly));
    registration.write("window=" + QByteArray::number(window, 16) + "\nprocess=" + QByteArray::number(child)
        + "\nprogram=Verwaist\nstarted=99999999999999\n");
    registration.close();
    QCOMPARE(IpcGetApplicationMainWnd("Verwaist", nullptr, nullptr), 0ULL);
    QVERIFY(!registration.exists());
}

void TestSignalpost::unknownHandlesAreIgnored()
{
    int bogus = 0;
    long long result = 0;
    QCOMPARE(winEventFilter(&bogus, &bogus, &result), 0);
    QCOMPARE(winEventFilter(m_manager, &bogus, &result), 0);
    QCOMPARE(getMsgName(&bogus), nullptr);
    QCOMPARE(getMsgName(m_manager), nullptr);
    QCOMPARE(getSenderWnd(nullptr), nullptr);
    addKnownMessages(nullptr, "a", "b");
    deleteWinApplicationIpcManager(&bogus);
    deleteWinApplicationIpcManager(nullptr);
}

void TestSignalpost::socketIsPrivateWhateverTheMask()
{
    // Under an open creation mask a socket would be made for everybody: then only the folder and
    // the check of the peer's user would keep other users out.
    const QStringList before = QDir(folder()).entryList({ QStringLiteral("*.sock") }, QDir::System);
    const mode_t previousMask = ::umask(0);
    void* manager = createWinApplicationIpcManager();
    ::umask(previousMask);
    QVERIFY(manager);
    QStringList added = QDir(folder()).entryList({ QStringLiteral("*.sock") }, QDir::System);
    for (const QString& name : before)
        added.removeAll(name);
    auto statusOf = [this](const QString& name) {
        struct stat status
        { };
        if (::lstat(QFile::encodeName(folder() + QLatin1Char('/') + name).constData(), &status) != 0)
            status.st_mode = 0;
        return status.st_mode;
    };
    const mode_t socket = added.size() == 1 ? statusOf(added.first()) : 0;
    const mode_t registration = added.size() == 1 ? statusOf(added.first().chopped(5) + QStringLiteral(".info")) : 0;
    deleteWinApplicationIpcManager(manager);
    QCOMPARE(added.size(), 1);
    QVERIFY(S_ISSOCK(socket));
    QCOMPARE(int(socket & 07777), 0700);
    QCOMPARE(int(registration & 07777), 0600);
}

void TestSignalpost::registrationStaysWholeOnAFullDisk()
{
    QFile registration(folder() + QLatin1Char('/') + SignalpostProtocol::registrationFileName(m_window));
    QVERIFY(registration.open(QIODevice::ReadOnly));
    const QByteArray before = registration.readAll();
    registration.close();
    QVERIFY(before.contains("message=ShowFile\n"));
    const QStringList namesBefore = QDir(folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    {
        // Far less room than the registration needs: the new one cannot be written whole.
        FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isActive());
        addKnownMessages(m_manager, "OpenFolder", nullptr);
    }
    QVERIFY(registration.open(QIODevice::ReadOnly));
    QCOMPARE(registration.readAll(), before);
    registration.close();
    // No half-written file is left beside it either.
    QCOMPARE(QDir(folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), namesBefore);
    char names[64] = {};
    QCOMPARE(IpcQuerySupportedMessages(m_window, names, sizeof names), 8);
    QCOMPARE(QByteArray(names), QByteArray("ShowFile"));
}

QTEST_GUILESS_MAIN(TestSignalpost)
#include "tst_signalpost.moc"
