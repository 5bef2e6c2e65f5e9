#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <utility>

class QTcpServer;
class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for the tests, answering what the test scripted for each path:
// status, headers, body, a delay, or a misbehaviour (never answering, dropping the connection,
// stopping in the middle of the body). Every request is logged with its method, target, headers
// and body. Each connection is closed after its answer. With a TLS configuration the server
// speaks https.
//
// Paths are matched without the query; a request through a proxy (absolute target) is matched by
// the path of its address. Unscripted paths get the default reply (404 "not found").
// A test that uses it links Qt Network (the library under test usually brings it).
class ScriptedHttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // as on the request line: path and query, or the whole address through a proxy
        QString path; // without the query
        QUrlQuery query;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;

        QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
        // The form fields of a "application/x-www-form-urlencoded" body (a field sent twice appears twice).
        QUrlQuery form() const;
    };

    enum class Behaviour
    {
        Answer, // status line, headers and body, then close
        Silent, // read the request and never answer; the connection stays open
        Drop, // reset the connection without an answer
        Stall, // announce twice the body's length, send the body and keep the connection open
        Cut, // announce twice the body's length, send the body and reset the connection
    };

    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType; // empty: no Content-Type header
        QList<std::pair<QByteArray, QByteArray>> headers;
        int delayMs = 0; // wait this long after the request before answering (or dropping)
        Behaviour behaviour = Behaviour::Answer;
        bool withLength = true; // send a Content-Length header

        static Reply json(const QByteArray& body, int status = 200)
        {
            Reply reply;
            reply.status = status;
            reply.body = body;
            reply.contentType = "application/json";
            return reply;
        }
        static Reply html(const QByteArray& body, int status = 200)
        {
            Reply reply;
            reply.status = status;
            reply.body = body;
            reply.contentType = "text/html; charset=utf-8";
            return reply;
        }
        static Reply with(Behaviour behaviour, int delayMs = 0)
        {
            Reply reply;
            reply.behaviour = behaviour;
            reply.delayMs = delayMs;
            return reply;
        }
    };

    using Handler = std::function<Reply(const Request&)>;

    // Listens on 127.0.0.1 on a free port; with a TLS configuration (certificate and key) over https.
    explicit ScriptedHttpServer(QObject* parent = nullptr);
    explicit ScriptedHttpServer(const QSslConfiguration& tls, QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // The address of a path (with an optional query) on this server.
    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // The reply for every request to a path.
    void setReply(const QString& path, const Reply& reply);
    // A handler that decides the reply for each request to a path.
    void setHandler(const QString& path, Handler handler);
    // Replies used once each, in order, before the path's lasting reply or handler.
    void enqueueReply(const QString& path, const Reply& reply);
    // The reply for paths without a script.
    void setDefaultReply(const Reply& reply);
    void clearScripts();

    QList<Request> requests() const { return m_requests; }
    QList<Request> requestsFor(const QString& path) const;
    int requestCount(const QString& path) const { return int(requestsFor(path).size()); }
    void clearRequests() { m_requests.clear(); }

    // Closes every open connection (a silent or stalled one included) and stops listening.
    void close();

    // A self-signed certificate for "127.0.0.1" and "localhost" with its key, made for the tests.
    static QSslConfiguration selfSignedTls();

Q_SIGNALS:
    void requestReceived();

private:
    void listen();
    void acceptConnections();
    void readFrom(QTcpSocket* socket);
    Reply replyFor(const Request& request);
    void answer(QTcpSocket* socket, const Request& request, const Reply& reply);

    std::unique_ptr<QTcpServer> m_server;
    bool m_tls = false;
    QHash<QString, Reply> m_replies;
    QHash<QString, Handler> m_handlers;
    QHash<QString, QList<Reply>> m_queued;
    Reply m_defaultReply;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};
