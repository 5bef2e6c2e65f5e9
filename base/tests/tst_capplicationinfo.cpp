/*
 * Checks the one cApplicationInfo object against the sources its answers should agree with:
 * QCoreApplication, QSysInfo, CrossPlatformApi, DirectorySymbols and cSettingsStore. The last test
 * prepares a sandbox first, because the tool path depends on the base directory and the user
 * folder on the settings store's ini file.
 */
#include "capplicationinfo.h"
#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

class TestCApplicationInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knowsTheExecutable();
    void answersFixedFacts();
    void buildsPathsOfToolAndUserSettings();

private:
    TestSandbox m_sandbox;
};

void TestCApplicationInfo::knowsTheExecutable()
{
    const cApplicationInfo& information = cApplicationInfo::instance();
    QCOMPARE(&information, &cApplicationInfo::instance());
    QCOMPARE(information.applicationFilePath(), QCoreApplication::applicationFilePath());
    QCOMPARE(information.applicationDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    const QString directoryPath = information.applicationDirPath();
    QCOMPARE(directoryPath, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // The directory ends with exactly one slash, so a file name can be appended directly.
    QVERIFY(!directoryPath.endsWith(QStringLiteral("//")));
}

void TestCApplicationInfo::answersFixedFacts()
{
    const cApplicationInfo& information = cApplicationInfo::instance();
    QVERIFY(!information.isAppStoreVersion());
    QCOMPARE(information.isAppStoreVersion(), CrossPlatformApi::isAppStoreEdition());
    QCOMPARE(information.operatingSystemName(), QSysInfo::prettyProductName());
    QCOMPARE(information.tallyscopeFileName(), QStringLiteral("Tallyscope.exe"));
}

void TestCApplicationInfo::buildsPathsOfToolAndUserSettings()
{
    const QString programDirectory = m_sandbox.filePath(QStringLiteral("programm/"));
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("programm")));
    // Set before the path is asked for: the expected path lies below this directory.
    DirectorySymbols::setBaseDirectory(programDirectory);
    const cApplicationInfo& information = cApplicationInfo::instance();
    QCOMPARE(information.tallyscopePath(), DirectorySymbols::applicationPath(QStringLiteral("Tallyscope.exe")));
    QVERIFY(information.tallyscopePath().endsWith(QStringLiteral("programm/Tallyscope.exe")));

    // The ini names the user folder without a final slash, yet the answer below has one,
    // "benutzer/", so that "x.ini" can follow directly.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("programm/VLMKonf.ini"),
        "[Settings]\r\nUserSettings=" + m_sandbox.filePath(QStringLiteral("benutzer")).toUtf8() + "\r\n"));
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("benutzer")));
    // The ini file and the folder it names are both in place before the store reads them.
    QVERIFY(cSettingsStore::instance().init(m_sandbox.filePath(QStringLiteral("programm/VLMKonf.ini"))));
    const QString userDirectory = information.userSettingsDirectory();
    QCOMPARE(userDirectory, cSettingsStore::instance().userSettingsDirectory());
    QCOMPARE(userDirectory, m_sandbox.filePath(QStringLiteral("benutzer/")));
    QCOMPARE(information.userSettingsPath(QStringLiteral("x.ini")), userDirectory + QStringLiteral("x.ini"));
    // An empty file name gives the folder itself.
    QCOMPARE(information.userSettingsPath(QString()), userDirectory);
}

// Runs the tests under a QCoreApplication, which the path comparisons need, and without a display.
QTEST_GUILESS_MAIN(TestCApplicationInfo)
#include "tst_capplicationinfo.moc"
