// ctest-labels: net
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "elsterversandservicewebapi.h"
#include "finoracredentials.h"
#include "localauthserver.h"
#include "testsandbox.h"
#include "webapisettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

QString webApi()
{
    return QStringLiteral("WebAPI");
}

// A failed check here returns only from this helper: the running test is marked as failed, but its
// next lines still run.
void setSetting(const QString& key, const QString& value)
{
    QVERIFY(cConfiguration::instance().setString(webApi(), key, value));
}

// Must equal the path part of the UrlIdentificationAPI value from configureGateway() plus the
// built-in route "ident", since init() leaves RouteIdent empty.
QString identPath()
{
    return QStringLiteral("/identificationapi/v1/ident");
}

// The path that results when "%1" in the configured delivery address becomes "2025" and the
// built-in send route follows. A test that expects requests here has to call setApiSuffix("2025")
// first.
QString sendPath()
{
    return QStringLiteral("/elsterdeliveryapi/v1-2025/tax-return/send");
}

} // namespace

// Runs the client against a local HTTP server that issues the tokens and gives scripted answers.
// Qt Test calls init() and cleanup() around every data row, so each row starts with a new server,
// emptied addresses and no saved login.
class TestElsterVersandServiceWebApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void buildsAddresses_data();
    void buildsAddresses();
    void identificationAnswers_data();
    void identificationAnswers();
    void sendsTaxReturns();
    void sendWithoutLoginSendsNothing();
    void overallState_data();
    void overallState();

private:
    // Password grant against the local server, which also plays the API gateway.
    void configureGateway();

    TestSandbox m_sandbox;
    std::unique_ptr<LocalAuthServer> m_server;
};

// Runs once before the other slots. If the settings cannot be set up in the sandbox, Qt Test skips
// all the test functions.
void TestElsterVersandServiceWebApi::initTestCase()
{
    QVERIFY(setUpWebApiSettings(m_sandbox));
}

// Empty addresses and routes make the client fall back to its built-in values, which the
// "built-in" row relies on. They also stop an address of the previous row's server from being used
// again.
void TestElsterVersandServiceWebApi::init()
{
    m_server = std::make_unique<LocalAuthServer>();
    for (const QString& key : { QStringLiteral("UrlIdentificationAPI"), QStringLiteral("RouteIdent"),
             QStringLiteral("UrlVersandserviceAPI"), QStringLiteral("RouteSend"), QStringLiteral("UrlToken") })
        setSetting(key, QString());
    QVERIFY(cConfiguration::instance().setLong(webApi(), QStringLiteral("ROPC"), 1));
}

// The saved login would otherwise outlast the row that wrote it. The result of the removal is
// ignored because buildsAddresses() saves no login, so there may be no file.
void TestElsterVersandServiceWebApi::cleanup()
{
    QFile::remove(FinoraCredentials().iniPath());
    m_server.reset();
}

// Needs the server that init() creates and has to run after init() has emptied the addresses. The
// routes stay empty, so requests go to the built-in ones below these bases.
void TestElsterVersandServiceWebApi::configureGateway()
{
    setSetting(QStringLiteral("UrlToken"), m_server->tokenUrl().toString());
    setSetting(QStringLiteral("ClientId"), QStringLiteral("test-client"));
    setSetting(QStringLiteral("ClientSecret"), QStringLiteral("test-secret"));
    setSetting(QStringLiteral("UrlIdentificationAPI"),
        m_server->http().url(QStringLiteral("/identificationapi/v1/")).toString());
    // "%1" is the place for the API suffix. It is appended after the conversion to text because a
    // percent sign has a meaning of its own in a URL and QUrl might alter it.
    setSetting(QStringLiteral("UrlVersandserviceAPI"),
        m_server->http().url(QStringLiteral("/elsterdeliveryapi/v1-")).toString() + QStringLiteral("%1"));
    Credentials record;
    record.setUserAndPassword(QStringLiteral("erika"), QStringLiteral("geheim"));
    QVERIFY(FinoraCredentials().save(record));
}

void TestElsterVersandServiceWebApi::buildsAddresses_data()
{
    QTest::addColumn<QString>("identBase");
    QTest::addColumn<QString>("identRoute");
    QTest::addColumn<QString>("deliveryBase");
    QTest::addColumn<QString>("sendRoute");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("identUrl");
    QTest::addColumn<QString>("sendUrl");
    // With an empty suffix the placeholder simply vanishes, which leaves "v1-" directly before the
    // route.
    QTest::newRow("built-in") << QString() << QString() << QString() << QString() << QString()
                              << "https://api.finora.invalid/identificationapi/v1/ident"
                              << "https://api.finora.invalid/elsterdeliveryapi/v1-/tax-return/send";
    QTest::newRow("configured") << "https://h/api/"
                                << "ident"
                                << "https://h/send/v%1/"
                                << "go"
                                << "2025"
                                << "https://h/api/ident"
                                << "https://h/send/v2025/go";
}

void TestElsterVersandServiceWebApi::buildsAddresses()
{
    QFETCH(QString, identBase);
    QFETCH(QString, identRoute);
    QFETCH(QString, deliveryBase);
    QFETCH(QString, sendRoute);
    QFETCH(QString, suffix);
    QFETCH(QString, identUrl);
    QFETCH(QString, sendUrl);
    setSetting(QStringLiteral("UrlIdentificationAPI"), identBase);
    setSetting(QStringLiteral("RouteIdent"), identRoute);
    setSetting(QStringLiteral("UrlVersandserviceAPI"), deliveryBase);
    setSetting(QStringLiteral("RouteSend"), sendRoute);
    // Created after the settings are written, so the test holds whether the client reads them on
    // construction or later.
    ElsterVersandServiceWebApi api;
    api.setApiSuffix(suffix);
    QCOMPARE(api.identificationUrl(), identUrl);
    QCOMPARE(api.sendUrl(), sendUrl);
}

void TestElsterVersandServiceWebApi::identificationAnswers_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("startedSignal");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("possible");
    QTest::addColumn<QDate>("validUntil");
    const QByteArray started
        = R"({"status":20,"url":"https://u","identification_possible":1,"identification_valid_until":"31.12.2025"})";
    // The started signal needs both a start request and status 20. The same answer to a status
    // query, or another status after a start, is reported through getIdentStatusFinished instead.
    QTest::newRow("start, 20") << true << started << true << 20 << true << QDate(2025, 12, 31);
    QTest::newRow("status, 20") << false << started << false << 20 << true << QDate(2025, 12, 31);
    // An answer without a date must give a null QDate.
    QTest::newRow("start, 10") << true << QByteArray(R"({"status":10,"identification_possible":0})") << false << 10
                               << false << QDate();
    // The flag counts as set for the number 1 and for the JSON value true.
    QTest::newRow("JSON true") << false << QByteArray(R"({"status":5,"identification_possible":true})") << false << 5
                               << true << QDate();
    // Valid JSON that is not an object still ends the request with a signal, carrying status 0, no
    // permission and no date.
    QTest::newRow("not an object") << false << QByteArray("[20]") << false << 0 << false << QDate();
    // Numbers the client does not name are carried as they are.
    QTest::newRow("status 32") << false << QByteArray(R"({"status":32})") << false << 32 << false << QDate();
    QTest::newRow("start, 65") << true << QByteArray(R"({"status":65})") << false << 65 << false << QDate();
    QTest::newRow("status -1") << false << QByteArray(R"({"status":-1})") << false << -1 << false << QDate();
}

void TestElsterVersandServiceWebApi::identificationAnswers()
{
    QFETCH(bool, start);
    QFETCH(QByteArray, answer);
    QFETCH(bool, startedSignal);
    QFETCH(int, status);
    QFETCH(bool, possible);
    QFETCH(QDate, validUntil);
    configureGateway();
    m_server->http().setReply(identPath(), ScriptedHttpServer::Reply::json(answer));
    ElsterVersandServiceWebApi api;
    // Set beforehand so that the later check of isBusy() proves that the answer cleared it.
    api.setBusy(true);
    QSignalSpy started(&api, &ElsterVersandServiceWebApi::identificationStarted);
    QSignalSpy finished(&api, &ElsterVersandServiceWebApi::getIdentStatusFinished);
    if (start)
        api.startIdentification();
    else
        api.getIdentStatus();
    // Waits for the sum of both signals because the row decides which one comes. A total of 1 also
    // means the other was not sent, and it guarantees an entry for first() below.
    QTRY_COMPARE_WITH_TIMEOUT(started.size() + finished.size(), 1, 10000);
    QCOMPARE(started.size(), startedSignal ? 1 : 0);
    const QList<QVariant> arguments = startedSignal ? started.first() : finished.first();
    QCOMPARE(arguments.at(0).value<ElsterVersandServiceWebApi::IdentificationStatus>(), status);
    QCOMPARE(api.identStatus(), status);
    QCOMPARE(api.identificationPossible(), possible);
    QCOMPARE(api.identificationValidUntil(), validUntil);
    QVERIFY(!api.isBusy());
    const ScriptedHttpServer::Request request = m_server->http().requestsFor(identPath()).first();
    QCOMPARE(request.method, start ? QByteArray("POST") : QByteArray("GET"));
    QCOMPARE(request.header("authorization"), "Bearer " + m_server->lastAccessToken().toLatin1());
}

void TestElsterVersandServiceWebApi::sendsTaxReturns()
{
    configureGateway();
    ElsterVersandServiceWebApi api;
    api.setApiSuffix(QStringLiteral("2025"));
    // An HTTP error with a JSON answer is the answer.
    m_server->http().setReply(sendPath(), ScriptedHttpServer::Reply::json(R"({"status":3,"status_message":"x"})", 500));
    // The call blocks and returns the answer itself, so no signal has to be awaited. A missing or
    // unreadable status would read as 0, so the 3 shows that the body of the 500 reply came
    // through.
    const QByteArray refused = api.sendTaxReturn(R"({"return":1})");
    QCOMPARE(QJsonDocument::fromJson(refused).object().value(QStringLiteral("status")).toInt(), 3);
    // The scripted answer is a single line, so a line break shows that the client returns the JSON
    // newly formatted, not the raw bytes.
    QVERIFY(refused.contains('\n'));
    const ScriptedHttpServer::Request request = m_server->http().requestsFor(sendPath()).first();
    QCOMPARE(request.body, QByteArray(R"({"return":1})"));
    QCOMPARE(request.header("content-type"), QByteArray("application/json"));
    QCOMPARE(request.header("authorization"), "Bearer " + m_server->lastAccessToken().toLatin1());

    // A silent service: the JSON error after the ten seconds of the wait.
    m_server->http().setReply(sendPath(), ScriptedHttpServer::Reply::with(ScriptedHttpServer::Behaviour::Silent));
    QElapsedTimer timer;
    timer.start();
    const QByteArray timedOut = api.sendTaxReturn("{}");
    // The lower bound leaves half a second for a timer that fires slightly early.
    QVERIFY(timer.elapsed() >= 9500);
    // Compared byte for byte, so the spaces inside the braces and the UTF-8 form of the umlaut
    // count.
    QCOMPARE(timedOut,
        QByteArray("{ \"status\": 1, \"status_message\": \"Zeitüberschreitung bei Verbindung zum Server (4)\" }"));
    // A dropped connection, as valid JSON.
    m_server->http().setReply(sendPath(), ScriptedHttpServer::Reply::with(ScriptedHttpServer::Behaviour::Drop));
    // Text that does not parse would give an empty object and status 0, so the 1 below also proves
    // valid JSON.
    const QJsonObject dropped = QJsonDocument::fromJson(api.sendTaxReturn("{}")).object();
    QCOMPARE(dropped.value(QStringLiteral("status")).toInt(), 1);
    QCOMPARE(dropped.value(QStringLiteral("status_message")).toString(),
        QStringLiteral("Verbindung zum Server wurde geschlossen (2)"));
}

void TestElsterVersandServiceWebApi::sendWithoutLoginSendsNothing()
{
    configureGateway();
    // The login is refused, so no token exists for either call.
    m_server->setTokenMode(LocalAuthServer::TokenMode::InvalidGrant);
    ElsterVersandServiceWebApi api;
    QSignalSpy errors(&api, &FinoraWebApiBase::requestError);
    // A failed login returns an empty array, unlike the connection failures in sendsTaxReturns(),
    // which return a JSON error with status 1.
    QVERIFY(api.sendTaxReturn("{}").isEmpty());
    api.getIdentStatus();
    // One error from each call. Nothing is awaited here, so getIdentStatus() has to report a
    // failed login before it returns.
    QCOMPARE(errors.size(), 2);
    QCOMPARE(errors.first().at(1).toString(), QStringLiteral("Fehler bei der Anmeldung am Kundenkonto"));
    QCOMPARE(m_server->http().requestCount(sendPath()), 0);
    QCOMPARE(m_server->http().requestCount(identPath()), 0);
}

void TestElsterVersandServiceWebApi::overallState_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("state");
    const QByteArray status0 = R"({"status":0})";
    const QByteArray possible = R"({"status":10,"identification_possible":1})";
    const QByteArray impossible = R"({"status":10,"identification_possible":0})";
    // The rows follow the order of precedence: mode 0 wins over busy and offline, then busy wins
    // over offline, then offline wins over the identification status. This row is busy and offline
    // as well, yet gives 2.
    QTest::newRow("mode 0") << 0 << true << false << possible << 2;
    QTest::newRow("busy") << 1 << true << false << possible << 4;
    QTest::newRow("offline") << 1 << false << false << possible << 1;
    QTest::newRow("status 0") << 2 << false << true << status0 << 0;
    QTest::newRow("status 30") << 2 << false << true << QByteArray(R"({"status":30})") << 7;
    QTest::newRow("status 20") << 2 << false << true << QByteArray(R"({"status":20})") << 6;
    // Mode 1 gives 5 even though identification is not possible; in mode 2 the same answer gives
    // 3.
    QTest::newRow("mode 1") << 1 << false << true << impossible << 5;
    QTest::newRow("mode 2, possible") << 2 << false << true << possible << 5;
    QTest::newRow("mode 2, not possible") << 2 << false << true << impossible << 3;
    QTest::newRow("other mode") << 3 << false << true << possible << 0;
}

void TestElsterVersandServiceWebApi::overallState()
{
    QFETCH(int, mode);
    QFETCH(bool, busy);
    QFETCH(bool, online);
    QFETCH(QByteArray, answer);
    QFETCH(int, state);
    configureGateway();
    m_server->http().setReply(identPath(), ScriptedHttpServer::Reply::json(answer));
    // No suffix is set in this test, so the status check goes to the delivery address ending in
    // "v1-".
    m_server->http().setReply(QStringLiteral("/elsterdeliveryapi/v1-"), ScriptedHttpServer::Reply::json("{}"));
    ElsterVersandServiceWebApi api;
    QSignalSpy identified(&api, &ElsterVersandServiceWebApi::getIdentStatusFinished);
    api.getIdentStatus();
    QVERIFY(identified.wait(10000));
    if (!online) {
        // A port that nobody listens on.
        ScriptedHttpServer gone;
        api.setDeliveryServiceApi(
            gone.url(QStringLiteral("/elsterdeliveryapi/v1-")).toString() + QStringLiteral("%1"), QString());
        gone.close();
    }
    QSignalSpy checked(&api, &ElsterVersandServiceWebApi::checkVersandserviceStatusFinished);
    api.checkVersandserviceStatus();
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.first().at(0).value<ElsterVersandServiceWebApi::VersandserviceOnlineStatus>(),
        online ? ElsterVersandServiceWebApi::VersandserviceOnline : ElsterVersandServiceWebApi::VersandserviceOffline);
    QCOMPARE(api.serviceOnline(), online);
    api.setDeliveryMode(mode);
    // Set only after both answers have arrived, because an identification answer clears the busy
    // flag and the "busy" row would lose it.
    api.setBusy(busy);
    QCOMPARE(api.overallState(), state);
}

// Provides an application object without a GUI, whose event loop the network requests and signal
// waits need. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestElsterVersandServiceWebApi)
#include "tst_elsterversandservicewebapi.moc"
