/*
 * Checks the way from a full path to its stored form and back. Without an argument, makeRelPath
 * puts a symbol in the place of the leading folder, and makeAbsPath resolves it again. init fills
 * the global environment before each row with symbols that overlap and with some that must not be
 * chosen, and the expected texts depend on exactly this set.
 */
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QTest>

class TestYrnStoredPath : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void putsLongestSymbolInPlace_data();
    void putsLongestSymbolInPlace();
    void storedFormExpandsBack();
};

void TestYrnStoredPath::init()
{
    YRNFileEnvironment& environment = YRNFileName::getGlobalFileEnvironment();
    environment = YRNFileEnvironment();
    environment.setBaseDir("/opt/finora");
    environment.setSymbol("MYDOCUMENTS", "/home/anna/Dokumente/");
    // This folder lies inside the one before it, so both match a path below Steuer. Its value must
    // be expanded before the comparison, with the doubled separator reduced to one.
    environment.setSymbol("TaxFolder", "<MYDOCUMENTS>/Steuer");
    environment.setSymbol("BASEDRIVE", "/");
    // This symbol cannot be expanded and the next one gives no absolute folder, so neither may be
    // chosen.
    environment.setSymbol("BROKEN", "<UNDEFINED>/x");
    environment.setSymbol("RELATIVE", "relative/folder");
}

void TestYrnStoredPath::putsLongestSymbolInPlace_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("expected");
    // MYDOCUMENTS matches with 20 characters and TAXFOLDER with 27, so the latter is used. The
    // stored name is in upper case although it was set as "TaxFolder".
    QTest::newRow("longest folder wins") << "/home/anna/Dokumente/Steuer/2025/fall.est" << true
                                         << "<TAXFOLDER>/2025/fall.est";
    QTest::newRow("shorter folder") << "/home/anna/Dokumente/fall.est" << true << "<MYDOCUMENTS>/fall.est";
    QTest::newRow("folder itself") << "/home/anna/Dokumente" << true << "<MYDOCUMENTS>";
    QTest::newRow("base directory") << "/opt/finora/ModeInfos_2025.ini" << true << "<SYS_BASEDIR>/ModeInfos_2025.ini";
    QTest::newRow("name only starts alike")
        << "/home/anna/Dokumente2/fall.est" << false << "/home/anna/Dokumente2/fall.est";
    QTest::newRow("other case") << "/home/anna/dokumente/fall.est" << false << "/home/anna/dokumente/fall.est";
    // BASEDRIVE is "/" and would match every absolute path, so the root is left out as a
    // candidate.
    QTest::newRow("root is no folder") << "/var/fall.est" << false << "/var/fall.est";
    QTest::newRow("relative path") << "relative/folder/fall.est" << false << "relative/folder/fall.est";
    QTest::newRow("symbols expanded first") << "<MYDOCUMENTS>/Steuer/a.est" << true << "<TAXFOLDER>/a.est";
    // The path cannot be expanded, so the text stays as it is, symbol included.
    QTest::newRow("undefined symbol") << "<NOPE>/a.est" << false << "<NOPE>/a.est";
}

void TestYrnStoredPath::putsLongestSymbolInPlace()
{
    QFETCH(QString, path);
    QFETCH(bool, converted);
    QFETCH(QString, expected);
    YRNFileName name(path.toStdString());
    QCOMPARE(name.makeRelPath(), converted);
    QCOMPARE(QString::fromStdString(name.rawPath()), expected);
}

void TestYrnStoredPath::storedFormExpandsBack()
{
    const std::string path = "/home/anna/Dokumente/Steuer/fall.est";
    YRNFileName name(path);
    QVERIFY(name.makeRelPath());
    // asString expands the stored "<TAXFOLDER>/fall.est" for the caller only. makeAbsPath below
    // then replaces the stored text itself, which rawPath shows.
    QCOMPARE(name.asString(), path);
    QVERIFY(name.makeAbsPath(true));
    QCOMPARE(name.rawPath(), path);
    const std::vector<std::string> names = YRNFileName::getGlobalFileEnvironment().symbolNames();
    QCOMPARE(names.front(), std::string("SYS_BASEDIR"));
    QVERIFY(std::find(names.begin(), names.end(), std::string("TAXFOLDER")) != names.end());
}

QTEST_GUILESS_MAIN(TestYrnStoredPath)
#include "tst_yrnstoredpath.moc"
