#include "httpbody.h"

#include <QTest>

// Whether a downloaded body is whole, from the announced length and encoding and what was read.
class TestHttpBody : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isWhole_data();
    void isWhole();
};

void TestHttpBody::isWhole_data()
{
    QTest::addColumn<QVariant>("announced");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<qint64>("read");
    QTest::addColumn<bool>("whole");

    QTest::newRow("all of it") << QVariant(qlonglong(400000)) << QByteArray() << qint64(400000) << true;
    QTest::newRow("cut off") << QVariant(qlonglong(400000)) << QByteArray() << qint64(200000) << false;
    QTest::newRow("nothing of it") << QVariant(qlonglong(10)) << QByteArray() << qint64(0) << false;
    QTest::newRow("empty body announced") << QVariant(qlonglong(0)) << QByteArray() << qint64(0) << true;
    QTest::newRow("no length announced") << QVariant() << QByteArray() << qint64(5) << true;
    QTest::newRow("identity encoding cut off")
        << QVariant(qlonglong(100)) << QByteArray(" Identity ") << qint64(99) << false;
    // The announced length is the packed size; the body read is the unpacked one.
    QTest::newRow("compressed, unpacked smaller")
        << QVariant(qlonglong(100)) << QByteArray("gzip") << qint64(90) << true;
}

void TestHttpBody::isWhole()
{
    QFETCH(QVariant, announced);
    QFETCH(QByteArray, encoding);
    QFETCH(qint64, read);
    QFETCH(bool, whole);
    QCOMPARE(HttpBody::isWhole(announced, encoding, read), whole);
}

QTEST_GUILESS_MAIN(TestHttpBody)
#include "tst_httpbody.moc"
