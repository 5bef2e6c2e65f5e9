/*
 * Checks that proxy settings survive the way from an ini file into members and back, using a file
 * in a sandbox folder. The settings store is prepared once for the whole run, while the ini file
 * is removed before every test function and data row, so a test starts from a missing file or from
 * the body it writes itself. Constructing the object reads the file; after save() the tests look
 * at the file directly or through a newly built object, because the old one shows what it holds in
 * memory.
 */
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "inifile.h"
#include "internetsettings.h"
#include "stringcipher.h"
#include "testsandbox.h"

#include <QFile>
#include <QTest>

class TestInternetSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void proxyFromFile_data();
    void proxyFromFile();
    void missingFileGivesDefaults();
    void saveWritesEveryKeyNormalised();
    void passwordRoundTripsEnciphered();
    void codePage1252PasswordSurvivesSave();
    void plainPasswordInFileIsUsedAndEnciphered();
    void foreignCipherTextIsKeptAsItStands();

private:
    QString path() const { return m_sandbox.filePath(QStringLiteral("settings/InternetSettings.ini")); }
    // Takes only key=value lines, since the section header is put in front here. If the write
    // fails, QVERIFY leaves just this helper: the test is marked as failed, but its caller goes
    // on.
    void writeIni(const QByteArray& body)
    {
        QVERIFY(m_sandbox.writeFile(QStringLiteral("settings/InternetSettings.ini"), "[InternetSettings]\n" + body));
    }

    TestSandbox m_sandbox;
};

void TestInternetSettings::initTestCase()
{
    // The base directory is set to the folder that receives VLMKonf.ini before init() gets the
    // bare file name.
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Settings]\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
}

void TestInternetSettings::init()
{
    // remove() returns false when there is no file, which is no failure here, so the result is
    // ignored.
    QFile::remove(path());
}

void TestInternetSettings::proxyFromFile_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("http proxy") << QByteArray("UseProxy=1\nProxyServer=proxy.local\nProxyPort=8080\nProxyUser=anna\n")
                                << int(QNetworkProxy::HttpProxy) << "proxy.local" << 8080;
    // Only 16 bits of the port count: 65616 - 65536 = 80.
    QTest::newRow("port keeps low 16 bits")
        << QByteArray("UseProxy=1\nProxyServer=p\nProxyPort=65616\n") << int(QNetworkProxy::HttpProxy) << "p" << 80;
    QTest::newRow("2 counts as set") << QByteArray("UseProxy=2\nProxyServer=p\nProxyPort=3128\n")
                                     << int(QNetworkProxy::HttpProxy) << "p" << 3128;
    // Server and port stand in the file, yet a switched-off proxy must not pass them on: the
    // result has no host and port 0.
    QTest::newRow("switched off") << QByteArray("UseProxy=0\nProxyServer=p\nProxyPort=3128\n")
                                  << int(QNetworkProxy::DefaultProxy) << QString() << 0;
    QTest::newRow("not a number") << QByteArray("UseProxy=ja\nProxyServer=p\n") << int(QNetworkProxy::DefaultProxy)
                                  << QString() << 0;
}

void TestInternetSettings::proxyFromFile()
{
    QFETCH(QByteArray, body);
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    writeIni(body);
    const InternetSettings settings(path());
    const QNetworkProxy proxy = settings.proxy();
    QCOMPARE(int(proxy.type()), type);
    QCOMPARE(proxy.hostName(), host);
    QCOMPARE(int(proxy.port()), port);
    if (type == QNetworkProxy::HttpProxy && body.contains("anna"))
        QCOMPARE(proxy.user(), QStringLiteral("anna"));
}

void TestInternetSettings::missingFileGivesDefaults()
{
    InternetSettings settings(path());
    QVERIFY(!settings.exists());
    QVERIFY(!settings.m_useProxy);
    QVERIFY(!settings.m_alternativeDownload);
    QCOMPARE(settings.m_proxyPort, 0);
    QVERIFY(settings.m_proxyPassword.isEmpty());
    QCOMPARE(int(settings.proxy().type()), int(QNetworkProxy::DefaultProxy));
    QVERIFY(settings.save());
    QVERIFY(settings.exists());
    // The file holds the proxy password, so neither the group nor others may read it; the mask
    // gives zero only when both bits are clear.
    QVERIFY(!(QFile::permissions(path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup)));
    // An empty password is still written as a key without a value, hence one check for the key and
    // one for its value.
    QVERIFY(IniFile(path()).hasKey(QStringLiteral("InternetSettings"), QStringLiteral("ProxyPwd")));
    QVERIFY(IniFile(path()).getString(QStringLiteral("InternetSettings"), QStringLiteral("ProxyPwd")).isEmpty());
}

void TestInternetSettings::saveWritesEveryKeyNormalised()
{
    // The three switches have values other than 0 and 1, so the 1 expected below can only come
    // from saving. AlternativeDownload is not in the file and is set in memory instead.
    writeIni("UseProxy=2\nShowGoOnlineMsg=5\nAlternativeLaunch=7\nProxyServer=p\nProxyPort=3128\nProxyUser=u\n");
    InternetSettings settings(path());
    settings.m_alternativeDownload = true;
    QVERIFY(settings.applyProxySettings());
    IniFile file(path());
    const QString section = QStringLiteral("InternetSettings");
    QCOMPARE(file.getString(section, QStringLiteral("UseProxy")), QStringLiteral("1"));
    QCOMPARE(file.getString(section, QStringLiteral("ShowGoOnlineMsg")), QStringLiteral("1"));
    QCOMPARE(file.getString(section, QStringLiteral("AlternativeLaunch")), QStringLiteral("1"));
    QCOMPARE(file.getString(section, QStringLiteral("AlternativeDownload")), QStringLiteral("1"));
    QCOMPARE(file.getString(section, QStringLiteral("ProxyServer")), QStringLiteral("p"));
    QCOMPARE(file.getString(section, QStringLiteral("ProxyPort")), QStringLiteral("3128"));
    QCOMPARE(file.getString(section, QStringLiteral("ProxyUser")), QStringLiteral("u"));
}

void TestInternetSettings::passwordRoundTripsEnciphered()
{
    InternetSettings settings(path());
    settings.m_useProxy = true;
    settings.m_proxyPassword = QStringLiteral("Grüße!");
    QVERIFY(settings.save());
    const QByteArray first = m_sandbox.readFile(QStringLiteral("settings/InternetSettings.ini"));
    // These two letters have the same bytes in UTF-8, Latin-1 and code page 1252, so the check
    // does not depend on how the umlauts are encoded.
    QVERIFY(!first.contains("Gr"));

    InternetSettings reread(path());
    QCOMPARE(reread.m_proxyPassword, QStringLiteral("Grüße!"));
    QCOMPARE(reread.proxy().password(), QStringLiteral("Grüße!"));
    QCOMPARE(InternetSettings(path()).m_proxyPassword, QStringLiteral("Grüße!"));
    QVERIFY(reread.save());
    // Saving an unchanged password must still give other bytes, so comparing the stored text of
    // two saves cannot tell whether the password changed.
    QVERIFY(m_sandbox.readFile(QStringLiteral("settings/InternetSettings.ini")) != first);
    QCOMPARE(InternetSettings(path()).m_proxyPassword, QStringLiteral("Grüße!"));
}

void TestInternetSettings::codePage1252PasswordSurvivesSave()
{
    // Characters beyond Latin-1 that code page 1252 holds (euro sign, typographic quotes) are kept.
    const QString password = QStringLiteral("Preis5€„Œ“");
    InternetSettings settings(path());
    settings.m_useProxy = true;
    settings.m_proxyPassword = password;
    QVERIFY(settings.save());
    QCOMPARE(InternetSettings(path()).m_proxyPassword, password);
}

void TestInternetSettings::plainPasswordInFileIsUsedAndEnciphered()
{
    // The value is not cipher text, so it is taken as the password itself; the next save replaces
    // it with the enciphered form.
    writeIni("UseProxy=1\nProxyPwd=klartext\n");
    InternetSettings settings(path());
    QCOMPARE(settings.m_proxyPassword, QStringLiteral("klartext"));
    QVERIFY(settings.save());
    QVERIFY(!m_sandbox.readFile(QStringLiteral("settings/InternetSettings.ini")).contains("klartext"));
    QCOMPARE(InternetSettings(path()).m_proxyPassword, QStringLiteral("klartext"));
}

void TestInternetSettings::foreignCipherTextIsKeptAsItStands()
{
    const QString foreign = encryptLegacyText(QStringLiteral("secret"), QByteArray("other phrase"));
    writeIni("UseProxy=1\nProxyPwd=" + foreign.toLatin1() + "\n");
    InternetSettings settings(path());
    QVERIFY(settings.save());
    // The value was enciphered with another phrase. Saving without touching the password must
    // write back the same text, not an empty or twice enciphered one.
    QCOMPARE(IniFile(path()).getString(QStringLiteral("InternetSettings"), QStringLiteral("ProxyPwd")), foreign);
    QCOMPARE(decryptLegacyText(foreign, QByteArray("other phrase")), QStringLiteral("secret"));

    // A password the user sets replaces it.
    settings.m_proxyPassword = QStringLiteral("neu");
    QVERIFY(settings.save());
    QCOMPARE(InternetSettings(path()).m_proxyPassword, QStringLiteral("neu"));
}

QTEST_GUILESS_MAIN(TestInternetSettings)
#include "tst_internetsettings.moc"
