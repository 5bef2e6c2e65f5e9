/*
 * Checks three yes-or-no rules about URLs against tables of examples. The slots come in pairs: the
 * one ending in _data fills a table, and Qt Test then runs its partner once for each row. A row
 * holds an address as text and the expected answer; the partner builds a QUrl from the text, so
 * QUrl's own parsing is part of what is tested. A new case needs only a new row.
 */
#include "webaddress.h"

#include <QTest>
#include <QUrl>

class TestWebAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isWebAddress_data();
    void isWebAddress();
    void isMailAddress_data();
    void isMailAddress();
    void isSecureEndpoint_data();
    void isSecureEndpoint();
};

void TestWebAddress::isWebAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");
    QTest::newRow("https") << "https://www.example.de/steuer?jahr=2024" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8080/feed.xml" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://example.de/" << true;
    // With a single slash QUrl reads the rest as a path, so the host is empty and the address is
    // refused although its scheme fits.
    QTest::newRow("no host") << "http:/feed.xml" << false;
    QTest::newRow("only a scheme") << "https:" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("scheme starting with http") << "httpx://example.de/" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "finora://start" << false;
    // Without a scheme the whole text is a relative path, so both scheme and host are empty.
    QTest::newRow("relative") << "www.example.de/seite" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebAddress::isWebAddress()
{
    // The names here must match the column names of the data slot, and the types too, or the fetch
    // fails at run time.
    QFETCH(QString, address);
    QFETCH(bool, expected);
    QCOMPARE(WebAddress::isWebAddress(QUrl(address)), expected);
}

void TestWebAddress::isMailAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");
    QTest::newRow("mail") << "mailto:hilfe@example.org" << true;
    QTest::newRow("scheme in capitals") << "MAILTO:hilfe@example.org" << true;
    QTest::newRow("with subject") << "mailto:hilfe@example.org?subject=Frage" << true;
    QTest::newRow("no recipient") << "mailto:" << false;
    // Everything after the question mark belongs to the query, which leaves the path, and so the
    // recipient, empty.
    QTest::newRow("only a subject") << "mailto:?subject=Frage" << false;
    QTest::newRow("scheme starting with mailto") << "mailtox:hilfe@example.org" << false;
    QTest::newRow("web address") << "https://www.example.de/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("bare address") << "hilfe@example.org" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebAddress::isMailAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, expected);
    // TolerantMode is also QUrl's default, so the addresses are parsed as in the other tests.
    QCOMPARE(WebAddress::isMailAddress(QUrl(address, QUrl::TolerantMode)), expected);
}

void TestWebAddress::isSecureEndpoint_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");
    QTest::newRow("https") << "https://api.example/v1" << true;
    QTest::newRow("https in capitals") << "HTTPS://api.example/v1" << true;
    QTest::newRow("https to this machine") << "https://127.0.0.1:8443/v1" << true;
    QTest::newRow("http elsewhere") << "http://api.example/v1" << false;
    QTest::newRow("http to a private network") << "http://192.168.1.5/v1" << false;
    QTest::newRow("http 127.0.0.1 with port") << "http://127.0.0.1:8080/v1" << true;
    QTest::newRow("http 127.x") << "http://127.1.2.3/v1" << true;
    QTest::newRow("http 128.0.0.1") << "http://128.0.0.1/v1" << false;
    QTest::newRow("http localhost") << "http://localhost/v1" << true;
    QTest::newRow("http localhost in capitals") << "HTTP://LOCALHOST:80/v1" << true;
    QTest::newRow("http ::1") << "http://[::1]:80/v1" << true;
    // QUrl shortens this host to "::1" before the rule sees it.
    QTest::newRow("http ::1 written out") << "http://[0:0:0:0:0:0:0:1]/v1" << true;
    QTest::newRow("http ::1 mapped") << "http://[::ffff:127.0.0.1]/v1" << true;
    QTest::newRow("http other IPv6") << "http://[2001:db8::1]/v1" << false;
    QTest::newRow("http other mapped") << "http://[::ffff:10.0.0.1]/v1" << false;
    // Splitting this host at the dots gives five parts instead of four, so it is a name and not an
    // IPv4 address.
    QTest::newRow("look-alike host") << "http://127.0.0.1.example/v1" << false;
    QTest::newRow("localhost look-alike") << "http://localhost.example/v1" << false;
    // The text before the "@" is user information; the host that would be contacted is
    // api.example.
    QTest::newRow("loopback as user name") << "http://127.0.0.1@api.example/v1" << false;
    QTest::newRow("other scheme to this machine") << "ftp://127.0.0.1/v1" << false;
    QTest::newRow("scheme starting with http") << "httpx://127.0.0.1/v1" << false;
    QTest::newRow("https without host") << "https:///v1" << false;
    QTest::newRow("http without host") << "http:/v1" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebAddress::isSecureEndpoint()
{
    QFETCH(QString, address);
    QFETCH(bool, expected);
    QCOMPARE(WebAddress::isSecureEndpoint(QUrl(address)), expected);
}

QTEST_APPLESS_MAIN(TestWebAddress)
#include "tst_webaddress.moc"
