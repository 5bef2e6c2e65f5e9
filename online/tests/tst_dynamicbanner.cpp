// ctest-labels: net
#include "busydisk.h"
#include "busyprocessor.h"
#include "cconfiguration.h"
#include "childprocesses.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "dynamicbanner.h"
#include "inifile.h"
#include "lyingpdf.h"
#include "patience.h"
#include "picturebudget.h"
#include "processorwait.h"
#include "receiptpicture.h"
#include "scannedpicture.h"
#include "scriptedhttpserver.h"
#include "testsandbox.h"
#include "textpdf.h"

#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>

#include <csignal>

namespace {

// Kills every page helper of this process until done() is true: each drawing started meanwhile ends
// with its helper killed from outside.
template<typename Done> void killHelpersUntil(Done done)
{
    QDeadlineTimer patience(Patience::untilItComes());
    while (!done() && !patience.hasExpired()) {
        for (const QByteArray& helper : ChildProcesses::running())
            ::kill(pid_t(helper.toLongLong()), SIGKILL);
        QTest::qWait(2);
    }
}

QByteArray pngBytes()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ScriptedHttpServer::Reply pdfReply(const QByteArray& bytes)
{
    ScriptedHttpServer::Reply reply;
    reply.body = bytes;
    reply.contentType = "application/pdf";
    return reply;
}

ScriptedHttpServer::Reply png()
{
    ScriptedHttpServer::Reply reply;
    reply.body = pngBytes();
    reply.contentType = "image/png";
    return reply;
}

QByteArray description(const QByteArray& entries, const QByteArray& head = "\"version\": 1")
{
    return "{" + head + ", \"banner_descriptions\": [" + entries + "]}";
}

QByteArray textEntry(const QByteArray& id, const QByteArray& extra = QByteArray())
{
    return "{\"id\": \"" + id + "\", \"text\": \"Hallo " + id
        + "\", \"color_bg\": \"#112233\", \"color_fg\": \"#ffffffff\"" + extra + "}";
}

// A banner PDF whose one page takes the PDF engine a while to draw: far longer than the window waits.
QByteArray slowBannerPdf()
{
    return LyingPdf::onePage(QByteArray("0 0 m 595 842 l S ").repeated(2000), "<< >>");
}

// A banner PDF whose page cannot be drawn within a banner's memory: a soft mask of 12000 x 12000
// (137 MiB decoded, beyond Qt's 128 MiB).
QByteArray refusedBannerPdf()
{
    const QByteArray mask = "<< /Type /XObject /Subtype /Image /Width 12000 /Height 12000 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Length 16 >>\nstream\n"
        + QByteArray(16, '\x80') + "\nendstream";
    return ScannedPicture::pdfWithPicture("12000", "12000", { mask }, "/Image /SMask 6 0 R");
}

} // namespace

class TestDynamicBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void withoutConfigurationInactive();
    void localFileLoads();
    void parser_data();
    void parser();
    void conditions_data();
    void conditions();
    void relevanceAndSelection();
    void weightedStrategyAndRandomShare();
    void imagesFromServer();
    void picturesJudgedByTheirHeader_data();
    void picturesJudgedByTheirHeader();
    void aPdfBannerIsJudgedByItsPictures();
    void theWindowIsServedWhileABannerPdfIsDrawn_data();
    void theWindowIsServedWhileABannerPdfIsDrawn();
    void downloadBeyondABannersSizeIsStopped_data();
    void downloadBeyondABannersSizeIsStopped();
    void cachedPictureBeyondABannersSizeIsFetchedAgain_data();
    void cachedPictureBeyondABannersSizeIsFetchedAgain();
    void descriptionDownloadFallsBackToLocalFile_data();
    void descriptionDownloadFallsBackToLocalFile();
    void enableDisableAndReset();
    void countsStopAtTheLargestNumber();
    void stateChangesReachTheDiskInOrder();
    void staleRepliesIgnored();
    void thousandsOfEntries();
    void aCachedBannerPdfIsDrawnNotFetchedAgain();
    void aRefusedBannerPdfIsNotDrawnAgainUntilItChanges();
    void aBannerPdfWhoseHelperWasKilledIsDrawnAtTheNextRequest();
    void aCachedBannerPdfWhoseHelperWasKilledIsKeptNotFetched();
    void theBannerRemembersExactlyWhatTheReceiptRoadsRefuse_data();
    void theBannerRemembersExactlyWhatTheReceiptRoadsRefuse();

private:
    void configure(const QString& url, const QString& file);
    void serveBannerWithPicture(
        ScriptedHttpServer& server, const QString& path, const ScriptedHttpServer::Reply& picture);
    // The server serves slowBannerPdf() as the picture of banner "pic" at "/img/banner.pdf"; a first load
    // stores it in the cache, and the server forgets that it was asked for it.
    void cacheSlowBannerPdf(ScriptedHttpServer& server);
    QString localDescription(const QByteArray& text);

    TestSandbox m_sandbox;
};

void TestDynamicBanner::initTestCase()
{
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[DynamicBanner]\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
    DirectorySymbols::setSymbol(QStringLiteral("COMMONSETTINGS"), m_sandbox.filePath(QStringLiteral("common")));
    DirectorySymbols::setSymbol(QStringLiteral("COMPANYSETTINGS"), m_sandbox.filePath(QStringLiteral("company")));
    // A banner's PDF is read through the build's stand-in PDF plug-in, as the program reads it.
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
}

void TestDynamicBanner::init()
{
    QDir(m_sandbox.filePath(QStringLiteral("common"))).removeRecursively();
    configure(QString(), QString());
}

void TestDynamicBanner::configure(const QString& url, const QString& file)
{
    QVERIFY(cConfiguration::instance().setString(QStringLiteral("DynamicBanner"), QStringLiteral("URL"), url));
    QVERIFY(cConfiguration::instance().setString(QStringLiteral("DynamicBanner"), QStringLiteral("File"), file));
}

// The server describes one banner "pic", whose picture it serves at path, and the configuration
// points at that description.
void TestDynamicBanner::serveBannerWithPicture(
    ScriptedHttpServer& server, const QString& path, const ScriptedHttpServer::Reply& picture)
{
    server.setReply(path, picture);
    const QByteArray entry = "{\"id\": \"pic\", \"color_bg\": \"#000000\", \"color_fg\": \"#000000\", \"image\": "
                             "{\"image_url\": \""
        + server.url(path).toString().toUtf8() + "\"}}";
    server.setReply(QStringLiteral("/banner/desc.json"), ScriptedHttpServer::Reply::json(description(entry)));
    configure(server.url(QStringLiteral("/banner/desc.json")).toString(), QString());
}

void TestDynamicBanner::cacheSlowBannerPdf(ScriptedHttpServer& server)
{
    const ScriptedHttpServer::Reply pdf = pdfReply(slowBannerPdf());
    QVERIFY(pdf.body.size() < 100'000);
    serveBannerWithPicture(server, QStringLiteral("/img/banner.pdf"), pdf);
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QVERIFY2(banners.banner(QStringLiteral("pic")), qPrintable(banners.lastError()));
    QCOMPARE(server.requestCount(QStringLiteral("/img/banner.pdf")), 1);
    server.clearRequests();
}

QString TestDynamicBanner::localDescription(const QByteArray& text)
{
    const QString relative = QStringLiteral("local/banner.json");
    m_sandbox.writeFile(relative, text);
    return m_sandbox.filePath(relative);
}

void TestDynamicBanner::withoutConfigurationInactive()
{
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QCOMPARE(banners.status(), 1);
    QCOMPARE(banners.lastError(), QStringLiteral("Banner inaktiv"));
    QVERIFY(!banners.update());
    QCOMPARE(active.count(), 0);

    // A cache folder below a file cannot be created.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("blocked"), "x"));
    DirectorySymbols::setSymbol(QStringLiteral("COMMONSETTINGS"), m_sandbox.filePath(QStringLiteral("blocked")));
    configure(QString(), localDescription(description(textEntry("a"))));
    DynamicBanner blocked;
    QVERIFY(!blocked.startFromConfiguration());
    QCOMPARE(blocked.status(), 3);
    QCOMPARE(blocked.lastError(), QStringLiteral("Cache konnte nicht angelegt werden"));
    DirectorySymbols::setSymbol(QStringLiteral("COMMONSETTINGS"), m_sandbox.filePath(QStringLiteral("common")));
}

void TestDynamicBanner::localFileLoads()
{
    configure(QString(), localDescription(description(textEntry("a") + "," + textEntry("b"))));
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QCOMPARE(banners.status(), 4);
    QVERIFY(banners.update());
    QCOMPARE(banners.status(), 11);
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.first().first().toInt(), 2);
    BannerDescription* best = banners.bestBanner(1);
    QVERIFY(best);
    QCOMPARE(best->id, QStringLiteral("a"));
    QCOMPARE(best->type(), 1);
    QCOMPARE(best->backgroundColor, QColor(0x11, 0x22, 0x33));
    QCOMPARE(banners.candidateIds(), QStringLiteral("a,b"));
    QVERIFY(banners.debugString().startsWith(
        QStringLiteral("ID = a\n  Relevance = 100\n  Weight = 100\n  UseCount = 0\n\n")));

    // A missing file: status 8, no signal.
    QFile::remove(banners.descriptionPath());
    QVERIFY(!banners.update());
    QCOMPARE(banners.status(), 8);
    QCOMPARE(banners.lastError(), QStringLiteral("BannerDescriptionNotFound"));
    QCOMPARE(active.count(), 1);
}

void TestDynamicBanner::parser_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("ids");

    const QStringList a { QStringLiteral("a") };
    QTest::newRow("empty") << QByteArray() << false << "json parser: " << QStringList();
    QTest::newRow("not json") << QByteArray("<html>") << false << "json parser: " << QStringList();
    QTest::newRow("array") << QByteArray("[1]") << false << "json: Unbekannte Versionsnummer" << QStringList();
    QTest::newRow("version as text") << description(textEntry("a"), "\"version\": \"1\"") << false
                                     << "json: Unbekannte Versionsnummer" << QStringList();
    QTest::newRow("version 2") << description(textEntry("a"), "\"version\": 2") << false
                               << "json: Unbekannte Versionsnummer" << QStringList();
    QTest::newRow("unknown strategy") << description(textEntry("a"), "\"version\": 1, \"strategy\": \"best\"") << false
                                      << "json: Unbekannte strategy" << QStringList();
    QTest::newRow("randomize 101") << description(textEntry("a"), "\"version\": 1, \"randomize\": 101") << false
                                   << "json: randomize muss zwischen 0 und 100 liegen" << QStringList();
    QTest::newRow("randomize -1") << description(textEntry("a"), "\"version\": 1, \"randomize\": -1") << false
                                  << "json: randomize muss zwischen 0 und 100 liegen" << QStringList();
    QTest::newRow("randomize text") << description(textEntry("a"), "\"version\": 1, \"randomize\": \"x\"") << true << ""
                                    << a;
    QTest::newRow("duplicate id") << description(textEntry("a") + "," + textEntry("a")) << false
                                  << "banner_descriptions: doppelte id\r\n"
                                  << a;
    QTest::newRow("id missing") << description(
        "{\"text\": \"x\", \"color_bg\": \"#000000\", \"color_fg\": \"#000000\"}")
                                << false << "json error: id fehlt\r\n"
                                << QStringList();
    QTest::newRow("id with blank") << description(textEntry("a b")) << false
                                   << "json error: id hat unerlaubte Zeichen\r\n"
                                   << QStringList();
    QTest::newRow("id with umlaut") << description(textEntry("\xc3\xa4")) << false
                                    << "json error: id hat unerlaubte Zeichen\r\n"
                                    << QStringList();
    QTest::newRow("entry not an object") << description("5, " + textEntry("a")) << false << "json error: id fehlt\r\n"
                                         << a;
    QTest::newRow("bad colour") << description(
        "{\"id\": \"a\", \"text\": \"x\", \"color_bg\": \"#12345\", \"color_fg\": \"#000000\"}")
                                << false << "Fehler bei Item (a): color_bg fehlt oder falsch\r\n"
                                << QStringList();
    QTest::newRow("bad hex") << description(
        "{\"id\": \"a\", \"text\": \"x\", \"color_bg\": \"#000000\", \"color_fg\": \"#00zz00\"}")
                             << false << "Fehler bei Item (a): color_fg fehlt oder falsch\r\n"
                             << QStringList();
    QTest::newRow("neither text nor image")
        << description("{\"id\": \"a\", \"color_bg\": \"#000000\", \"color_fg\": \"#000000\"}") << false
        << "Fehler bei Item (a): weder text noch image angegeben\r\n"
        << QStringList();
    QTest::newRow("action url file") << description(textEntry(
        "a", ", \"image\": {\"image_url\": \"http://127.0.0.1/x.png\", \"action_url\": \"file:///etc/passwd\"}"))
                                     << false << "Fehler bei Item (a): image: action_url ungültig\r\n"
                                     << QStringList();
    QTest::newRow("action url program") << description(textEntry(
        "a", ", \"image\": {\"image_url\": \"http://127.0.0.1/x.png\", \"action_url\": \"javascript:alert(1)\"}"))
                                        << false << "Fehler bei Item (a): image: action_url ungültig\r\n"
                                        << QStringList();
    QTest::newRow("image url file") << description(
        textEntry("a", ", \"image\": {\"image_url\": \"file:///etc/passwd\"}"))
                                    << false << "Fehler bei Item (a): image: image_url fehlt\r\n"
                                    << QStringList();
    QTest::newRow("unknown condition") << description(textEntry("a", ", \"conditions\": [{\"type\": \"weather\"}]"))
                                       << false << "Fehler bei Item (a): condition: unbekannter type\r\n"
                                       << QStringList();
    QTest::newRow("bad date") << description(
        textEntry("a", ", \"conditions\": [{\"type\": \"daterange\", \"date_from\": \"1.1.2025\"}]"))
                              << false
                              << "Fehler bei Item (a): condition daterange: date_from ungültig (tt.mm.jjjj)\r\n"
                              << QStringList();
    QTest::newRow("no dates")
        << description(textEntry("a", ", \"conditions\": [{\"type\": \"daterange\"}]")) << false
        << "Fehler bei Item (a): condition daterange: weder date_from noch date_until angegeben\r\n"
        << QStringList();
    QTest::newRow("empty systems") << description(textEntry("a", ", \"conditions\": [{\"type\": \"operatingsystem\"}]"))
                                   << false
                                   << "Fehler bei Item (a): condition operatingsystem: operatingsystems ist leer\r\n"
                                   << QStringList();
    QTest::newRow("bad match type") << description(textEntry("a",
        ", \"conditions\": [{\"type\": \"metainfo\", \"key\": \"k\", \"value\": \"v\", \"match_type\": \"like\"}]"))
                                    << false
                                    << "Fehler bei Item (a): condition metainfo: match_type nicht angegeben\r\n"
                                    << QStringList();
    QTest::newRow("one bad entry among good")
        << description(textEntry("a") + ", {\"id\": \"\"}, " + textEntry("c")) << false << "json error: id fehlt\r\n"
        << QStringList { QStringLiteral("a"), QStringLiteral("c") };
}

void TestDynamicBanner::parser()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(QStringList, ids);
    configure(QString(), localDescription(json));
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QCOMPARE(banners.update(), ok);
    if (error.startsWith(QStringLiteral("json parser: ")))
        QVERIFY2(banners.lastError().startsWith(error), qPrintable(banners.lastError()));
    else
        QCOMPARE(banners.lastError(), error);
    QStringList loaded;
    for (const auto& banner : banners.banners())
        loaded.append(banner->id);
    QCOMPARE(loaded, ids);
    QCOMPARE(active.count(), ok ? 1 : 0);
    QCOMPARE(banners.status(), ok ? 11 : 9);
}

void TestDynamicBanner::conditions_data()
{
    QTest::addColumn<QByteArray>("condition");
    QTest::addColumn<QString>("metaValue");
    QTest::addColumn<unsigned int>("relevance");

    const QDate today = QDate::currentDate();
    const QByteArray todayText = today.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    const QByteArray tomorrow = today.addDays(1).toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    const QByteArray yesterday = today.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
    QTest::newRow("until today") << "{\"type\": \"daterange\", \"date_until\": \"" + todayText + "\"}"
                                 << "" << 100u;
    QTest::newRow("until yesterday") << "{\"type\": \"daterange\", \"date_until\": \"" + yesterday + "\"}"
                                     << "" << 0u;
    QTest::newRow("from tomorrow") << "{\"type\": \"daterange\", \"date_from\": \"" + tomorrow + "\"}"
                                   << "" << 0u;
    QTest::newRow("os Win,Mac") << QByteArray("{\"type\": \"operatingsystem\", \"operatingsystems\": \"Win,Mac\"}")
                                << "" << 100u;
    QTest::newRow("os win, mac") << QByteArray("{\"type\": \"operatingsystem\", \"operatingsystems\": \"win, mac\"}")
                                 << "" << 100u;
    QTest::newRow("os blank win") << QByteArray("{\"type\": \"operatingsystem\", \"operatingsystems\": \" win\"}") << ""
                                  << 0u;
    const QByteArray greater = "{\"type\": \"metainfo\", \"key\": \"mode\", \"value\": \"3\", \"match_type\": "
                               "\"greater-than\", \"true_relevance\": 50, \"false_relevance\": 10}";
    QTest::newRow("greater 4") << greater << "4" << 50u;
    QTest::newRow("greater 3") << greater << "3" << 10u;
    QTest::newRow("greater text") << greater << "abc" << 10u;
    QTest::newRow("missing meta value") << greater << "" << 10u;
    QTest::newRow("equal") << QByteArray(
        "{\"type\": \"metainfo\", \"key\": \"mode\", \"value\": \"Est\", \"match_type\": \"equal\"}")
                           << "est" << 0u;
    QTest::newRow("negative factor") << QByteArray(
        "{\"type\": \"operatingsystem\", \"operatingsystems\": \"win\", \"true_relevance\": -50}")
                                     << "" << 0u;
    QTest::newRow("factor not an integer")
        << QByteArray("{\"type\": \"operatingsystem\", \"operatingsystems\": \"win\", \"true_relevance\": \"50\"}")
        << "" << 0u;
}

void TestDynamicBanner::conditions()
{
    QFETCH(QByteArray, condition);
    QFETCH(QString, metaValue);
    QFETCH(unsigned int, relevance);
    DynamicBanner banners;
    banners.setMetaInfo(QStringLiteral("mode"), metaValue);
    QVERIFY2(banners.parseDescription(description(textEntry("a", ", \"conditions\": [" + condition + "]"))),
        qPrintable(banners.lastError()));
    QCOMPARE(banners.banners().front()->relevance(), relevance);
    QCOMPARE(banners.bestBanner(1) != nullptr, relevance > 0);
}

void TestDynamicBanner::relevanceAndSelection()
{
    DynamicBanner banners;
    const QByteArray holds = "{\"type\": \"operatingsystem\", \"operatingsystems\": \"win\", \"true_relevance\": ";
    QVERIFY(banners.parseDescription(
        description(textEntry("scaled", ", \"relevance\": 80, \"conditions\": [" + holds + "50}, " + holds + "33}]")
            + "," + textEntry("negative", ", \"relevance\": -5") + ","
            + textEntry("huge", ", \"relevance\": 2147483647, \"conditions\": [" + holds + "2147483647}]") + ","
            + textEntry("plain"))));
    QCOMPARE(banners.banner(QStringLiteral("scaled"))->relevance(), 14u);
    // Negative relevances count as 0 and never win; a huge product holds at the largest value.
    QCOMPARE(banners.banner(QStringLiteral("negative"))->relevance(), 0u);
    QCOMPARE(banners.banner(QStringLiteral("huge"))->relevance(), 4294967295u);
    QCOMPARE(banners.candidateIds(), QStringLiteral("huge,plain,scaled"));
    QCOMPARE(banners.bestBanner(101)->id, QStringLiteral("huge"));

    // Equal weights keep the order of the description.
    DynamicBanner ties;
    QVERIFY(ties.parseDescription(description(textEntry("first") + "," + textEntry("second"),
        "\"version\": 1, \"randomize\": 0, \"min_relevance\": \"50\"")));
    QCOMPARE(ties.minimumRelevance(), 50);
    QCOMPARE(ties.bestBanner(1)->id, QStringLiteral("first"));
    DynamicBanner numberMinimum;
    QVERIFY(numberMinimum.parseDescription(description(textEntry("a"), "\"version\": 1, \"min_relevance\": 50")));
    QCOMPARE(numberMinimum.minimumRelevance(), 1);
}

void TestDynamicBanner::weightedStrategyAndRandomShare()
{
    configure(QString(),
        localDescription(
            description(textEntry("a") + "," + textEntry("b"), "\"version\": 1, \"strategy\": \"weighted\"")));
    DynamicBanner banners;
    QVERIFY(banners.startFromConfiguration());
    for (int count = 0; count < 3; ++count)
        QVERIFY(banners.increaseUseCount(QStringLiteral("a")));
    QVERIFY(banners.update());
    QCOMPARE(banners.strategy(), 2);
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("b"));
    QCOMPARE(banners.banner(QStringLiteral("a"))->weight, 25.0);
    QCOMPARE(banners.banner(QStringLiteral("b"))->weight, 100.0);

    // Fully random weights stay between 0 and the largest weight.
    QVERIFY(banners.parseDescription(
        description(textEntry("a") + "," + textEntry("b"), "\"version\": 1, \"randomize\": 100")));
    QCOMPARE(banners.randomShare(), 1.0);
    QCOMPARE(banners.candidates(1).size(), 2);
    for (const auto& banner : banners.banners())
        QVERIFY(banner->weight >= 0.0 && banner->weight < 100.0);
}

void TestDynamicBanner::imagesFromServer()
{
    ScriptedHttpServer server;
    server.setReply(QStringLiteral("/img/ok.png"), png());
    server.setReply(QStringLiteral("/img/notimage.png"), ScriptedHttpServer::Reply::html("<html/>"));
    // The whole picture, but the connection ends before the announced length arrived.
    const ScriptedHttpServer::Reply cutPicture = ScriptedHttpServer::Reply::endedEarly(png());
    server.setReply(QStringLiteral("/img/cut.png"), cutPicture);
    // The whole picture in a reply that reports success, under a length it does not reach.
    server.setReply(QStringLiteral("/img/short.png"), ScriptedHttpServer::Reply::shortOfItsLength(png()));
    const auto image = [&server](const QString& path) {
        return ", \"image\": {\"image_url\": \"" + server.url(path).toString().toUtf8()
            + "\", \"action_url\": \"https://example.invalid/x\"}";
    };
    const QByteArray imageOnly = "{\"id\": \"%1\", \"color_bg\": \"#000000\", \"color_fg\": \"#000000\"%2}";
    QByteArray json = description(textEntry("withtext", image(QStringLiteral("/img/missing.png"))) + ","
        + QString::fromLatin1(imageOnly)
              .arg(QStringLiteral("gone"), QString::fromUtf8(image(QStringLiteral("/img/missing2.png"))))
              .toUtf8()
        + ","
        + QString::fromLatin1(imageOnly)
              .arg(QStringLiteral("fake"), QString::fromUtf8(image(QStringLiteral("/img/notimage.png"))))
              .toUtf8()
        + ","
        + QString::fromLatin1(imageOnly)
              .arg(QStringLiteral("cut"), QString::fromUtf8(image(QStringLiteral("/img/cut.png"))))
              .toUtf8()
        + ","
        + QString::fromLatin1(imageOnly)
              .arg(QStringLiteral("short"), QString::fromUtf8(image(QStringLiteral("/img/short.png"))))
              .toUtf8()
        + ","
        + QString::fromLatin1(imageOnly)
              .arg(QStringLiteral("pic"), QString::fromUtf8(image(QStringLiteral("/img/ok.png"))))
              .toUtf8());
    server.setReply(QStringLiteral("/banner/desc.json"), ScriptedHttpServer::Reply::json(json));
    configure(server.url(QStringLiteral("/banner/desc.json")).toString(), QString());

    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QCOMPARE(QFileInfo(banners.descriptionPath()).fileName(), QStringLiteral("_desc.json"));
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QCOMPARE(active.count(), 1);
    QCOMPARE(active.first().first().toInt(), 2);
    QCOMPARE(banners.banner(QStringLiteral("withtext"))->type(), 1);
    QVERIFY(!banners.banner(QStringLiteral("gone")));
    QVERIFY(!banners.banner(QStringLiteral("fake")));
    QVERIFY(!banners.banner(QStringLiteral("cut")));
    QVERIFY(!QFile::exists(banners.cacheDirectory().absoluteFilePath(QStringLiteral("cut_cut.png"))));
    QVERIFY(!banners.banner(QStringLiteral("short")));
    QVERIFY(!QFile::exists(banners.cacheDirectory().absoluteFilePath(QStringLiteral("short_short.png"))));
    BannerDescription* picture = banners.banner(QStringLiteral("pic"));
    QVERIFY(picture);
    QCOMPARE(picture->type(), 2);
    QCOMPARE(picture->image->pixmap().size(), QSize(8, 4));
    QCOMPARE(QFileInfo(picture->image->localPath).fileName(), QStringLiteral("pic_ok.png"));
    QVERIFY(banners.lastError().contains(QStringLiteral("Fehler beim Download (gone): ")));
    QVERIFY(banners.lastError().contains(QStringLiteral("Fehler beim Download (fake): ")));
    QVERIFY(!QFile::exists(banners.cacheDirectory().absoluteFilePath(QStringLiteral("fake_notimage.png"))));

    // The clone carries the picture record but no conditions.
    const std::unique_ptr<BannerDescription> copy = picture->clone();
    QCOMPARE(copy->image->actionUrl, QUrl(QStringLiteral("https://example.invalid/x")));
    QVERIFY(copy->conditions.empty());

    // A cached picture is not fetched again.
    server.clearRequests();
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QCOMPARE(server.requestCount(QStringLiteral("/img/ok.png")), 0);
    QCOMPARE(server.requestCount(QStringLiteral("/img/missing.png")), 1);
}

// A banner's picture is judged by the size its header tells against Qt's own default limit, whatever
// the limit is now: after a receipt's picture was read, and while one is decoded on another thread
// (the limit is then raised for the whole process). A download beyond a banner's size is stopped.
void TestDynamicBanner::picturesJudgedByTheirHeader_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<bool>("taken");
    QTest::newRow("small") << "small"
                           << "none" << true;
    QTest::newRow("small, while a receipt's picture is decoded") << "small"
                                                                 << "decoding" << true;
    QTest::newRow("beyond the default") << "beyond"
                                        << "none" << false;
    QTest::newRow("beyond the default, after a receipt's picture was read") << "beyond"
                                                                            << "read" << false;
    QTest::newRow("beyond the default, while a receipt's picture is decoded") << "beyond"
                                                                              << "decoding" << false;
    QTest::newRow("a file beyond a banner's size") << "long"
                                                   << "none" << false;
    // An ICNS icon tells no size before its picture is decoded: never decoded, the default limit raised
    // or not.
    QTest::newRow("of unknown size") << "unknown"
                                     << "none" << false;
    QTest::newRow("of unknown size, while a receipt's picture is decoded") << "unknown"
                                                                           << "decoding" << false;
}

void TestDynamicBanner::picturesJudgedByTheirHeader()
{
    QFETCH(QString, picture);
    QFETCH(QString, receipt);
    QFETCH(bool, taken);
    // A GIF of 6000 x 6000 pixels (137 MiB decoded) in 52 bytes.
    const QString gif = m_sandbox.filePath(QStringLiteral("screen.gif"));
    QVERIFY(ScannedPicture::writeGif(gif, QSize(6000, 6000), 1));
    QFile gifFile(gif);
    QVERIFY(gifFile.open(QIODevice::ReadOnly));
    ScriptedHttpServer::Reply reply = png();
    if (picture == QLatin1String("beyond")) {
        reply.body = gifFile.readAll();
        reply.contentType = "image/gif";
    } else if (picture == QLatin1String("unknown")) {
        // Inside, a PNG of 6000 x 6000 pixels that decodes (137 MiB at Qt's measure).
        reply.body = ScannedPicture::icns(ScannedPicture::greyPng(QSize(6000, 6000)));
        reply.contentType = "image/icns";
    } else if (picture == QLatin1String("long")) {
        reply.body += QByteArray(5 * 1024 * 1024, '\0');
    }
    ScriptedHttpServer server;
    serveBannerWithPicture(server, QStringLiteral("/img/pic"), reply);

    const int ordinary = QImageReader::allocationLimit();
    if (receipt == QLatin1String("read")) {
        ReceiptPicture scan(gif, ReceiptPicture::Road::Import);
        QCOMPARE(scan.read(0).size(), QSize(6000, 6000));
    }
    PictureBudget::Share decoding;
    if (receipt == QLatin1String("decoding")) {
        decoding = PictureBudget::take(0, qint64(600) * 1024 * 1024, QDeadlineTimer::Forever);
        QVERIFY(QImageReader::allocationLimit() > ordinary);
    }
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QCOMPARE(banners.banner(QStringLiteral("pic")) != nullptr, taken);
    QCOMPARE(banners.lastError().contains(QStringLiteral("Fehler beim Download (pic): ")), !taken);
    if (taken)
        QCOMPARE(banners.banner(QStringLiteral("pic"))->image->pixmap().size(), QSize(8, 4));
    decoding = PictureBudget::Share();
    QCOMPARE(QImageReader::allocationLimit(), ordinary);
}

// A banner's PDF is judged by the pictures its first page is drawn from, against Qt's own limit: a
// small picture is drawn; a masked one whose mask the engine decodes whole beyond the limit, and one
// whose side is no number, are not decoded at all.
void TestDynamicBanner::aPdfBannerIsJudgedByItsPictures()
{
    QCOMPARE(BannerImage::largestPictureBytes(), qint64(PictureBudget::defaultReaderMegabytes()) * 1024 * 1024);
    QVERIFY(!BannerImage::decode(ScannedPicture::pdfWithPicture("200", "200")).isNull());
    // The soft mask of 12000 x 12000 takes 137 MiB decoded, beyond Qt's 128 MiB.
    const QByteArray mask = "<< /Type /XObject /Subtype /Image /Width 12000 /Height 12000 /ColorSpace /DeviceGray "
                            "/BitsPerComponent 8 /Length 16 >>\nstream\n"
        + QByteArray(16, '\x80') + "\nendstream";
    QVERIFY(BannerImage::decode(ScannedPicture::pdfWithPicture("12000", "12000", { mask }, "/Image /SMask 6 0 R"))
                .isNull());
    QVERIFY(!BannerImage::decode(ScannedPicture::pdfWithPicture("12000", "12000")).isNull());
    QVERIFY(BannerImage::decode(ScannedPicture::pdfWithPicture("/Wide", "200")).isNull());
}

// The window's thread asks a banner's pixmap at every paint. A PDF whose page takes long to draw, or
// that its helper is ended for, keeps no question waiting longer than a quarter second: the page is
// drawn beside the window and taken when it is done.
void TestDynamicBanner::theWindowIsServedWhileABannerPdfIsDrawn_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Whether it must be drawn: the lying ones may be, within the bounds, or not.
    QTest::addColumn<bool>("drawn");
    QTest::newRow("150,000 pages in object streams") << LyingPdf::pagesInObjectStreams(150'000) << false;
    QTest::newRow("an inline picture's dictionary without data") << LyingPdf::inlineWithoutDataPage() << false;
    QTest::newRow("a small page") << ScannedPicture::pdfWithPicture("200", "200") << true;
}

void TestDynamicBanner::theWindowIsServedWhileABannerPdfIsDrawn()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, drawn);
    QVERIFY(bytes.size() <= BannerImage::largestFileBytes);
    QVERIFY(m_sandbox.writeFile(QStringLiteral("banner.pdf"), bytes));
    BannerImage image;
    image.localPath = m_sandbox.filePath(QStringLiteral("banner.pdf"));
    // A question's time is a wait of the window, less the time its thread was ready but waited for a
    // processor (a busy machine's share, not the banner's doing).
    qint64 longest = 0;
    qint64 longestWait = 0;
    const auto ask = [&] {
        const qint64 waitedBefore = ProcessorWait::waitedForAProcessorMs();
        QElapsedTimer question;
        question.start();
        QPixmap answer = image.pixmap();
        const qint64 took = question.elapsed();
        longestWait = std::max(longestWait, took - (ProcessorWait::waitedForAProcessorMs() - waitedBefore));
        longest = std::max(longest, took);
        return answer;
    };
    QPixmap shown;
    QElapsedTimer total;
    total.start();
    do {
        QTest::qWait(20);
        shown = ask();
        QVERIFY2(total.elapsed() < 300'000, "the drawing never ended");
    } while (image.isDrawing());
    // The drawing may have ended after the last answer: the next one is the page, or none for good.
    if (shown.isNull())
        shown = ask();
    qInfo("The window waited at most %lld ms for a question (%lld ms with its waits for a processor).", longestWait,
        longest);
    QVERIFY2(longestWait <= 250, qPrintable(QStringLiteral("the window waited %1 ms").arg(longestWait)));
    if (shown.isNull()) {
        // A page that could not be drawn is not drawn again at the next question.
        QVERIFY(image.pixmap().isNull());
        QVERIFY(!image.isDrawing());
    }
    if (drawn)
        QCOMPARE(shown.size(), QSize(1240, 1754));
}

// A picture's download is stopped once it is known to pass a banner's size, announced or as the
// bytes arrive. The server sends slowly and never ends the reply: only the stop ends the load.
void TestDynamicBanner::downloadBeyondABannersSizeIsStopped_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("announced beyond, fewer bytes sent") << true;
    QTest::newRow("no length, more bytes sent") << false;
}

void TestDynamicBanner::downloadBeyondABannersSizeIsStopped()
{
    QFETCH(bool, announced);
    // At about 6 MiB a second: 3 MiB under a length announced beyond the size, or 256 MiB without a
    // length, which pass the size within a second.
    ScriptedHttpServer::Reply reply = ScriptedHttpServer::Reply::streamed(
        announced ? qint64(3) * 1024 * 1024 : qint64(256) * 1024 * 1024, ScriptedHttpServer::Behaviour::Stall);
    reply.pieceDelayMs = 10;
    reply.withLength = false;
    if (announced)
        reply.headers.append({ QByteArray("Content-Length"), QByteArray::number(qint64(256) * 1024 * 1024) });
    ScriptedHttpServer server;
    serveBannerWithPicture(server, QStringLiteral("/img/pic.png"), reply);

    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    QVERIFY2(active.wait(Patience::untilItComes()),
        qPrintable(QStringLiteral("Status %1: %2").arg(banners.status()).arg(banners.lastError())));
    QCOMPARE(active.first().first().toInt(), 0);
    QVERIFY(!banners.banner(QStringLiteral("pic")));
    QVERIFY(banners.lastError().contains(QStringLiteral("Fehler beim Download (pic): ")));
    QVERIFY(!QFile::exists(banners.cacheDirectory().absoluteFilePath(QStringLiteral("pic_pic.png"))));
}

// A picture in the cache is read only within a banner's size; a larger file there (left by another
// program, or by a version with another limit) is fetched again and replaced.
void TestDynamicBanner::cachedPictureBeyondABannersSizeIsFetchedAgain_data()
{
    QTest::addColumn<qint64>("cachedSize");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("as large as allowed") << BannerImage::largestFileBytes << false;
    QTest::newRow("one byte more") << BannerImage::largestFileBytes + 1 << true;
}

void TestDynamicBanner::cachedPictureBeyondABannersSizeIsFetchedAgain()
{
    QFETCH(qint64, cachedSize);
    QFETCH(bool, fetched);
    ScriptedHttpServer server;
    serveBannerWithPicture(server, QStringLiteral("/img/pic.png"), png());

    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    // A picture of another size than the server's, which reads whole with the bytes after its end.
    QImage small(3, 3, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QByteArray cached;
    QBuffer buffer(&cached);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QVERIFY(small.save(&buffer, "PNG"));
    cached.append(QByteArray(cachedSize - cached.size(), '\0'));
    const QString cacheFile = banners.cacheDirectory().absoluteFilePath(QStringLiteral("pic_pic.png"));
    QFile file(cacheFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(cached), cachedSize);
    file.close();

    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    BannerDescription* picture = banners.banner(QStringLiteral("pic"));
    QVERIFY(picture);
    QCOMPARE(server.requestCount(QStringLiteral("/img/pic.png")), fetched ? 1 : 0);
    QCOMPARE(picture->image->pixmap().size(), fetched ? QSize(8, 4) : QSize(3, 3));
    QCOMPARE(QFileInfo(cacheFile).size(), fetched ? qint64(pngBytes().size()) : cachedSize);
}

void TestDynamicBanner::descriptionDownloadFallsBackToLocalFile_data()
{
    QTest::addColumn<bool>("reportsSuccess");
    // A description that parses on its own, but the connection ends before the announced length arrived.
    QTest::newRow("connection ends early") << false;
    // The same, in a reply that reports success: only its length tells.
    QTest::newRow("success with a short body") << true;
}

void TestDynamicBanner::descriptionDownloadFallsBackToLocalFile()
{
    QFETCH(bool, reportsSuccess);
    ScriptedHttpServer server;
    const ScriptedHttpServer::Reply remote = ScriptedHttpServer::Reply::json(description(textEntry("remote")));
    server.setReply(QStringLiteral("/cut.json"),
        reportsSuccess ? ScriptedHttpServer::Reply::shortOfItsLength(remote)
                       : ScriptedHttpServer::Reply::endedEarly(remote));
    configure(server.url(QStringLiteral("/cut.json")).toString(), localDescription(description(textEntry("local"))));
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("local"));
    QVERIFY(!QFile::exists(banners.cacheDirectory().absoluteFilePath(QStringLiteral("_cut.json"))));
    // From now on the local file is read directly.
    server.clearRequests();
    QVERIFY(banners.update());
    QCOMPARE(active.count(), 2);
    QCOMPARE(server.requests().size(), 0);
}

void TestDynamicBanner::enableDisableAndReset()
{
    configure(QString(), localDescription(description(textEntry("a") + "," + textEntry("b"))));
    DynamicBanner banners;
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    banners.setBannerEnabled(QStringLiteral("a"), false);
    QCOMPARE(banners.banner(QStringLiteral("a"))->relevance(), 0u);
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("b"));
    QVERIFY(banners.update());
    QCOMPARE(banners.banner(QStringLiteral("a"))->relevance(), 0u);
    // The state file is written beside the window.
    DynamicBanner::waitForWrites();
    IniFile states(m_sandbox.filePath(QStringLiteral("common/BannerStates.ini")));
    QCOMPARE(states.getInt(QStringLiteral("a"), QStringLiteral("Enabled"), 1), 0);

    banners.setBannerEnabled(QStringLiteral("a"), true);
    QCOMPARE(banners.banner(QStringLiteral("a"))->relevance(), 100u);
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("a"));

    banners.setBannerEnabled(QStringLiteral("a"), false);
    QVERIFY(banners.increaseUseCount(QStringLiteral("b")));
    QVERIFY(banners.increaseInteractionCount(QStringLiteral("b")));
    QCOMPARE(banners.interactionCount(QStringLiteral("b")), 1);
    banners.clearCachedFile();
    QCOMPARE(banners.useCount(QStringLiteral("b")), 0);
    DynamicBanner::waitForWrites();
    QVERIFY(!QFile::exists(m_sandbox.filePath(QStringLiteral("common/BannerStates.ini"))));
    QVERIFY(QFile::exists(banners.descriptionPath()));
    QVERIFY(banners.update());
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("a"));
}

void TestDynamicBanner::countsStopAtTheLargestNumber()
{
    configure(QString(), localDescription(description(textEntry("a"))));
    QVERIFY(m_sandbox.writeFile(
        QStringLiteral("common/BannerStates.ini"), "[a]\r\nUseCount=2147483647\r\nInteractionCount=2147483646\r\n"));
    DynamicBanner banners;
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.increaseUseCount(QStringLiteral("a")));
    QCOMPARE(banners.useCount(QStringLiteral("a")), std::numeric_limits<int>::max());
    for (int i = 0; i < 2; ++i)
        QVERIFY(banners.increaseInteractionCount(QStringLiteral("a")));
    QCOMPARE(banners.interactionCount(QStringLiteral("a")), std::numeric_limits<int>::max());
    DynamicBanner::waitForWrites();
    IniFile states(m_sandbox.filePath(QStringLiteral("common/BannerStates.ini")));
    QCOMPARE(states.getInt(QStringLiteral("a"), QStringLiteral("UseCount"), 0), std::numeric_limits<int>::max());
}

void TestDynamicBanner::stateChangesReachTheDiskInOrder()
{
    // Each change waits for a busy disk beside the window; the list counts it at once.
    configure(QString(), localDescription(description(textEntry("a"))));
    BusyDisk busyDisk(150);
    {
        DynamicBanner banners;
        QVERIFY(banners.startFromConfiguration());
        for (int count = 0; count < 3; ++count)
            QVERIFY(banners.increaseUseCount(QStringLiteral("a")));
        banners.setBannerEnabled(QStringLiteral("a"), false);
        QCOMPARE(banners.useCount(QStringLiteral("a")), 3);
        // A list configured meanwhile reads every change of the first one.
        DynamicBanner next;
        QVERIFY(next.startFromConfiguration());
        QCOMPARE(next.useCount(QStringLiteral("a")), 3);
        QVERIFY(next.update());
        QCOMPARE(next.banner(QStringLiteral("a"))->relevance(), 0u);
        // Reset, then shown once more: the count is written after the file is gone.
        next.resetBannerStates();
        QVERIFY(next.increaseUseCount(QStringLiteral("a")));
    }
    // The lists are gone once every change is on the disk, in the order they came.
    IniFile states(m_sandbox.filePath(QStringLiteral("common/BannerStates.ini")));
    QCOMPARE(states.getInt(QStringLiteral("a"), QStringLiteral("UseCount"), 0), 1);
    QCOMPARE(states.getInt(QStringLiteral("a"), QStringLiteral("Enabled"), 1), 1);
}

void TestDynamicBanner::staleRepliesIgnored()
{
    ScriptedHttpServer server;
    ScriptedHttpServer::Reply slow = ScriptedHttpServer::Reply::json(description(textEntry("old")));
    slow.delayMs = 300;
    server.enqueueReply(QStringLiteral("/d.json"), slow);
    server.enqueueReply(QStringLiteral("/d.json"), ScriptedHttpServer::Reply::json(description(textEntry("new"))));
    configure(server.url(QStringLiteral("/d.json")).toString(), QString());
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    QTRY_COMPARE(server.requests().size(), 1);
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QTest::qWait(500);
    QCOMPARE(active.count(), 1);
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("new"));
}

void TestDynamicBanner::thousandsOfEntries()
{
    QByteArray entries;
    for (int index = 0; index < 10000; ++index) {
        if (index)
            entries += ',';
        entries += textEntry("id" + QByteArray::number(index), ", \"relevance\": " + QByteArray::number(index % 97));
    }
    DynamicBanner banners;
    QVERIFY(banners.parseDescription(description(entries)));
    QCOMPARE(int(banners.banners().size()), 10000);
    QCOMPARE(banners.bestBanner(1)->id, QStringLiteral("id96"));
}

// A banner's PDF found in the cache by a later load (the program's next start) is drawn beside the
// window: the load ends once its page is drawn, the picture is not fetched again, and the entry and the
// copy the window shows have the page without drawing it again.
void TestDynamicBanner::aCachedBannerPdfIsDrawnNotFetchedAgain()
{
    ScriptedHttpServer server;
    cacheSlowBannerPdf(server);
    if (QTest::currentTestFailed())
        return;
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QElapsedTimer loading;
    loading.start();
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    qInfo("The cached banner PDF was drawn in %lld ms.", loading.elapsed());
    QCOMPARE(server.requestCount(QStringLiteral("/img/banner.pdf")), 0);
    BannerDescription* picture = banners.banner(QStringLiteral("pic"));
    QVERIFY2(picture, qPrintable(banners.lastError()));
    QCOMPARE(picture->type(), 2);
    QVERIFY(!picture->image->isDrawing());
    QCOMPARE(picture->image->pixmap(0).size(), QSize(1240, 1754));
    const std::unique_ptr<BannerDescription> shown = picture->clone();
    QVERIFY(!shown->image->isDrawing());
    QCOMPARE(shown->image->pixmap(0).size(), QSize(1240, 1754));
}

// A banner PDF whose page was refused is not drawn again in this process until its bytes change: a
// later entry of the same file answers nothing at once, its download again is not drawn either, and a
// changed file is drawn.
void TestDynamicBanner::aRefusedBannerPdfIsNotDrawnAgainUntilItChanges()
{
    const QByteArray refused = refusedBannerPdf();
    QVERIFY(!BannerImage::wasRefused(refused));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("refused/banner.pdf"), refused));
    // The page drawn for a new entry of the file, once the entry tells that it is done; then settled:
    // nothing is drawn any more, and nobody is told of anything.
    const auto drawn = [this](BannerImage& image) {
        image.localPath = m_sandbox.filePath(QStringLiteral("refused/banner.pdf"));
        QPixmap shown = image.pixmap(0);
        bool told = false;
        if (shown.isNull() && image.whenDrawn(this, [&told] { told = true; })) {
            QDeadlineTimer patience(Patience::untilItComes());
            while (!told && !patience.hasExpired())
                QTest::qWait(10);
        }
        shown = image.pixmap(0);
        if (image.isDrawing() || image.whenDrawn(this, [] {}))
            return QPixmap(1, 1);
        return shown;
    };
    BannerImage first;
    QVERIFY(drawn(first).isNull());
    QVERIFY(first.isRefused());
    QVERIFY(BannerImage::wasRefused(refused));
    // A later entry of the file answers at once, refused: nothing is drawn for it.
    BannerImage later;
    later.localPath = m_sandbox.filePath(QStringLiteral("refused/banner.pdf"));
    QVERIFY(later.pixmap(0).isNull());
    QVERIFY(!later.isDrawing());
    QVERIFY(later.isRefused());
    QVERIFY(drawn(later).isNull());
    bool told = false;
    QVERIFY(BannerImage::decodeOnce(refused, &told).isNull());
    QVERIFY(told);

    // The server gives the same bytes again: the banner falls back to its text, and they stay refused.
    ScriptedHttpServer server;
    serveBannerWithPicture(server, QStringLiteral("/img/refused.pdf"), pdfReply(refused));
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    QVERIFY(active.wait(Patience::untilItComes()));
    QVERIFY(!banners.banner(QStringLiteral("pic")));
    QVERIFY(banners.lastError().contains(QStringLiteral("Fehler beim Download (pic): ")));

    // Changed, the file is drawn.
    const QByteArray changed = ScannedPicture::pdfWithPicture("200", "200");
    QVERIFY(!BannerImage::wasRefused(changed));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("refused/banner.pdf"), changed));
    BannerImage afterTheChange;
    QCOMPARE(drawn(afterTheChange).size(), QSize(1240, 1754));
}

// A banner PDF whose helper was killed while it drew the page is not remembered as refused: the
// request that finds it undrawn answers nothing, the next one draws it again, and the page is shown.
void TestDynamicBanner::aBannerPdfWhoseHelperWasKilledIsDrawnAtTheNextRequest()
{
    const QByteArray bytes = slowBannerPdf();
    QVERIFY(m_sandbox.writeFile(QStringLiteral("killed/banner.pdf"), bytes));
    BannerImage image;
    image.localPath = m_sandbox.filePath(QStringLiteral("killed/banner.pdf"));
    QVERIFY(image.pixmap(0).isNull());
    QVERIFY(image.isDrawing());
    killHelpersUntil([&image] { return !image.isDrawing(); });
    QVERIFY(!image.isDrawing());
    QVERIFY(image.pixmap(0).isNull());
    QVERIFY(!image.isRefused());
    QVERIFY(!BannerImage::wasRefused(bytes));

    // Asked again, it is drawn.
    QPixmap shown = image.pixmap(0);
    QVERIFY(shown.isNull());
    QVERIFY(image.isDrawing());
    QDeadlineTimer patience(Patience::untilItComes());
    while (image.isDrawing() && !patience.hasExpired())
        QTest::qWait(10);
    shown = image.pixmap(0);
    QCOMPARE(shown.size(), QSize(1240, 1754));
}

// A banner PDF in the cache whose helper was killed while the next load drew it is kept, not fetched
// again (only a refused page is), and drawn when it is next asked for.
void TestDynamicBanner::aCachedBannerPdfWhoseHelperWasKilledIsKeptNotFetched()
{
    ScriptedHttpServer server;
    cacheSlowBannerPdf(server);
    if (QTest::currentTestFailed())
        return;
    DynamicBanner banners;
    QSignalSpy active(&banners, &DynamicBanner::active);
    QVERIFY(banners.startFromConfiguration());
    QVERIFY(banners.update());
    killHelpersUntil([&active] { return !active.isEmpty(); });
    QCOMPARE(active.size(), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/img/banner.pdf")), 0);
    BannerDescription* picture = banners.banner(QStringLiteral("pic"));
    QVERIFY2(picture, qPrintable(banners.lastError()));
    QCOMPARE(picture->type(), 2);
    QVERIFY(!picture->image->isRefused());
    QDeadlineTimer patience(Patience::untilItComes());
    QPixmap shown = picture->image->pixmap(0);
    while (shown.isNull() && !patience.hasExpired()) {
        QTest::qWait(10);
        shown = picture->image->pixmap(0);
    }
    QCOMPARE(shown.size(), QSize(1240, 1754));
    QCOMPARE(server.requestCount(QStringLiteral("/img/banner.pdf")), 0);
}

namespace {

// The judge of theBannerRemembersExactlyWhatTheReceiptRoadsRefuse(): this program started again with
// the folder of a copy of the plug-in beside the test's page helper in FINORA_VERDICT_PLUGINS and a
// PDF's path in FINORA_VERDICT_FILE. It decodes the PDF as a banner and previews it as a receipt, and
// prints what each made of it: "drawn", "refused" (the banner remembers it) or "failed" (tried again).
int judgeAsBannerAndReceipt(int argc, char** argv)
{
    QApplication application(argc, argv);
    QCoreApplication::addLibraryPath(qEnvironmentVariable("FINORA_VERDICT_PLUGINS"));
    const QString path = qEnvironmentVariable("FINORA_VERDICT_FILE");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QByteArray bytes = file.readAll();
    bool refused = false;
    const QImage banner = BannerImage::decodeOnce(bytes, &refused);
    const char* const bannerSays = !banner.isNull() ? "drawn" : BannerImage::wasRefused(bytes) ? "refused" : "failed";
    ReceiptPicture picture(path, ReceiptPicture::Road::Preview, QSize(200, 300));
    const QImage shown = picture.isRefused() ? QImage() : picture.read(0);
    const char* const receiptSays = !shown.isNull() ? "drawn"
        : picture.isFailed()                        ? "failed"
        : picture.isRefused()                       ? "refused"
                                                    : "nothing";
    std::printf("banner %s\nreceipt %s\n", bannerSays, receiptSays);
    return 0;
}

} // namespace

// Which PDF pages not drawn are refused (remembered, told as the page's fault) and which failed (tried
// again) is one answer for the banner and the receipt's roads, whenever the helper found why: at the
// reading of the pages' pictures or when it was to draw the page. Every reading a page may have, each
// way, a helper that ends while it draws, and one that uses up its processor time: computing or in its
// own page faults where it was given its share of the processor (the page's cost), or kept from the
// processor by busy loops on its processor (the computer's); told by the test's page helper.
void TestDynamicBanner::theBannerRemembersExactlyWhatTheReceiptRoadsRefuse_data()
{
    QTest::addColumn<QByteArray>("mode");
    // Busy loops on the processor the judge and its helpers run on; 0: none, they are given their
    // share of the processor whatever else the machine runs, where the test may (as root, as CI runs).
    QTest::addColumn<int>("loops");
    QTest::addColumn<QByteArray>("expected");
    using Reading = PdfPictures::Page::Reading;
    const QList<std::pair<Reading, const char*>> readings { { Reading::Read, "read" }, { Reading::Damaged, "damaged" },
        { Reading::Hidden, "of a picture of untold size" }, { Reading::Overlong, "not read to its end" },
        { Reading::Crowded, "naming too many objects" },
        { Reading::Undrawn, "of a picture the engine draws nothing of" } };
    for (const auto& [reading, name] : readings) {
        const QByteArray number = QByteArray::number(qint32(reading));
        const bool refused = reading == Reading::Damaged || reading == Reading::Hidden || reading == Reading::Undrawn;
        QTest::addRow("a page found %s when the pages were read", name)
            << QByteArray("reading " + number) << 0 << QByteArray(refused ? "refused" : "drawn");
        QTest::addRow("a page found %s when it was to be drawn", name)
            << QByteArray("drawing " + number) << 0 << QByteArray("refused");
    }
    QTest::newRow("a page whose helper ended while it drew") << QByteArray("ends") << 0 << QByteArray("failed");
    QTest::newRow("a page whose helper computed past its processor time")
        << QByteArray("computes") << 0 << QByteArray("refused");
    QTest::newRow("a page whose helper faulted within its own memory past its processor time")
        << QByteArray("swells") << 0 << QByteArray("refused");
    QTest::newRow("a page whose helper was kept from the processor")
        << QByteArray("computes") << 5 << QByteArray("failed");
}

void TestDynamicBanner::theBannerRemembersExactlyWhatTheReceiptRoadsRefuse()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, loops);
    QFETCH(QByteArray, expected);
    // A copy of the plug-in with the test's page helper beside it, as its helper.
    const QString plugins = m_sandbox.filePath(QStringLiteral("verdict"));
    const QString formats = plugins + QStringLiteral("/imageformats");
    if (!QFileInfo::exists(formats + QStringLiteral("/libpdf.so"))) {
        QVERIFY(QDir().mkpath(formats));
        QVERIFY(QFile::copy(QStringLiteral(FINORA_PLUGIN_DIR "/imageformats/libpdf.so"), formats + "/libpdf.so"));
        QVERIFY(QFile::copy(QStringLiteral(FINORA_FAKE_PAGE_HELPER), formats + "/finora-pdfpage"));
    }
    QVERIFY(m_sandbox.writeFile(QStringLiteral("verdict/mode"), mode));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("verdict/Banner.pdf"), TextPdf::statement(1)));
    QProcess judge;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FINORA_VERDICT_PLUGINS"), plugins);
    environment.insert(QStringLiteral("FINORA_VERDICT_FILE"), plugins + QStringLiteral("/Banner.pdf"));
    environment.insert(QStringLiteral("FINORA_FAKE_PAGE_HELPER"), plugins + QStringLiteral("/mode"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    judge.setProcessEnvironment(environment);
    judge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    {
        // The judge and the helpers it starts inherit where the test's thread runs, and how soon.
        std::unique_ptr<BusyProcessor> busy(loops > 0 ? new BusyProcessor(loops) : nullptr);
        std::unique_ptr<ShareOfTheProcessor> share(loops > 0 ? nullptr : new ShareOfTheProcessor);
        QVERIFY(!busy || busy->isPinned());
        judge.start(QCoreApplication::applicationFilePath(), {});
        // A guard against a hang only.
        QVERIFY(judge.waitForFinished(int(Patience::untilItComes())));
    }
    QCOMPARE(judge.exitCode(), 0);
    QMap<QByteArray, QByteArray> said;
    for (const QByteArray& line : judge.readAllStandardOutput().split('\n'))
        if (const qsizetype space = line.indexOf(' '); space > 0)
            said.insert(line.left(space), line.mid(space + 1));
    QCOMPARE(said.value("receipt"), expected);
    QCOMPARE(said.value("banner"), said.value("receipt"));
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("FINORA_VERDICT_FILE"))
        return judgeAsBannerAndReceipt(argc, argv);
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestDynamicBanner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dynamicbanner.moc"
