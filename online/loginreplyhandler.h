#pragma once

#include <QOAuthHttpServerReplyHandler>

class QNetworkReply;

// The loopback listener of the authorisation-code login and the reader of the token endpoint's
// replies. It listens on 127.0.0.1 only, so no other machine can hand it a code. A token reply is
// read by its content type (form pairs or a JSON object); unusable replies end in `error` with a
// German text, a rejected refresh token in `invalidGrant`.
class LoginReplyHandler : public QOAuthHttpServerReplyHandler
{
    Q_OBJECT

public:
    explicit LoginReplyHandler(QObject* parent = nullptr);

    void networkReplyFinished(QNetworkReply* reply) override;

Q_SIGNALS:
    void error(const QString& text);
    void invalidGrant();
};
