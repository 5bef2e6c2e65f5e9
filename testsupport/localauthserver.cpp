/*
 * Plays the server side of an OAuth login for tests, with three handlers on one scripted HTTP
 * server sharing the members as state. authorize() hands out a code and keeps what it was asked
 * with in m_codes; token() takes that entry out again, checks the request against it and has
 * issue() build the answer. Refresh tokens live in m_refreshTokens, where issue() puts them, the
 * refresh grant looks them up and revoke() removes them. A failed check passes through refuse(),
 * which keeps the reason for the test and tells the client nothing specific.
 */
#include "localauthserver.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Used for the token parts and for the PKCE comparison, which both want the URL alphabet without
// padding: a SHA-256 hash of 32 bytes gives 43 characters, with no "=" at the end.
QByteArray base64Url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

LocalAuthServer::LocalAuthServer(QObject* parent)
    : QObject(parent)
{
    // The settings are read when a request arrives, so a test can change them between two
    // requests.
    m_http.setHandler(QStringLiteral("/as/authorization.oauth2"),
        [this](const ScriptedHttpServer::Request& request) { return authorize(request); });
    m_http.setHandler(QStringLiteral("/as/token.oauth2"),
        [this](const ScriptedHttpServer::Request& request) { return token(request); });
    m_http.setHandler(QStringLiteral("/as/revoke_token.oauth2"),
        [this](const ScriptedHttpServer::Request& request) { return revoke(request); });
}

// With an empty secret the authorisation-code grant does not look at client_secret at all.
void LocalAuthServer::setClient(const QString& id, const QString& secret)
{
    m_clientId = id;
    m_clientSecret = secret;
}

// The user is also the subject of the access tokens that issue() makes.
void LocalAuthServer::setAccount(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
}

// The third part is just an encoded word, not a signature over the other two, so the token suits
// clients that read "exp" without verifying it.
QString LocalAuthServer::makeJwt(qint64 exp, const QString& subject)
{
    const QByteArray header = QJsonDocument(QJsonObject { { QStringLiteral("alg"), QStringLiteral("RS256") } })
                                  .toJson(QJsonDocument::Compact);
    const QByteArray payload
        = QJsonDocument(QJsonObject { { QStringLiteral("exp"), exp }, { QStringLiteral("sub"), subject } })
              .toJson(QJsonDocument::Compact);
    return QString::fromLatin1(base64Url(header) + '.' + base64Url(payload) + '.' + base64Url("signature"));
}

ScriptedHttpServer::Reply LocalAuthServer::authorize(const ScriptedHttpServer::Request& request)
{
    const QUrlQuery& query = request.query;
    // Counted first because queryItemValue returns only the first match and would hide a second
    // redirect_uri.
    if (query.allQueryItemValues(QStringLiteral("redirect_uri")).size() != 1)
        return refuse(QStringLiteral("authorize: not exactly one redirect_uri"));
    const QString redirectUri = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    if (query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) != m_clientId)
        return refuse(QStringLiteral("authorize: client_id"));
    if (query.queryItemValue(QStringLiteral("response_type")) != QLatin1String("code"))
        return refuse(QStringLiteral("authorize: response_type"));
    if (query.queryItemValue(QStringLiteral("code_challenge_method")) != QLatin1String("S256"))
        return refuse(QStringLiteral("authorize: code_challenge_method"));
    // The counter is shared with the refresh tokens, so no number repeats: a first login gets
    // code-1 and then refresh-2.
    const QString code = QStringLiteral("code-%1").arg(++m_counter);
    // Stored in every mode, even if the redirect then leaves the code out. A missing
    // code_challenge is kept as an empty string, which no verifier's hash can match in token().
    m_codes.insert(
        code, { m_clientId, redirectUri, query.queryItemValue(QStringLiteral("code_challenge"), QUrl::FullyDecoded) });

    QUrl target(redirectUri);
    QUrlQuery back;
    switch (m_authorizeMode) {
    case AuthorizeMode::Redirect:
        back.addQueryItem(QStringLiteral("code"), code);
        // Passed on still encoded, since addQueryItem reads its input as percent-encoded: a state
        // of "%41" arrives as "%2541", and decoded first it would go back as "A".
        back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
        break;
    case AuthorizeMode::WrongState:
        back.addQueryItem(QStringLiteral("code"), code);
        back.addQueryItem(QStringLiteral("state"), QStringLiteral("not-the-state"));
        break;
    case AuthorizeMode::NoCode:
        back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
        break;
    case AuthorizeMode::AccessDenied:
        back.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
        back.addQueryItem(QStringLiteral("state"), query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
        break;
    }
    target.setQuery(back);
    ScriptedHttpServer::Reply reply;
    reply.status = 302;
    reply.headers = { { "Location", target.toEncoded() } };
    return reply;
}

ScriptedHttpServer::Reply LocalAuthServer::refuse(const QString& why)
{
    m_refusals.append(why);
    return ScriptedHttpServer::Reply::json(R"({"error":"invalid_grant","error_description":"refused"})", 400);
}

// The token's "exp" and expires_in come from the same lifetime: issued at second 1000 with 300,
// they are 1300 and 300. The delay applies only here, so refusals and the scripted misbehaviour
// are not held back by it.
ScriptedHttpServer::Reply LocalAuthServer::issue(bool withRefreshToken)
{
    m_lastAccessToken = makeJwt(QDateTime::currentSecsSinceEpoch() + m_lifetime, m_user);
    QJsonObject answer { { QStringLiteral("access_token"), m_lastAccessToken },
        { QStringLiteral("token_type"), QStringLiteral("Bearer") }, { QStringLiteral("expires_in"), m_lifetime } };
    if (withRefreshToken) {
        m_lastRefreshToken = QStringLiteral("refresh-%1").arg(++m_counter);
        m_refreshTokens.insert(m_lastRefreshToken);
        answer.insert(QStringLiteral("refresh_token"), m_lastRefreshToken);
    }
    ScriptedHttpServer::Reply reply
        = ScriptedHttpServer::Reply::json(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    reply.delayMs = m_tokenDelayMs;
    return reply;
}

ScriptedHttpServer::Reply LocalAuthServer::token(const ScriptedHttpServer::Request& request)
{
    // The scripted answers leave before the request is looked at, so they add nothing to
    // m_refusals and use up no code.
    switch (m_tokenMode) {
    case TokenMode::Normal:
        break;
    case TokenMode::InvalidGrant:
        return ScriptedHttpServer::Reply::json(R"({"error":"invalid_grant"})", 400);
    case TokenMode::Html:
        return ScriptedHttpServer::Reply::html("<html><body>Wartung</body></html>", 200);
    case TokenMode::Empty:
        return ScriptedHttpServer::Reply::json(QByteArray());
    case TokenMode::JsonArray:
        return ScriptedHttpServer::Reply::json(R"(["access_token"])");
    case TokenMode::NoAccessToken:
        return ScriptedHttpServer::Reply::json(R"({"token_type":"Bearer","expires_in":300})");
    case TokenMode::ServerError:
        return ScriptedHttpServer::Reply::json(R"({"error":"server_error","error_description":"kaputt"})", 500);
    case TokenMode::Silent:
        return ScriptedHttpServer::Reply::with(ScriptedHttpServer::Behaviour::Silent);
    case TokenMode::Drop:
        return ScriptedHttpServer::Reply::with(ScriptedHttpServer::Behaviour::Drop);
    }

    // Only the start is compared, so that a charset parameter may follow.
    if (!request.header("content-type").startsWith("application/x-www-form-urlencoded"))
        return refuse(QStringLiteral("token: content type"));
    const QUrlQuery form = request.form();
    const auto value
        = [&form](const char* key) { return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded); };
    // Covers unknown keys too. A missing key passes here and reads as an empty string in the
    // checks below.
    for (const auto& [key, unused] : form.queryItems()) {
        if (form.allQueryItemValues(key).size() != 1)
            return refuse(QStringLiteral("token: %1 sent more than once").arg(key));
    }
    if (value("client_id") != m_clientId)
        return refuse(QStringLiteral("token: client_id"));
    const QString grantType = value("grant_type");
    if (grantType == QLatin1String("password")) {
        if (value("client_secret") != m_clientSecret)
            return refuse(QStringLiteral("token: client_secret"));
        if (value("username") != m_user || value("password") != m_password)
            return refuse(QStringLiteral("token: user or password"));
        if (value("validator_id") != QLatin1String("VLMPasswordValidator"))
            return refuse(QStringLiteral("token: validator_id"));
        // Blanks of a form value travel encoded.
        if (!request.body.contains("scope=openid%20profile%20email%20address"))
            return refuse(QStringLiteral("token: scope"));
        return issue(false);
    }
    if (grantType == QLatin1String("authorization_code")) {
        const QString code = value("code");
        if (!m_codes.contains(code))
            return refuse(QStringLiteral("token: unknown code"));
        // Taken out before the remaining checks, so a code works once: after a wrong secret,
        // redirect_uri or verifier, a second try with it ends as "unknown code".
        const PendingCode pending = m_codes.take(code);
        if (!m_clientSecret.isEmpty() && value("client_secret") != m_clientSecret)
            return refuse(QStringLiteral("token: client_secret"));
        if (value("redirect_uri") != pending.redirectUri)
            return refuse(QStringLiteral("token: redirect_uri differs"));
        // The challenge came with the authorisation request; only the client that made it knows
        // the text whose hash gives it.
        const QByteArray verifier = value("code_verifier").toLatin1();
        if (verifier.isEmpty()
            || base64Url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256))
                != pending.challenge.toLatin1())
            return refuse(QStringLiteral("token: code_verifier"));
        return issue(true);
    }
    if (grantType == QLatin1String("refresh_token")) {
        if (!m_refreshTokens.contains(value("refresh_token")))
            return refuse(QStringLiteral("token: unknown refresh token"));
        ScriptedHttpServer::Reply reply = issue(false);
        // The refresh token is not replaced and stays valid for further refreshes. Noting it
        // matters for one from addRefreshToken(), which issue() never recorded.
        m_lastRefreshToken = value("refresh_token");
        return reply;
    }
    return refuse(QStringLiteral("token: grant_type"));
}

// The chosen status is sent whatever happened: a wrong client shows only in m_refusals, and a
// token is forgotten even when the status reports an error. Tokens the server does not know,
// access tokens among them, are recorded as well.
ScriptedHttpServer::Reply LocalAuthServer::revoke(const ScriptedHttpServer::Request& request)
{
    const QUrlQuery form = request.form();
    if (form.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded) == m_clientId) {
        const QString token = form.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        m_revoked.append(token);
        m_refreshTokens.remove(token);
    } else {
        m_refusals.append(QStringLiteral("revoke: client_id"));
    }
    ScriptedHttpServer::Reply reply;
    reply.status = m_revokeStatus;
    return reply;
}
