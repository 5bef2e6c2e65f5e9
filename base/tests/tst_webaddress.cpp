#include "webaddress.h"

#include <QTest>
#include <QUrl>

class TestWebAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isWebAddress_data();
    void isWebAddress();
};

void TestWebAddress::isWebAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("expected");
    QTest::newRow("https") << "https://www.example.de/steuer?jahr=2024" << true;
    QTest::newRow("http with port") << "http://127.0.0.1:8080/feed.xml" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://example.de/" << true;
    QTest::newRow("no host") << "http:/feed.xml" << false;
    QTest::newRow("only a scheme") << "https:" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("scheme starting with http") << "httpx://example.de/" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("custom scheme") << "finora://start" << false;
    QTest::newRow("relative") << "www.example.de/seite" << false;
    QTest::newRow("empty") << "" << false;
}

void TestWebAddress::isWebAddress()
{
    QFETCH(QString, address);
    QFETCH(bool, expected);
    QCOMPARE(WebAddress::isWebAddress(QUrl(address)), expected);
}

QTEST_APPLESS_MAIN(TestWebAddress)
#include "tst_webaddress.moc"
