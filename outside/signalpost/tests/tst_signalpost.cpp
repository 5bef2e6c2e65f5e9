// ctest-labels: net
// The inter-process stand-in on its own: lookup, delivery through the native event filters, and
// what it does with faulty input on its socket.
#include "signalpost.h"
#include "signalpostprotocol.h"
#include "testsandbox.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTest>
#include <QThread>

#include <memory>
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
        *result = answer;
        return true;
    }

    QList<QByteArray> received;
    QList<quint64> senders;
    qintptr answer = 33;

private:
    void* m_manager;
};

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
    void oversizedMessageIsNotSent();
    void registrationOfEndedProcessIsRemoved();
    void unknownHandlesAreIgnored();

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
    // A folder left too open is narrowed before use.
    QVERIFY(QDir().mkpath(folder()));
    QFile::setPermissions(folder(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther);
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
    QLocalSocket pinger;
    SignalpostProtocol::Request ping;
    pinger.connectToServer(socketPath());
    QVERIFY(pinger.waitForConnected(30000));
    pinger.write(SignalpostProtocol::encodeRequest(ping));
    QTRY_COMPARE_WITH_TIMEOUT(pinger.bytesAvailable(), SignalpostProtocol::answerSize, 30000);
    qint64 answer = 0;
    QVERIFY(SignalpostProtocol::parseAnswer(pinger.readAll(), answer));
    QCOMPARE(answer, 1);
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
    auto pingAnswered = [this] {
        QLocalSocket pinger;
        pinger.connectToServer(socketPath());
        if (!pinger.waitForConnected(30000))
            return false;
        pinger.write(SignalpostProtocol::encodeRequest(SignalpostProtocol::Request()));
        const bool ended = QTest::qWaitFor(
            [&pinger] {
                return pinger.bytesAvailable() >= SignalpostProtocol::answerSize
                    || pinger.state() != QLocalSocket::ConnectedState;
            },
            2000);
        return ended && pinger.bytesAvailable() == SignalpostProtocol::answerSize;
    };
    QTRY_VERIFY_WITH_TIMEOUT(pingAnswered(), 30000);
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

QTEST_GUILESS_MAIN(TestSignalpost)
#include "tst_signalpost.moc"
