#pragma once

#include "credentials.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslError>
#include <QString>
#include <QUrl>

#include <functional>

class AuthCodeFlowLoginDlg;
class LoginReplyHandler;
class QNetworkAccessManager;
class QNetworkReply;
class QOAuth2AuthorizationCodeFlow;

// Base of the clients of the web services at Finora: one network manager, the web account's token
// set, and the login to the account by the OAuth 2 password grant or by the authorisation-code flow
// in the embedded browser with a listener on 127.0.0.1. Keeps the token set fresh, revokes it on
// logout, stores it enciphered through FinoraCredentials and gives derived clients bearer requests,
// a waiting read of a reply and German texts for network errors. A login the user took part in (the
// browser's, or a password grant's with a name and password given) whose token set cannot be stored
// still counts; the user is told once, in the login window (the browser's stays open until then), that
// it is not remembered and why (for a refused folder: which, and what to do). A silent renewal tells
// nothing more.
//
// Settings group [WebAPI]: `ROPC` (not 0: password grant), `UrlAuthorize`, `UrlToken`, `UrlRevoke`,
// `ClientId`, `ClientSecret` (password grant only), `LoginTimeout` (seconds a login may take,
// default 300). The built-in client identity is kept enciphered in `DefaultClientId` and
// `DefaultClientSecret` under the pass phrase [Passphrases] `WebApi`.
//
// Endpoints are used over https only; plain http is accepted for this machine alone. Tokens,
// passwords and the client secret never reach a log.
class FinoraWebApiBase : public QObject
{
    Q_OBJECT

public:
    // Shows the authorisation page in place of the built-in browser dialog.
    using BrowserCallback = std::function<void(const QUrl& url)>;

    explicit FinoraWebApiBase(QObject* parent = nullptr);
    ~FinoraWebApiBase() override;

    // 1 password grant ([WebAPI] `ROPC` not 0), 2 authorisation-code flow.
    static int configuredGrantType();
    // Whether the configured token address is a staging address (contains "-stg" in any case).
    static bool isStagingTokenUrl();

    // Password grant: one grant request (0 ms: answer later through the signals). Code flow: the
    // browser login or a silent refresh, waited for up to the login deadline.
    bool login(int timeoutMs);
    // True when no login is needed or the login succeeded; otherwise `requestError`.
    bool ensureLoggedIn(bool loginIfNeeded);
    bool needsLogin() const;
    bool setUserAndPassword(const QString& user, const QString& password);
    void setCredentials(const Credentials& credentials);
    Credentials credentials() const { return m_credentials; }
    int grantType() const { return m_grantType; }
    bool isLoginInProgress() const { return m_loginInProgress; }
    void logout();
    void setBrowserCallback(BrowserCallback callback, const QString& page = QString());
    void setProxy(const QNetworkProxy& proxy);
    void setProxy(const QString& host, quint16 port, const QString& user, const QString& password);
    void abortAll();
    // How long a login of the code flow may take before it counts as failed.
    void setLoginTimeout(int milliseconds) { m_loginTimeoutMs = milliseconds; }
    int loginTimeout() const { return m_loginTimeoutMs; }
    // The address the authorisation server sends the browser back to (empty before the first login).
    QString redirectUri() const { return m_redirectUri; }
    QString tokenUrl() const { return m_urlToken; }
    QString clientId() const { return m_clientId; }

    QNetworkAccessManager* networkManager() const { return m_networkManager; }
    QOAuth2AuthorizationCodeFlow* oauthFlow() const { return m_oauthFlow; }
    LoginReplyHandler* replyHandler() const { return m_replyHandler; }

    // A request for the address; with bearer set it carries "Authorization: Bearer" with the token
    // (or the current access token), never with an empty one. An address that is not a secure
    // endpoint gives a request without address, which fails at once without sending anything.
    QNetworkRequest createRequest(const QUrl& url, bool bearer, const QString& token = QString()) const;
    static QNetworkRequest createFormRequest(const QUrl& url);
    void trackReply(QNetworkReply* reply);
    void releaseReply(QNetworkReply* reply);
    // Waits until the reply is done (0 ms: 10000 ms); 4 when the time ran out, else readJsonReply.
    int waitForReply(QNetworkReply* reply, QJsonDocument& document, unsigned int timeoutMs, int* httpStatus = nullptr);
    // 0 when the body is a non-empty JSON object, whatever the HTTP status; otherwise the reply's
    // error code, or 299 when it has none. The HTTP status (0 when none) goes to httpStatus.
    int readJsonReply(QNetworkReply* reply, QJsonDocument& document, int* httpStatus = nullptr);
    static QString networkErrorText(int code);
    static QString withoutTrailingSlash(const QString& text);
    static QString withLeadingSlash(const QString& text);

Q_SIGNALS:
    void requestError(int httpStatus, const QString& errorText);
    void validTokenReceived(const Credentials& credentials);
    void getTokenFinished(bool success);
    void loginSuccess();
    void loginFail();
    void logoutFinished();
    // A login attempt ended, however (also by the user closing the browser or the deadline).
    void loginEnded();

protected:
    // A value of the [WebAPI] group of the configuration, empty when missing.
    static QString webApiSetting(const QString& key);
    void setUpPasswordGrant(const QString& tokenUrl, const QString& clientId, const QString& clientSecret);
    void setUpCodeFlow(const QString& authorizeUrl, const QString& tokenUrl, const QString& revokeUrl,
        const QString& clientId, const QString& clientSecret);
    void setUpOAuth2();
    bool ensureReplyHandler();
    void startLogin(bool force);
    bool loginAndWait();
    bool requestPasswordGrant(int timeoutMs);
    bool handleTokenReply(QNetworkReply* reply);
    bool takeTokenReply(const QJsonDocument& document);
    void finishLogin(bool success);

private Q_SLOTS:
    void onSslError(QNetworkReply* reply, const QList<QSslError>& errors);
    void onGetTokenROPCFinished();
    void onLogoutFinished();
    void onLoginDlgClosed(bool byUser);
    void onAuthorizeWithBrowser(const QUrl& url);
    void onOAuthStatusChanged();
    void needNewLogin();
    void onOAuthFailed();
    void onOAuthError(const QString& error, const QString& errorDescription, const QUrl& uri);

private:
    void endWaiting();
    // Tells the user that the login succeeded but is not remembered, and why (for a refused folder:
    // which, and what to do).
    void tellNotKept(const QString& reason) const;
    void failLoginLater();
    void renewState();
    void onCallbackReceived();
    void onTokensReceived(const QVariantMap& tokens);
    static QByteArray webApiPassphrase();
    static QString builtInClientId();
    static QString builtInClientSecret();

    QNetworkAccessManager* m_networkManager = nullptr;
    QSet<QNetworkReply*> m_pendingReplies;
    Credentials m_credentials;
    bool m_loginInProgress = false;
    QString m_clientId;
    QString m_clientSecret;
    QString m_urlAuthorize;
    QString m_urlToken;
    QString m_urlRevoke;
    int m_grantType = 0;
    QOAuth2AuthorizationCodeFlow* m_oauthFlow = nullptr;
    LoginReplyHandler* m_replyHandler = nullptr;
    BrowserCallback m_browserCallback;
    QString m_redirectUri;
    QString m_callbackPage;
    QByteArray m_codeVerifier;
    bool m_callbackSeen = false;
    // The browser was sent to the authorisation page in this attempt, and the flow took the code
    // of a callback and asked for the tokens.
    bool m_awaitingCode = false;
    bool m_codeExchangeStarted = false;
    // Counts the login attempts, so that a late timer knows whether its attempt still runs.
    int m_loginAttempt = 0;
    int m_loginTimeoutMs = 300000;
    QPointer<AuthCodeFlowLoginDlg> m_loginDialog;
};
