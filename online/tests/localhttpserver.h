/*
 * Serves prepared resources over real sockets from the event loop of the thread that created it,
 * so a test has to keep that loop running while it waits for a reply. Each connection collects its
 * bytes in a buffer of its own until the request head is complete. The request line is then
 * recorded and answered from the table that setResource() fills.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

// A small HTTP/1.1 server on 127.0.0.1 for the tests: answers HEAD and GET for the paths it was
// given, 404 for every other path, and closes the connection after each answer.
class LocalHttpServer
{
public:
    struct Resource
    {
        QByteArray body;
        // When false, the client learns where the body ends only from the closing of the
        // connection.
        bool withLength = true;
        int status = 200;
        // Announces twice the body's length, sends the body and keeps the connection open.
        bool stall = false;
    };

    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port, so servers can run side by side; url() reads
        // the chosen port back.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptConnections(); });
    }

    bool isListening() const { return m_server.isListening(); }
    void setResource(const QString& path, const Resource& resource) { m_resources.insert(path, resource); }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    QList<QByteArray> requestLines() const { return m_requestLines; }

private:
    void acceptConnections()
    {
        // Several connections may be waiting by the time the signal is handled, hence the loop.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // The head may arrive in pieces; nothing is answered before the blank line that
                // ends it.
                if (!buffer->contains("\r\n\r\n"))
                    return;
                answer(socket, buffer->left(buffer->indexOf("\r\n")));
                buffer->clear();
            });
        }
    }

    void answer(QTcpSocket* socket, const QByteArray& requestLine)
    {
        m_requestLines.append(requestLine);
        const QList<QByteArray> parts = requestLine.split(' ');
        const QByteArray method = parts.value(0);
        QString path = QString::fromLatin1(parts.value(1));
        // A request through a proxy names the whole address.
        if (path.startsWith(QLatin1String("http://")))
            path = QUrl(path).path();
        const Resource resource = m_resources.value(path, Resource { QByteArray("not found"), true, 404 });
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(resource.status)
            + (resource.status == 200 ? " OK\r\n" : " Error\r\n") + "Connection: close\r\n";
        // With stall, a body of 10 bytes is announced as 20, so the client goes on waiting for 10
        // bytes that are not sent.
        if (resource.withLength)
            reply += "Content-Length: " + QByteArray::number(resource.body.size() * (resource.stall ? 2 : 1)) + "\r\n";
        reply += "\r\n";
        if (method != "HEAD")
            reply += resource.body;
        socket->write(reply);
        socket->flush();
        // A HEAD reply has no body to stall on, so it closes in either case. The disconnect still
        // lets pending bytes go out first.
        if (!resource.stall || method == "HEAD")
            socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Resource> m_resources;
    QList<QByteArray> m_requestLines;
};
