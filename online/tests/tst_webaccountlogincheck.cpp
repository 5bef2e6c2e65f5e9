// ctest-labels: net
#include "cconfiguration.h"
#include "credentials.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "finoracredentials.h"
#include "localauthserver.h"
#include "testsandbox.h"
#include "webaccountlogincheck.h"
#include "webapisettings.h"

#include <QFile>
#include <QTest>

// Checks logins with a token server on this machine and credentials stored in an ini file. Each
// test starts without that file, so its presence afterwards tells whether a check has stored
// anything.
class TestWebAccountLoginCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void emptyFieldsAskForInput_data();
    void emptyFieldsAskForInput();
    void checksAndStoresTheLogin();
    void nameFieldNeverShowsTheRefreshToken();

private:
    // Lives as long as the test object. WebAPI settings written by one test therefore still apply
    // in the next, which is why ROPC is set again where a test depends on it.
    TestSandbox m_sandbox;
};

void TestWebAccountLoginCheck::initTestCase()
{
    QVERIFY(setUpWebApiSettings(m_sandbox));
}

void TestWebAccountLoginCheck::init()
{
    // A file that is not there is no error: remove() then returns false, which is ignored.
    QFile::remove(FinoraCredentials().iniPath());
}

void TestWebAccountLoginCheck::emptyFieldsAskForInput_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // One empty field is enough for the request to fill in both, whichever it is.
    QTest::newRow("no user") << QString() << "geheim";
    QTest::newRow("no password") << "erika" << QString();
    QTest::newRow("nothing") << QString() << QString();
}

void TestWebAccountLoginCheck::emptyFieldsAskForInput()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    // This test runs no server, so the empty fields have to be turned away before any login is
    // tried.
    const WebAccountLoginCheck::Result result = WebAccountLoginCheck::check(user, password);
    QVERIFY(!result.ok);
    QCOMPARE(result.message,
        QStringLiteral("Bitte geben Sie Ihren Benutzernamen und das Passwort für Ihr Kundenkonto ein."));
    QVERIFY(!QFile::exists(FinoraCredentials().iniPath()));
}

void TestWebAccountLoginCheck::checksAndStoresTheLogin()
{
    // Created before the settings are written, because the token address is taken from the running
    // server.
    LocalAuthServer server;
    cConfiguration& configuration = cConfiguration::instance();
    QVERIFY(configuration.setLong(QStringLiteral("WebAPI"), QStringLiteral("ROPC"), 1));
    QVERIFY(
        configuration.setString(QStringLiteral("WebAPI"), QStringLiteral("UrlToken"), server.tokenUrl().toString()));
    QVERIFY(
        configuration.setString(QStringLiteral("WebAPI"), QStringLiteral("ClientId"), QStringLiteral("test-client")));
    QVERIFY(configuration.setString(
        QStringLiteral("WebAPI"), QStringLiteral("ClientSecret"), QStringLiteral("test-secret")));

    // The wrong password comes first, while no file exists. After a successful login the file
    // would no longer show whether a failed one had stored something.
    WebAccountLoginCheck::Result result
        = WebAccountLoginCheck::check(QStringLiteral("erika"), QStringLiteral("falsch"));
    QVERIFY(!result.ok);
    QCOMPARE(result.message, QStringLiteral("Fehler bei der Anmeldung am Kundenkonto"));
    QVERIFY(!QFile::exists(FinoraCredentials().iniPath()));

    result = WebAccountLoginCheck::check(QStringLiteral("erika"), QStringLiteral("geheim"));
    QVERIFY(result.ok);
    QVERIFY(result.message.isEmpty());
    const WebAccountLoginCheck::StoredFields fields = WebAccountLoginCheck::storedFields();
    QCOMPARE(fields.userName, QStringLiteral("erika"));
    QCOMPARE(fields.password, QStringLiteral("geheim"));
    // Logged in: the grant's token set the state.
    QCOMPARE(fields.state, 9);
}

void TestWebAccountLoginCheck::nameFieldNeverShowsTheRefreshToken()
{
    // The login test sets this to 1, so it is put back here before the record is saved and read.
    QVERIFY(cConfiguration::instance().setLong(QStringLiteral("WebAPI"), QStringLiteral("ROPC"), 0));
    // Has no user name, so the refresh token is the only text that could wrongly turn up in the
    // name field.
    Credentials record(QString(), Credentials::AuthCode);
    record.setRefreshToken(QStringLiteral("secret-refresh-token"));
    QVERIFY(FinoraCredentials().save(record));
    const WebAccountLoginCheck::StoredFields fields = WebAccountLoginCheck::storedFields();
    QVERIFY(fields.userName.isEmpty());
    // The stored token alone gives the same state as the successful login with a password,
    // although the name is empty.
    QCOMPARE(fields.state, 9);
}

QTEST_GUILESS_MAIN(TestWebAccountLoginCheck)
#include "tst_webaccountlogincheck.moc"
