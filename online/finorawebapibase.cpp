/*
 * Logs in to the web account by OAuth 2 and builds the requests that carry its access token. Grant
 * type 1 posts user name and password straight to the token address; grant type 2 runs the
 * authorisation code flow with a browser and a local listener. A code flow login is marked by
 * m_loginInProgress and numbered by m_loginAttempt, so that late signals and timers of an ended
 * attempt are ignored. Its outcome passes through finishLogin, except when the user closes the
 * window, and endWaiting then releases loginAndWait. Waiting calls run nested event loops, so
 * other slots can run meanwhile.
 */
#include "finorawebapibase.h"

#include "authcodeflowloginbrowser.h"
#include "authcodeflowlogindlg.h"
#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "finoracredentials.h"
#include "loginreplyhandler.h"
#include "networkerrortext.h"
#include "stringcipher.h"
#include "stringfunctions.h"
#include "webaddress.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

namespace {

QString webApiGroup()
{
    return QStringLiteral("WebAPI");
}

QString authServer()
{
    return QStringLiteral("https://login.finora.invalid");
}

// How long the token exchange may take once the browser came back to the listener.
constexpr int tokenExchangeTimeoutMs = 10000;

QString defaultCallbackPage()
{
    return QStringLiteral("<br><br><h2 style='text-align: center'>Sie können diese Fenster jetzt schließen.</h2>"
                          "<span class='AutoCloseAuthCodeFlowLoginDlg'></span>");
}

QString orDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

// Random bytes in the unreserved alphabet of a URL (base64url without padding).
QByteArray randomToken(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    // Three bytes become four characters: 48 bytes give 64 and 24 bytes give 32.
    return random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Sets the one value of a parameter, dropping every earlier one.
void replaceParameter(QMultiMap<QString, QVariant>* parameters, const QString& key, const QVariant& value)
{
    // Inserting into a multi map adds to what is there, and the request would carry the parameter
    // twice.
    parameters->remove(key);
    parameters->insert(key, value);
}

} // namespace

FinoraWebApiBase::FinoraWebApiBase(QObject* parent)
    : QObject(parent)
    , m_networkManager(new QNetworkAccessManager(this))
    , m_callbackPage(defaultCallbackPage())
{
    qRegisterMetaType<Credentials>("Credentials");
    // Loaded before the set-up below, because setUpOAuth2 hands the stored refresh token to the
    // flow.
    FinoraCredentials().load(m_credentials);
    connect(m_networkManager, &QNetworkAccessManager::sslErrors, this, &FinoraWebApiBase::onSslError);
    const long timeoutSeconds = cConfiguration::instance().getLong(webApiGroup(), QStringLiteral("LoginTimeout"), 300);
    // Limited in seconds before the conversion, so the product fits an int: a setting of 0 becomes
    // 1000 ms, 7200 becomes 3600000 ms.
    m_loginTimeoutMs = int(qBound(1L, timeoutSeconds, 3600L) * 1000);

    const QString clientId = webApiSetting(QStringLiteral("ClientId"));
    const QString clientSecret = webApiSetting(QStringLiteral("ClientSecret"));
    // Only the other branch creates m_oauthFlow. With the password grant it stays null, which is
    // why the methods shared by both grants test it.
    if (configuredGrantType() == 1) {
        setUpPasswordGrant(webApiSetting(QStringLiteral("UrlToken")), clientId, clientSecret);
    } else {
        setUpCodeFlow(webApiSetting(QStringLiteral("UrlAuthorize")), webApiSetting(QStringLiteral("UrlToken")),
            webApiSetting(QStringLiteral("UrlRevoke")), QString(), QString());
        setUpOAuth2();
    }
}

FinoraWebApiBase::~FinoraWebApiBase()
{
    if (m_loginDialog)
        delete m_loginDialog.data();
    // The replies belong to the manager; nothing may call back into a half-destroyed object.
    m_networkManager->disconnect(this);
    for (QNetworkReply* reply : std::as_const(m_pendingReplies))
        reply->disconnect(this);
    // Deleted here and not left to the QObject destructor, which would run only after the members
    // of this class are gone.
    delete m_networkManager;
    m_networkManager = nullptr;
}

int FinoraWebApiBase::configuredGrantType()
{
    // A missing setting counts as 1, so only an explicit 0 selects the code flow.
    return cConfiguration::instance().getLong(webApiGroup(), QStringLiteral("ROPC"), 1) != 0 ? 1 : 2;
}

bool FinoraWebApiBase::isStagingTokenUrl()
{
    // Looks at the configured address alone; an empty setting is not staging, whatever default is
    // used later.
    return webApiSetting(QStringLiteral("UrlToken")).contains(QLatin1String("-stg"), Qt::CaseInsensitive);
}

QByteArray FinoraWebApiBase::webApiPassphrase()
{
    return StringFunctions::toCp1252Bytes(cConfiguration::instance().getString(
        QStringLiteral("Passphrases"), QStringLiteral("WebApi"), QStringLiteral("Fw4p1-9c2Ld7-Qx0s")));
}

QString FinoraWebApiBase::builtInClientId()
{
    return decryptText(webApiSetting(QStringLiteral("DefaultClientId")), webApiPassphrase());
}

QString FinoraWebApiBase::builtInClientSecret()
{
    return decryptText(webApiSetting(QStringLiteral("DefaultClientSecret")), webApiPassphrase());
}

void FinoraWebApiBase::setUpPasswordGrant(const QString& tokenUrl, const QString& clientId, const QString& clientSecret)
{
    m_urlAuthorize.clear();
    m_urlRevoke.clear();
    m_urlToken = orDefault(tokenUrl, authServer() + QStringLiteral("/as/token.oauth2"));
    // The fallback is an ordinary argument, so it is deciphered even when a configured value wins.
    m_clientId = orDefault(clientId, builtInClientId());
    m_clientSecret = orDefault(clientSecret, builtInClientSecret());
    m_grantType = 1;
}

void FinoraWebApiBase::setUpCodeFlow(const QString& authorizeUrl, const QString& tokenUrl, const QString& revokeUrl,
    const QString& clientId, const QString& clientSecret)
{
    m_urlAuthorize = orDefault(authorizeUrl, authServer() + QStringLiteral("/as/authorization.oauth2"));
    m_urlToken = orDefault(tokenUrl, authServer() + QStringLiteral("/as/token.oauth2"));
    m_urlRevoke = orDefault(revokeUrl, authServer() + QStringLiteral("/as/revoke_token.oauth2"));
    m_clientId = orDefault(clientId, builtInClientId());
    m_clientSecret = orDefault(clientSecret, builtInClientSecret());
    m_grantType = 2;
}

void FinoraWebApiBase::setUpOAuth2()
{
    // The flow and its connections are made once; later calls only renew addresses, client data
    // and refresh token below. Connecting again would run every slot twice.
    if (m_oauthFlow == nullptr) {
        m_oauthFlow = new QOAuth2AuthorizationCodeFlow(m_networkManager, this);
        m_oauthFlow->setScope(QStringLiteral("openid profile email"));
        // The flow calls this for each request it builds, just before sending, so values set here
        // override its own.
        m_oauthFlow->setModifyParametersFunction(
            [this](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant>* parameters) {
                // Exactly one redirect address, the same in the authorisation and the token request.
                replaceParameter(parameters, QStringLiteral("redirect_uri"), QUrl::toPercentEncoding(m_redirectUri));
                switch (stage) {
                case QAbstractOAuth::Stage::RequestingAuthorization: {
                    parameters->insert(QStringLiteral("pfidpadapterid"),
                        QUrl::toPercentEncoding(QStringLiteral("GXPWvosfrqbpKyyyvrs")));
                    // Proof key for the code exchange: the code is worth nothing to whoever
                    // intercepts it without the verifier that only this object knows.
                    m_codeVerifier = randomToken(48);
                    // The server hashes the verifier it receives later and compares the result
                    // with this challenge. SHA-256 gives 32 bytes, which make 43 characters
                    // without padding.
                    const QByteArray challenge
                        = QCryptographicHash::hash(m_codeVerifier, QCryptographicHash::Sha256)
                              .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
                    replaceParameter(parameters, QStringLiteral("code_challenge"), challenge);
                    replaceParameter(parameters, QStringLiteral("code_challenge_method"), QByteArray("S256"));
                    break;
                }
                case QAbstractOAuth::Stage::RequestingAccessToken:
                    // Tells the check queued by onCallbackReceived that the callback did bring a
                    // code.
                    m_codeExchangeStarted = true;
                    replaceParameter(parameters, QStringLiteral("code_verifier"), m_codeVerifier);
                    // The code is being exchanged: any further callback of this login is refused.
                    renewState();
                    break;
                default:
                    break;
                }
            });
        connect(m_oauthFlow, &QAbstractOAuth::statusChanged, this, &FinoraWebApiBase::onOAuthStatusChanged);
        connect(m_oauthFlow, &QAbstractOAuth::requestFailed, this, &FinoraWebApiBase::onOAuthFailed);
        connect(m_oauthFlow, &QAbstractOAuth::authorizeWithBrowser, this, &FinoraWebApiBase::onAuthorizeWithBrowser);
        connect(m_oauthFlow, &QAbstractOAuth2::error, this, &FinoraWebApiBase::onOAuthError);
    }
    m_oauthFlow->setAuthorizationUrl(QUrl(m_urlAuthorize));
    m_oauthFlow->setAccessTokenUrl(QUrl(m_urlToken));
    m_oauthFlow->setClientIdentifier(m_clientId);
    m_oauthFlow->setClientIdentifierSharedKey(m_clientSecret);
    // An empty token here makes the next startLogin go through the browser.
    m_oauthFlow->setRefreshToken(m_credentials.refreshToken());
}

bool FinoraWebApiBase::ensureReplyHandler()
{
    if (m_oauthFlow == nullptr)
        return false;
    // Made at the first login and kept, so the redirect address stays the same for later ones.
    if (m_replyHandler != nullptr)
        return true;
    m_replyHandler = new LoginReplyHandler(this);
    m_replyHandler->setCallbackText(m_callbackPage);
    m_redirectUri = m_replyHandler->callback();
    connect(m_replyHandler, &LoginReplyHandler::error, this, &FinoraWebApiBase::onOAuthFailed);
    connect(m_replyHandler, &LoginReplyHandler::invalidGrant, this, &FinoraWebApiBase::needNewLogin);
    // Connected before setReplyHandler below: slots run in order of connection, and
    // onCallbackReceived relies on running before the flow handles the same callback.
    connect(m_replyHandler, &QAbstractOAuthReplyHandler::callbackReceived, this, &FinoraWebApiBase::onCallbackReceived);
    connect(m_replyHandler, &QAbstractOAuthReplyHandler::tokensReceived, this, &FinoraWebApiBase::onTokensReceived);
    m_oauthFlow->setReplyHandler(m_replyHandler);
    return true;
}

// Opens an attempt and also closes one: after a timeout or a started exchange the new state makes
// a return that carries the old one fail to match.
void FinoraWebApiBase::renewState()
{
    if (m_oauthFlow == nullptr)
        return;
    m_oauthFlow->setState(QString::fromLatin1(randomToken(24)));
    // The listener lets through only the browser's return with this state.
    if (m_replyHandler != nullptr)
        m_replyHandler->setExpectedState(m_oauthFlow->state());
}

void FinoraWebApiBase::startLogin(bool force)
{
    // The marks are reset before the first check that can fail, and the new number makes timers of
    // the previous attempt void.
    m_loginInProgress = true;
    m_callbackSeen = false;
    m_awaitingCode = false;
    m_codeExchangeStarted = false;
    ++m_loginAttempt;
    if (!ensureReplyHandler() || !m_replyHandler->isListening()) {
        failLoginLater();
        return;
    }
    // Codes and tokens travel only over https (or to this machine).
    if (!WebAddress::isSecureEndpoint(QUrl(m_urlAuthorize)) || !WebAddress::isSecureEndpoint(QUrl(m_urlToken))) {
        failLoginLater();
        return;
    }
    // A refresh token renews the access without the user; with none, or when forced, the browser
    // is needed.
    if (m_oauthFlow->refreshToken().isEmpty() || force) {
        renewState();
        // Set before grant, which may reach the browser step before it returns. finishLogin reads
        // it later to know whether the user took part.
        m_awaitingCode = true;
        m_oauthFlow->grant();
    } else {
        m_oauthFlow->refreshAccessToken();
    }
}

void FinoraWebApiBase::failLoginLater()
{
    // Deferred so that startLogin returns with the login still marked as running; loginAndWait can
    // then attach its loop before the failure is reported. The test skips a login that has ended
    // in the meantime.
    QTimer::singleShot(0, this, [this] {
        if (m_loginInProgress)
            finishLogin(false);
    });
}

void FinoraWebApiBase::onCallbackReceived()
{
    // Noted even when no code is awaited; onLoginDlgClosed uses it to tell whether a closing
    // window still has an answer to come.
    m_callbackSeen = true;
    if (!m_loginInProgress || !m_awaitingCode)
        return;
    // The window the user logged in with stays until the login has ended, so that what the user must
    // know of its end is told there.
    if (m_loginDialog)
        m_loginDialog->browser()->setClosesOnMarker(false);
    // Only the browser's return with this login's state gets here. The flow drops one without a
    // code in silence, and the browser has nothing more to send: such a login ends now, not at the
    // login deadline. The flow handles the callback after this slot, so its answer is looked at
    // once it has.
    const int attempt = m_loginAttempt;
    // With a code, the flow has built the token request by the time this runs and the flag is set;
    // without one it is still false and the login ends.
    QTimer::singleShot(0, this, [this, attempt] {
        if (attempt == m_loginAttempt && m_loginInProgress && !m_codeExchangeStarted)
            finishLogin(false);
    });
    // Limits the exchange to 10 seconds from the callback. If attempt 3 has been followed by
    // attempt 4, the numbers differ and the timer does nothing.
    QTimer::singleShot(tokenExchangeTimeoutMs, this, [this, attempt] {
        if (attempt == m_loginAttempt && m_loginInProgress) {
            // Whatever the flow still sends belongs to an abandoned login.
            renewState();
            finishLogin(false);
        }
    });
}

// A reply with a token is left to the flow, whose change to Granted leads to finishLogin through
// onOAuthStatusChanged.
void FinoraWebApiBase::onTokensReceived(const QVariantMap& tokens)
{
    // The flow would wait in silence for a reply without a token.
    if (m_loginInProgress && tokens.value(QStringLiteral("access_token")).toString().isEmpty())
        finishLogin(false);
}

void FinoraWebApiBase::onAuthorizeWithBrowser(const QUrl& url)
{
    // A caller that shows the page itself gets the address, and no login window is opened.
    if (m_browserCallback) {
        m_browserCallback(url);
        return;
    }
    if (m_loginDialog) {
        // The earlier window is replaced, which ends nothing.
        m_loginDialog->disconnect(this);
        m_loginDialog->close();
    }
    // A child of the active modal window, since that window would block input to one that is not
    // its child.
    auto* dialog = new AuthCodeFlowLoginDlg(QApplication::activeModalWidget());
    m_loginDialog = dialog;
    connect(dialog, &AuthCodeFlowLoginDlg::loginDlgClosed, this, &FinoraWebApiBase::onLoginDlgClosed);
    dialog->openUrl(url);
}

void FinoraWebApiBase::onLoginDlgClosed(bool byUser)
{
    if (!m_loginInProgress)
        return;
    // A cancelled login is not reported as a failure: neither loginFail nor getTokenFinished is
    // emitted, only loginEnded, which ends a waiting loginAndWait.
    if (byUser) {
        m_loginInProgress = false;
        endWaiting();
        return;
    }
    // The dialog closed itself before the server sent the browser back: nothing will follow.
    if (!m_callbackSeen)
        finishLogin(false);
}

void FinoraWebApiBase::onOAuthStatusChanged()
{
    // The status also changes on the way to a login; only Granted comes with tokens.
    if (m_oauthFlow == nullptr || m_oauthFlow->status() != QAbstractOAuth::Status::Granted)
        return;
    // Taken over on renewals too, because a server may issue a new refresh token with the access
    // token. All of it must be in place before finishLogin saves the record.
    m_credentials.setRefreshToken(m_oauthFlow->refreshToken());
    m_credentials.setAccessToken(m_oauthFlow->token(), m_oauthFlow->expirationAt());
    m_credentials.setState(9);
    finishLogin(true);
}

void FinoraWebApiBase::needNewLogin()
{
    // The server has refused the refresh token. Unless it is dropped here and in the flow,
    // startLogin would send the same one again instead of opening the browser. A running
    // loginAndWait simply goes on waiting for the new attempt.
    m_credentials.clear();
    if (m_oauthFlow != nullptr)
        m_oauthFlow->setRefreshToken(QString());
    startLogin(false);
}

// One failure may arrive through several signals, here and in onOAuthError; the first ends the
// login and the flag silences the others.
void FinoraWebApiBase::onOAuthFailed()
{
    // A late failure of an attempt that already ended is no news.
    if (m_loginInProgress)
        finishLogin(false);
}

void FinoraWebApiBase::onOAuthError(const QString&, const QString&, const QUrl&)
{
    if (m_loginInProgress)
        finishLogin(false);
}

// Both callers have reset m_loginInProgress already, so the closing of the window is not taken for
// another end of the login.
void FinoraWebApiBase::endWaiting()
{
    if (m_loginDialog)
        m_loginDialog->close();
    Q_EMIT loginEnded();
}

bool FinoraWebApiBase::loginAndWait()
{
    // A second caller joins the login that runs.
    if (!m_loginInProgress)
        startLogin(false);
    // A login that ended inside startLogin has already emitted loginEnded; a loop begun now would
    // miss it and wait out the deadline.
    if (m_loginInProgress) {
        QEventLoop loop;
        connect(this, &FinoraWebApiBase::loginEnded, &loop, &QEventLoop::quit);
        QTimer deadline;
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        deadline.start(m_loginTimeoutMs);
        loop.exec();
        // Still running after the loop means that the timer ended it, not loginEnded.
        if (m_loginInProgress) {
            // Out of time: whatever the flow still sends belongs to an abandoned login.
            renewState();
            finishLogin(false);
        }
    }
    // Tells whether a valid access token is there, not how this attempt went: after a failed
    // renewal an older token that is still valid gives true.
    return !needsLogin();
}

void FinoraWebApiBase::finishLogin(bool success)
{
    // Reset before the signals, so that nothing they set off can finish the same login again.
    m_loginInProgress = false;
    QString notKept;
    if (success) {
        // A record that cannot be saved does not undo the login; the reason is kept and told after
        // the signals have gone out.
        FinoraCredentials store;
        if (!store.save(m_credentials))
            notKept = store.errorString();
        Q_EMIT validTokenReceived(m_credentials);
        Q_EMIT loginSuccess();
    } else {
        Q_EMIT loginFail();
    }
    Q_EMIT getTokenFinished(success);
    // A renewal of the tokens the user did not see is not told again: the login was.
    if (!notKept.isEmpty() && (m_grantType == 1 || m_awaitingCode))
        tellNotKept(notKept);
    // Comes after the message, which uses the login window as its owner while that is open.
    endWaiting();
}

void FinoraWebApiBase::tellNotKept(const QString& reason) const
{
    // In the login window while it is open; a login in another browser is told over the active window.
    QWidget* owner = m_loginDialog && m_loginDialog->isVisible() ? m_loginDialog.data() : QApplication::activeWindow();
    const QString text = QStringLiteral("Sie sind angemeldet. Die Anmeldung kann aber nicht gespeichert werden; beim "
                                        "nächsten Start des Programms müssen Sie sich erneut anmelden.\n\n")
        + reason;
    CrossPlatformApi::messageBox(StringFunctions::toCp1252(text).c_str(),
        StringFunctions::toCp1252(AuthCodeFlowLoginDlg::title()).c_str(), CrossPlatformApi::styleWarningOk, owner);
}

// The time limit counts for the password grant only; the code flow waits for the configured login
// timeout.
bool FinoraWebApiBase::login(int timeoutMs)
{
    if (m_grantType == 1)
        return requestPasswordGrant(timeoutMs);
    return loginAndWait();
}

bool FinoraWebApiBase::ensureLoggedIn(bool loginIfNeeded)
{
    // When no login is wanted the answer is true even without a valid token, so true alone does
    // not prove that there is one.
    if (!loginIfNeeded || !needsLogin())
        return true;
    if (login(10000))
        return true;
    Q_EMIT requestError(0, QStringLiteral("Fehler bei der Anmeldung am Kundenkonto"));
    return false;
}

bool FinoraWebApiBase::needsLogin() const
{
    return !m_credentials.hasValidAccessToken();
}

bool FinoraWebApiBase::setUserAndPassword(const QString& user, const QString& password)
{
    // Two empty values keep the stored pair; if only one is empty, both are still replaced.
    if (!user.isEmpty() || !password.isEmpty())
        m_credentials.setUserAndPassword(user, password);
    // A limit of 0 makes the password grant answer true as soon as the request is posted, with the
    // result following by signal. The code flow blocks here until the login ends.
    return login(0);
}

void FinoraWebApiBase::setCredentials(const Credentials& credentials)
{
    m_credentials = credentials;
    // The flow holds its own refresh token and would otherwise renew with the previous account's.
    if (m_oauthFlow != nullptr)
        m_oauthFlow->setRefreshToken(m_credentials.refreshToken());
}

void FinoraWebApiBase::setBrowserCallback(BrowserCallback callback, const QString& page)
{
    m_browserCallback = std::move(callback);
    m_callbackPage = page.isEmpty() ? defaultCallbackPage() : page;
    // An existing listener must be told; one made later takes m_callbackPage in
    // ensureReplyHandler.
    if (m_replyHandler != nullptr)
        m_replyHandler->setCallbackText(m_callbackPage);
}

void FinoraWebApiBase::setProxy(const QNetworkProxy& proxy)
{
    m_networkManager->setProxy(proxy);
}

void FinoraWebApiBase::setProxy(const QString& host, quint16 port, const QString& user, const QString& password)
{
    // An empty host returns to the application's proxy setting, which is not the same as no proxy.
    if (host.isEmpty())
        m_networkManager->setProxy(QNetworkProxy());
    else
        m_networkManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, host, port, user, password));
}

void FinoraWebApiBase::abortAll()
{
    // A copy, because aborting emits finished at once and the slots then remove their reply from
    // the set. Replies handled by waitForReply are not tracked and so not reached.
    const QSet<QNetworkReply*> replies = m_pendingReplies;
    for (QNetworkReply* reply : replies)
        reply->abort();
}

QNetworkRequest FinoraWebApiBase::createRequest(const QUrl& url, bool bearer, const QString& token) const
{
    // The request returned here has no address, so a token is never attached for an endpoint that
    // is not secure.
    if (!WebAddress::isSecureEndpoint(url))
        return QNetworkRequest();
    QNetworkRequest request(url);
    if (bearer) {
        // A token passed in wins over the stored one; with neither, the header is left out.
        const QString value = token.isEmpty() ? m_credentials.accessToken() : token;
        if (!value.isEmpty())
            request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(value).toUtf8());
    }
    return request;
}

QNetworkRequest FinoraWebApiBase::createFormRequest(const QUrl& url)
{
    if (!WebAddress::isSecureEndpoint(url))
        return QNetworkRequest();
    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    return request;
}

void FinoraWebApiBase::trackReply(QNetworkReply* reply)
{
    m_pendingReplies.insert(reply);
}

void FinoraWebApiBase::releaseReply(QNetworkReply* reply)
{
    // Taken out before the deletion, so that abortAll cannot meet a deleted reply. The deletion is
    // deferred because callers are in a slot of the reply's own signal.
    m_pendingReplies.remove(reply);
    reply->deleteLater();
}

int FinoraWebApiBase::waitForReply(
    QNetworkReply* reply, QJsonDocument& document, unsigned int timeoutMs, int* httpStatus)
{
    // A limit of 0 means 10 seconds here, not an endless wait.
    const QDeadlineTimer deadline(timeoutMs == 0 ? 10000 : timeoutMs);
    while (reply->isRunning() && !deadline.hasExpired()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Waits in slices of at most 50 ms, and with 20 ms left only 20, then looks at the reply
        // again; the lower bound of 1 covers a deadline that has just passed.
        QTimer::singleShot(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)), &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Out of time: the reply is dropped, the status is 0 and the document stays as the caller
    // passed it.
    if (reply->isRunning()) {
        reply->abort();
        reply->deleteLater();
        if (httpStatus != nullptr)
            *httpStatus = 0;
        return 4;
    }
    const int code = readJsonReply(reply, document, httpStatus);
    reply->deleteLater();
    return code;
}

int FinoraWebApiBase::readJsonReply(QNetworkReply* reply, QJsonDocument& document, int* httpStatus)
{
    const int error = int(reply->error());
    if (httpStatus != nullptr)
        *httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QJsonParseError parseError;
    document = QJsonDocument::fromJson(reply->readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        qWarning("Antwort des Servers ist kein JSON: %s", qPrintable(parseError.errorString()));
    // The body decides, not the network error: a non-empty JSON object gives 0 even with an HTTP
    // error status, so that callers can read the server's error object. Otherwise the network
    // error is returned, or 299 when there was none, as for a successful reply with the body "[]".
    if (parseError.error == QJsonParseError::NoError && document.isObject() && !document.object().isEmpty())
        return 0;
    return error != 0 ? error : 299;
}

QString FinoraWebApiBase::networkErrorText(int code)
{
    QString text = NetworkErrorText::connectionErrorText(code);
    if (text.isEmpty())
        text = QStringLiteral("QNetworkReply Error");
    // The number is added in both cases; code 299, if it has no text of its own, becomes
    // "QNetworkReply Error (299)".
    return text + QStringLiteral(" (%1)").arg(code);
}

QString FinoraWebApiBase::withoutTrailingSlash(const QString& text)
{
    // Removes a single slash: "a//" becomes "a/".
    return text.endsWith(QLatin1Char('/')) ? text.chopped(1) : text;
}

QString FinoraWebApiBase::withLeadingSlash(const QString& text)
{
    // An empty text becomes "/".
    return text.startsWith(QLatin1Char('/')) ? text : QLatin1Char('/') + text;
}

bool FinoraWebApiBase::requestPasswordGrant(int timeoutMs)
{
    using StringFunctions::percentEncode;
    // Every variable value is encoded on its own, since a "&" or "=" in a password would otherwise
    // split the form.
    const QString body = QStringLiteral("client_id=") + percentEncode(m_clientId) + QStringLiteral("&client_secret=")
        + percentEncode(m_clientSecret) + QStringLiteral("&username=") + percentEncode(m_credentials.userName())
        + QStringLiteral("&password=") + percentEncode(m_credentials.password())
        + QStringLiteral("&grant_type=password&validator_id=VLMPasswordValidator&scope=")
        + percentEncode(QStringLiteral("openid profile email address"));
    QNetworkReply* reply = m_networkManager->post(createFormRequest(QUrl(m_urlToken)), body.toUtf8());
    // Without a limit the reply is tracked, so abortAll can reach it, and onGetTokenROPCFinished
    // ends the login.
    if (timeoutMs == 0) {
        trackReply(reply);
        connect(reply, &QNetworkReply::finished, this, &FinoraWebApiBase::onGetTokenROPCFinished);
        return true;
    }
    QJsonDocument document;
    const int code = waitForReply(reply, document, unsigned(timeoutMs));
    if (code != 0) {
        finishLogin(false);
        return false;
    }
    return takeTokenReply(document);
}

void FinoraWebApiBase::onGetTokenROPCFinished()
{
    // sender() is set only while a signal is being delivered; called in any other way, the slot
    // does nothing.
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply == nullptr)
        return;
    const bool success = handleTokenReply(reply);
    releaseReply(reply);
    finishLogin(success);
}

bool FinoraWebApiBase::handleTokenReply(QNetworkReply* reply)
{
    QJsonDocument document;
    if (readJsonReply(reply, document) != 0) {
        // Only the access token goes, which makes needsLogin true; user name and password stay for
        // another try.
        m_credentials.clearAccessToken();
        return false;
    }
    return takeTokenReply(document);
}

bool FinoraWebApiBase::takeTokenReply(const QJsonDocument& document)
{
    // readJsonReply lets any non-empty object pass, an error object too, so setFromTokenReply has
    // the last word on whether it is a token.
    if (document.object().isEmpty() || !m_credentials.setFromTokenReply(document.object()))
        return false;
    Q_EMIT validTokenReceived(m_credentials);
    return true;
}

void FinoraWebApiBase::logout()
{
    // Nothing to revoke, so nothing is sent and logoutFinished does not follow; callers must not
    // wait for it.
    if (m_credentials.refreshToken().isEmpty())
        return;
    using StringFunctions::percentEncode;
    const QString body = QStringLiteral("client_id=") + percentEncode(m_clientId) + QStringLiteral("&token=")
        + percentEncode(m_credentials.refreshToken());
    QNetworkReply* reply = m_networkManager->post(createFormRequest(QUrl(m_urlRevoke)), body.toUtf8());
    trackReply(reply);
    connect(reply, &QNetworkReply::finished, this, &FinoraWebApiBase::onLogoutFinished);
}

void FinoraWebApiBase::onLogoutFinished()
{
    if (auto* reply = qobject_cast<QNetworkReply*>(sender()))
        releaseReply(reply);
    // The reply's error is not looked at: even when the server could not be reached, the local
    // record is emptied and saved, so the next start does not use the old tokens.
    m_credentials.clear();
    if (m_oauthFlow != nullptr)
        m_oauthFlow->setRefreshToken(QString());
    FinoraCredentials().save(m_credentials);
    Q_EMIT validTokenReceived(m_credentials);
    Q_EMIT logoutFinished();
}

void FinoraWebApiBase::onSslError(QNetworkReply*, const QList<QSslError>&)
{
    // Certificate errors always stand: the reply fails with its error.
}

QString FinoraWebApiBase::webApiSetting(const QString& key)
{
    // A missing key gives an empty text, which orDefault takes as the sign to use its fallback.
    return cConfiguration::instance().getString(webApiGroup(), key, QString());
}
