/*
 * Gives a test a web server inside its own process and keeps what the browser sent for later
 * checks. A new connection reaches acceptConnections, and data arriving on it goes to readFrom,
 * which gathers the bytes per socket until a request is whole, records it, looks up the page and
 * answers. All this runs on signals, so a test must let the event loop run before it can expect an
 * answer or a record. A page must be set before the browser asks for it.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server on 127.0.0.1 for the browser tests. It serves the pages it was given by path
// (anything else answers 404), closes each connection after the answer, and records every request
// with its method, path, headers and body.
class LocalWebServer
{
public:
    struct Request
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    LocalWebServer()
    {
        // No port is given, so the system picks a free one, and url() has to read it back from the
        // server.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { acceptConnections(); });
    }

    bool isListening() const { return m_server.isListening(); }

    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    void setPage(const QByteArray& path, const QByteArray& html, const QByteArray& contentType = "text/html")
    {
        m_pages.insert(path, { contentType, html });
    }

    QList<Request> requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // The requests for one path, in order.
    QList<Request> requestsFor(const QByteArray& path) const
    {
        QList<Request> matching;
        for (const Request& request : m_requests) {
            if (request.path == path)
                matching.append(request);
        }
        return matching;
    }

private:
    struct Page
    {
        QByteArray contentType;
        QByteArray content;
    };

    void acceptConnections()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { readFrom(socket); });
        }
    }

    void readFrom(QTcpSocket* socket)
    {
        // One request may arrive in several pieces. The bytes stay here between calls, and both
        // early returns below just wait for the next readyRead.
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const qsizetype colon = lines[index].indexOf(':');
            if (colon > 0)
                request.headers.insert(
                    lines[index].left(colon).trimmed().toLower(), lines[index].mid(colon + 1).trimmed());
        }
        // Without the header this is 0, so a GET is complete at the blank line. The 4 is the
        // length of "\r\n\r\n".
        const qsizetype bodyLength = request.headers.value("content-length").toLongLong();
        if (buffer.size() < headerEnd + 4 + bodyLength)
            return;
        request.body = buffer.mid(headerEnd + 4, bodyLength);
        // This ends the life of what `buffer` refers to, so it must not be used below.
        m_buffers.remove(socket);
        m_requests.append(request);

        // Pages are found without the query, but the record keeps it: "/show?x=1" is answered with
        // the page "/show", while requestsFor needs "/show?x=1".
        const QByteArray pathOnly
            = request.path.left(request.path.indexOf('?') < 0 ? request.path.size() : request.path.indexOf('?'));
        const auto page = m_pages.constFind(pathOnly);
        QByteArray answer;
        if (page == m_pages.constEnd()) {
            const QByteArray content = "<html><body>not found</body></html>";
            answer = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: "
                + QByteArray::number(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
        } else {
            answer = "HTTP/1.1 200 OK\r\nContent-Type: " + page->contentType
                + "; charset=utf-8\r\nCache-Control: no-store\r\nContent-Length: "
                + QByteArray::number(page->content.size()) + "\r\nConnection: close\r\n\r\n" + page->content;
        }
        socket->write(answer);
        // The socket closes only after the pending answer is written; its disconnected signal then
        // deletes it.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, Page> m_pages;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<Request> m_requests;
};
