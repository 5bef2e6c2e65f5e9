#include "scriptedhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Made once for the tests with a validity of a hundred years; trusted by nobody.
const char* const testCertificate = "-----BEGIN CERTIFICATE-----\n"
                                    "MIIDJzCCAg+gAwIBAgIUXye21QhhCCyYv+0I9510/Np0WuEwDQYJKoZIhvcNAQEL\n"
                                    "BQAwFDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxMzE4MjUyMloYDzIxMjYx\n"
                                    "MTE5MTgyNTIyWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwggEiMA0GCSqGSIb3DQEB\n"
                                    "AQUAA4IBDwAwggEKAoIBAQDHOSnR+pMV31Oh1rLaFJgAv/SGzhxQmVrYkMSLB0KO\n"
                                    "RNLMVxPMGfaAqx+7QaTLzu51VCMBtRetIEzikwf7BMiV/tYYxnsGPbk8oHV7Bqar\n"
                                    "hs63iEevXZ2MA9dnt/hE7B09383dQFAU1h1IxeniOYmyw4LYF0SVqDRHbGm1i0Or\n"
                                    "dA/pb+JBNhYb40cCt7SqIiQ+xsTOCozNh3GflMjJoJgdHK1QFH96EL0H4p21sugO\n"
                                    "0FGkYzL6cW1gKJ7ChrDRsrx95CjHAYJrW9eJOr2V0LI1HIqdbeJY57H1xS7BPNA4\n"
                                    "fCVsWbkbaQNrUkDQAgxIXm63RGHjmjwSF1J4BULwHXtlAgMBAAGjbzBtMB0GA1Ud\n"
                                    "DgQWBBQGsxaj1Lcqlz8V8B+kViONFkN0BjAfBgNVHSMEGDAWgBQGsxaj1Lcqlz8V\n"
                                    "8B+kViONFkN0BjAPBgNVHRMBAf8EBTADAQH/MBoGA1UdEQQTMBGHBH8AAAGCCWxv\n"
                                    "Y2FsaG9zdDANBgkqhkiG9w0BAQsFAAOCAQEAoQRgh77mi0Zc/+CLpPRRoujdT7op\n"
                                    "u55dVtSf/v4/S7tQyQunpukmLxtcx0kb0ydlewhCRZ1Ee/Td2SrBBBce7wOaccAA\n"
                                    "LVTp6iNQCtnoOndWEwX3k+1u0NDnG621QgGV7HlrXq0Lm1PN3qZQJ63tpWctwgav\n"
                                    "3PeLBaP/fMztzywXCZpi9/mgSs9zigrKwDJqDp3J4zqlzFU9c7vKptawRD0jA5or\n"
                                    "bT5CuKxZFLDoR0WRBOIE8GPLlhbhJ6mAiCo/SMlN1hBICI/5yg4gfUrKQuE6PXVP\n"
                                    "EtFCc32Nw4TDg++/btaxOwOqFR8OZpQuKvPwiz7W7npnQhib/UKgAXqe6Q==\n"
                                    "-----END CERTIFICATE-----\n";

const char* const testKey = "-----BEGIN PRIVATE KEY-----\n"
                            "MIIEvgIBADANBgkqhkiG9w0BAQEFAASCBKgwggSkAgEAAoIBAQDHOSnR+pMV31Oh\n"
                            "1rLaFJgAv/SGzhxQmVrYkMSLB0KORNLMVxPMGfaAqx+7QaTLzu51VCMBtRetIEzi\n"
                            "kwf7BMiV/tYYxnsGPbk8oHV7Bqarhs63iEevXZ2MA9dnt/hE7B09383dQFAU1h1I\n"
                            "xeniOYmyw4LYF0SVqDRHbGm1i0OrdA/pb+JBNhYb40cCt7SqIiQ+xsTOCozNh3Gf\n"
                            "lMjJoJgdHK1QFH96EL0H4p21sugO0FGkYzL6cW1gKJ7ChrDRsrx95CjHAYJrW9eJ\n"
                            "Or2V0LI1HIqdbeJY57H1xS7BPNA4fCVsWbkbaQNrUkDQAgxIXm63RGHjmjwSF1J4\n"
                            "BULwHXtlAgMBAAECggEAAY4+9xqJjP1sMgKS7XSFNlZJYscXvgJgjPneawaAvMsp\n"
                            "STqx1yFpxRnw+r2Zu5SvVH+2cUQ4fdvXddp3kLx6E3/ErLdaDROsz14iZLZJ1WON\n"
                            "WC4Kf0JQIWCDTVZIrEMavFmzyhM/PNZqLqALAj74RgrUSfsuiCui0t70GVyPx/Yx\n"
                            "v24o5ZGZSZE5/LDN/zSAcDLwq+gGiqCBoc/uPbjkWUQ2lvszJXgvDZUSFHYeufYc\n"
                            "zS7vieI2ahUunzohuZOosrwgY+7aioqzZoaLno3fAFCAthnq1xRxqj82jQAUqgMt\n"
                            "bpEn1BqpUKkNmZ1q2Mjd0Wr0gIg1tP4ff3wZDpcOyQKBgQD+Gq9xz9lKmkS06S75\n"
                            "miORb672oeMwsS46UOeex1VD5kOyO033ITJ2+XJ2gJPzTRVrIk+V1iNmVCO1dabR\n"
                            "ybySATvvhD2m5kwIiIIZ9LEa+3TeAUIitXfMuAxAXbK8lNOfv2kiy8FIV9Ege2d8\n"
                            "VrYBtRzfYnzQS1n6RjoLvAl1SQKBgQDItakjqoSC40kAce5vxVVrUHeKt1+Jzolc\n"
                            "KoCdnS2nbPfRVqm0aLX+I2Lwyjf/2LJjy956Fww4rGycDtekJejFnaLIjQ3oFAK0\n"
                            "wHeI8QrNiLEKepcUjmjlBUF5WZgAVVMCHTNsCSA0eX6+suQeCZAc076/qmd2bigG\n"
                            "uc/yc21BPQKBgB9BLwVDuIlpkjviVqnS4L8Zyp6BaQ1rLbF0lBi+kelJIFiC3OMh\n"
                            "zTA/HGohBJGvkIvd64YVkcMbZE0EjKFPPAeFaVbboC2wM/f0unPw2fvkpApOg1D7\n"
                            "myGuHaupGrwBXkpO4+KoxzxbuNhS9Xagv8BUA5oiZhHEwut6ydb5qPwpAoGBAMf0\n"
                            "y1QADlIDs3fhCYWK2AW4vc+RznmRLSGIKmhb7d7N3bpNl3Znl2BfyrNPEyktrtNj\n"
                            "iPqjOYbAqNd0pfsf1V4DJOieNkuOm/+Ne8kPMw7+7jodVaSiF/iKGueVjaxPVQpX\n"
                            "IyKvmMkOfWno+QC/0DYX8gIq9zZymifROE04F5GVAoGBAIvSDFuX2ir3b8sH7FwN\n"
                            "QZ3nz3jovokWeZpJUAzCm9C0dY1lE1fTGP5r0xgJ+qAi3Uz7tRHILW2PrNYd4CKn\n"
                            "dD0GLCzb7aKht/rsBK+mg0/Kfco2ydbV0nNbemINuW75ACKr67GCxxY4UQ+UYLev\n"
                            "0Cr6G2iQnBl7GajYkhUqNOtt\n"
                            "-----END PRIVATE KEY-----\n";

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return status < 400 ? "OK" : "Error";
    }
}

} // namespace

QUrlQuery ScriptedHttpServer::Request::form() const
{
    // "+" stands for a blank in form bodies; QUrlQuery leaves it alone.
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromLatin1(text));
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
{
    listen();
}

ScriptedHttpServer::ScriptedHttpServer(const QSslConfiguration& tls, QObject* parent)
    : QObject(parent)
    , m_tls(true)
{
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    m_server = std::move(server);
    listen();
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    close();
}

void ScriptedHttpServer::listen()
{
    m_defaultReply.status = 404;
    m_defaultReply.body = "not found";
    m_defaultReply.contentType = "text/plain";
    // Only this machine may connect.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { acceptConnections(); });
}

bool ScriptedHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 ScriptedHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl ScriptedHttpServer::url(const QString& pathAndQuery) const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
                    .arg(port())
                    .arg(pathAndQuery));
}

void ScriptedHttpServer::setReply(const QString& path, const Reply& reply)
{
    m_handlers.remove(path);
    m_replies.insert(path, reply);
}

void ScriptedHttpServer::setHandler(const QString& path, Handler handler)
{
    m_replies.remove(path);
    m_handlers.insert(path, std::move(handler));
}

void ScriptedHttpServer::enqueueReply(const QString& path, const Reply& reply)
{
    m_queued[path].append(reply);
}

void ScriptedHttpServer::setDefaultReply(const Reply& reply)
{
    m_defaultReply = reply;
}

void ScriptedHttpServer::clearScripts()
{
    m_replies.clear();
    m_handlers.clear();
    m_queued.clear();
}

QList<ScriptedHttpServer::Request> ScriptedHttpServer::requestsFor(const QString& path) const
{
    QList<Request> matching;
    for (const Request& request : m_requests) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

void ScriptedHttpServer::close()
{
    m_server->close();
    const QList<QTcpSocket*> sockets = m_server->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    for (QTcpSocket* socket : sockets) {
        socket->abort();
        delete socket;
    }
    m_buffers.clear();
}

QSslConfiguration ScriptedHttpServer::selfSignedTls()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(QByteArray(testCertificate), QSsl::Pem));
    configuration.setPrivateKey(QSslKey(QByteArray(testKey), QSsl::Rsa, QSsl::Pem));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

void ScriptedHttpServer::acceptConnections()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // The sockets stay children of the server, so that closing it ends them all.
        socket->setParent(m_server.get());
        socket->setProperty("connection", ++m_connections);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_buffers.remove(socket); });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void ScriptedHttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const qsizetype colon = lines[index].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[index].left(colon).trimmed().toLower(), lines[index].mid(colon + 1).trimmed());
    }
    const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
    if (buffer.size() < headerEnd + 4 + bodyLength)
        return;
    request.body = buffer.mid(headerEnd + 4, bodyLength);
    request.connection = socket->property("connection").toInt();
    m_buffers.remove(socket);

    // A request through a proxy names the whole address.
    const QUrl address = request.target.startsWith('/')
        ? QUrl(QStringLiteral("http://127.0.0.1") + QString::fromLatin1(request.target))
        : QUrl(QString::fromLatin1(request.target));
    request.path = address.path();
    request.query = QUrlQuery(address.query(QUrl::FullyEncoded));
    m_requests.append(request);

    const Reply reply = replyFor(request);
    Q_EMIT requestReceived();
    if (reply.delayMs > 0) {
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(reply.delayMs, this, [this, guarded, request, reply] {
            if (guarded)
                answer(guarded, request, reply);
        });
    } else {
        answer(socket, request, reply);
    }
}

ScriptedHttpServer::Reply ScriptedHttpServer::replyFor(const Request& request)
{
    auto queued = m_queued.find(request.path);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    const auto handler = m_handlers.constFind(request.path);
    if (handler != m_handlers.cend())
        return (*handler)(request);
    return m_replies.value(request.path, m_defaultReply);
}

void ScriptedHttpServer::answer(QTcpSocket* socket, const Request& request, const Reply& reply)
{
    switch (reply.behaviour) {
    case Behaviour::Silent:
        return;
    case Behaviour::Drop:
        socket->abort();
        return;
    default:
        break;
    }
    const bool partial = reply.behaviour == Behaviour::Stall || reply.behaviour == Behaviour::Cut;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    if (reply.streamedSize > 0 && reply.withLength)
        head += "Content-Length: " + QByteArray::number(reply.streamedSize) + "\r\n";
    else if (reply.withLength)
        head += "Content-Length: " + QByteArray::number(reply.body.size() * (partial ? 2 : 1)) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (reply.streamedSize > 0 && request.method != "HEAD") {
        stream(socket, reply.streamedSize, reply.behaviour, reply.pieceDelayMs);
        return;
    }
    if (request.method != "HEAD")
        socket->write(reply.body);
    socket->flush();
    if (reply.behaviour == Behaviour::Stall && request.method != "HEAD")
        return;
    if (reply.behaviour == Behaviour::Cut) {
        socket->abort();
        return;
    }
    socket->disconnectFromHost();
}

void ScriptedHttpServer::stream(QTcpSocket* socket, qint64 size, Behaviour behaviour, int pieceDelayMs)
{
    // One piece of the repeating pattern; every piece starts at a multiple of its length.
    constexpr qint64 pieceSize = 26 * 2521;
    static const QByteArray piece = [] {
        QByteArray bytes(pieceSize, Qt::Uninitialized);
        for (qint64 offset = 0; offset < pieceSize; ++offset)
            bytes[offset] = streamedByte(offset);
        return bytes;
    }();
    const bool cut = behaviour == Behaviour::Cut;
    const bool stall = behaviour == Behaviour::Stall;
    const qint64 end = cut ? size / 2 : size;
    auto sent = std::make_shared<qint64>(0);
    // Paced, one piece a tick; else as much as the connection takes.
    QTimer* pace = nullptr;
    if (pieceDelayMs > 0) {
        pace = new QTimer(socket);
        pace->setInterval(pieceDelayMs);
    }
    auto feed = [socket, sent, end, cut, stall, pace] {
        while (*sent < end && socket->bytesToWrite() < 4 * piece.size()) {
            const qint64 length = std::min<qint64>(piece.size(), end - *sent);
            socket->write(piece.constData(), length);
            *sent += length;
            if (pace)
                break;
        }
        if (*sent < end || socket->bytesToWrite() > 0)
            return;
        if (pace)
            pace->stop();
        QObject::disconnect(socket, &QTcpSocket::bytesWritten, nullptr, nullptr);
        if (stall)
            return;
        if (cut)
            socket->abort();
        else
            socket->disconnectFromHost();
    };
    if (pace) {
        connect(pace, &QTimer::timeout, socket, feed);
        pace->start();
    } else {
        connect(socket, &QTcpSocket::bytesWritten, socket, feed);
    }
    feed();
}
