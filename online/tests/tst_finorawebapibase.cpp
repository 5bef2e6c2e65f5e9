// ctest-labels: net
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "finoracredentials.h"
#include "finorawebapibase.h"
#include "localauthserver.h"
#include "loginreplyhandler.h"
#include "messageboxanswerer.h"
#include "stringcipher.h"
#include "testsandbox.h"
#include "webaddress.h"
#include "webapisettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <sys/stat.h>

namespace {

// Checks the login of FinoraWebApiBase, by password grant and by browser code flow, against a
// local authorisation server, together with what is stored, logged and shown to the user. init()
// writes the settings for the server it has just started, the configure helpers choose the grant
// type, and the tests build their api object after that. In the code flow a network manager plays
// the browser: it loads the authorisation address and is redirected to the listener of the api
// object. The configuration and the folder with the credentials last for the whole run, so init()
// resets the settings and cleanup() removes the stored record. Server, browser and api share one
// thread, so waiting must keep the event loop running.
QString webApi()
{
    return QStringLiteral("WebAPI");
}

// A failing QVERIFY returns from this helper alone: the calling test is marked as failed but runs
// on.
void setSetting(const QString& key, const QString& value)
{
    QVERIFY(cConfiguration::instance().setString(webApi(), key, value));
}

// Wants read and write for the owner and neither of them for group or others; execute bits are not
// looked at. Mode 0600 passes, 0640 does not.
bool ownerOnly(const QString& path)
{
    const QFile::Permissions permissions = QFile::permissions(path);
    return permissions.testFlag(QFile::ReadOwner) && permissions.testFlag(QFile::WriteOwner)
        && !(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
}

// Collects every message of the process while it lives.
class LogCapture
{
public:
    // Empties the list first, as it is static and still holds the messages of an earlier capture.
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    // Gives the process its former handler back, also when a failing check leaves the test early.
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // A copy would put the former handler back a second time, at a moment when another one may be
    // installed.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Whether any message holds one of the texts.
    static bool mentions(const QStringList& secrets)
    {
        for (const QString& line : std::as_const(s_lines)) {
            for (const QString& secret : secrets) {
                // Each text contains the empty string, so without this test a token that is still
                // empty would count as found in the first message.
                if (!secret.isEmpty() && line.contains(secret))
                    return true;
            }
        }
        return false;
    }

private:
    // Keeps the message and does not hand it on, so nothing logged through Qt's handler is printed
    // while a capture lives.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_lines.append(message); }

    // Static because Qt takes a plain function as handler, with no way to pass an object along.
    // Two captures at the same time would therefore share one list.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Starts a login without waiting for it, so that a test can wait for its end itself.
class LoginStarter : public FinoraWebApiBase
{
public:
    using FinoraWebApiBase::startLogin;
};

} // namespace

class TestFinoraWebApiBase : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void grantTypeAndClientIdentity_data();
    void grantTypeAndClientIdentity();
    void endpointsAndBearerHeader_data();
    void endpointsAndBearerHeader();
    void passwordGrant();
    void passwordGrantFailures_data();
    void passwordGrantFailures();
    void waitForReplyTimesOut();
    void selfSignedCertificateFails();
    void codeFlowLogsInThroughTheBrowser();
    void codeFlowRefusals_data();
    void codeFlowRefusals();
    void badCallbackEndsLoginAtOnce_data();
    void badCallbackEndsLoginAtOnce();
    void foreignRequestsLeaveTheLoginWaiting_data();
    void foreignRequestsLeaveTheLoginWaiting();
    void storedRefreshTokenRefreshesSilently();
    void logoutRevokes();
    void aLoginNotKeptIsToldOnce_data();
    void aLoginNotKeptIsToldOnce();

private:
    void configurePasswordGrant();
    void configureCodeFlow();
    // Plays the browser: follows the authorisation address and its redirect to the listener.
    void useLoopbackBrowser(FinoraWebApiBase& api);

    // Lives as long as the test object, unlike the three members below, so settings and stored
    // credentials pass from one test to the next unless they are reset.
    TestSandbox m_sandbox;
    std::unique_ptr<LocalAuthServer> m_server;
    std::unique_ptr<QNetworkAccessManager> m_browser;
    // One entry for each time the api asked for the browser; a size of 0 proves that a login was
    // silent.
    QList<QUrl> m_browserCalls;
};

void TestFinoraWebApiBase::initTestCase()
{
    QVERIFY(setUpWebApiSettings(m_sandbox));
    // init() enciphers the client id and secret with the same words. If the two texts differed,
    // the api could not recover test-client and test-secret.
    QVERIFY(cConfiguration::instance().setString(
        QStringLiteral("Passphrases"), QStringLiteral("WebApi"), QStringLiteral("test pass phrase")));
}

void TestFinoraWebApiBase::init()
{
    m_server = std::make_unique<LocalAuthServer>();
    QVERIFY(m_server->http().isListening());
    m_browser = std::make_unique<QNetworkAccessManager>();
    // Most callers drop the reply that get() returns, so the manager has to delete it once it has
    // finished.
    m_browser->setAutoDeleteReplies(true);
    m_browserCalls.clear();
    // The configuration is one object for the whole process. Without this an address or client id
    // from the previous test would stay in force; an empty value brings the built-in one back.
    for (const QString& key : { QStringLiteral("UrlAuthorize"), QStringLiteral("UrlToken"), QStringLiteral("UrlRevoke"),
             QStringLiteral("ClientId"), QStringLiteral("ClientSecret") })
        setSetting(key, QString());
    const QByteArray passphrase("test pass phrase");
    // The default client is stored enciphered, and the token request in passwordGrant shows it in
    // plain form again, as client_id=test-client.
    setSetting(QStringLiteral("DefaultClientId"), encryptText(QStringLiteral("test-client"), passphrase));
    setSetting(QStringLiteral("DefaultClientSecret"), encryptText(QStringLiteral("test-secret"), passphrase));
    // The setting counts in seconds while loginTimeout() answers in milliseconds: 300 here is the
    // 300000 that badCallbackEndsLoginAtOnce expects.
    QVERIFY(cConfiguration::instance().setLong(webApi(), QStringLiteral("LoginTimeout"), 300));
}

void TestFinoraWebApiBase::cleanup()
{
    // A record left behind would be loaded by the next api object, which would then no longer
    // start logged out.
    QFile::remove(FinoraCredentials().iniPath());
    m_browser.reset();
    m_server.reset();
}

// The token address is written anew for each test, because each test has its own server.
void TestFinoraWebApiBase::configurePasswordGrant()
{
    QVERIFY(cConfiguration::instance().setLong(webApi(), QStringLiteral("ROPC"), 1));
    setSetting(QStringLiteral("UrlToken"), m_server->tokenUrl().toString());
}

// The code flow needs all three addresses: one for the browser, one to exchange the code and one
// that logout() calls.
void TestFinoraWebApiBase::configureCodeFlow()
{
    QVERIFY(cConfiguration::instance().setLong(webApi(), QStringLiteral("ROPC"), 0));
    setSetting(QStringLiteral("UrlAuthorize"), m_server->authorizeUrl().toString());
    setSetting(QStringLiteral("UrlToken"), m_server->tokenUrl().toString());
    setSetting(QStringLiteral("UrlRevoke"), m_server->revokeUrl().toString());
}

void TestFinoraWebApiBase::useLoopbackBrowser(FinoraWebApiBase& api)
{
    api.setBrowserCallback([this](const QUrl& url) {
        // The address is noted before it is loaded, so it can be inspected even when the login
        // fails. get() merely begins the request; the redirect is followed later, while the login
        // waits with the event loop running.
        m_browserCalls.append(url);
        m_browser->get(QNetworkRequest(url));
    });
}

void TestFinoraWebApiBase::grantTypeAndClientIdentity_data()
{
    QTest::addColumn<long>("ropc");
    QTest::addColumn<QString>("tokenUrl");
    QTest::addColumn<int>("grantType");
    QTest::addColumn<bool>("staging");
    QTest::addColumn<QString>("clientId");
    // The suffix L is needed: QTest compares the type of each value with its column, and a plain
    // int does not fit a column of type long.
    QTest::newRow("password grant") << 1L << QString() << 1 << false << "own-client";
    // Any number other than 0 means password grant, and the mark for staging is found whatever its
    // case, here as STG.
    QTest::newRow("any other number") << 7L << "https://x-STG.example/as/token" << 1 << true << "own-client";
    // The configured own-client is ignored in the code flow, which goes on with the default client
    // from init().
    QTest::newRow("code flow keeps the built-in client")
        << 0L << "https://login-stg.example/as/token" << 2 << true << "test-client";
}

void TestFinoraWebApiBase::grantTypeAndClientIdentity()
{
    QFETCH(long, ropc);
    QFETCH(QString, tokenUrl);
    QFETCH(int, grantType);
    QFETCH(bool, staging);
    QFETCH(QString, clientId);
    QVERIFY(cConfiguration::instance().setLong(webApi(), QStringLiteral("ROPC"), ropc));
    setSetting(QStringLiteral("UrlToken"), tokenUrl);
    setSetting(QStringLiteral("ClientId"), QStringLiteral("own-client"));
    QCOMPARE(FinoraWebApiBase::configuredGrantType(), grantType);
    QCOMPARE(FinoraWebApiBase::isStagingTokenUrl(), staging);
    // FinoraCredentials answers the same two questions on its own, and both classes must agree, or
    // a record would be kept for the wrong mode or server.
    QCOMPARE(FinoraCredentials::usesPasswordMode(), grantType == 1);
    QCOMPARE(FinoraCredentials::usesStagingTokenUrl(), staging);
    FinoraWebApiBase api;
    QCOMPARE(api.grantType(), grantType);
    QCOMPARE(api.clientId(), clientId);
    // The flow object exists for the code flow alone, so code that handles both grant types has to
    // expect null here.
    QCOMPARE(api.oauthFlow() != nullptr, grantType == 2);
    // An empty address means the built-in one.
    if (tokenUrl.isEmpty())
        QVERIFY(api.tokenUrl().startsWith(QLatin1String("https://")));
}

void TestFinoraWebApiBase::endpointsAndBearerHeader_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("secure");
    QTest::newRow("https") << "https://api.example/v1" << true;
    QTest::newRow("http elsewhere") << "http://api.example/v1" << false;
    QTest::newRow("http loopback") << "http://127.0.0.1:8080/v1" << true;
    QTest::newRow("http localhost") << "http://localhost/v1" << true;
    QTest::newRow("http ::1") << "http://[::1]:80/v1" << true;
    QTest::newRow("http 127.x") << "http://127.1.2.3/v1" << true;
    // Starts like a loopback address but is an ordinary domain name, so a comparison by prefix
    // would wrongly accept it.
    QTest::newRow("look-alike host") << "http://127.0.0.1.example/v1" << false;
    // A loopback host does not help a scheme other than http or https.
    QTest::newRow("other scheme") << "ftp://127.0.0.1/v1" << false;
    // The scheme alone is not enough; an address without a host is refused as well.
    QTest::newRow("no host") << "https:///v1" << false;
}

void TestFinoraWebApiBase::endpointsAndBearerHeader()
{
    QFETCH(QString, url);
    QFETCH(bool, secure);
    QCOMPARE(WebAddress::isSecureEndpoint(QUrl(url)), secure);
    configurePasswordGrant();
    FinoraWebApiBase api;
    // Nothing with a token or a password leaves for an insecure address.
    QCOMPARE(api.createRequest(QUrl(url), true, QStringLiteral("tok")).url().isEmpty(), !secure);
    // A refusal is told by a request whose address is empty, not by an error, so callers have to
    // check url() before they send it.
    QCOMPARE(FinoraWebApiBase::createFormRequest(QUrl(url)).url().isEmpty(), !secure);
    if (secure) {
        // The token goes into the header as UTF-8: the letter ö becomes the two bytes C3 B6.
        QCOMPARE(api.createRequest(QUrl(url), true, QStringLiteral("tök")).rawHeader("Authorization"),
            QByteArray("Bearer t\xc3\xb6k"));
        // No token at all: no header with an empty one.
        QVERIFY(!api.createRequest(QUrl(url), true).hasRawHeader("Authorization"));
        // The second argument decides: with false the token stays out of the request even though
        // one was given.
        QVERIFY(!api.createRequest(QUrl(url), false, QStringLiteral("tok")).hasRawHeader("Authorization"));
    }
}

void TestFinoraWebApiBase::passwordGrant()
{
    configurePasswordGrant();
    // Name and password hold umlauts, spaces, an ampersand and an equals sign, which would break
    // the form body if they were not encoded.
    m_server->setAccount(QStringLiteral("Jörg Müller"), QStringLiteral("p&ss wört=1"));
    // Set up before the api object, so that messages from its constructor are caught too.
    LogCapture log;
    FinoraWebApiBase api;
    QSignalSpy success(&api, &FinoraWebApiBase::loginSuccess);
    QSignalSpy fail(&api, &FinoraWebApiBase::loginFail);
    QSignalSpy finished(&api, &FinoraWebApiBase::getTokenFinished);
    QSignalSpy tokens(&api, &FinoraWebApiBase::validTokenReceived);
    // The result says just that the login has begun. How it ends comes through the signals, which
    // is why the spies are attached first.
    QVERIFY(api.setUserAndPassword(QStringLiteral("Jörg Müller"), QStringLiteral("p&ss wört=1")));
    QVERIFY(finished.wait(10000));
    QCOMPARE(m_server->refusals(), QStringList());
    QCOMPARE(success.size(), 1);
    QCOMPARE(fail.size(), 0);
    QCOMPARE(finished.first().first().toBool(), true);
    QCOMPARE(tokens.size(), 2);
    QVERIFY(!api.needsLogin());
    QCOMPARE(api.credentials().accessToken(), m_server->lastAccessToken());

    const ScriptedHttpServer::Request request
        = m_server->http().requestsFor(QStringLiteral("/as/token.oauth2")).first();
    QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8"));
    // Spaces are sent as %20 and not as a plus sign, and umlauts as UTF-8 bytes, so "p&ss wört=1"
    // becomes p%26ss%20w%C3%B6rt%3D1. The comparison also fixes the order of the fields.
    QVERIFY(request.body.startsWith("client_id=test-client&client_secret=test-secret&username=J%C3%B6rg%20M%C3%BCller"
                                    "&password=p%26ss%20w%C3%B6rt%3D1&grant_type=password"));

    // The record reached the enciphered store, readable by its owner only.
    Credentials stored;
    QVERIFY(FinoraCredentials().load(stored));
    QCOMPARE(stored.userName(), QStringLiteral("Jörg Müller"));
    QVERIFY(ownerOnly(FinoraCredentials().iniPath()));
    QFile credentialFile(FinoraCredentials().iniPath());
    QVERIFY(credentialFile.open(QIODevice::ReadOnly));
    const QByteArray file = credentialFile.readAll();
    // An empty file would pass the next check without proving anything.
    QVERIFY(!file.isEmpty());
    QVERIFY(!file.contains("geheim") && !file.contains("Jörg"));
    QVERIFY(
        !LogCapture::mentions({ QStringLiteral("p&ss"), m_server->lastAccessToken(), QStringLiteral("test-secret") }));

    // A synchronous grant answers by its result only.
    QVERIFY(api.login(5000));
    // Both spies still hold the single emission of the first login, although login() has just
    // fetched another token.
    QCOMPARE(success.size(), 1);
    QCOMPARE(finished.size(), 1);
}

void TestFinoraWebApiBase::passwordGrantFailures_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("invalid_grant") << int(LocalAuthServer::TokenMode::InvalidGrant);
    QTest::newRow("HTML") << int(LocalAuthServer::TokenMode::Html);
    QTest::newRow("empty body") << int(LocalAuthServer::TokenMode::Empty);
    QTest::newRow("JSON array") << int(LocalAuthServer::TokenMode::JsonArray);
    QTest::newRow("no access_token") << int(LocalAuthServer::TokenMode::NoAccessToken);
    QTest::newRow("500 with JSON") << int(LocalAuthServer::TokenMode::ServerError);
    QTest::newRow("connection reset") << int(LocalAuthServer::TokenMode::Drop);
    // No special answer is set for -1, so the server checks the account. The same user gets in
    // with another password in aLoginNotKeptIsToldOnce, so here the password is the cause.
    QTest::newRow("wrong password") << -1;
}

void TestFinoraWebApiBase::passwordGrantFailures()
{
    QFETCH(int, mode);
    configurePasswordGrant();
    if (mode >= 0)
        m_server->setTokenMode(LocalAuthServer::TokenMode(mode));
    FinoraWebApiBase api;
    QSignalSpy fail(&api, &FinoraWebApiBase::loginFail);
    QSignalSpy finished(&api, &FinoraWebApiBase::getTokenFinished);
    QSignalSpy errors(&api, &FinoraWebApiBase::requestError);
    QVERIFY(api.setUserAndPassword(QStringLiteral("erika"), QStringLiteral("falsch-oder-richtig")));
    QVERIFY(finished.wait(10000));
    // This signal comes after a failure as well, with false, so a caller waiting for it is
    // released either way.
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(fail.size(), 1);
    QVERIFY(api.needsLogin());
    QVERIFY(api.credentials().accessToken().isEmpty());

    // The waiting form fails as well, and a client learns it from requestError.
    QVERIFY(!api.ensureLoggedIn(true));
    // The spy has been listening since before the first attempt, so a count of 1 also shows that
    // the failed setUserAndPassword emitted no requestError.
    QCOMPARE(errors.size(), 1);
    // The code is 0 because the login failed before any request of the client went out; the text
    // alone tells the reason.
    QCOMPARE(errors.first().at(0).toInt(), 0);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Fehler bei der Anmeldung am Kundenkonto"));
    // Nothing was stored by a failed attempt.
    QVERIFY(!QFile::exists(FinoraCredentials().iniPath()));
}

void TestFinoraWebApiBase::waitForReplyTimesOut()
{
    configurePasswordGrant();
    m_server->setTokenMode(LocalAuthServer::TokenMode::Silent);
    FinoraWebApiBase api;
    QNetworkReply* reply = api.networkManager()->post(
        FinoraWebApiBase::createFormRequest(m_server->tokenUrl()), QByteArray("grant_type=password"));
    QJsonDocument document;
    QElapsedTimer timer;
    // A coarse Qt timer may fire up to 5 % early, which for 600 ms is 570 ms. The lower bound of
    // 550 ms still accepts that.
    timer.start();
    // The 4 is Qt's TimeoutError. A reply that is merely aborted reports OperationCanceledError,
    // which is 5, so the time-out can be told from a cancelled request.
    QCOMPARE(api.waitForReply(reply, document, 600), 4);
    // Ended by its time-out of 600 ms, not never: the upper bound leaves a busy machine its delays.
    QVERIFY(timer.elapsed() >= 550);
    QVERIFY(timer.elapsed() < 30000);
    QCOMPARE(FinoraWebApiBase::networkErrorText(4), QStringLiteral("Zeitüberschreitung bei Verbindung zum Server (4)"));
    QCOMPARE(FinoraWebApiBase::networkErrorText(1), QStringLiteral("Server ist der derzeit nicht erreichbar (1)"));
    // A code without a text of its own falls back to a general one that still shows the number.
    QCOMPARE(FinoraWebApiBase::networkErrorText(299), QStringLiteral("QNetworkReply Error (299)"));

    // A JSON error body counts as an answer; the HTTP status tells the rest.
    m_server->setTokenMode(LocalAuthServer::TokenMode::ServerError);
    reply = api.networkManager()->post(FinoraWebApiBase::createFormRequest(m_server->tokenUrl()), QByteArray());
    int status = 0;
    // The result is 0 in spite of the HTTP status 500, so a caller must look at status before it
    // takes the document for a success.
    QCOMPARE(api.waitForReply(reply, document, 5000, &status), 0);
    QCOMPARE(status, 500);
    QCOMPARE(document.object().value(QStringLiteral("error")).toString(), QStringLiteral("server_error"));
    // Without a JSON object the code is the network error, or 299 when there is none.
    m_server->setTokenMode(LocalAuthServer::TokenMode::Html);
    reply = api.networkManager()->post(FinoraWebApiBase::createFormRequest(m_server->tokenUrl()), QByteArray());
    QCOMPARE(api.waitForReply(reply, document, 5000), 299);
}

void TestFinoraWebApiBase::selfSignedCertificateFails()
{
    ScriptedHttpServer tls(ScriptedHttpServer::selfSignedTls());
    QVERIFY(tls.isListening());
    // The scripted answer would be a good token, so a failing login can be put down to the
    // certificate and not to the reply.
    tls.setReply(
        QStringLiteral("/as/token.oauth2"), ScriptedHttpServer::Reply::json(R"({"access_token":"x","expires_in":60})"));
    QVERIFY(cConfiguration::instance().setLong(webApi(), QStringLiteral("ROPC"), 1));
    setSetting(QStringLiteral("UrlToken"), tls.url(QStringLiteral("/as/token.oauth2")).toString());
    QVERIFY(tls.url().scheme() == QLatin1String("https"));
    FinoraWebApiBase api;
    QSignalSpy finished(&api, &FinoraWebApiBase::getTokenFinished);
    QVERIFY(api.setUserAndPassword(QStringLiteral("erika"), QStringLiteral("geheim")));
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().toBool(), false);
    // The handshake fails before any HTTP is sent, so neither the password nor the client secret
    // has reached the server.
    QVERIFY(tls.requests().isEmpty());
}

// Follows one complete login: authorisation request, redirect to the listener, exchange of the
// code, storing. Afterwards it replays the redirect.
void TestFinoraWebApiBase::codeFlowLogsInThroughTheBrowser()
{
    configureCodeFlow();
    LogCapture log;
    FinoraWebApiBase api;
    useLoopbackBrowser(api);
    QSignalSpy success(&api, &FinoraWebApiBase::loginSuccess);
    // Blocks until the login has ended, but with the event loop running; the server, the browser
    // and the listener all do their work inside this call.
    QVERIFY(api.ensureLoggedIn(true));
    QCOMPARE(m_server->refusals(), QStringList());
    QCOMPARE(success.size(), 1);
    QCOMPARE(m_browserCalls.size(), 1);

    // One redirect address, on 127.0.0.1, the same in both requests; the listener takes nobody else.
    const QString redirect = QStringLiteral("http://127.0.0.1:%1/login-redirect").arg(api.replyHandler()->port());
    QCOMPARE(api.redirectUri(), redirect);
    // The listener stays open after the login, and the replay at the end of this test depends on
    // it.
    QCOMPARE(api.replyHandler()->isListening(), true);
    const ScriptedHttpServer::Request authorize
        = m_server->http().requestsFor(QStringLiteral("/as/authorization.oauth2")).first();
    // Compared as a list, because a redirect_uri sent twice would give two entries where
    // queryItemValue would show just the first.
    QCOMPARE(authorize.query.allQueryItemValues(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
        QStringList { redirect });
    QCOMPARE(authorize.query.queryItemValue(QStringLiteral("scope"), QUrl::FullyEncoded),
        QStringLiteral("openid%20profile%20email"));
    QCOMPARE(authorize.query.queryItemValue(QStringLiteral("pfidpadapterid")), QStringLiteral("GXPWvosfrqbpKyyyvrs"));
    QVERIFY(!authorize.query.queryItemValue(QStringLiteral("state")).isEmpty());
    // OAuth 2.0 wants the token request to repeat the redirect address of the authorisation
    // request, so both are held against the same text.
    const QUrlQuery tokenForm = m_server->http().requestsFor(QStringLiteral("/as/token.oauth2")).first().form();
    QCOMPARE(
        tokenForm.allQueryItemValues(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), QStringList { redirect });
    QCOMPARE(tokenForm.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("authorization_code"));

    // The same state that storedRefreshTokenRefreshesSilently writes into a record with a refresh
    // token.
    QCOMPARE(api.credentials().state(), 9);
    QCOMPARE(api.credentials().refreshToken(), m_server->lastRefreshToken());
    QVERIFY(!api.needsLogin());
    Credentials stored;
    // Read through a new FinoraCredentials object, so the comparison is with the stored record and
    // not with what api holds in memory.
    QVERIFY(FinoraCredentials().load(stored));
    QCOMPARE(stored.refreshToken(), m_server->lastRefreshToken());
    // The name field never shows the refresh token.
    QVERIFY(stored.userName().isEmpty());
    QVERIFY(!LogCapture::mentions(
        { m_server->lastAccessToken(), m_server->lastRefreshToken(), QStringLiteral("test-secret") }));

    // The same answer a second time (a replayed redirect) exchanges nothing.
    const int tokenRequests = m_server->http().requestCount(QStringLiteral("/as/token.oauth2"));
    // Carries the state of the login that has just ended, so it cannot be refused for a wrong
    // state. It is taken over in its encoded form, which keeps it from being encoded twice.
    const QUrl callback(redirect + QStringLiteral("?code=code-1&state=")
        + authorize.query.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
    QNetworkReply* replay = m_browser->get(QNetworkRequest(callback));
    QSignalSpy replayed(replay, &QNetworkReply::finished);
    QVERIFY(replayed.wait(5000));
    // The browser has its answer by now, but an exchange set off by the replay would reach the
    // server a little later. The pause gives it time to be counted.
    QTest::qWait(200);
    QCOMPARE(m_server->http().requestCount(QStringLiteral("/as/token.oauth2")), tokenRequests);
}

// Each row spoils one of the two steps and leaves the other normal, so a failure can be traced to
// the authorisation or to the exchange of the code.
void TestFinoraWebApiBase::codeFlowRefusals_data()
{
    QTest::addColumn<int>("authorizeMode");
    QTest::addColumn<int>("tokenMode");
    const int normalAuthorize = int(LocalAuthServer::AuthorizeMode::Redirect);
    const int normalToken = int(LocalAuthServer::TokenMode::Normal);
    // An answer with a foreign state does not end the login, as
    // foreignRequestsLeaveTheLoginWaiting shows, so this row lasts until the time-out.
    QTest::newRow("wrong state") << int(LocalAuthServer::AuthorizeMode::WrongState) << normalToken;
    QTest::newRow("no code") << int(LocalAuthServer::AuthorizeMode::NoCode) << normalToken;
    QTest::newRow("access denied") << int(LocalAuthServer::AuthorizeMode::AccessDenied) << normalToken;
    QTest::newRow("invalid_grant") << normalAuthorize << int(LocalAuthServer::TokenMode::InvalidGrant);
    QTest::newRow("no access_token") << normalAuthorize << int(LocalAuthServer::TokenMode::NoAccessToken);
    QTest::newRow("JSON array") << normalAuthorize << int(LocalAuthServer::TokenMode::JsonArray);
    QTest::newRow("HTML") << normalAuthorize << int(LocalAuthServer::TokenMode::Html);
    QTest::newRow("empty") << normalAuthorize << int(LocalAuthServer::TokenMode::Empty);
    QTest::newRow("silent") << normalAuthorize << int(LocalAuthServer::TokenMode::Silent);
    QTest::newRow("reset") << normalAuthorize << int(LocalAuthServer::TokenMode::Drop);
}

void TestFinoraWebApiBase::codeFlowRefusals()
{
    QFETCH(int, authorizeMode);
    QFETCH(int, tokenMode);
    configureCodeFlow();
    m_server->setAuthorizeMode(LocalAuthServer::AuthorizeMode(authorizeMode));
    m_server->setTokenMode(LocalAuthServer::TokenMode(tokenMode));
    FinoraWebApiBase api;
    // Given in milliseconds, and in place of the 300 seconds from init(), for the rows in which
    // nothing else ends the login.
    api.setLoginTimeout(3000);
    useLoopbackBrowser(api);
    QSignalSpy errors(&api, &FinoraWebApiBase::requestError);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!api.ensureLoggedIn(true));
    // Ended by the login's time-out of 3 s, not its default of five minutes.
    QVERIFY(timer.elapsed() < 60000);
    // Whatever went wrong and however long it took, the client is told exactly once.
    QCOMPARE(errors.size(), 1);
    QVERIFY(!api.isLoginInProgress());
    QVERIFY(api.credentials().refreshToken().isEmpty());
    QVERIFY(!QFile::exists(FinoraCredentials().iniPath()));
}

void TestFinoraWebApiBase::badCallbackEndsLoginAtOnce_data()
{
    QTest::addColumn<int>("authorizeMode");
    QTest::addColumn<int>("tokenMode");
    // Far below the login's own time-out of 300000 ms, so a row passes only if something other
    // than that time-out ends the login.
    QTest::addColumn<int>("endsWithinMs");
    const int normalAuthorize = int(LocalAuthServer::AuthorizeMode::Redirect);
    const int normalToken = int(LocalAuthServer::TokenMode::Normal);
    // The browser came back with this login's state, but without a code.
    QTest::newRow("no code") << int(LocalAuthServer::AuthorizeMode::NoCode) << normalToken << 5000;
    QTest::newRow("access denied") << int(LocalAuthServer::AuthorizeMode::AccessDenied) << normalToken << 5000;
    // The code was taken, but the token endpoint never answers.
    QTest::newRow("silent token endpoint") << normalAuthorize << int(LocalAuthServer::TokenMode::Silent) << 20000;
}

void TestFinoraWebApiBase::badCallbackEndsLoginAtOnce()
{
    QFETCH(int, authorizeMode);
    QFETCH(int, tokenMode);
    QFETCH(int, endsWithinMs);
    configureCodeFlow();
    m_server->setAuthorizeMode(LocalAuthServer::AuthorizeMode(authorizeMode));
    m_server->setTokenMode(LocalAuthServer::TokenMode(tokenMode));
    // ensureLoggedIn would return only after the end of the login; starting it by hand lets the
    // spy measure how soon the failure comes.
    LoginStarter api;
    QCOMPARE(api.loginTimeout(), 300000);
    useLoopbackBrowser(api);
    QSignalSpy failed(&api, &FinoraWebApiBase::loginFail);
    QSignalSpy ended(&api, &FinoraWebApiBase::loginEnded);
    api.startLogin(false);
    QVERIFY(api.isLoginInProgress());
    // startLogin has returned with the login still open, so loginFail has to arrive during this
    // wait. With the silent token endpoint it must come within 20 s, which shows that the exchange
    // has a limit of its own.
    QVERIFY(failed.wait(endsWithinMs));
    QCOMPARE(ended.size(), 1);
    QVERIFY(!api.isLoginInProgress());
    QVERIFY(api.needsLogin());
    QVERIFY(!QFile::exists(FinoraCredentials().iniPath()));
}

void TestFinoraWebApiBase::foreignRequestsLeaveTheLoginWaiting_data()
{
    // What any program of this machine may send to the listener while the login waits for the
    // browser; STATE stands for the state of the login under way.
    QTest::addColumn<QByteArray>("request");
    // An unusable request to the right path, or one that cannot be read, gets 400; another path
    // gets 404, even with the right state.
    QTest::addColumn<QByteArray>("status");
    QTest::newRow("wrong state with a code")
        << QByteArray("GET /login-redirect?code=x&state=y HTTP/1.1") << QByteArray("400");
    // An error counts only with the state of this login. Otherwise a stray request could cancel a
    // login the user is still busy with.
    QTest::newRow("wrong state with an error")
        << QByteArray("GET /login-redirect?error=access_denied&state=y HTTP/1.1") << QByteArray("400");
    QTest::newRow("no state") << QByteArray("GET /login-redirect?code=x HTTP/1.1") << QByteArray("400");
    QTest::newRow("error without state") << QByteArray("GET /login-redirect?error=access_denied HTTP/1.1")
                                         << QByteArray("400");
    // The state is right here, so the path alone causes the refusal. It has to match as a whole,
    // not just at its beginning.
    QTest::newRow("longer path") << QByteArray("GET /login-redirect-x?code=x&state=STATE HTTP/1.1")
                                 << QByteArray("404");
    QTest::newRow("path below") << QByteArray("GET /login-redirect/x?code=x&state=STATE HTTP/1.1") << QByteArray("404");
    // Path and state are right, so the method alone is to blame.
    QTest::newRow("other method") << QByteArray("POST /login-redirect?code=x&state=STATE HTTP/1.1")
                                  << QByteArray("400");
    QTest::newRow("no request line") << QByteArray("hallo") << QByteArray("400");
}

void TestFinoraWebApiBase::foreignRequestsLeaveTheLoginWaiting()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, status);
    configureCodeFlow();
    LoginStarter api;
    // The browser is opened, but goes to the server only when the test says so.
    api.setBrowserCallback([this](const QUrl& url) { m_browserCalls.append(url); });
    QSignalSpy failed(&api, &FinoraWebApiBase::loginFail);
    QSignalSpy success(&api, &FinoraWebApiBase::loginSuccess);
    api.startLogin(false);
    QTRY_COMPARE(m_browserCalls.size(), 1);
    // Kept in its encoded form, as it goes back into a request line unchanged.
    const QByteArray state
        = QUrlQuery(m_browserCalls.first()).queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded).toLatin1();
    QVERIFY(!state.isEmpty());

    // A bare socket can send lines that an HTTP client would not produce, such as "hallo".
    QTcpSocket intruder;
    intruder.connectToHost(QHostAddress::LocalHost, api.replyHandler()->port());
    // This works without the event loop, as the system completes the connection for a listening
    // socket before the listener accepts it.
    QVERIFY(intruder.waitForConnected(5000));
    // Rows without the word STATE stay as they are. The Host line and the empty line complete the
    // request, so the listener need not wait for more.
    intruder.write(request.replace("STATE", state) + "\r\nHost: 127.0.0.1\r\n\r\n");
    // The listener runs on this thread: wait with the event loop running until it hangs up.
    QSignalSpy closed(&intruder, &QTcpSocket::disconnected);
    QVERIFY(closed.wait(5000));
    // What arrived before the connection was closed stays in the buffer and can still be read.
    const QByteArray answer = intruder.readAll();
    QVERIFY2(answer.startsWith("HTTP/1.0 " + status), answer.constData());
    // Whatever such a request set going has run by now.
    QCoreApplication::processEvents();
    // A second round for events that were posted while the first one ran.
    QCoreApplication::processEvents();
    QVERIFY(api.isLoginInProgress());
    QCOMPARE(failed.size(), 0);

    // The real browser still completes the login.
    m_browser->get(QNetworkRequest(m_browserCalls.first()));
    QVERIFY(success.wait(10000));
    // Still no failure after the real redirect, so the refused request has left nothing behind
    // that spoils the login.
    QCOMPARE(failed.size(), 0);
    QVERIFY(!api.needsLogin());
}

// Has two parts: the server accepts the stored refresh token and no browser is needed, then it no
// longer knows the token and the api has to fall back to the browser.
void TestFinoraWebApiBase::storedRefreshTokenRefreshesSilently()
{
    configureCodeFlow();
    m_server->addRefreshToken(QStringLiteral("stored-refresh"));
    Credentials record(QString(), Credentials::AuthCode);
    record.setRefreshToken(QStringLiteral("stored-refresh"));
    record.setState(9);
    // Saved before the api object is built, which loads the record when it is constructed.
    QVERIFY(FinoraCredentials().save(record));

    {
        // The block ends this object before the second part, so that the next one starts from the
        // stored record and not from tokens in memory.
        FinoraWebApiBase api;
        useLoopbackBrowser(api);
        QCOMPARE(api.credentials().refreshToken(), QStringLiteral("stored-refresh"));
        // A refresh token alone does not count as logged in, as there is no access token yet.
        QVERIFY(api.needsLogin());
        QVERIFY(api.ensureLoggedIn(true));
        QCOMPARE(m_browserCalls.size(), 0);
        const QUrlQuery form = m_server->http().requestsFor(QStringLiteral("/as/token.oauth2")).first().form();
        QCOMPARE(form.queryItemValue(QStringLiteral("grant_type")), QStringLiteral("refresh_token"));
        QVERIFY(!api.needsLogin());
    }

    // The server has forgotten the token: the set is cleared and the browser login follows.
    m_server->forgetRefreshTokens();
    // Written again so that the second part starts from the same record, whatever the first login
    // has stored.
    QVERIFY(FinoraCredentials().save(record));
    FinoraWebApiBase api;
    useLoopbackBrowser(api);
    QVERIFY(api.ensureLoggedIn(true));
    QCOMPARE(m_browserCalls.size(), 1);
    QVERIFY(api.credentials().refreshToken() != QLatin1String("stored-refresh"));
    QCOMPARE(api.credentials().refreshToken(), m_server->lastRefreshToken());
}

void TestFinoraWebApiBase::logoutRevokes()
{
    configureCodeFlow();
    // The server answers the revocation with an error, and the logout must still finish and clear
    // the tokens on this side.
    m_server->setRevokeStatus(500);
    FinoraWebApiBase api;
    QSignalSpy loggedOut(&api, &FinoraWebApiBase::logoutFinished);
    QSignalSpy tokens(&api, &FinoraWebApiBase::validTokenReceived);
    // Nothing to revoke: nothing happens.
    api.logout();
    // Gives a request sent by mistake time to reach the server before the count is taken.
    QTest::qWait(100);
    QCOMPARE(m_server->http().requests().size(), 0);
    QCOMPARE(loggedOut.size(), 0);

    useLoopbackBrowser(api);
    QVERIFY(api.ensureLoggedIn(true));
    // Copied before the logout, which clears it; the copy is then compared with the token the
    // server was asked to revoke.
    const QString refresh = api.credentials().refreshToken();
    QVERIFY(!refresh.isEmpty());
    // Drops what the login has emitted, so the count below belongs to the logout alone.
    tokens.clear();
    api.logout();
    QVERIFY(loggedOut.wait(5000));
    QCOMPARE(m_server->revokedTokens(), QStringList { refresh });
    QCOMPARE(tokens.size(), 1);
    QVERIFY(api.credentials().refreshToken().isEmpty());
    // The flow object holds a copy of its own. Left in place, it could be used to renew the login
    // after the logout.
    QVERIFY(api.oauthFlow()->refreshToken().isEmpty());
    Credentials stored;
    // The record is still there after a logout, but without the refresh token, so the next start
    // cannot log in silently.
    QVERIFY(FinoraCredentials().load(stored));
    QVERIFY(stored.refreshToken().isEmpty());
    QVERIFY(ownerOnly(FinoraCredentials().iniPath()));
}

void TestFinoraWebApiBase::aLoginNotKeptIsToldOnce_data()
{
    QTest::addColumn<bool>("passwordGrant");
    QTest::newRow("code flow") << false;
    QTest::newRow("password grant") << true;
}

// A login the user took part in whose token set cannot be kept, as the private-folder rule refuses the
// credentials' folder (for its mode, whoever runs the test), still logs in and tells why; a renewal of
// the tokens, which the user does not see, tells nothing more.
void TestFinoraWebApiBase::aLoginNotKeptIsToldOnce()
{
    QFETCH(bool, passwordGrant);
    if (passwordGrant)
        configurePasswordGrant();
    else
        configureCodeFlow();
    const QString folder = QFileInfo(FinoraCredentials().iniPath()).path();
    // Declared before the guard, which uses it by reference and therefore has to be destroyed
    // first.
    const QByteArray encodedFolder = QFile::encodeName(folder);
    // Runs on each way out, including a failing check. With the mode left at 0755 the later logins
    // of this run could not be stored, as the folder is shared by the tests.
    const auto restore = qScopeGuard([&] { ::chmod(encodedFolder.constData(), 0700); });
    // Mode 0755 lets other accounts list and enter the folder, and that is what the rule refuses.
    // The owner could still write there, so the failure comes from the rule and not from the
    // system.
    QCOMPARE(::chmod(encodedFolder.constData(), 0755), 0);

    LogCapture log;
    // Set up before the login, because the message appears while the login is running.
    const MessageBoxAnswerer answerer;
    FinoraWebApiBase api;
    QSignalSpy success(&api, &FinoraWebApiBase::loginSuccess);
    if (passwordGrant) {
        QVERIFY(api.setUserAndPassword(QStringLiteral("erika"), QStringLiteral("geheim")));
        // The password grant ends later and is awaited by its signal, while ensureLoggedIn in the
        // other branch returns after the end.
        QVERIFY(success.wait(10000));
    } else {
        useLoopbackBrowser(api);
        QVERIFY(api.ensureLoggedIn(true));
        QCOMPARE(success.size(), 1);
    }
    QVERIFY(!api.needsLogin());
    QCOMPARE(answerer.count(), 1);
    const QString text = answerer.last().text;
    QVERIFY2(text.contains(QStringLiteral("Den Ordner \"%1\" dürfen auch andere Benutzerkonten öffnen.").arg(folder)),
        qPrintable(text));
    QVERIFY(!text.contains(m_server->lastAccessToken()));

    // The access token is spent: the tokens are renewed without the user.
    Credentials spent = api.credentials();
    // Takes away the access token alone. What is needed for a renewal stays in the record: the
    // refresh token, or the name and password.
    spent.clearAccessToken();
    api.setCredentials(spent);
    QVERIFY(api.needsLogin());
    const int grants = m_server->http().requestCount(QStringLiteral("/as/token.oauth2"));
    QVERIFY(api.ensureLoggedIn(true));
    // Exactly one more token request, so the tokens were renewed once and not tried again because
    // they could not be stored.
    QCOMPARE(m_server->http().requestCount(QStringLiteral("/as/token.oauth2")), grants + 1);
    // The 1 is the browser call of the first login; the renewal has added none.
    QCOMPARE(m_browserCalls.size(), passwordGrant ? 0 : 1);
    QCOMPARE(answerer.count(), 1);
    // Hidden entries are included, so a temporary file with a leading dot, left from an attempt to
    // store, would be found too.
    QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(!LogCapture::mentions({ QStringLiteral("geheim"), m_server->lastAccessToken(), m_server->lastRefreshToken(),
        QStringLiteral("test-secret") }));
}

QTEST_MAIN(TestFinoraWebApiBase)
#include "tst_finorawebapibase.moc"
