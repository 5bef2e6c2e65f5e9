// ctest-labels: net
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "filesizelimit.h"
#include "onlineinformationsystem.h"
#include "scriptedhttpserver.h"
#include "testsandbox.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QDateTime>
#include <QFile>
#include <QTest>

#include <optional>

namespace {

// Accepts every section and records the last one found.
class RecordingClient : public OnlineInformationSystem
{
public:
    QStringList accepted;
    QString found;
    // Names listed here are turned down, which lets a test play a client that does not want a
    // section.
    QStringList refused;

protected:
    bool acceptSection(const QString& section) override
    {
        if (refused.contains(section))
            return false;
        accepted.append(section);
        return true;
    }
    void sectionFound(const QString& section) override { found = section; }
};

QByteArray stampedInformation(int hoursAgo, int validHours)
{
    // Local time as text in day.month.year order; 25 hours ago means 90000 seconds back.
    const QString stamp = QDateTime::currentDateTime()
                              .addSecs(-qint64(hoursAgo) * 3600)
                              .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    return "[General]\r\nTimestamp=" + stamp.toLatin1() + "\r\nValidTimeH=" + QByteArray::number(validHours)
        + "\r\n[Promo]\r\nReturn=5\r\n";
}

} // namespace

// Runs the whole chain from configuration over download to section choice. Every test function and
// data row gets its own sandbox and server, so a cached info.ini never carries over to the next.
class TestOnlineInformationSystem : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<ScriptedHttpServer> m_server;

    // Puts the remote configuration into the download folder directly. infoUrl goes in as it
    // stands, so an empty one writes a URL key without a value.
    void writeRemoteConfiguration(const QByteArray& infoUrl)
    {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("download/remote.ini"),
            "[OnlineInfo]\r\nURL=" + infoUrl + "\r\n[Update]\r\nVersionInfo=version.ini\r\n"));
    }

    QString informationPath() const { return m_sandbox->filePath(QStringLiteral("common/info.ini")); }

private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<TestSandbox>();
        m_server = std::make_unique<ScriptedHttpServer>();
        QVERIFY(m_sandbox->makeDirectory(QStringLiteral("common")));
        // The base directory and the symbols below are global and outlive the test, so they must
        // be set anew for each sandbox; otherwise they would point into the previous one.
        DirectorySymbols::setBaseDirectory(m_sandbox->filePath(QStringLiteral("program")));
        YRNFileEnvironment& environment = YRNFileName::getGlobalFileEnvironment();
        environment.setSymbol("COMMONSETTINGS", m_sandbox->filePath(QStringLiteral("common")).toStdString());
        environment.setSymbol("DOWNLOADDIR", m_sandbox->filePath(QStringLiteral("download")).toStdString());
        // Names ending in .invalid are reserved and never resolve, so nothing can be fetched from
        // this host and the remote.ini in the download folder has to serve.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/UpdateSettings.ini"),
            "[Skyhop]\r\nRemoteConfURL=https://updates.example.invalid/conf/remote.ini\r\nPublicKeyFile=/k\r\n"));
        // The version is found in steps: remote.ini names version.ini, whose VerFile leads to
        // data/ver.ini below the program folder, which holds 26.1.3.
        QVERIFY(
            m_sandbox->writeFile(QStringLiteral("download/version.ini"), "[VersionInfo]\r\nVerFile=data/ver.ini\r\n"));
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/data/ver.ini"), "[Checksum]\r\nVersion=26.1.3\r\n"));
    }

    void cleanup()
    {
        m_server.reset();
        m_sandbox.reset();
    }

    void downloadsAndSelectsSections()
    {
        ScriptedHttpServer::Reply information;
        // promo is for mac only, promo_1 fits win and version 26.1.3, promo_2 has no conditions,
        // and promo_3 is absent in front of promo_4.
        information.body = "[General]\r\nValidTimeH=24\r\n[promo]\r\nOsType=mac\r\nReturn=1\r\n"
                           "[PROMO_1]\r\nOsType=win;lin\r\nVersion=26.1.3\r\nReturn=2\r\n"
                           "[promo_2]\r\nReturn=3\r\n[promo_4]\r\nReturn=4\r\n";
        m_server->setReply(QStringLiteral("/info/info.ini"), information);
        writeRemoteConfiguration(m_server->url(QStringLiteral("/info/info.ini")).toEncoded());
        RecordingClient client;
        client.init();
        QVERIFY(client.isActive());
        QVERIFY(client.query().contains({ QStringLiteral("OsType"), QStringLiteral("win") }));
        client.setOnline(true);
        QVERIFY(client.update());
        // Here update() only starts the download; true means that it got under way, not that the
        // file is there.
        QCOMPARE(client.state(), int(OnlineInformationSystem::Downloading));
        QVERIFY(client.query().contains({ QStringLiteral("Version"), QStringLiteral("26.1.3") }));
        QVERIFY(client.waitForInfo(20000));
        QCOMPARE(client.informationFilePath(), informationPath());
        QVERIFY(QFile::exists(informationPath()));
        // The served body has no Timestamp, so an age can be told only if the client records the
        // time itself.
        QVERIFY(client.minutesSinceTimestamp() >= 0);

        // promo asks for mac and is passed over, so the search for Promo ends at promo_1.
        QVERIFY(client.findSection(QStringLiteral("Promo")));
        QCOMPARE(client.accepted.last(), QStringLiteral("promo_1"));
        // Return comes from the named section; a refused candidate moves on to the next number.
        QCOMPARE(client.evaluate(QStringLiteral("promo")), 1);
        QCOMPARE(client.found, QStringLiteral("promo"));
        // After promo_1 and promo_2 are refused, the next name is promo_3. It is absent, and the
        // search stops there although promo_4 has no conditions.
        client.refused = QStringList { QStringLiteral("promo_1"), QStringLiteral("promo_2") };
        QVERIFY(!client.findSection(QStringLiteral("promo")));
        QVERIFY(!client.findSection(QStringLiteral("absent")));
        QCOMPARE(client.evaluate(QStringLiteral("absent")), -1);
    }

    void failedDownloadFallsBackToTheCache_data()
    {
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<int>("validHours");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("path");
        // An age of 25 hours is within 48, so the cache still serves; in the next row it is one
        // hour past 24.
        QTest::newRow("still valid") << 25 << 48 << int(OnlineInformationSystem::Ready)
                                     << QStringLiteral("/missing/info.ini");
        QTest::newRow("outdated") << 25 << 24 << int(OnlineInformationSystem::Outdated)
                                  << QStringLiteral("/missing/info.ini");
        QTest::newRow("cut mid-body") << 25 << 48 << int(OnlineInformationSystem::Ready)
                                      << QStringLiteral("/cut/info.ini");
        QTest::newRow("success with a short body")
            << 25 << 48 << int(OnlineInformationSystem::Ready) << QStringLiteral("/short/info.ini");
        // The body came whole, but the disk is full: the file could not be written whole.
        QTest::newRow("full disk") << 25 << 48 << int(OnlineInformationSystem::Ready)
                                   << QStringLiteral("/full/info.ini");
    }

    void failedDownloadFallsBackToTheCache()
    {
        QFETCH(int, hoursAgo);
        QFETCH(int, validHours);
        QFETCH(int, state);
        QFETCH(QString, path);
        QVERIFY(m_sandbox->writeFile(QStringLiteral("common/info.ini"), stampedInformation(hoursAgo, validHours)));
        // A body that reads as a whole file, but the server closes the connection in order before the
        // announced length arrived.
        ScriptedHttpServer::Reply wholeBody;
        wholeBody.body = "[General]\r\nValidTimeH=48\r\n";
        m_server->setReply(QStringLiteral("/cut/info.ini"), ScriptedHttpServer::Reply::endedEarly(wholeBody));
        // The same body, and the reply reports success all the same: only its length tells.
        m_server->setReply(QStringLiteral("/short/info.ini"), ScriptedHttpServer::Reply::shortOfItsLength(wholeBody));
        ScriptedHttpServer::Reply fullDiskBody;
        // The fresh timestamp and the renamed section make this body differ from the cache, so an
        // overwritten file would be noticed.
        fullDiskBody.body = stampedInformation(0, 48).replace("[Promo]", "[Neu]");
        m_server->setReply(QStringLiteral("/full/info.ini"), fullDiskBody);
        writeRemoteConfiguration(m_server->url(path).toEncoded());
        const QByteArray cached = m_sandbox->readFile(QStringLiteral("common/info.ini"));
        RecordingClient client;
        client.init();
        client.setOnline(true);
        {
            // The optional lets a single row set the limit, and the inner block lifts it before
            // the results are compared. It must be in force from before update() until the
            // download has ended.
            std::optional<FileSizeLimit> fullDisk;
            if (path.startsWith(QLatin1String("/full/"))) {
                fullDisk.emplace(16);
                QVERIFY(fullDisk->isActive());
            }
            QVERIFY(client.update());
            QTRY_VERIFY_WITH_TIMEOUT(client.state() != OnlineInformationSystem::Downloading, 20000);
        }
        QCOMPARE(client.state(), state);
        // The cached file was not replaced by the error page, nor cut by the full disk.
        QCOMPARE(m_sandbox->readFile(QStringLiteral("common/info.ini")), cached);
    }

    void offlineUsesTheCache()
    {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("common/info.ini"), stampedInformation(1, 24)));
        writeRemoteConfiguration("https://updates.example.invalid/x/info.ini");
        RecordingClient client;
        client.init();
        // setOnline() was not called, so update() takes the cached file, one hour old and valid
        // for 24, and the state is Ready on return.
        QVERIFY(client.update());
        QCOMPARE(client.state(), int(OnlineInformationSystem::Ready));
        QCOMPARE(client.evaluate(QStringLiteral("Promo")), 5);
        // With no download running there is nothing to wait for, so this is false even though the
        // state is Ready.
        QVERIFY(!client.waitForInfo(10));
    }

    void configurationProblems_data()
    {
        QTest::addColumn<QByteArray>("infoUrl");
        QTest::addColumn<int>("state");
        // A null array means that no remote.ini is written at all, while the empty but non-null
        // array of the next row writes one with an empty URL.
        QTest::newRow("no configuration") << QByteArray() << int(OnlineInformationSystem::NoConfiguration);
        QTest::newRow("empty url") << QByteArray("") << int(OnlineInformationSystem::NoInformationUrl);
        QTest::newRow("file scheme") << QByteArray("file:///etc/passwd")
                                     << int(OnlineInformationSystem::NoInformationUrl);
        QTest::newRow("no file name") << QByteArray("https://host/dir/")
                                      << int(OnlineInformationSystem::NoInformationUrl);
        // The last part of the path would serve as the local file name, and .. would lead out of
        // the folder.
        QTest::newRow("dot dot") << QByteArray("https://host/dir/..") << int(OnlineInformationSystem::NoInformationUrl);
    }

    void configurationProblems()
    {
        QFETCH(QByteArray, infoUrl);
        QFETCH(int, state);
        if (!infoUrl.isNull())
            writeRemoteConfiguration(infoUrl);
        RecordingClient client;
        client.init();
        // Online, so that update() fails because of the configuration and not for lack of a
        // connection.
        client.setOnline(true);
        QVERIFY(!client.update());
        QCOMPARE(client.state(), state);
        QVERIFY(!client.findSection(QStringLiteral("promo")));
    }

    void versionFileOutsideTheProgramFolderIsIgnored()
    {
        QVERIFY(
            m_sandbox->writeFile(QStringLiteral("download/version.ini"), "[VersionInfo]\r\nVerFile=../secret.ini\r\n"));
        // This file lies just where ../secret.ini leads from the program folder, so the absence of
        // Version comes from the refused path and not from a missing file.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("secret.ini"), "[Checksum]\r\nVersion=1\r\n"));
        writeRemoteConfiguration("https://updates.example.invalid/x/info.ini");
        RecordingClient client;
        client.init();
        client.update();
        for (const auto& item : client.query())
            QVERIFY(item.first != QLatin1String("Version"));
    }

    void localFileAndNextSectionNames()
    {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("local.ini"), "[Promo]\r\nReturn=7\r\n"));
        RecordingClient client;
        QVERIFY(client.startLocal(m_sandbox->filePath(QStringLiteral("local.ini"))));
        QCOMPARE(client.readyCount(), 1);
        // The local file has no [General] section, so this Timestamp was added while loading it.
        QVERIFY(!client.infoValue(QStringLiteral("General"), QStringLiteral("Timestamp")).isEmpty());
        QCOMPARE(client.evaluate(QStringLiteral("promo")), 7);
        QVERIFY(client.update());
        // A numeric suffix is counted up. A suffix that is no number is replaced, not extended:
        // a_x gives a_1, not a_x_1.
        QCOMPARE(OnlineInformationSystem::nextSectionName(QStringLiteral("a")), QStringLiteral("a_1"));
        QCOMPARE(OnlineInformationSystem::nextSectionName(QStringLiteral("a_1")), QStringLiteral("a_2"));
        QCOMPARE(OnlineInformationSystem::nextSectionName(QStringLiteral("a_x")), QStringLiteral("a_1"));
    }
};

QTEST_GUILESS_MAIN(TestOnlineInformationSystem)
#include "tst_onlineinformationsystem.moc"
