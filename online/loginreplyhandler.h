#pragma once

#include <QOAuthOobReplyHandler>
#include <QString>

class QNetworkReply;
class QTcpServer;
class QTcpSocket;

// The loopback listener of the authorisation-code login and the reader of the token endpoint's
// replies. It listens on 127.0.0.1 only, so no other machine can hand it a code. Any program of
// this machine can reach it, though: a request counts as the browser's return only when its path is
// exactly the callback path and it carries the state of the login under way (`setExpectedState`);
// every other request is answered with an error page and goes no further, so nobody but the
// browser can end or disturb a login. A token reply is read by its content type (form pairs or a
// JSON object) and is taken only with a bearer token and a sane lifetime; unusable replies end in
// `error` with a German text, a rejected refresh token in `invalidGrant`.
class LoginReplyHandler : public QOAuthOobReplyHandler
{
    Q_OBJECT

public:
    explicit LoginReplyHandler(QObject* parent = nullptr);
    ~LoginReplyHandler() override;

    // The address the browser is sent back to: 127.0.0.1, the listener's port and its own path.
    QString callback() const override;
    void networkReplyFinished(QNetworkReply* reply) override;

    // The page the browser shows once it came back.
    void setCallbackText(const QString& text) { m_text = text; }
    // The state of the login under way; empty: no login waits for the browser.
    void setExpectedState(const QString& state) { m_expectedState = state; }

    quint16 port() const;
    bool isListening() const;

Q_SIGNALS:
    void error(const QString& text);
    void invalidGrant();

private:
    void onNewConnection();
    void readRequest(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    QString m_text;
    QString m_expectedState;
};
