// ctest-labels: net
#include "loginreplyhandler.h"
#include "scriptedhttpserver.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

// The local addresses of the sockets that listen on the port, as the kernel lists them in
// /proc/net/tcp and /proc/net/tcp6 (hexadecimal, e.g. "0100007F" for 127.0.0.1).
QStringList listeningAddresses(quint16 port)
{
    QStringList addresses;
    for (const QString& table : { QStringLiteral("/proc/net/tcp"), QStringLiteral("/proc/net/tcp6") }) {
        QFile file(table);
        // An unreadable table is skipped, so without /proc the list stays empty and the caller's
        // comparison fails rather than passing unnoticed.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (const QByteArray& line : lines) {
            // simplified() folds the padding so that the columns keep fixed places. The heading
            // line has "st" in column 3 and the empty last line has too few columns; both drop out
            // below.
            const QList<QByteArray> columns = line.simplified().split(' ');
            // sl local_address rem_address st ...; state 0A is LISTEN.
            if (columns.size() < 4 || columns.at(3) != "0A")
                continue;
            const QList<QByteArray> local = columns.at(1).split(':');
            bool ok = false;
            // The port is hexadecimal, e.g. 1F90 for 8080. A failed conversion gives 0 and clears
            // ok, so ok is tested after the call; without it, bad text would match port 0.
            if (local.size() == 2 && local.at(1).toUInt(&ok, 16) == port && ok)
                addresses.append(QString::fromLatin1(local.at(0)));
        }
    }
    return addresses;
}

} // namespace

// Exercises LoginReplyHandler from both ends: as the local listener to which the browser returns,
// and as the reader of a token reply that has already been downloaded.
class TestLoginReplyHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listensOnLoopbackOnly();
    void readsTokenReplies_data();
    void readsTokenReplies();
    void requestSizeIsLimited_data();
    void requestSizeIsLimited();
};

void TestLoginReplyHandler::listensOnLoopbackOnly()
{
    LoginReplyHandler handler;
    QVERIFY(handler.isListening());
    QVERIFY(handler.port() != 0);
    // Bound to 127.0.0.1 alone, whatever other addresses this machine has.
    QCOMPARE(listeningAddresses(handler.port()), QStringList { QStringLiteral("0100007F") });
    QTcpSocket loopback;
    // The kernel completes the connection for a listening socket, so the handler needs no event
    // loop for this to succeed.
    loopback.connectToHost(QHostAddress::LocalHost, handler.port());
    QVERIFY(loopback.waitForConnected(5000));
    // The machine's other addresses do not reach the listener.
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // IPv6 addresses are left out, since the listener is an IPv4 socket.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QTcpSocket outside;
        outside.connectToHost(address, handler.port());
        QVERIFY2(!outside.waitForConnected(2000), qPrintable(address.toString()));
    }
}

void TestLoginReplyHandler::readsTokenReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome"); // "tokens", "invalid" or the error text
    QTest::addColumn<QString>("accessToken");
    // %2B must be decoded to a plus sign: a%2Bb becomes a+b.
    QTest::newRow("no type: form pairs") << 200 << QByteArray() << QByteArray("access_token=a%2Bb&expires_in=60")
                                         << "tokens"
                                         << "a+b";
    QTest::newRow("form type, later pair wins") << 200 << QByteArray("application/x-www-form-urlencoded")
                                                << QByteArray("access_token=x&access_token=y") << "tokens"
                                                << "y";
    QTest::newRow("JSON with charset") << 200 << QByteArray("application/json; charset=utf-8")
                                       << QByteArray(R"({"access_token":"j","expires_in":60})") << "tokens"
                                       << "j";
    QTest::newRow("text/javascript") << 200 << QByteArray("text/javascript") << QByteArray(R"({"access_token":"s"})")
                                     << "tokens"
                                     << "s";
    // This error code leads to invalidGrant instead of error; code x in the next two rows leads to
    // error.
    QTest::newRow("invalid_grant") << 400 << QByteArray("application/json")
                                   << QByteArray(R"({"error":"invalid_grant"})") << "invalid" << QString();
    // No description means an empty error text. The error signal is still expected once, because
    // "" is neither "tokens" nor "invalid".
    QTest::newRow("other error without description")
        << 400 << QByteArray("application/json") << QByteArray(R"({"error":"x"})") << "" << QString();
    QTest::newRow("other error with description")
        << 401 << QByteArray("application/json") << QByteArray(R"({"error":"x","error_description":"Falsch"})")
        << "Falsch" << QString();
    QTest::newRow("plain text") << 200 << QByteArray("text/plain") << QByteArray("access_token=a")
                                << "Unknown Content-type: text/plain" << QString();
    QTest::newRow("empty body") << 200 << QByteArray("application/json") << QByteArray() << "Serverantwort ist leer"
                                << QString();
    // Valid JSON, but the top level must be an object; it gets the same text as a body that is no
    // JSON at all.
    QTest::newRow("JSON array") << 200 << QByteArray("application/json") << QByteArray("[1]")
                                << "json hat ein falsches Format" << QString();
    QTest::newRow("not JSON") << 200 << QByteArray("application/json") << QByteArray("<html>")
                              << "json hat ein falsches Format" << QString();
    // The raw literal keeps the backslashes, so it is the JSON parser that turns them into a real
    // line break. In a request header such a token would begin a new header line, so no token may
    // be reported.
    QTest::newRow("token with line break")
        << 200 << QByteArray("application/json") << QByteArray(R"({"access_token":"x\r\nX-Evil: 1"})")
        << "Ungültiges Zugriffstoken" << QString();
    // %20 becomes a blank only by decoding, so the token must be checked in its decoded form.
    QTest::newRow("form token with blank")
        << 200 << QByteArray() << QByteArray("access_token=a%20b") << "Ungültiges Zugriffstoken" << QString();
    QTest::newRow("lifetime no number") << 200 << QByteArray("application/json")
                                        << QByteArray(R"({"access_token":"j","expires_in":"soon"})")
                                        << "Ungültige Gültigkeitsdauer des Zugriffstokens" << QString();
    // 9.2e18 still fits into 64 signed bits (up to about 9.22e18), but the same span in
    // milliseconds would not. The token is kept, and the lifetime must come out as at most 86400
    // seconds.
    QTest::newRow("lifetime beyond a day taken as a day")
        << 200 << QByteArray("application/json") << QByteArray(R"({"access_token":"j","expires_in":9.2e18})")
        << "tokens"
        << "j";
    QTest::newRow("empty object") << 200 << QByteArray("application/json") << QByteArray("{}") << "json ist leer"
                                  << QString();
}

void TestLoginReplyHandler::readsTokenReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    QFETCH(QString, accessToken);
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    server.setReply(QStringLiteral("/token"), reply);
    QNetworkAccessManager manager;
    QNetworkReply* networkReply = manager.post(QNetworkRequest(server.url(QStringLiteral("/token"))), QByteArray());
    // post() only starts the request and finished comes from the event loop, so a spy made after
    // it misses nothing.
    QSignalSpy finished(networkReply, &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));

    LoginReplyHandler handler;
    // The spies are connected before the direct call below, which must emit its signals before it
    // returns; hence the counts are compared without waiting.
    QSignalSpy tokens(&handler, &QAbstractOAuthReplyHandler::tokensReceived);
    QSignalSpy errors(&handler, &LoginReplyHandler::error);
    QSignalSpy invalid(&handler, &LoginReplyHandler::invalidGrant);
    handler.networkReplyFinished(networkReply);
    delete networkReply;
    QCOMPARE(tokens.size(), outcome == QLatin1String("tokens") ? 1 : 0);
    QCOMPARE(invalid.size(), outcome == QLatin1String("invalid") ? 1 : 0);
    const bool isError = outcome != QLatin1String("tokens") && outcome != QLatin1String("invalid");
    QCOMPARE(errors.size(), isError ? 1 : 0);
    if (isError)
        QCOMPARE(errors.first().first().toString(), outcome);
    if (!tokens.isEmpty()) {
        const QVariantMap values = tokens.first().first().toMap();
        QCOMPARE(values.value(QStringLiteral("access_token")).toString(), accessToken);
        // What the flow takes as the lifetime lies within a day.
        if (values.contains(QStringLiteral("expires_in"))) {
            // Tells a real 0 from a value that could not be converted, which also gives 0.
            bool isNumber = false;
            const qint64 seconds = values.value(QStringLiteral("expires_in")).toLongLong(&isNumber);
            QVERIFY(isNumber);
            QVERIFY(seconds >= 0 && seconds <= 86400);
        }
    }
}

void TestLoginReplyHandler::requestSizeIsLimited_data()
{
    // size is the whole request in bytes; complete tells whether it ends with the blank line that
    // closes the headers.
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QByteArray>("status");
    // 16 KiB: the request line and headers of any browser fit.
    QTest::newRow("at the limit") << 16384 << true << QByteArray("200");
    // Refused at once: waiting for the end of the headers would let a request grow without bound.
    QTest::newRow("beyond the limit, no end yet") << 16385 << false << QByteArray("413");
    // Whole, in one write: it may arrive in one read, with its end.
    QTest::newRow("beyond the limit, whole") << 17 * 1024 << true << QByteArray("413");
    QTest::newRow("one byte beyond the limit, whole") << 16385 << true << QByteArray("413");
}

// The browser's return, padded with a header to its size; a request beyond the limit is refused and
// not handled, whether its end came or not.
void TestLoginReplyHandler::requestSizeIsLimited()
{
    QFETCH(int, size);
    QFETCH(bool, complete);
    QFETCH(QByteArray, status);
    LoginReplyHandler handler;
    // Matches the state in the request line below, so that the size alone decides the outcome.
    handler.setExpectedState(QStringLiteral("STATE"));
    handler.setCallbackText(QStringLiteral("Fertig"));
    QSignalSpy callbacks(&handler, &QAbstractOAuthReplyHandler::callbackReceived);

    const QByteArray head("GET /login-redirect?code=c&state=STATE HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ");
    const QByteArray end(complete ? "\r\n\r\n" : "\r\n");
    // head is 73 bytes long, so 16384 bytes with the 4-byte end need 16307 letters of padding, and
    // 16385 bytes with the 2-byte end need 16310.
    const QByteArray request = head + QByteArray(size - head.size() - end.size(), 'a') + end;
    QCOMPARE(request.size(), size);

    QTcpSocket browser;
    QByteArray reply;
    connect(&browser, &QTcpSocket::readyRead, &browser, [&browser, &reply] { reply += browser.readAll(); });
    browser.connectToHost(QHostAddress::LocalHost, handler.port());
    QVERIFY(browser.waitForConnected(5000));
    browser.write(request);
    // The handler closes the connection after its reply, so the disconnect shows that the reply is
    // whole. The macro keeps the event loop running, which the handler in this same thread needs
    // to answer.
    QTRY_COMPARE(browser.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(reply.startsWith("HTTP/1.0 " + status + ' '), reply.left(200).constData());
    QCOMPARE(callbacks.size(), status == "200" ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestLoginReplyHandler)
#include "tst_loginreplyhandler.moc"
