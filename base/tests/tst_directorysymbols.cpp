/*
 * Checks how named directory symbols are set, read back, expanded in paths and used to create
 * folders. The symbols belong to no object and last from one call to the next, so the tests define
 * them first and read them afterwards. Values come from the base directory, the system folders,
 * sections of ini files or a direct call. A value keeps its <NAME> parts until a path is built
 * from it, and a folder that cannot be provided is reported in a message box on request.
 */
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "messageboxanswerer.h"
#include "stringfunctions.h"
#include "testsandbox.h"

#include <QDir>
#include <QTest>

namespace {

QString systemDirectory(int type)
{
    return StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(type));
}

} // namespace

class TestDirectorySymbols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setsBaseDrive_data();
    void setsBaseDrive();
    void setsSystemSymbols();
    void buildsPathsInBaseDirectory();
    void buildsHelperPaths_data();
    void buildsHelperPaths();
    void laterSectionsReplaceSymbols();
    void ensuresDirectories();
    void reportsUndefinedSymbolAndUncreatableFolder();
};

void TestDirectorySymbols::setsBaseDrive_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("drive");
    // The drive of a backslash path is its first three characters, here D:\, while a path with a
    // leading slash yields just that slash.
    QTest::newRow("drive letter") << "D:\\Programs\\Tax"
                                  << "D:\\";
    QTest::newRow("posix") << "/opt/x/"
                           << "/";
    // Too short for a drive with its separator, so the whole string comes back unchanged.
    QTest::newRow("short") << "C:"
                           << "C:";
}

void TestDirectorySymbols::setsBaseDrive()
{
    QFETCH(QString, directory);
    QFETCH(QString, drive);
    DirectorySymbols::setBaseDirectory(directory);
    QCOMPARE(DirectorySymbols::symbol(QStringLiteral("BASEDRIVE")), drive);
}

void TestDirectorySymbols::setsSystemSymbols()
{
    // Has to exist before init(), because the checks below expect the user's folders to lie under
    // the sandbox root.
    TestSandbox sandbox;
    DirectorySymbols::init(sandbox.filePath(QStringLiteral("app")));
    // The position in this list is the number passed to systemDirectory(): SYS_TEMP is 0 and
    // SYS_PROFILE is 4. Reordering the names would compare symbols with the wrong folders.
    const QStringList names { QStringLiteral("SYS_TEMP"), QStringLiteral("SYS_LOCAL_APPDATA"),
        QStringLiteral("SYS_COMMON_APPDATA"), QStringLiteral("SYS_MYDOCUMENTS"), QStringLiteral("SYS_PROFILE") };
    for (int type = 0; type < names.size(); ++type) {
        QVERIFY(!DirectorySymbols::symbol(names.at(type)).isEmpty());
        QCOMPARE(DirectorySymbols::symbol(names.at(type)), systemDirectory(type));
    }
    // The user's folders follow the (temporary) home of the test.
    QVERIFY(DirectorySymbols::symbol(QStringLiteral("SYS_TEMP")).startsWith(sandbox.root()));
    QVERIFY(DirectorySymbols::symbol(QStringLiteral("SYS_PROFILE")).startsWith(sandbox.root()));
    QVERIFY(DirectorySymbols::symbol(QStringLiteral("SYS_MYDOCUMENTS")).startsWith(sandbox.root()));
    QCOMPARE(DirectorySymbols::temporaryDirectory(), systemDirectory(0));
}

void TestDirectorySymbols::buildsPathsInBaseDirectory()
{
    DirectorySymbols::setBaseDirectory(QStringLiteral("/opt/finora"));
    QCOMPARE(DirectorySymbols::applicationDirectory(), QStringLiteral("/opt/finora/"));
    QCOMPARE(DirectorySymbols::applicationPath(QStringLiteral("images.xml")), QStringLiteral("/opt/finora/images.xml"));
    // A base directory that already ends in a slash gets no second one, so both spellings lead to
    // the same path.
    DirectorySymbols::setBaseDirectory(QStringLiteral("/opt/finora/"));
    QCOMPARE(DirectorySymbols::applicationPath(QStringLiteral("images.xml")), QStringLiteral("/opt/finora/images.xml"));
}

void TestDirectorySymbols::buildsHelperPaths_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    QTest::newRow("resources") << "/Apps/X.app/Contents/Resources/"
                               << "/Apps/X.app/Contents/Helper/tool";
    // In a bundle, whatever follows Contents gives way to Helper. A base already inside Helper
    // therefore loses its bin part, and Helper does not appear twice.
    QTest::newRow("inside helper") << "/Apps/X.app/Contents/Helper/bin/"
                                   << "/Apps/X.app/Contents/Helper/tool";
    QTest::newRow("plain") << "/opt/finora/"
                           << "/opt/finora/tool";
}

void TestDirectorySymbols::buildsHelperPaths()
{
    QFETCH(QString, base);
    QFETCH(QString, expected);
    DirectorySymbols::setBaseDirectory(base);
    QCOMPARE(DirectorySymbols::helperPath(QStringLiteral("tool")), expected);
}

void TestDirectorySymbols::laterSectionsReplaceSymbols()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.writeFile(QStringLiteral("VLMKonf.ini"),
        "[DirectorySymbols]\nSHARED=/config/shared\nONLYCONFIG=/config/only\nCUT=x;y\n"
        "[DirectoryDefs]\nCOMMONSETTINGS=<SHARED>/settings\n"));
    // The lower-case key replaces SHARED, so the case of a name does not matter. This file has no
    // DirectoryDefs section, and COMMONSETTINGS keeps the value from the first file.
    QVERIFY(sandbox.writeFile(QStringLiteral("VLMKonf.var.ini"), "[DirectorySymbols]\nshared=/variant/shared\n"));
    for (const QString& file : { QStringLiteral("VLMKonf.ini"), QStringLiteral("VLMKonf.var.ini") }) {
        DirectorySymbols::loadFromIni(sandbox.filePath(file), QStringLiteral("DirectorySymbols"));
        DirectorySymbols::loadFromIni(sandbox.filePath(file), QStringLiteral("DirectoryDefs"));
    }
    QCOMPARE(DirectorySymbols::symbol(QStringLiteral("SHARED")), QStringLiteral("/variant/shared"));
    QCOMPARE(DirectorySymbols::symbol(QStringLiteral("ONLYCONFIG")), QStringLiteral("/config/only"));
    // The value is cut at the semicolon.
    QCOMPARE(DirectorySymbols::symbol(QStringLiteral("CUT")), QStringLiteral("x"));
    // Stored unexpanded: the later definition of SHARED counts when the path is built.
    QCOMPARE(DirectorySymbols::symbol(QStringLiteral("COMMONSETTINGS")), QStringLiteral("<SHARED>/settings"));

    // Neither a missing file nor a missing section changes or removes a symbol loaded earlier.
    DirectorySymbols::loadFromIni(sandbox.filePath(QStringLiteral("missing.ini")), QStringLiteral("DirectorySymbols"));
    DirectorySymbols::loadFromIni(sandbox.filePath(QStringLiteral("VLMKonf.ini")), QStringLiteral("Nothing"));
    QCOMPARE(DirectorySymbols::symbol(QStringLiteral("SHARED")), QStringLiteral("/variant/shared"));
}

void TestDirectorySymbols::ensuresDirectories()
{
    TestSandbox sandbox;
    MessageBoxAnswerer boxes;
    DirectorySymbols::setSymbol(QStringLiteral("TESTROOT"), sandbox.root());
    // A symbol may refer to another one: <NESTED>/a/b expands through <TESTROOT> to a folder below
    // the sandbox root, and its missing levels are created in one call.
    DirectorySymbols::setSymbol(QStringLiteral("NESTED"), QStringLiteral("<TESTROOT>/Belege f\u00fcr 2025"));

    QVERIFY(DirectorySymbols::ensureDirectory(QStringLiteral("<NESTED>/a/b"), true));
    QVERIFY(QFileInfo(sandbox.filePath(QStringLiteral("Belege f\u00fcr 2025/a/b"))).isDir());

    // An existing folder: nothing is created.
    const QStringList before = QDir(sandbox.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QVERIFY(DirectorySymbols::ensureDirectory(QStringLiteral("<TESTROOT>"), true));
    QCOMPARE(QDir(sandbox.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // Success shows no box, even with reporting switched on.
    QCOMPARE(boxes.count(), 0);
}

void TestDirectorySymbols::reportsUndefinedSymbolAndUncreatableFolder()
{
    TestSandbox sandbox;
    MessageBoxAnswerer boxes;
    // The second argument decides only about the box: the call fails either way, silently with
    // false and with one box with true. No test here may define NOPE, or this case would no longer
    // fail as undefined.
    QVERIFY(!DirectorySymbols::ensureDirectory(QStringLiteral("<NOPE>/a"), false));
    QCOMPARE(boxes.count(), 0);

    QVERIFY(!DirectorySymbols::ensureDirectory(QStringLiteral("<NOPE>/a"), true));
    QCOMPARE(boxes.count(), 1);
    // This box shows the path as it was passed in, whereas the box for a failed creation further
    // down shows the expanded path.
    QCOMPARE(boxes.last().text, QStringLiteral("Verzeichnissymbol nicht definiert: <NOPE>/a"));
    QCOMPARE(boxes.last().caption, QStringLiteral("Verzeichnis-Fehler"));
    QCOMPARE(boxes.last().style, 0u);

    // A parent that is a file cannot hold folders, even for root.
    QVERIFY(sandbox.writeFile(QStringLiteral("blocker"), "x"));
    DirectorySymbols::setSymbol(QStringLiteral("BLOCKED"), sandbox.filePath(QStringLiteral("blocker")));
    QVERIFY(!DirectorySymbols::ensureDirectory(QStringLiteral("<BLOCKED>/sub"), false));
    QCOMPARE(boxes.count(), 1);
    QVERIFY(!DirectorySymbols::ensureDirectory(QStringLiteral("<BLOCKED>/sub"), true));
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(boxes.last().text,
        QStringLiteral("Verzeichnis konnte nicht angelegt werden:\n")
            + sandbox.filePath(QStringLiteral("blocker/sub")));
    QCOMPARE(boxes.last().caption, QStringLiteral("Verzeichnis-Fehler"));
}

QTEST_GUILESS_MAIN(TestDirectorySymbols)
#include "tst_directorysymbols.moc"
