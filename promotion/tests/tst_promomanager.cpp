// ctest-labels: net
#include "filesizelimit.h"
#include "promomanager.h"
#include "promoproduct.h"
#include "scriptedhttpserver.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const char* const childOption = "--promotion-host";

// ---------------------------------------------------------------------------------------------
// The host side: a program that drives the manager as the tax-return program does and prints
// what it saw. It runs from a program folder of its own, because the manager finds its
// configuration and shipped copies beside the running program.
//
// Arguments: [--config-timeout <ms>] [--terminate] [--finish-with <address>] [--file-size-limit <bytes>]
// then queries "count|year|excludeType|slot,slot...".

QString describe(const QList<PromoProduct*>& products)
{
    QStringList ids;
    for (const PromoProduct* product : products)
        ids.append(product->id());
    return ids.join(QLatin1Char(','));
}

int runHost(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(2);
    PromoManager& manager = PromoManager::theInstance();
    auto* timer = manager.findChild<QTimer*>(QStringLiteral("ConnectionTimeoutTimer"));
    if (timer == nullptr)
        return 3;
    bool terminate = false;
    // A reply of the host's own that the manager gets as the end of its configuration download,
    // after the whole body has arrived.
    QUrl finishWith;
    std::unique_ptr<FileSizeLimit> fullDisk;
    while (!arguments.isEmpty() && arguments.first().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (option == QLatin1String("--config-timeout") && !arguments.isEmpty()) {
            // Only the configuration download gets the short timeout: the feed download that its
            // end starts gets the usual one again.
            timer->setInterval(arguments.takeFirst().toInt());
            QObject::connect(
                timer, &QTimer::timeout, &application, [timer] { timer->setInterval(60000); },
                Qt::SingleShotConnection);
        } else if (option == QLatin1String("--terminate")) {
            terminate = true;
        } else if (option == QLatin1String("--finish-with") && !arguments.isEmpty()) {
            finishWith = QUrl(arguments.takeFirst());
        } else if (option == QLatin1String("--file-size-limit") && !arguments.isEmpty()) {
            // A full disk for every file the host writes from now on.
            fullDisk = std::make_unique<FileSizeLimit>(arguments.takeFirst().toLongLong());
            if (!fullDisk->isActive())
                return 5;
        }
    }

    // Everything happens inside the event loop, as in the tax-return program, so that deferred
    // deletions run.
    int status = 0;
    QTimer::singleShot(0, &application, [&] {
        std::printf("update=%d\n", manager.update() ? 1 : 0);
        if (finishWith.isValid()) {
            auto* network = new QNetworkAccessManager(&application);
            QNetworkReply* reply = network->get(QNetworkRequest(finishWith));
            QEventLoop arrived;
            QObject::connect(reply, &QNetworkReply::finished, &arrived, &QEventLoop::quit);
            arrived.exec();
            manager.requestFinished(reply);
        }
        if (terminate)
            manager.requestTermination();
        auto* poll = new QTimer(&application);
        poll->setInterval(20);
        const QDeadlineTimer deadline(20000);
        QObject::connect(poll, &QTimer::timeout, &application, [&, poll, deadline] {
            // A download is pending while its timeout runs; the configuration starts the feed at once.
            if (timer->isActive() && !deadline.hasExpired())
                return;
            poll->stop();
            std::printf("pending=%d\n", timer->isActive() ? 1 : 0);
            std::printf("offline=%d\n", manager.isOffline() ? 1 : 0);
            std::printf("update2=%d\n", manager.update() ? 1 : 0);
            std::printf("pending2=%d\n", timer->isActive() ? 1 : 0);
            for (const QString& query : std::as_const(arguments)) {
                const QStringList parts = query.split(QLatin1Char('|'));
                if (parts.size() != 4) {
                    status = 4;
                    continue;
                }
                const QList<PromoProduct*> products = manager.productList(
                    parts.at(0).toInt(), parts.at(3).split(QLatin1Char(',')), parts.at(1).toInt(), parts.at(2));
                std::printf("%s=%s\n", qPrintable(query), qPrintable(describe(products)));
            }
            std::fflush(stdout);
            manager.requestTermination();
            QTimer::singleShot(50, &application, &QCoreApplication::quit);
        });
        poll->start();
    });
    application.exec();
    return status;
}

// ---------------------------------------------------------------------------------------------
// The test side.

// A fixed answer of the feed server on 127.0.0.1; a silent one never comes.
ScriptedHttpServer::Reply answer(int status, const QByteArray& body, bool silent = false)
{
    ScriptedHttpServer::Reply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = "application/octet-stream";
    if (silent)
        reply.behaviour = ScriptedHttpServer::Behaviour::Silent;
    return reply;
}

QByteArray configuration(bool promotion, bool crossSelling, bool upSelling = false, bool kwk = false)
{
    const auto group = [](const char* name, bool active) {
        return QByteArray("[") + name + "]\nactive=" + (active ? "true" : "false") + "\n";
    };
    return group("Promotion", promotion) + group("CrossSelling", crossSelling) + group("UpSelling", upSelling)
        + group("KWK", kwk);
}

// The requests the server saw, in order, with the connection each came on: a second request for one
// path on a new connection is the network layer sending it again, one on the same connection is not.
QByteArray requestLog(const ScriptedHttpServer& server)
{
    QByteArrayList entries;
    for (const ScriptedHttpServer::Request& request : server.requests())
        entries.append(
            request.method + ' ' + request.target + " (connection " + QByteArray::number(request.connection) + ')');
    return entries.join(", ");
}

QByteArray feed(const QList<QByteArray>& products)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<productfeed><products>";
    for (const QByteArray& product : products)
        xml += product;
    return xml
        + "</products><promotion-ids><promotion><art>Sale</art><prio>1</prio></promotion></promotion-ids>"
          "</productfeed>\n";
}

QByteArray crossSelling(const char* id, const char* category = "cs1 kwk1 hd1 ak1")
{
    return QByteArray("<product><id>") + id + "</id><art>Vollversion</art><version>Basis</version><category>" + category
        + "</category></product>";
}

QByteArray promotion(const char* id)
{
    return QByteArray("<product><id>") + id + "</id><art>Sale</art><version>Plus</version></product>";
}

const QByteArray serverFeed = feed({ promotion("A1"), crossSelling("A2") });
const QByteArray shippedFeed = feed({ crossSelling("S1"), promotion("S2") });
const QByteArray keptFeed = feed({ crossSelling("K1") });
const QByteArray brokenFeed = "<productfeed><products><product><id>X</id></products>";

// A program folder "app" with the host program, its configuration and product information, the
// user settings folder "user", all in a sandbox of its own.
class ProgramFolder
{
public:
    ProgramFolder()
    {
        m_sandbox.makeDirectory(QStringLiteral("app"));
        m_sandbox.makeDirectory(QStringLiteral("user"));
        const QString program = m_sandbox.filePath(QStringLiteral("app/host"));
        const QString self = QCoreApplication::applicationFilePath();
        // A hard link when both lie on one file system, a copy otherwise.
        m_valid = ::link(QFile::encodeName(self).constData(), QFile::encodeName(program).constData()) == 0
            || QFile::copy(self, program);
        writeProductInfo("[Installation]\nSubType=Plus\nRetail=0\n");
    }

    bool isValid() const { return m_valid && m_sandbox.isValid(); }
    const TestSandbox& sandbox() const { return m_sandbox; }

    void writeKonf(const QByteArray& promotionKeys)
    {
        m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"),
            "[Settings]\nUserSettings=" + QFile::encodeName(m_sandbox.filePath(QStringLiteral("user")))
                + "\n[Promotion]\n" + promotionKeys);
    }
    void writeStandardKonf(quint16 port)
    {
        const QByteArray base = "http://127.0.0.1:" + QByteArray::number(port);
        writeKonf(
            "Feed=feed.xml\nRemoteURL=" + base + "/feeds\nConfig=promo.ini\nRemoteConfigURL=" + base + "/config\n");
    }
    void writeProductInfo(const QByteArray& content)
    {
        m_sandbox.writeFile(QStringLiteral("app/ProductInfo.ini"), content);
    }

    // Runs the host with the arguments and answers its printed lines as key and value.
    // Without checkLeaks a leak checker of a sanitizer build does not look at the host's exit.
    QHash<QString, QString> run(const QStringList& arguments, bool checkLeaks = true)
    {
        QProcess process;
        process.setProgram(m_sandbox.filePath(QStringLiteral("app/host")));
        if (!checkLeaks) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                options.isEmpty() ? QStringLiteral("detect_leaks=0") : options + QStringLiteral(":detect_leaks=0"));
            process.setProcessEnvironment(environment);
        }
        process.setArguments(QStringList { QString::fromLatin1(childOption) } + arguments);
        QSignalSpy finished(&process, &QProcess::finished);
        process.start();
        // The loop keeps serving the loopback server while the host downloads.
        if (!finished.wait(30000)) {
            process.kill();
            process.waitForFinished();
            return {};
        }
        QHash<QString, QString> lines;
        lines.insert(QStringLiteral("exit"), QString::number(process.exitCode()));
        const QByteArray errors = process.readAllStandardError();
        if (!errors.trimmed().isEmpty())
            qWarning("host: %s", errors.constData());
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const qsizetype separator = line.lastIndexOf('=');
            if (separator > 0)
                lines.insert(QString::fromUtf8(line.left(separator)), QString::fromUtf8(line.mid(separator + 1)));
        }
        return lines;
    }

private:
    TestSandbox m_sandbox;
    bool m_valid = false;
};

// A loopback port that refuses connections while the object lives: bound, never listening, so that no
// server of a test running beside this one can take it over.
class ClosedPort
{
public:
    ClosedPort() { m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

// A server on 127.0.0.1 that answers every request with a generated body of the given size, with or
// without announcing its length, handing the connection a piece whenever it has taken the earlier
// ones, and notes how much it had handed over when the client hung up. Its own sending is kept
// small, so that what it handed over is close to what the client read.
class StreamingServer
{
public:
    StreamingServer(qint64 bodySize, bool announceLength)
        : m_bodySize(bodySize)
        , m_announceLength(announceLength)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] { accept(); });
    }

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    int requestCount() const { return m_requests; }
    // What the connection had taken when the client hung up before the end of the body; -1 while no
    // client did.
    qint64 sentAtHangUp() const { return m_sentAtHangUp; }

private:
    static constexpr qint64 pieceSize = 64 * 1024;

    struct Connection
    {
        QByteArray request;
        bool answered = false;
        qint64 sent = 0; // of the body
    };

    void accept()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(&m_server);
            socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 4 * pieceSize);
            auto connection = std::make_shared<Connection>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection] {
                connection->request += socket->readAll();
                if (connection->answered || !connection->request.contains("\r\n\r\n"))
                    return;
                ++m_requests;
                connection->answered = true;
                QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
                if (m_announceLength)
                    head += "Content-Length: " + QByteArray::number(m_bodySize) + "\r\n";
                head += "Connection: close\r\n\r\n";
                // The head is not part of the body.
                connection->sent = -head.size();
                socket->write(head);
            });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, connection](qint64 written) {
                connection->sent += written;
                if (connection->sent >= m_bodySize)
                    socket->disconnectFromHost();
                else if (socket->bytesToWrite() == 0)
                    socket->write(QByteArray(std::min(pieceSize, m_bodySize - connection->sent), '#'));
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, connection] {
                if (connection->answered && connection->sent < m_bodySize)
                    m_sentAtHangUp = std::max<qint64>(connection->sent, 0);
                socket->deleteLater();
            });
        }
    }

    QTcpServer m_server;
    qint64 m_bodySize;
    bool m_announceLength;
    int m_requests = 0;
    qint64 m_sentAtHangUp = -1;
};

} // namespace

class TestPromoManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void downloadsAndFallsBack_data();
    void downloadsAndFallsBack();
    void gatesSlotsByConfigurationAndEdition_data();
    void gatesSlotsByConfigurationAndEdition();
    void takesUpFilesOfAnEarlierRun_data();
    void takesUpFilesOfAnEarlierRun();
    void disabledWithoutFeedOrServer_data();
    void disabledWithoutFeedOrServer();
    void keepsFilesInTheirFolders_data();
    void keepsFilesInTheirFolders();
    void oversizedDownloadIsNotKept_data();
    void oversizedDownloadIsNotKept();
    void oversizedDownloadEndsEarly_data();
    void oversizedDownloadEndsEarly();
    void keptCopiesOutlastAFullDisk_data();
    void keptCopiesOutlastAFullDisk();
};

void TestPromoManager::downloadsAndFallsBack_data()
{
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<int>("configStatus"); // 0: the configuration request is never answered
    QTest::addColumn<QByteArray>("feedBody"); // empty: 404
    QTest::addColumn<bool>("shipped");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<bool>("terminate");
    QTest::addColumn<int>("feedRequests"); // -1: either
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("promotionSlot");
    QTest::addColumn<QString>("crossSellingSlot");
    QTest::addColumn<QByteArray>("keptFeedAfter"); // empty: no kept copy

    QTest::newRow("downloaded") << true << 200 << serverFeed << true << false << false << 1 << false << "A1"
                                << "A2" << serverFeed;
    QTest::newRow("download replaces kept copy")
        << true << 200 << serverFeed << false << true << false << 1 << false << "A1"
        << "A2" << serverFeed;
    QTest::newRow("server down: shipped copies")
        << false << 200 << serverFeed << true << false << false << 0 << true << ""
        << "S1" << QByteArray();
    QTest::newRow("server down: kept copy first")
        << false << 200 << serverFeed << true << true << false << 0 << true << ""
        << "K1" << keptFeed;
    QTest::newRow("configuration 404: shipped configuration")
        << true << 404 << serverFeed << true << false << false << 1 << true << ""
        << "A2" << serverFeed;
    QTest::newRow("feed 404: kept copy stays")
        << true << 200 << QByteArray() << true << true << false << 1 << true << ""
        << "K1" << keptFeed;
    QTest::newRow("malformed feed: kept copy stays")
        << true << 200 << brokenFeed << true << true << false << 1 << false << ""
        << "K1" << keptFeed;
    QTest::newRow("malformed feed: shipped copy")
        << true << 200 << brokenFeed << true << false << false << 1 << false << "S2"
        << "S1" << QByteArray();
    QTest::newRow("configuration times out") << true << 0 << serverFeed << true << false << false << 1 << true << ""
                                             << "A2" << serverFeed;
    QTest::newRow("termination during the configuration download")
        << true << 0 << serverFeed << true << false << true << -1 << true << ""
        << "S1" << QByteArray();
}

void TestPromoManager::downloadsAndFallsBack()
{
    QFETCH(bool, serverUp);
    QFETCH(int, configStatus);
    QFETCH(QByteArray, feedBody);
    QFETCH(bool, shipped);
    QFETCH(bool, kept);
    QFETCH(bool, terminate);
    QFETCH(int, feedRequests);
    QFETCH(bool, offline);
    QFETCH(QString, promotionSlot);
    QFETCH(QString, crossSellingSlot);
    QFETCH(QByteArray, keptFeedAfter);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray activeConfiguration = configuration(true, true);
    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    server.setReply(QStringLiteral("/config/promo.ini"), answer(configStatus, activeConfiguration, configStatus == 0));
    if (!feedBody.isEmpty())
        server.setReply(QStringLiteral("/feeds/feed.xml"), answer(200, feedBody));
    const ClosedPort closed;
    QVERIFY(closed.port() != 0);
    folder.writeStandardKonf(serverUp ? server.port() : closed.port());
    if (shipped) {
        folder.sandbox().writeFile(QStringLiteral("app/Extras/promo.ini"), activeConfiguration);
        folder.sandbox().writeFile(QStringLiteral("app/Extras/feed.xml"), shippedFeed);
    }
    if (kept)
        folder.sandbox().writeFile(QStringLiteral("user/feed.xml"), keptFeed);

    QStringList arguments;
    if (configStatus == 0 && !terminate)
        arguments << QStringLiteral("--config-timeout") << QStringLiteral("300");
    if (terminate)
        arguments << QStringLiteral("--terminate");
    arguments << QStringLiteral("0|0||promo1") << QStringLiteral("1|0||cs1");
    // A host that aborts its downloads right before it ends may leave Qt's network thread with requests
    // it never started (queued start-up objects that nothing frees at exit): no leak check then.
    const QHash<QString, QString> seen = folder.run(arguments, !terminate);

    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("update")), QStringLiteral("1"));
    QCOMPARE(seen.value(QStringLiteral("pending")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("offline")), offline ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("0|0||promo1")), promotionSlot);
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), crossSellingSlot);
    // Once per process: a second update starts nothing.
    QCOMPARE(seen.value(QStringLiteral("update2")), QStringLiteral("1"));
    QCOMPARE(seen.value(QStringLiteral("pending2")), QStringLiteral("0"));
    // A download aborted at once may never have reached the server; nor may one whose time-out (300 ms)
    // passed before it did, as on a busy machine.
    if (!terminate) {
        const int asked = server.requestCount(QStringLiteral("/config/promo.ini"));
        QVERIFY2(configStatus == 0 ? asked <= 1 : asked == (serverUp ? 1 : 0), requestLog(server).constData());
    }
    if (feedRequests >= 0)
        QCOMPARE(server.requestCount(QStringLiteral("/feeds/feed.xml")), feedRequests);

    QCOMPARE(folder.sandbox().readFile(QStringLiteral("user/feed.xml")), keptFeedAfter);
    if (configStatus == 200 && serverUp)
        QCOMPARE(folder.sandbox().readFile(QStringLiteral("user/promo.ini")), activeConfiguration);
    QVERIFY(!QFile::exists(folder.sandbox().filePath(QStringLiteral("user/feed.xml.filepart"))));
    QVERIFY(!QFile::exists(folder.sandbox().filePath(QStringLiteral("user/promo.ini.filepart"))));
}

void TestPromoManager::gatesSlotsByConfigurationAndEdition_data()
{
    QTest::addColumn<QByteArray>("promotionConfiguration");
    QTest::addColumn<QByteArray>("productInfo");
    QTest::addColumn<int>("feedRequests");
    QTest::addColumn<QString>("expected"); // kwk1 ; hd1 ; ak1 ; promo1

    const QByteArray everything = configuration(true, true, true, true);
    QTest::newRow("all families, retail installation")
        << everything << QByteArray("[Installation]\nSubType=Plus\nRetail=1\n") << 1 << "A2;A2;A2;A1";
    QTest::newRow("retail flag from the product when the installation has none")
        << everything << QByteArray("[Installation]\nSubType=Plus\n[Product]\nRetail=1\n") << 1 << "A2;A2;A2;A1";
    QTest::newRow("installation overrides the product")
        << everything << QByteArray("[Installation]\nRetail=0\n[Product]\nSubType=Plus\nRetail=1\n") << 1
        << "A2;;A2;A1";
    QTest::newRow("no product information") << everything << QByteArray() << 1 << "A2;;A2;";
    QTest::newRow("KWK and promotion off") << configuration(false, false, true, false)
                                           << QByteArray("[Installation]\nSubType=Plus\nRetail=1\n") << 1 << ";A2;A2;";
    QTest::newRow("every family off: no feed")
        << configuration(false, false) << QByteArray("[Installation]\nSubType=Plus\nRetail=1\n") << 0 << ";;;";
    // Serialised values ("@Variant(...)": a true, and a list that claims two thousand million
    // entries) are no plain text and never turned back into objects: both read as off.
    QFile variants(
        qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/promotion/tests/data/variant-config.ini"));
    QVERIFY(variants.open(QIODevice::ReadOnly));
    QTest::newRow("serialised values read as off")
        << variants.readAll() << QByteArray("[Installation]\nSubType=Plus\nRetail=1\n") << 1 << ";A2;A2;";
    QTest::newRow("configuration beyond the size limit: not read")
        << QByteArray(70 * 1024, ';') + "\n" + everything << QByteArray("[Installation]\nSubType=Plus\nRetail=1\n") << 0
        << ";;;";
}

void TestPromoManager::gatesSlotsByConfigurationAndEdition()
{
    QFETCH(QByteArray, promotionConfiguration);
    QFETCH(QByteArray, productInfo);
    QFETCH(int, feedRequests);
    QFETCH(QString, expected);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    server.setReply(QStringLiteral("/config/promo.ini"), answer(200, promotionConfiguration));
    server.setReply(QStringLiteral("/feeds/feed.xml"), answer(200, serverFeed));
    folder.writeStandardKonf(server.port());
    folder.writeProductInfo(productInfo);

    const QStringList slotIds { "kwk1", "hd1", "ak1", "promo1" };
    QStringList arguments;
    for (const QString& slotId : slotIds)
        arguments << QStringLiteral("1|0||") + slotId;
    // Several slots in one call: the answers follow each other.
    arguments << QStringLiteral("5|0||ak1,cs1,promo1");
    const QHash<QString, QString> seen = folder.run(arguments);

    QStringList answers;
    for (const QString& slotId : slotIds)
        answers << seen.value(QStringLiteral("1|0||") + slotId);
    QCOMPARE(answers.join(QLatin1Char(';')), expected);
    QCOMPARE(server.requestCount(QStringLiteral("/feeds/feed.xml")), feedRequests);
    const QString promotionAnswer = expected.section(QLatin1Char(';'), 3);
    const QString combined = feedRequests == 0 ? QString()
        : promotionAnswer.isEmpty()            ? QStringLiteral("A2,A2")
                                               : QStringLiteral("A2,A2,") + promotionAnswer;
    QCOMPARE(seen.value(QStringLiteral("5|0||ak1,cs1,promo1")), combined);
}

void TestPromoManager::takesUpFilesOfAnEarlierRun_data()
{
    QTest::addColumn<QByteArray>("leftFeed");
    QTest::addColumn<QString>("crossSellingSlot");
    QTest::addColumn<QByteArray>("keptFeedAfter");

    QTest::newRow("feed that parses") << keptFeed << "K1" << keptFeed;
    QTest::newRow("feed that does not parse") << brokenFeed << "" << QByteArray();
}

void TestPromoManager::takesUpFilesOfAnEarlierRun()
{
    // Downloads of an earlier run that ended before their files were taken up: the next completion
    // of their kind takes them up although its own download failed.
    QFETCH(QByteArray, leftFeed);
    QFETCH(QString, crossSellingSlot);
    QFETCH(QByteArray, keptFeedAfter);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const ClosedPort closed;
    QVERIFY(closed.port() != 0);
    folder.writeStandardKonf(closed.port());
    const QByteArray activeConfiguration = configuration(true, true);
    folder.sandbox().writeFile(QStringLiteral("user/promo.ini.filepart"), activeConfiguration);
    folder.sandbox().writeFile(QStringLiteral("user/feed.xml.filepart"), leftFeed);

    const QHash<QString, QString> seen = folder.run({ QStringLiteral("1|0||cs1") });
    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("offline")), QStringLiteral("1"));
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), crossSellingSlot);
    QCOMPARE(folder.sandbox().readFile(QStringLiteral("user/promo.ini")), activeConfiguration);
    QCOMPARE(folder.sandbox().readFile(QStringLiteral("user/feed.xml")), keptFeedAfter);
    QVERIFY(!QFile::exists(folder.sandbox().filePath(QStringLiteral("user/promo.ini.filepart"))));
    QVERIFY(!QFile::exists(folder.sandbox().filePath(QStringLiteral("user/feed.xml.filepart"))));
}

void TestPromoManager::disabledWithoutFeedOrServer_data()
{
    QTest::addColumn<QByteArray>("keys");

    QTest::newRow("no feed") << QByteArray("RemoteURL=%1/feeds\nConfig=promo.ini\nRemoteConfigURL=%1/config\n");
    QTest::newRow("no server") << QByteArray("Feed=feed.xml\nConfig=promo.ini\nRemoteConfigURL=%1/config\n");
    QTest::newRow("feed name with a path") << QByteArray("Feed=../feed.xml\nRemoteURL=%1/feeds\nConfig=promo.ini\n");
    QTest::newRow("no configuration file") << QByteArray();
}

void TestPromoManager::disabledWithoutFeedOrServer()
{
    QFETCH(QByteArray, keys);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    server.setReply(QStringLiteral("/config/promo.ini"), answer(200, configuration(true, true)));
    server.setReply(QStringLiteral("/feeds/feed.xml"), answer(200, serverFeed));
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.port());
    if (!keys.isEmpty())
        folder.writeKonf(QByteArray(keys).replace("%1", base));
    folder.sandbox().writeFile(QStringLiteral("app/Extras/feed.xml"), shippedFeed);

    const QHash<QString, QString> seen = folder.run({ QStringLiteral("1|0||cs1") });
    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("update")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("update2")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("offline")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), QString());
    QVERIFY(server.requests().isEmpty());
}

void TestPromoManager::keepsFilesInTheirFolders_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("crossSellingSlot");

    // The server is down, so only local copies can answer.
    QTest::newRow("shipped folder outside the program folder") << QByteArray(
        "Feed=feed.xml\nRemoteURL=%1/feeds\nConfig=promo.ini\nRemoteConfigURL=%1/config\n"
        "LocalURL=../outside\n") << true << "";
    QTest::newRow("absolute shipped folder") << QByteArray(
        "Feed=feed.xml\nRemoteURL=%1/feeds\nConfig=promo.ini\nRemoteConfigURL=%1/config\n"
        "LocalURL=%2\n") << true << "";
    QTest::newRow("shipped folder of its own") << QByteArray(
        "Feed=feed.xml\nRemoteURL=%1/feeds\nConfig=promo.ini\nRemoteConfigURL=%1/config\n"
        "LocalURL=Angebote/2025\n") << true << "S1";
    QTest::newRow("configuration name with a path")
        << QByteArray("Feed=feed.xml\nRemoteURL=%1/feeds\nConfig=../../outside/promo.ini\nRemoteConfigURL=%1/config\n")
        << true << "";
    QTest::newRow("no configuration named") << QByteArray("Feed=feed.xml\nRemoteURL=%1/feeds\n") << true << "";
    QTest::newRow("no web address") << QByteArray("Feed=feed.xml\nRemoteURL=%3\nConfig=promo.ini\nRemoteConfigURL=%3\n")
                                    << true << "";
}

void TestPromoManager::keepsFilesInTheirFolders()
{
    QFETCH(QByteArray, keys);
    QFETCH(bool, offline);
    QFETCH(QString, crossSellingSlot);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    const QByteArray outside = QFile::encodeName(folder.sandbox().filePath(QStringLiteral("outside")));
    const ClosedPort closed;
    QVERIFY(closed.port() != 0);
    keys.replace("%1", "http://127.0.0.1:" + QByteArray::number(closed.port()));
    keys.replace("%2", outside);
    keys.replace("%3", "file://" + outside);
    folder.writeKonf(keys);
    for (const char* shippedFolder : { "outside", "app/Angebote/2025" }) {
        folder.sandbox().writeFile(
            QString::fromLatin1(shippedFolder) + QStringLiteral("/promo.ini"), configuration(true, true));
        folder.sandbox().writeFile(QString::fromLatin1(shippedFolder) + QStringLiteral("/feed.xml"), shippedFeed);
    }
    const QByteArray outsideConfiguration = folder.sandbox().readFile(QStringLiteral("outside/promo.ini"));

    const QHash<QString, QString> seen = folder.run({ QStringLiteral("1|0||cs1") });
    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("update")), QStringLiteral("1"));
    QCOMPARE(seen.value(QStringLiteral("offline")), offline ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), crossSellingSlot);
    // Nothing was written beside the user settings folder.
    QCOMPARE(folder.sandbox().readFile(QStringLiteral("outside/promo.ini")), outsideConfiguration);
    QVERIFY(!QFile::exists(folder.sandbox().filePath(QStringLiteral("outside/promo.ini.filepart"))));
    QCOMPARE(QDir(folder.sandbox().filePath(QStringLiteral("user"))).entryList(QDir::Files), QStringList());
}

void TestPromoManager::oversizedDownloadIsNotKept_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::addColumn<bool>("arrivedWhole");
    QTest::newRow("announced length") << true << false;
    QTest::newRow("no length announced") << false << false;
    // However fast it came: the size is checked before anything is written.
    QTest::newRow("arrived whole before the end of the download") << true << true;
}

void TestPromoManager::oversizedDownloadIsNotKept()
{
    // A configuration far beyond the size limit is a failed download: nothing of it reaches the
    // user settings folder, and the shipped configuration holds.
    QFETCH(bool, withLength);
    QFETCH(bool, arrivedWhole);
    ProgramFolder folder;
    QVERIFY(folder.isValid());
    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    ScriptedHttpServer::Reply oversized = answer(200, configuration(false, false).leftJustified(50 * 1000 * 1000, '#'));
    oversized.withLength = withLength;
    QStringList arguments;
    if (arrivedWhole) {
        server.setReply(QStringLiteral("/config/promo.ini"), answer(200, QByteArray(), true));
        server.setReply(QStringLiteral("/gross"), oversized);
        arguments << QStringLiteral("--finish-with") << QStringLiteral("http://127.0.0.1:%1/gross").arg(server.port());
    } else {
        server.setReply(QStringLiteral("/config/promo.ini"), oversized);
    }
    folder.writeStandardKonf(server.port());
    folder.sandbox().writeFile(QStringLiteral("app/Extras/promo.ini"), configuration(true, true));
    folder.sandbox().writeFile(QStringLiteral("app/Extras/feed.xml"), shippedFeed);

    const QHash<QString, QString> seen = folder.run(arguments << QStringLiteral("1|0||cs1"));
    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("offline")), QStringLiteral("1"));
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), QStringLiteral("S1"));
    QVERIFY2(server.requestCount(QStringLiteral("/config/promo.ini")) == 1, requestLog(server).constData());
    QCOMPARE(QDir(folder.sandbox().filePath(QStringLiteral("user"))).entryList(QDir::Files), QStringList());
}

void TestPromoManager::oversizedDownloadEndsEarly_data()
{
    QTest::addColumn<qint64>("bodySize");
    QTest::addColumn<bool>("announceLength");
    QTest::addColumn<qint64>("handedOverAtMost");

    constexpr qint64 mebibyte = 1024 * 1024;
    // The announced length alone ends the download: the client reads no body to tell.
    QTest::newRow("announced length") << 40 * mebibyte << true << 8 * mebibyte;
    // Without a length the client reads up to the size limit, and the network layer no further ahead
    // than a little: then it hangs up.
    QTest::newRow("no length announced") << 256 * mebibyte << false << 40 * mebibyte;
}

void TestPromoManager::oversizedDownloadEndsEarly()
{
    // A configuration server that sends without end: the download ends once the body is known to be
    // beyond the size limit, long before the server is done, and nothing of it is kept.
    QFETCH(qint64, bodySize);
    QFETCH(bool, announceLength);
    QFETCH(qint64, handedOverAtMost);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    StreamingServer server(bodySize, announceLength);
    QVERIFY(server.isListening());
    const ClosedPort closed;
    QVERIFY(closed.port() != 0);
    folder.writeKonf("Feed=feed.xml\nRemoteURL=http://127.0.0.1:" + QByteArray::number(closed.port())
        + "/feeds\nConfig=promo.ini\nRemoteConfigURL=http://127.0.0.1:" + QByteArray::number(server.port())
        + "/config\n");
    folder.sandbox().writeFile(QStringLiteral("app/Extras/promo.ini"), configuration(true, true));
    folder.sandbox().writeFile(QStringLiteral("app/Extras/feed.xml"), shippedFeed);

    const QHash<QString, QString> seen = folder.run({ QStringLiteral("1|0||cs1") });
    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("offline")), QStringLiteral("1"));
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), QStringLiteral("S1"));
    QCOMPARE(server.requestCount(), 1);
    // The host has ended, so its side of the connection is closed: the server has seen it by now or
    // sees it at once.
    QTRY_VERIFY(server.sentAtHangUp() >= 0);
    QVERIFY2(server.sentAtHangUp() <= handedOverAtMost,
        qPrintable(QStringLiteral("the client took %1 bytes").arg(server.sentAtHangUp())));
    QCOMPARE(QDir(folder.sandbox().filePath(QStringLiteral("user"))).entryList(QDir::Files), QStringList());
}

void TestPromoManager::keptCopiesOutlastAFullDisk_data()
{
    QTest::addColumn<int>("configStatus");
    QTest::addColumn<bool>("offline");

    // The new configuration cannot be written; the kept one switches the feed on, whose download
    // cannot be written either.
    QTest::newRow("configuration and feed") << 200 << false;
    // The configuration download fails; the feed download cannot be written.
    QTest::newRow("feed") << 404 << true;
}

void TestPromoManager::keptCopiesOutlastAFullDisk()
{
    // A download that cannot be written whole never replaces a kept copy: the kept configuration and
    // feed stay byte for byte and are read.
    QFETCH(int, configStatus);
    QFETCH(bool, offline);

    ProgramFolder folder;
    QVERIFY(folder.isValid());
    ScriptedHttpServer server;
    QVERIFY(server.isListening());
    server.setReply(QStringLiteral("/config/promo.ini"), answer(configStatus, configuration(false, false)));
    server.setReply(QStringLiteral("/feeds/feed.xml"), answer(200, serverFeed));
    folder.writeStandardKonf(server.port());
    const QByteArray keptConfiguration = configuration(true, true);
    folder.sandbox().writeFile(QStringLiteral("user/promo.ini"), keptConfiguration);
    folder.sandbox().writeFile(QStringLiteral("user/feed.xml"), keptFeed);

    const QHash<QString, QString> seen
        = folder.run({ QStringLiteral("--file-size-limit"), QStringLiteral("16"), QStringLiteral("1|0||cs1") });
    QCOMPARE(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
    QCOMPARE(seen.value(QStringLiteral("offline")), offline ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(server.requestCount(QStringLiteral("/feeds/feed.xml")), 1);
    QCOMPARE(seen.value(QStringLiteral("1|0||cs1")), QStringLiteral("K1"));
    QCOMPARE(folder.sandbox().readFile(QStringLiteral("user/promo.ini")), keptConfiguration);
    QCOMPARE(folder.sandbox().readFile(QStringLiteral("user/feed.xml")), keptFeed);
    QCOMPARE(QDir(folder.sandbox().filePath(QStringLiteral("user"))).entryList(QDir::Files),
        QStringList({ QStringLiteral("feed.xml"), QStringLiteral("promo.ini") }));
}

int main(int argc, char** argv)
{
    if (argc >= 2 && qstrcmp(argv[1], childOption) == 0)
        return runHost(argc, argv);
    QCoreApplication application(argc, argv);
    TestPromoManager test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_promomanager.moc"
