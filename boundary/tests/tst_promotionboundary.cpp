// ctest-labels: net
#include "directorysymbols.h"
#include "promomanager.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTest>

// The offers library with the tax-return program as its host: the program names its program folder in
// the data manager's file environment, and the library, which keeps its own copy of the base services,
// finds its configuration there because both share the one data-manager stand-in.
class TestPromotionBoundary : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraryReadsTheHostsProgramFolder();
};

void TestPromotionBoundary::libraryReadsTheHostsProgramFolder()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QVERIFY(sandbox.makeDirectory(QStringLiteral("programm")));
    QVERIFY(sandbox.makeDirectory(QStringLiteral("benutzer")));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
    sandbox.writeFile(QStringLiteral("programm/VLMKonf.ini"),
        "[Settings]\nUserSettings=" + QFile::encodeName(sandbox.filePath(QStringLiteral("benutzer")))
            + "\n[Promotion]\nFeed=feed.xml\nRemoteURL=" + base + "/feeds\nConfig=promo.ini\nRemoteConfigURL=" + base
            + "/config\n");
    sandbox.writeFile(QStringLiteral("programm/ProductInfo.ini"), "[Installation]\nSubType=Plus\nRetail=0\n");

    // Nothing of this lies beside the test program: the library can only know the folder from the host.
    DirectorySymbols::setBaseDirectory(sandbox.filePath(QStringLiteral("programm")));
    QVERIFY(QCoreApplication::applicationDirPath() != sandbox.filePath(QStringLiteral("programm")));

    PromoManager& manager = PromoManager::theInstance();
    QVERIFY(manager.update());
    QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), 10000);
    manager.requestTermination();
}

QTEST_GUILESS_MAIN(TestPromotionBoundary)
#include "tst_promotionboundary.moc"
