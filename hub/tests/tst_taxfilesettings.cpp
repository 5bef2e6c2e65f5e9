/*
 * Checks in which form the home data directory and the previous year's work directory come back
 * once they have been stored. The tests share one sandbox and the process-wide settings store, so
 * a value stored by one test or data row stays there until the next one overwrites it.
 * initTestCase has to come first, because the expected paths rest on the base directory and the
 * symbol it sets.
 */
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "taxfilesettings.h"
#include "testsandbox.h"

#include <QTest>

class TestTaxFileSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void makesHomeDataDirAbsolute_data();
    void makesHomeDataDirAbsolute();
    void fallsBackToHomeDataDir();

private:
    TestSandbox m_sandbox;
};

void TestTaxFileSettings::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    // Relative values resolve against this directory: "Daten" has to come back as app/Daten inside
    // the sandbox.
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    DirectorySymbols::setSymbol(QStringLiteral("MYDOCUMENTS"), m_sandbox.filePath(QStringLiteral("docs")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Settings]\r\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
}

void TestTaxFileSettings::makesHomeDataDirAbsolute_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("trailing separators") << m_sandbox.filePath(QStringLiteral("daten//"))
                                         << m_sandbox.filePath(QStringLiteral("daten"));
    QTest::newRow("backslash") << m_sandbox.filePath(QStringLiteral("daten\\"))
                               << m_sandbox.filePath(QStringLiteral("daten"));
    QTest::newRow("symbol") << QStringLiteral("<MYDOCUMENTS>/Steuer/")
                            << m_sandbox.filePath(QStringLiteral("docs/Steuer"));
    QTest::newRow("relative to the program")
        << QStringLiteral("Daten") << m_sandbox.filePath(QStringLiteral("app/Daten"));
}

void TestTaxFileSettings::makesHomeDataDirAbsolute()
{
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QVERIFY(setHomeDataDir(stored));
    QCOMPARE(homeDataDir(), expected);
}

void TestTaxFileSettings::fallsBackToHomeDataDir()
{
    const QString home = m_sandbox.filePath(QStringLiteral("home-data"));
    QVERIFY(setHomeDataDir(home + QStringLiteral("/")));
    // An empty value and, further down, a path that does not exist both lead to the home data
    // directory, which comes back without the slash it was stored with.
    QVERIFY(setPreviousYearWorkDir(QString()));
    QCOMPARE(previousYearWorkDir(), home);
    QVERIFY(setPreviousYearWorkDir(m_sandbox.filePath(QStringLiteral("missing"))));
    QCOMPARE(previousYearWorkDir(), home);

    // The directory has to exist before it is read back, otherwise the fallback checked above
    // would answer.
    QVERIFY(m_sandbox.makeDirectory(QStringLiteral("vorjahr")));
    QVERIFY(setPreviousYearWorkDir(m_sandbox.filePath(QStringLiteral("vorjahr/"))));
    QCOMPARE(previousYearWorkDir(), m_sandbox.filePath(QStringLiteral("vorjahr")));
}

QTEST_GUILESS_MAIN(TestTaxFileSettings)
#include "tst_taxfilesettings.moc"
