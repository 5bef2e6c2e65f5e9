/*
 * Receives the browser's return from a login on a small local HTTP listener and evaluates the
 * token server's replies. A new connection is read piece by piece until its headers are complete;
 * then path and state are checked, and a matching request is answered with the callback text and
 * passed on through callbackReceived. Token replies take a separate path through
 * networkReplyFinished, which ends in tokensReceived, invalidGrant or error. The state of the
 * login must be set before the browser comes back, or its request is refused.
 */
#include "loginreplyhandler.h"

#include "credentials.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>
#include <QVariantMap>

namespace {

// The path the browser is sent back to, below the listener's address.
QString callbackPath()
{
    return QStringLiteral("login-redirect");
}

// A browser's request line and headers fit easily; whatever is larger is no browser coming back.
constexpr qsizetype maximumRequestSize = 16 * 1024;
// A connection that does not finish its request within this time is dropped.
constexpr int requestTimeoutMs = 10000;

void answer(QTcpSocket* socket, const QByteArray& status, const QString& text)
{
    // The application name is escaped, but the text goes in as it is, so callers may pass HTML
    // markup and must escape plain text themselves.
    const QByteArray html = QByteArrayLiteral("<html><head><title>")
        + QCoreApplication::applicationName().toHtmlEscaped().toUtf8() + QByteArrayLiteral("</title></head><body>")
        + text.toUtf8() + QByteArrayLiteral("</body></html>");
    // The length is taken from the UTF-8 bytes, not from the characters: an "ü" counts as two.
    socket->write(QByteArrayLiteral("HTTP/1.0 ") + status
        + QByteArrayLiteral("\r\nContent-Type: text/html; charset=\"utf-8\"\r\nContent-Length: ")
        + QByteArray::number(html.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + html);
    // Closing this way still sends what has been written; an abort here would discard the page.
    socket->disconnectFromHost();
}

QString refusedPage()
{
    return QStringLiteral("<br><br><h2 style='text-align: center'>Diese Anmeldung ist ungültig oder abgelaufen.</h2>");
}

} // namespace

LoginReplyHandler::LoginReplyHandler(QObject* parent)
    : QOAuthOobReplyHandler(parent)
    , m_server(new QTcpServer(this))
{
    // Only this machine may answer.
    if (m_server->listen(QHostAddress::LocalHost, 0))
        connect(m_server, &QTcpServer::newConnection, this, &LoginReplyHandler::onNewConnection);
}

LoginReplyHandler::~LoginReplyHandler() = default;

QString LoginReplyHandler::callback() const
{
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(port()).arg(callbackPath());
}

quint16 LoginReplyHandler::port() const
{
    return m_server->serverPort();
}

bool LoginReplyHandler::isListening() const
{
    return m_server->isListening();
}

void LoginReplyHandler::onNewConnection()
{
    // Several connections may be waiting when the signal arrives, so the loop takes them until
    // none is left.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        // The socket is the timer's context, so the timeout lapses by itself when the socket has
        // been deleted earlier.
        QTimer::singleShot(requestTimeoutMs, socket, [socket] { socket->abort(); });
    }
}

void LoginReplyHandler::readRequest(QTcpSocket* socket)
{
    // Once a request has been answered, further data is read and dropped, so one connection cannot
    // deliver two callbacks.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A request may arrive in several pieces; what came before is kept in a property of the socket
    // and so goes away with it.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    // The request ends with its empty line. One larger than the limit is refused whether its end has
    // come yet or not, however the reads divided it.
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    // An end found at offset 16380 makes 16384 bytes, which is just allowed; one byte more is
    // refused.
    if ((headerEnd < 0 ? request.size() : headerEnd + 4) > maximumRequestSize) {
        socket->setProperty("answered", true);
        socket->setProperty("request", QVariant());
        answer(socket, "413 Request Entity Too Large", refusedPage());
        return;
    }
    if (headerEnd < 0) {
        socket->setProperty("request", request);
        return;
    }
    socket->setProperty("answered", true);
    socket->setProperty("request", QVariant());

    // "GET /<callback path>?code=...&state=... HTTP/1.1"
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET" || !requestLine.at(2).startsWith("HTTP/")) {
        answer(socket, "400 Bad Request", refusedPage());
        return;
    }
    const QUrl target(QString::fromLatin1(requestLine.at(1)), QUrl::StrictMode);
    // A complete address in the request line, as sent to a proxy, is not relative and is refused
    // like a wrong path.
    if (!target.isValid() || !target.isRelative() || target.path() != QLatin1Char('/') + callbackPath()) {
        answer(socket, "404 Not Found", refusedPage());
        return;
    }
    const QUrlQuery query(target.query());
    QVariantMap values;
    const auto items = query.queryItems();
    // The items are not fully decoded here, which is why the state is percent-decoded before it is
    // compared. Of a repeated key the last value stays.
    for (const auto& [key, value] : items)
        values.insert(key, value);
    // Only the browser that this login sent away knows its state.
    const QString state = QUrl::fromPercentEncoding(values.value(QStringLiteral("state")).toString().toUtf8());
    // The test for an empty expected state is needed because a request without a state would
    // otherwise equal it and pass while no login is waiting.
    if (m_expectedState.isEmpty() || state != m_expectedState) {
        answer(socket, "400 Bad Request", refusedPage());
        return;
    }
    // The page is written before the signal goes out, so the browser gets its answer whatever the
    // receivers do.
    answer(socket, "200 OK", m_text);
    Q_EMIT callbackReceived(values);
}

void LoginReplyHandler::networkReplyFinished(QNetworkReply* reply)
{
    QString contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    if (contentType.isEmpty())
        contentType = QStringLiteral("text/html");
    const QByteArray body = reply->readAll();
    if (body.isEmpty()) {
        Q_EMIT error(QStringLiteral("Serverantwort ist leer"));
        return;
    }

    QVariantMap values;
    // Comparing only the beginning lets an addition such as "; charset=utf-8" pass. A reply
    // without a content type was set to text/html above and is therefore read as form pairs.
    if (contentType.startsWith(QLatin1String("text/html"))
        || contentType.startsWith(QLatin1String("application/x-www-form-urlencoded"))) {
        const QUrlQuery query(QString::fromUtf8(body));
        const auto items = query.queryItems(QUrl::FullyDecoded);
        for (const auto& [key, value] : items)
            values.insert(key, value);
    } else if (contentType.startsWith(QLatin1String("application/json"))
        || contentType.startsWith(QLatin1String("text/javascript"))) {
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (!document.isObject()) {
            Q_EMIT error(QStringLiteral("json hat ein falsches Format"));
            return;
        }
        if (document.object().isEmpty()) {
            Q_EMIT error(QStringLiteral("json ist leer"));
            return;
        }
        values = document.object().toVariantMap();
    } else {
        Q_EMIT error(QStringLiteral("Unknown Content-type: ") + contentType);
        return;
    }

    // The network error is looked at only after the body was read, because the server explains a
    // refusal in the body: "invalid_grant" there leads to invalidGrant, anything else to the
    // described error.
    if (reply->error() != QNetworkReply::NoError) {
        if (values.value(QStringLiteral("error")).toString() == QLatin1String("invalid_grant"))
            Q_EMIT invalidGrant();
        else
            Q_EMIT error(values.value(QStringLiteral("error_description")).toString());
        return;
    }
    // A token goes into a header of every later request, its lifetime into the stored record.
    const QString accessToken = values.value(QStringLiteral("access_token")).toString();
    // A reply without an access token passes this check and is left to the receivers of
    // tokensReceived.
    if (!accessToken.isEmpty() && !Credentials::isBearerToken(accessToken)) {
        Q_EMIT error(QStringLiteral("Ungültiges Zugriffstoken"));
        return;
    }
    if (values.contains(QStringLiteral("expires_in"))) {
        bool valid = false;
        const qint64 seconds = Credentials::tokenLifetime(values.value(QStringLiteral("expires_in")), &valid);
        if (!valid) {
            Q_EMIT error(QStringLiteral("Ungültige Gültigkeitsdauer des Zugriffstokens"));
            return;
        }
        // Form pairs deliver the lifetime as text; storing the checked number gives receivers the
        // same type for both kinds of reply.
        values.insert(QStringLiteral("expires_in"), seconds);
    }
    Q_EMIT tokensReceived(values);
}
