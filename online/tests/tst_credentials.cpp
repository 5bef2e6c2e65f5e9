/*
 * Exercises the in-memory credential record and the reading of access tokens, with no settings or
 * files involved. Each test fills a record through its setters, JSON or a token reply, then checks
 * what the record derives from it: state, login type, expiry and usability. The order of the
 * setters matters, because a changed user or password discards tokens set earlier. Token strings
 * are put together by two helpers or written out by hand, with the expiry of the usable ones
 * relative to the current time.
 */
#include "credentials.h"
#include "jsonwebtoken.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

class TestCredentials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jsonRoundTrip();
    void jsonReadNormalisesAuthType_data();
    void jsonReadNormalisesAuthType();
    void badJsonLeavesRecordAlone();
    void stateFollowsContent_data();
    void stateFollowsContent();
    void setUserAndPasswordDropsTokensOnlyOnChange();
    void userFallsBackToRefreshToken();
    void copyKeepsContextIdWhenSourceHasNone();
    void tokenReply();
    void tokenReplyChecksTokenAndLifetime_data();
    void tokenReplyChecksTokenAndLifetime();
    void tokenUsability_data();
    void tokenUsability();
};

namespace {

// Token parts use the URL alphabet without padding, so "{}" becomes "e30" and not "e30=".
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Builds a token of three parts whose payload holds only the expiry in seconds since the epoch.
// The last part is a fixed text not computed from the others, so the tests cannot depend on a
// matching signature.
QString tokenExpiringAt(qint64 exp)
{
    const QByteArray payload
        = QJsonDocument(QJsonObject { { QStringLiteral("exp"), exp } }).toJson(QJsonDocument::Compact);
    return base64Url("{\"alg\":\"RS256\"}") + QLatin1Char('.') + base64Url(payload) + QStringLiteral(".c2ln");
}

} // namespace

void TestCredentials::jsonRoundTrip()
{
    Credentials record(QStringLiteral("ctx"), Credentials::AuthCode);
    // Has to come before the tokens, as a change of user or password would drop them. It also
    // turns the AuthCode of the constructor into AuthPassword, which the last comparison of the
    // round trip expects.
    record.setUserAndPassword(QStringLiteral("Jörg Müller"), QStringLiteral("p€ss"));
    record.setRefreshToken(QStringLiteral("refresh"));
    const QDateTime until(QDate(2026, 12, 24), QTime(18, 30, 5));
    record.setAccessToken(QStringLiteral("access"), until);
    record.setState(7);

    const Credentials back(record.toJson());
    QCOMPARE(back.contextId(), QStringLiteral("ctx"));
    QCOMPARE(back.user(), QStringLiteral("Jörg Müller"));
    QCOMPARE(back.password(), QStringLiteral("p€ss"));
    QCOMPARE(back.refreshToken(), QStringLiteral("refresh"));
    QCOMPARE(back.accessToken(), QStringLiteral("access"));
    QCOMPARE(back.validUntil(), until);
    // storedState() gives back the plain number, while state() weighs it against the content of
    // the record.
    QCOMPARE(back.storedState(), 7);
    QCOMPARE(back.authType(), int(Credentials::AuthPassword));

    // Empty values are left out of the record.
    const QJsonObject minimal = QJsonDocument::fromJson(Credentials().toJson()).object();
    // QJsonObject returns its keys in alphabetical order, so the expected list has to be sorted
    // too. The user and the context id are written even when they are empty.
    QCOMPARE(minimal.keys(), (QStringList { "auth_type", "context_id", "state", "user" }));
}

// The types 1 and 2 are taken as they are, even 1 next to a refresh token. Anything else is
// derived from the content: 2 with a refresh token, 1 without.
void TestCredentials::jsonReadNormalisesAuthType_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("authType");
    QTest::newRow("1 stays") << QByteArray(R"({"auth_type":1,"refresh_token":"r"})") << 1;
    QTest::newRow("2 stays") << QByteArray(R"({"auth_type":2})") << 2;
    QTest::newRow("missing, refresh token") << QByteArray(R"({"refresh_token":"r"})") << 2;
    QTest::newRow("7, no refresh token") << QByteArray(R"({"auth_type":7,"user":"u"})") << 1;
}

void TestCredentials::jsonReadNormalisesAuthType()
{
    QFETCH(QByteArray, json);
    QFETCH(int, authType);
    Credentials record;
    QVERIFY(record.fromJson(json));
    QCOMPARE(record.authType(), authType);
}

void TestCredentials::badJsonLeavesRecordAlone()
{
    Credentials record(QStringLiteral("ctx"), 1);
    record.setUserAndPassword(QStringLiteral("u"), QStringLiteral("p"));
    // The inputs are nothing at all, a text that breaks off, an array in place of an object, and
    // bytes that are not UTF-8. All go to the same record, so a field cleared by one of them would
    // stay visible.
    for (const QByteArray& bad :
        { QByteArray(), QByteArray("{\"user\":"), QByteArray("[1,2]"), QByteArray("\xff\xfe") }) {
        QVERIFY(!record.fromJson(bad));
        QCOMPARE(record.user(), QStringLiteral("u"));
        QCOMPARE(record.contextId(), QStringLiteral("ctx"));
    }
    // A malformed time reads as null.
    QVERIFY(record.fromJson(R"({"valid_until":"gestern"})"));
    QVERIFY(record.validUntil().isNull());
}

// "stored" is the number given to setState() and "state" what state() makes of it. Nothing gives
// 0, a user alone 1, user and password at least 5, a refresh token 9. A stored number higher than
// the content supports is lowered, as 7 becomes 1 without a password.
void TestCredentials::stateFollowsContent_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("nothing") << QString() << QString() << QString() << 7 << 0 << false;
    QTest::newRow("user only") << "u" << QString() << QString() << 7 << 1 << false;
    QTest::newRow("raised to 5") << "u"
                                 << "p" << QString() << 2 << 5 << true;
    // With a password present 7 is not lowered to 5, but it does not count as logged in either. A
    // higher number is therefore no proof of a login.
    QTest::newRow("stored 7 kept") << "u"
                                   << "p" << QString() << 7 << 7 << false;
    QTest::newRow("refresh token") << QString() << QString() << "r" << 0 << 9 << true;
}

void TestCredentials::stateFollowsContent()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, refreshToken);
    QFETCH(int, stored);
    QFETCH(int, state);
    QFETCH(bool, loggedIn);
    Credentials record;
    record.setUserAndPassword(user, password);
    record.setRefreshToken(refreshToken);
    // Set last, so that state() has to weigh the number against content that is already in place.
    record.setState(stored);
    QCOMPARE(record.state(), state);
    QCOMPARE(record.isLoggedIn(), loggedIn);
}

void TestCredentials::setUserAndPasswordDropsTokensOnlyOnChange()
{
    Credentials record(QStringLiteral("ctx"), Credentials::AuthCode);
    record.setUserAndPassword(QStringLiteral("u"), QStringLiteral("p"));
    record.setRefreshToken(QStringLiteral("r"));
    record.setAccessToken(QStringLiteral("a"), QDateTime::currentDateTime().addSecs(60));
    // The same pair again is no change, so both tokens have to survive it.
    record.setUserAndPassword(QStringLiteral("u"), QStringLiteral("p"));
    QCOMPARE(record.refreshToken(), QStringLiteral("r"));
    QCOMPARE(record.accessToken(), QStringLiteral("a"));

    // A new password alone is enough to drop both tokens and the expiry. The state then follows
    // from user and password, hence 5.
    record.setUserAndPassword(QStringLiteral("u"), QStringLiteral("neu"));
    QVERIFY(record.refreshToken().isEmpty());
    QVERIFY(record.accessToken().isEmpty());
    QVERIFY(record.validUntil().isNull());
    QCOMPARE(record.state(), 5);
    QCOMPARE(record.authType(), int(Credentials::AuthPassword));
}

// user() gives the refresh token when no user is set, so a non-empty result does not prove that a
// user name is known.
void TestCredentials::userFallsBackToRefreshToken()
{
    Credentials record;
    record.setRefreshToken(QStringLiteral("r"));
    QCOMPARE(record.user(), QStringLiteral("r"));
    record.clear();
    QVERIFY(record.user().isEmpty());
}

void TestCredentials::copyKeepsContextIdWhenSourceHasNone()
{
    Credentials target(QStringLiteral("mine"), 1);
    Credentials source;
    source.setUserAndPassword(QStringLiteral("u"), QStringLiteral("p"));
    // The source has no context id, so assignment takes over everything else and leaves "mine" in
    // place. The comparison after it holds although the two ids differ.
    target = source;
    QCOMPARE(target.contextId(), QStringLiteral("mine"));
    QVERIFY(target == source);
    const Credentials copy(source);
    QVERIFY(copy == source);
    QVariant variant = QVariant::fromValue(source);
    QCOMPARE(variant.value<Credentials>().password(), QStringLiteral("p"));
}

void TestCredentials::tokenReply()
{
    Credentials record;
    record.setUserAndPassword(QStringLiteral("u"), QStringLiteral("p"));
    // Taken before the call, so that the expiry cannot lie earlier than this time plus 300
    // seconds, however slow the run is.
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(record.setFromTokenReply(
        QJsonObject { { "access_token", "tok" }, { "expires_in", 300 }, { "refresh_token", "r" } }));
    QCOMPARE(record.accessToken(), QStringLiteral("tok"));
    // The refresh token of the reply is not taken over into the record.
    QVERIFY(record.refreshToken().isEmpty());
    QVERIFY(record.validUntil() >= before.addSecs(300));
    // Ten seconds of slack for a slow machine.
    QVERIFY(record.secondsToExpiry() > 290);

    // A reply without a token clears the access token and expiry obtained before. User and
    // password remain, so the state is still 5.
    QVERIFY(!record.setFromTokenReply(QJsonObject { { "expires_in", 300 } }));
    QVERIFY(record.accessToken().isEmpty());
    QVERIFY(record.validUntil().isNull());
    QCOMPARE(record.secondsToExpiry(), 0);
    QCOMPARE(record.state(), 5);
}

// "taken" is the result of setFromTokenReply() and "lifetime" the seconds it should grant. An
// unusable number can be limited, while a lifetime that is no number at all refuses the whole
// reply.
void TestCredentials::tokenReplyChecksTokenAndLifetime_data()
{
    QTest::addColumn<QJsonValue>("token");
    QTest::addColumn<QJsonValue>("expiresIn");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("lifetime");
    // Holds the punctuation that a bearer token may contain, so a check that is too strict fails
    // here.
    const QJsonValue token(QStringLiteral("eyJ.abc-_~+/="));
    QTest::newRow("plain") << token << QJsonValue(300) << true << qint64(300);
    QTest::newRow("lifetime as text") << token << QJsonValue(QStringLiteral(" 3600 ")) << true << qint64(3600);
    // Undefined marks a reply without the key. The token is taken, but its lifetime is 0 seconds.
    QTest::newRow("no lifetime") << token << QJsonValue(QJsonValue::Undefined) << true << qint64(0);
    // The value is close to the largest 64-bit integer, so adding it to a time would overflow. It
    // is cut to 86400 seconds, which is 24 times 3600.
    QTest::newRow("lifetime beyond a day") << token << QJsonValue(9.2e18) << true << qint64(86400);
    QTest::newRow("negative lifetime") << token << QJsonValue(-100) << true << qint64(0);
    QTest::newRow("lifetime no number") << token << QJsonValue(QStringLiteral("soon")) << false << qint64(0);
    QTest::newRow("lifetime true") << token << QJsonValue(true) << false << qint64(0);
    // Line breaks, blanks, tabs and letters outside ASCII cannot be part of a bearer token. One of
    // them refuses the reply even though the lifetime of 300 is fine.
    QTest::newRow("token with line break")
        << QJsonValue(QStringLiteral("x\r\nX-Evil: 1")) << QJsonValue(300) << false << qint64(0);
    QTest::newRow("token with blank") << QJsonValue(QStringLiteral("a b")) << QJsonValue(300) << false << qint64(0);
    QTest::newRow("token with umlaut") << QJsonValue(QStringLiteral("t\u00f6k")) << QJsonValue(300) << false
                                       << qint64(0);
    QTest::newRow("token with tab") << QJsonValue(QStringLiteral("a\tb")) << QJsonValue(300) << false << qint64(0);
}

void TestCredentials::tokenReplyChecksTokenAndLifetime()
{
    QFETCH(QJsonValue, token);
    QFETCH(QJsonValue, expiresIn);
    QFETCH(bool, taken);
    QFETCH(qint64, lifetime);
    Credentials record;
    record.setUserAndPassword(QStringLiteral("u"), QStringLiteral("p"));
    // Gives the record a token first, so that a refused reply has something to remove.
    QVERIFY(record.setFromTokenReply(QJsonObject { { "access_token", "earlier" }, { "expires_in", 60 } }));
    QJsonObject reply { { "access_token", token } };
    if (!expiresIn.isUndefined())
        reply.insert(QStringLiteral("expires_in"), expiresIn);
    // The times before and after the call enclose the expiry from both sides. For a lifetime of
    // 300 it has to lie between before + 300 and after + 300, so an uncapped value would fail the
    // upper bound.
    const QDateTime before = QDateTime::currentDateTime();
    QCOMPARE(record.setFromTokenReply(reply), taken);
    const QDateTime after = QDateTime::currentDateTime();
    if (!taken) {
        // A reply that cannot be trusted leaves no token behind, not even the earlier one.
        QVERIFY(record.accessToken().isEmpty());
        QCOMPARE(record.state(), 5);
        return;
    }
    QCOMPARE(record.accessToken(), token.toString());
    QVERIFY(record.validUntil() >= before.addSecs(lifetime));
    QVERIFY(record.validUntil() <= after.addSecs(lifetime));
}

// Status 0 is usable, 1 is not readable as a token, and 2 is readable but expired or without a
// usable expiry.
void TestCredentials::tokenUsability_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("status");
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QTest::newRow("valid for an hour") << tokenExpiringAt(now + 3600) << 0;
    QTest::newRow("expired") << tokenExpiringAt(now - 10) << 2;
    // The dot at the end makes an empty third part, so the token counts as complete and fails only
    // for want of an expiry.
    QTest::newRow("no exp claim") << base64Url("{}") + "." + base64Url("{}") + "." << 2;
    // Header and payload may also stand there as plain JSON without the encoding.
    QTest::newRow("plain json form") << QString("{\"typ\":\"JWT\"}.{\"exp\":%1}.sig").arg(now + 3600) << 0;
    // Out of range: expired, without an overflow on the way.
    QTest::newRow("exp lowest 64-bit") << QStringLiteral("{}.{\"exp\":-9223372036854775808}.sig") << 2;
    QTest::newRow("exp highest 64-bit") << QStringLiteral("{}.{\"exp\":9223372036854775807}.sig") << 2;
    QTest::newRow("exp 1e300") << QStringLiteral("{}.{\"exp\":1e300}.sig") << 2;
    QTest::newRow("exp -1e300") << QStringLiteral("{}.{\"exp\":-1e300}.sig") << 2;
    QTest::newRow("exp text") << QStringLiteral("{}.{\"exp\":\"morgen\"}.sig") << 2;
    QTest::newRow("two parts") << base64Url("{}") + "." + base64Url("{}") << 1;
    // The first three parts alone would be valid; the extra one spoils the token.
    QTest::newRow("four parts") << tokenExpiringAt(now + 3600) + ".x" << 1;
    QTest::newRow("header not an object") << base64Url("[1]") + "." + base64Url("{}") + ".s" << 1;
    QTest::newRow("payload no json") << base64Url("{}") + "." + base64Url("exp") + ".s" << 1;
    QTest::newRow("empty") << QString() << 1;
    // Three dots separate four empty parts.
    QTest::newRow("garbage") << QStringLiteral("...") << 1;
}

void TestCredentials::tokenUsability()
{
    QFETCH(QString, token);
    QFETCH(int, status);
    const JsonWebToken parsed(token);
    QCOMPARE(parsed.status(), status);
    Credentials record;
    // No expiry is passed along, so the answer has to come from the token's own exp claim.
    record.setAccessToken(token, QDateTime());
    QCOMPARE(record.hasValidAccessToken(), status == 0);
}

QTEST_GUILESS_MAIN(TestCredentials)
#include "tst_credentials.moc"
