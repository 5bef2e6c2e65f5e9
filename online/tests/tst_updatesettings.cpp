/*
 * Checks how UpdateSettings reads its ini file, which error texts it gives and how it keeps the
 * result of version checks in a second file. A test first writes the ini text into a fresh sandbox
 * and then constructs the object with both paths. Folder symbols in the text are resolved through
 * the process-wide file environment, which is therefore pointed at the new sandbox before each
 * test. The check statistics follow their file while the object lives, so that test rewrites the
 * file under an existing object.
 */
#include "testsandbox.h"
#include "testsettingsexchanger.h"
#include "updatesettings.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QDate>
#include <QTest>

namespace {

// Smallest content that loads without an error: an http or https address and a key file. The extra
// text follows directly, so its lines belong to the Skyhop section until it opens another one.
QByteArray validSettings(const QByteArray& extra = QByteArray())
{
    return "[Skyhop]\r\nRemoteConfURL=https://updates.example.invalid/remote.ini\r\nPublicKeyFile=<SYS_BASEDIR>/"
           "key.pem\r\n"
        + extra;
}

} // namespace

class TestUpdateSettings : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test function and data row, so no ini file survives into the next case.
    // The two path helpers work only between init() and cleanup().
    std::unique_ptr<TestSandbox> m_sandbox;

    QString settingsPath() const { return m_sandbox->filePath(QStringLiteral("program/UpdateSettings.ini")); }
    QString statisticsPath() const { return m_sandbox->filePath(QStringLiteral("common/statistics.ini")); }

private Q_SLOTS:
    void init()
    {
        m_sandbox = std::make_unique<TestSandbox>();
        QVERIFY(m_sandbox->makeDirectory(QStringLiteral("program")));
        // Cutting the last part turns .../program/UpdateSettings.ini into .../program. SYS_BASEDIR
        // in the key file entry then leads to this folder.
        YRNFileName::getGlobalFileEnvironment().setBaseDir(
            settingsPath().section(QLatin1Char('/'), 0, -2).toStdString());
        // Set anew each time because the environment outlives the sandbox. Otherwise the blocked
        // path from downloadFolderThatCannotBeMade would still apply in later tests.
        YRNFileName::getGlobalFileEnvironment().setSymbol(
            "DOWNLOADDIR", m_sandbox->filePath(QStringLiteral("download")).toStdString());
    }

    void cleanup() { m_sandbox.reset(); }

    void loadErrors_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("error");
        QTest::newRow("ftp") << QByteArray("[Skyhop]\nRemoteConfURL=ftp://x/y\nPublicKeyFile=/k\n")
                             << QStringLiteral("Fehler in der Konfiguration(Remotekonfigurations URL)");
        QTest::newRow("scheme only begins with http")
            << QByteArray("[Skyhop]\nRemoteConfURL=httpx://x/y\nPublicKeyFile=/k\n")
            << QStringLiteral("Fehler in der Konfiguration(Remotekonfigurations URL)");
        // A missing address gives the same text as an unsuitable one.
        QTest::newRow("no url") << QByteArray("[Skyhop]\nPublicKeyFile=/k\n")
                                << QStringLiteral("Fehler in der Konfiguration(Remotekonfigurations URL)");
        // The address is acceptable here, so the key file is the one thing left to complain about.
        QTest::newRow("no key") << QByteArray("[Skyhop]\nRemoteConfURL=http://x/y\n")
                                << QStringLiteral("Fehler in der Konfiguration(Key-Datei)");
        // The scheme is compared without regard to case. Nothing creates /k, so loading asks for
        // the entry and not for the key file itself.
        QTest::newRow("capital scheme") << QByteArray("[Skyhop]\nRemoteConfURL=HTTPS://x/y\nPublicKeyFile=/k\n")
                                        << QString();
    }

    void loadErrors()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, error);
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/UpdateSettings.ini"), content));
        UpdateSettings settings(settingsPath(), statisticsPath());
        QCOMPARE(settings.errorText(), error);
        QCOMPARE(settings.isValid(), error.isEmpty());
        // exists() speaks of the file alone and stays true for rejected content, where isValid()
        // is false.
        QVERIFY(settings.exists());
    }

    void missingOrUnnamedFile()
    {
        // init() makes the folder but no ini file, so a well-formed path leads to nothing. An
        // empty path has a text of its own.
        UpdateSettings missing(settingsPath(), statisticsPath());
        QVERIFY(!missing.exists());
        QCOMPARE(missing.errorText(), QStringLiteral("Die UpdateSettings wurde nicht gefunden:\n") + settingsPath());
        UpdateSettings unnamed(QString(), statisticsPath());
        QCOMPARE(unnamed.errorText(), QStringLiteral("UpdateSettings wurde nicht angegeben"));
    }

    void downloadFolderThatCannotBeMade()
    {
        // A regular file in the place of a parent folder makes blocker/download impossible to
        // create, whatever rights the user has.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("blocker"), "x"));
        YRNFileName::getGlobalFileEnvironment().setSymbol(
            "DOWNLOADDIR", m_sandbox->filePath(QStringLiteral("blocker/download")).toStdString());
        // The content is valid, so the download folder is the only cause left for an error.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/UpdateSettings.ini"), validSettings()));
        UpdateSettings settings(settingsPath(), statisticsPath());
        QVERIFY(settings.errorText().startsWith(QStringLiteral("Der Downloadordner kann nicht angelegt werden:\n")));
    }

    void readsTheSkyhopSection()
    {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/UpdateSettings.ini"),
            validSettings("ProcessMustNotRun=Tax.EXE;Other.exe\r\nHelpUrl=https://help\r\n"
                          "IsClassname=3\r\nStatisticSection=Mine\r\n"
                          "[ApplicationColors]\r\nGood=10,20,30\r\nBad=10,20\r\n")));
        UpdateSettings settings(settingsPath(), statisticsPath());
        QVERIFY2(settings.isValid(), qPrintable(settings.errorText()));
        // Names are lower-cased and the list is enclosed in semicolons. A search for ;tax.exe; can
        // then match whole names only, while a bare tax.exe would also be found in mytax.exe.
        QCOMPARE(settings.processMustNotRun(), QStringLiteral(";tax.exe;other.exe;"));
        QCOMPARE(settings.helpUrlText(), QStringLiteral("https://help"));
        // The value 3 counts as true, so the entry is not limited to 1.
        QVERIFY(settings.isClassname());
        QCOMPARE(settings.statisticSection(), QStringLiteral("Mine"));
        QCOMPARE(settings.publicKeyFile(), m_sandbox->filePath(QStringLiteral("program/key.pem")));
        QCOMPARE(settings.remoteConfUrl(), QUrl(QStringLiteral("https://updates.example.invalid/remote.ini")));
        // A colour needs three numbers. With two, or without an entry, the default of the call
        // comes back; red and blue keep these cases apart.
        QCOMPARE(settings.applicationColor(QStringLiteral("Good"), Qt::red), QColor(10, 20, 30));
        QCOMPARE(settings.applicationColor(QStringLiteral("Bad"), Qt::red), QColor(Qt::red));
        QCOMPARE(settings.applicationColor(QStringLiteral("Missing"), Qt::blue), QColor(Qt::blue));
    }

    void testSettingsSuffixTheRemoteAddress_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("test") << 1 << QStringLiteral(".Test");
        QTest::newRow("next test") << 2 << QStringLiteral(".NextTest");
    }

    void testSettingsSuffixTheRemoteAddress()
    {
        QFETCH(int, setting);
        QFETCH(QString, suffix);
        TestsettingsExchanger exchanger(true);
        TestSettings values;
        values.setUpdateSetting(setting);
        exchanger.setSettings(values);
        // Published before the object is constructed, so the setting is in place whenever the
        // address is built. Setting 1 turns remote.ini into remote.ini.Test.
        QVERIFY(exchanger.publish());
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/UpdateSettings.ini"), validSettings()));
        UpdateSettings settings(settingsPath(), statisticsPath());
        QCOMPARE(
            settings.remoteConfUrl().toString(), QStringLiteral("https://updates.example.invalid/remote.ini") + suffix);
        // Taken back so that later objects get the address without a suffix.
        exchanger.withdraw();
    }

    void statistics()
    {
        QVERIFY(m_sandbox->writeFile(QStringLiteral("program/UpdateSettings.ini"), validSettings()));
        UpdateSettings settings(settingsPath(), statisticsPath());
        // No statistics file exists yet: unknown day counts are -1 and the status is 9.
        QCOMPARE(settings.daysSinceLastCheck(), -1);
        QCOMPARE(settings.versionStatus(), 9);
        QCOMPARE(settings.daysSinceUpToDateCheck(), -1);

        // Records today together with status 1, so both day counts become 0.
        QVERIFY(settings.writeCheckMark(1));
        QCOMPARE(settings.daysSinceLastCheck(), 0);
        QCOMPARE(settings.versionStatus(), 1);
        QCOMPARE(settings.daysSinceUpToDateCheck(), 0);

        // Counting back from today keeps the expected result at 3 whenever the test runs.
        const QString threeDaysAgo = QDate::currentDate().addDays(-3).toString(QStringLiteral("dd.MM.yyyy"));
        // The file changes behind the existing object, so the new values show that it is read
        // again. With status 2 the last check is 3 days old, but there is no up-to-date check to
        // count from, hence -1.
        QVERIFY(m_sandbox->writeFile(QStringLiteral("common/statistics.ini"),
            "[UpdateResult]\r\nLastCheck=" + threeDaysAgo.toLatin1() + "\r\nVersionStatus=2\r\n"));
        QCOMPARE(settings.daysSinceLastCheck(), 3);
        QCOMPARE(settings.daysSinceUpToDateCheck(), -1);
        QVERIFY(
            m_sandbox->writeFile(QStringLiteral("common/statistics.ini"), "[UpdateResult]\r\nLastCheck=kaputt\r\n"));
        // An unreadable date counts as 0 days, like a check made today, and not as -1 like a
        // missing file.
        QCOMPARE(settings.daysSinceLastCheck(), 0);
    }
};

// QColor works without a GUI application object, so the core application is enough.
QTEST_GUILESS_MAIN(TestUpdateSettings)
#include "tst_updatesettings.moc"
