#pragma once

#include "scriptedhttpserver.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

// An OAuth 2 authorisation server on 127.0.0.1 for the tests, on a ScriptedHttpServer:
// - "/as/authorization.oauth2" sends the browser back to the request's redirect_uri with a code and
//   the state (or, as chosen, a wrong state or no code);
// - "/as/token.oauth2" answers the password, authorisation-code and refresh grants, checking the
//   client identity, the user's password, the single redirect_uri and the PKCE verifier; or
//   misbehaves as chosen (invalid_grant, HTML, empty body, JSON array, no token, 500, silence,
//   dropped connection);
// - "/as/revoke_token.oauth2" records the revoked tokens and answers with the chosen status.
// Access tokens are JSON web tokens whose "exp" lies the chosen number of seconds ahead.
// Every refusal is noted in refusals(), so that a test can tell why a grant failed.
class LocalAuthServer : public QObject
{
    Q_OBJECT

public:
    enum class AuthorizeMode
    {
        Redirect,
        WrongState,
        NoCode,
        AccessDenied
    };
    enum class TokenMode
    {
        Normal,
        InvalidGrant,
        Html,
        Empty,
        JsonArray,
        NoAccessToken,
        ServerError,
        Silent,
        Drop
    };

    explicit LocalAuthServer(QObject* parent = nullptr);

    ScriptedHttpServer& http() { return m_http; }
    QUrl authorizeUrl() const { return m_http.url(QStringLiteral("/as/authorization.oauth2")); }
    QUrl tokenUrl() const { return m_http.url(QStringLiteral("/as/token.oauth2")); }
    QUrl revokeUrl() const { return m_http.url(QStringLiteral("/as/revoke_token.oauth2")); }

    void setClient(const QString& id, const QString& secret);
    void setAccount(const QString& user, const QString& password);
    void setTokenLifetime(int seconds) { m_lifetime = seconds; }
    // How long the token endpoint takes before it issues tokens, as a server far away does.
    void setTokenDelay(int milliseconds) { m_tokenDelayMs = milliseconds; }
    void setAuthorizeMode(AuthorizeMode mode) { m_authorizeMode = mode; }
    void setTokenMode(TokenMode mode) { m_tokenMode = mode; }
    void setRevokeStatus(int status) { m_revokeStatus = status; }
    // A refresh token the server knows, as if issued by an earlier login.
    void addRefreshToken(const QString& token) { m_refreshTokens.insert(token); }
    void forgetRefreshTokens() { m_refreshTokens.clear(); }

    QStringList refusals() const { return m_refusals; }
    QStringList revokedTokens() const { return m_revoked; }
    QString lastAccessToken() const { return m_lastAccessToken; }
    QString lastRefreshToken() const { return m_lastRefreshToken; }

    // A JSON web token with the given "exp" (seconds since the epoch) and subject.
    static QString makeJwt(qint64 exp, const QString& subject = QStringLiteral("user"));

private:
    ScriptedHttpServer::Reply authorize(const ScriptedHttpServer::Request& request);
    ScriptedHttpServer::Reply token(const ScriptedHttpServer::Request& request);
    ScriptedHttpServer::Reply revoke(const ScriptedHttpServer::Request& request);
    ScriptedHttpServer::Reply refuse(const QString& why);
    ScriptedHttpServer::Reply issue(bool withRefreshToken);

    struct PendingCode
    {
        QString clientId;
        QString redirectUri;
        QString challenge;
    };

    ScriptedHttpServer m_http;
    QString m_clientId = QStringLiteral("test-client");
    QString m_clientSecret = QStringLiteral("test-secret");
    QString m_user = QStringLiteral("erika");
    QString m_password = QStringLiteral("geheim");
    int m_lifetime = 300;
    int m_tokenDelayMs = 0;
    AuthorizeMode m_authorizeMode = AuthorizeMode::Redirect;
    TokenMode m_tokenMode = TokenMode::Normal;
    int m_revokeStatus = 200;
    QHash<QString, PendingCode> m_codes;
    QSet<QString> m_refreshTokens;
    QStringList m_refusals;
    QStringList m_revoked;
    QString m_lastAccessToken;
    QString m_lastRefreshToken;
    int m_counter = 0;
};
