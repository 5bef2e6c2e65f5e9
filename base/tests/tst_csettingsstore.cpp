/*
 * Checks a layered ini settings store against real files. A test builds a temporary program
 * folder, lets the store open the configuration in it, then compares what the store returns, or
 * the bytes it leaves on disk, with fixed expectations. Files are often edited behind the store's
 * back, so whether its cache is on, and when it is emptied, decides which value a read must give.
 * The base directory is shared by the whole process, so the folder has to exist before the store
 * is initialised. One test starts this same executable again as a child, because the behaviour it
 * checks ends the process.
 */
#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "patience.h"
#include "stringfunctions.h"
#include "testsandbox.h"
#include "xvopaexception.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace {

// Parent and child share this text: undefinedModeEndsProcess passes it as first argument and main
// compares against it.
const char* const undefinedModeOption = "--undefined-mode";

// A program folder "app" with its configuration in a private sandbox.
class ProgramFolder
{
public:
    // Points the base directory at "app" inside the sandbox, which is how a relative name given to
    // init later finds this folder. Construct it before calling init; a second instance would
    // redirect the base directory for the whole process.
    explicit ProgramFolder(const QByteArray& configuration)
    {
        DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
        write(QStringLiteral("VLMKonf.ini"), configuration);
    }

    // Paths are relative to "app", not to the sandbox root. The result is false when the file
    // could not be written, so callers wrap it in QVERIFY to keep a failed setup from looking like
    // a store error.
    bool write(const QString& relativePath, const QByteArray& content) const
    {
        return m_sandbox.writeFile(QStringLiteral("app/") + relativePath, content);
    }
    QByteArray read(const QString& relativePath) const
    {
        return m_sandbox.readFile(QStringLiteral("app/") + relativePath);
    }
    QString path(const QString& relativePath) const
    {
        return m_sandbox.filePath(QStringLiteral("app/") + relativePath);
    }
    // For places beside "app" rather than in it, such as "profile/Finora/" in
    // resolvesUserSettingsDirectory.
    const TestSandbox& sandbox() const { return m_sandbox; }

private:
    TestSandbox m_sandbox;
};

// UserSettings moves the user files into "app/user". The value 5 for k marks the lowest of five
// layers, numbered from the top: mode user file 1, mode file 2, global user file 3, variant 4,
// configuration 5.
const QByteArray layeredConfiguration = "[Settings]\nUserSettings=user\n"
                                        "[Modus]\nDemo=modes/demo.ini\nOther=modes/other.ini\nBroken=.ini\n"
                                        "[S]\nk=5\nshipped=c\n";

// Child process: switches to a mode that the configuration does not define.
int runUndefinedMode(const QString& baseDirectory)
{
    // Replaces the message box by one output line, "text|caption|style", that the parent can
    // compare, and answers OK at once so that the child never waits for a user.
    CrossPlatformApi::setMessageBoxHandler(
        [](const std::string& text, const std::string& caption, unsigned int style, QObject*) {
            std::printf("%s|%s|%u\n", text.c_str(), caption.c_str(), style);
            // Standard output is a pipe in the child and normally buffered in blocks. Flushing
            // here gets the line to the parent even if the process then ends without the usual
            // cleanup.
            std::fflush(stdout);
            return CrossPlatformApi::answerOk;
        });
    DirectorySymbols::setBaseDirectory(baseDirectory);
    cSettingsStore store;
    // 3 and 4 are told apart from the 0 the parent expects: 3 means the configuration was not
    // opened, 4 that setMode came back. Exit code 0 can therefore only come from the process
    // ending inside setMode.
    if (!store.init(QStringLiteral("VLMKonf.ini")))
        return 3;
    store.setMode(QStringLiteral("Foo"));
    return 4;
}

} // namespace

// Qt Test runs a slot ending in _data before its namesake and then calls the namesake once per
// row. Each call builds its own folder and store, so files do not carry over between rows, while
// environment variables and directory symbols belong to the process and do.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsHighestNonEmptyLayer();
    void convertsIntegersLikeAtoi_data();
    void convertsIntegersLikeAtoi();
    void cachesReadsUntilCleared();
    void writesIntoUserLayers_data();
    void writesIntoUserLayers();
    void keepsUnshippedKeysWithoutMode();
    void reportsFailedWrite();
    void findsConfiguration();
    void resolvesUserSettingsDirectory_data();
    void resolvesUserSettingsDirectory();
    void switchesModes();
    void importsDefaultSettingsOnModeSwitch();
    void undefinedModeRaises_data();
    void undefinedModeRaises();
    void undefinedModeEndsProcess();
    void servesWorkerThread();
};

void TestSettingsStore::readsHighestNonEmptyLayer()
{
    ProgramFolder folder(layeredConfiguration);
    QVERIFY(folder.write(QStringLiteral("VLMKonf.var.ini"), "[S]\nk=4\n"));
    QVERIFY(folder.write(QStringLiteral("user/VLMKonf.user.ini"), "[S]\nk=3\n"));
    QVERIFY(folder.write(QStringLiteral("modes/demo.ini"), "[S]\nk=2\n"));
    QVERIFY(folder.write(QStringLiteral("user/demo.user.ini"), "[S]\nk=1\n"));

    cSettingsStore store;
    // The layers are rewritten below without telling the store, so a cached "1" would hide every
    // later change.
    store.setCacheEnabled(false);
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    // setMode returns the name of the mode that was in force before, which is empty on the first
    // switch.
    QCOMPARE(store.setMode(QStringLiteral("Demo")), QString());
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("1"));

    // Emptied from the top down, by another program: each lower layer shows through.
    const QStringList layers { QStringLiteral("user/demo.user.ini"), QStringLiteral("modes/demo.ini"),
        QStringLiteral("user/VLMKonf.user.ini"), QStringLiteral("VLMKonf.var.ini") };
    for (int index = 0; index < layers.size(); ++index) {
        // An empty value never hides a lower layer.
        QVERIFY(folder.write(layers.at(index), "[S]\nk=\n"));
        // With index 0 the mode user file is emptied and the mode file answers 2; with index 3 the
        // variant is emptied too and only the configuration is left, answering 5.
        QCOMPARE(
            store.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QString::number(index + 2));
    }
    // Now the last layer loses the key as well, so the caller's default is all that remains.
    QVERIFY(folder.write(QStringLiteral("VLMKonf.ini"), "[Modus]\nDemo=modes/demo.ini\n"));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(store.lookup(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("e")), QStringLiteral("e"));
}

// Text that is present but not numeric gives 0, not the default; the default 77 is kept for a key
// that is missing. "12abc" stops at the first letter and gives 12.
void TestSettingsStore::convertsIntegersLikeAtoi_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("letters") << "letters" << 0;
    QTest::newRow("digits then letters") << "mixed" << 12;
    QTest::newRow("negative") << "negative" << -4;
    QTest::newRow("missing") << "missing" << 77;
}

void TestSettingsStore::convertsIntegersLikeAtoi()
{
    QFETCH(QString, key);
    QFETCH(int, expected);
    ProgramFolder folder("[N]\nletters=abc\nmixed=12abc\nnegative=-4\n");
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    QCOMPARE(store.getInt(QStringLiteral("N"), key, 77), expected);
}

void TestSettingsStore::cachesReadsUntilCleared()
{
    ProgramFolder folder("[S]\nk=shipped\n");
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    // The cached text includes the first default.
    QCOMPARE(store.getString(QStringLiteral("s"), QStringLiteral("missing"), QStringLiteral("a")), QStringLiteral("a"));
    // Section and key differ from the previous read only in case and still meet the same cache
    // entry, hence "a" and not the new default "b".
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("MISSING"), QStringLiteral("b")), QStringLiteral("a"));

    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("shipped"));
    // Without a UserSettings entry the global user file lies next to the configuration. The store
    // does not notice this edit until clearCache.
    QVERIFY(folder.write(QStringLiteral("VLMKonf.user.ini"), "[S]\nk=edited\n"));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("shipped"));
    store.clearCache();
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("edited"));

    // A write updates the cache with the value as given.
    QVERIFY(store.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral(" spaced ")));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral(" spaced "));

    // Without the cache every read sees the files.
    store.setCacheEnabled(false);
    QVERIFY(folder.write(QStringLiteral("VLMKonf.user.ini"), "[S]\nk=again\n"));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("again"));
    // This key was cached with "a" at the start; getting "b" shows that a disabled cache is not
    // consulted for defaults either.
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("missing"), QStringLiteral("b")), QStringLiteral("b"));
    // The letters keep their case here, so the case-insensitive match seen above does not come
    // from this function.
    QCOMPARE(cSettingsStore::cacheKey(QStringLiteral("Settings"), QStringLiteral("UserSettings")),
        QStringLiteral("Settings|UserSettings"));
}

// The target depends on who ships the key. A key in the mode file goes to the mode user file, even
// if the configuration has it too; a key only in the configuration or its variant goes to the
// global user file; a key nobody ships follows the active mode. toGlobal overrides this choice.
void TestSettingsStore::writesIntoUserLayers_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("toGlobal");
    QTest::addColumn<QString>("targetFile");
    QTest::newRow("only in mode ini") << "modeOnly" << false << "user/demo.user.ini";
    QTest::newRow("in configuration") << "shipped" << false << "user/VLMKonf.user.ini";
    QTest::newRow("in variant") << "variantOnly" << false << "user/VLMKonf.user.ini";
    QTest::newRow("in both, mode wins") << "k" << false << "user/demo.user.ini";
    QTest::newRow("shipped by nobody") << "nobody" << false << "user/demo.user.ini";
    QTest::newRow("to global") << "modeOnly" << true << "user/VLMKonf.user.ini";
}

void TestSettingsStore::writesIntoUserLayers()
{
    QFETCH(QString, key);
    QFETCH(bool, toGlobal);
    QFETCH(QString, targetFile);
    ProgramFolder folder(layeredConfiguration);
    QVERIFY(folder.write(QStringLiteral("VLMKonf.var.ini"), "[S]\nvariantOnly=v\n"));
    QVERIFY(folder.write(QStringLiteral("modes/demo.ini"), "[S]\nmodeOnly=m\nk=2\n"));
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    store.setMode(QStringLiteral("Demo"));

    // "app/user" is not made by the test; the store has to create it before this write can
    // succeed.
    QVERIFY(store.setString(QStringLiteral("S"), key, QStringLiteral("written"), toGlobal));
    // The comparison is byte for byte: CRLF line ends and an empty line after the section. For the
    // first row the file must be "[S]", "modeOnly=written" and that empty line, with nothing
    // copied from the shipped files.
    QCOMPARE(folder.read(targetFile), QByteArray("[S]\r\n") + key.toLatin1() + "=written\r\n\r\n");
    const QString otherFile = targetFile == QLatin1String("user/demo.user.ini")
        ? QStringLiteral("user/VLMKonf.user.ini")
        : QStringLiteral("user/demo.user.ini");
    // A value written to both user files would pass the check above, so the other one must not
    // even exist.
    QVERIFY(!QFile::exists(folder.path(otherFile)));
    // The shipped files are never changed.
    QCOMPARE(folder.read(QStringLiteral("VLMKonf.ini")), layeredConfiguration);
    QCOMPARE(folder.read(QStringLiteral("modes/demo.ini")), QByteArray("[S]\nmodeOnly=m\nk=2\n"));
}

void TestSettingsStore::keepsUnshippedKeysWithoutMode()
{
    ProgramFolder folder("[Anzeige]\nScale=100\n");
    {
        // The inner block destroys this store before the file is read and a second store is
        // opened, so nothing can survive in memory.
        cSettingsStore store;
        QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
        QVERIFY(
            store.setString(QStringLiteral("FinoraCenterMainWindowPos"), QStringLiteral("X"), QStringLiteral("40")));
        // Here the section is shipped but the key is not, while the write before has neither. This
        // section is written second yet stands first in the expected file, so the file does not
        // follow the order of writing.
        QVERIFY(store.setInt(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 1));
    }
    // Without a mode there is no mode user file: the values are in the global user ini and survive.
    QCOMPARE(folder.read(QStringLiteral("VLMKonf.user.ini")),
        QByteArray("[Anzeige]\r\nLastScreen=1\r\n\r\n[FinoraCenterMainWindowPos]\r\nX=40\r\n\r\n"));
    // A new store starts with no cached values, so the 1 has to come from disk.
    cSettingsStore next;
    QVERIFY(next.init(QStringLiteral("VLMKonf.ini")));
    QCOMPARE(next.getInt(QStringLiteral("Anzeige"), QStringLiteral("LastScreen"), 0), 1);
}

void TestSettingsStore::reportsFailedWrite()
{
    ProgramFolder folder("[S]\nk=shipped\n");
    // A folder where the global user ini should be: the file cannot be written.
    QVERIFY(folder.sandbox().makeDirectory(QStringLiteral("app/VLMKonf.user.ini")));
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    // This read puts "shipped" into the cache, so that the same read after the failed write shows
    // whether the entry was touched.
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("shipped"));
    QVERIFY(!store.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("mine")));
    // The cache does not pretend the write happened.
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("shipped"));
    QVERIFY(!store.setString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("a\nInjected=1")));
}

void TestSettingsStore::findsConfiguration()
{
    ProgramFolder folder("[S]\nk=base\n");
    QVERIFY(folder.write(QStringLiteral("sub/VLMKonf.ini"), "[S]\nk=sub\n"));
    cSettingsStore store;

    // A relative name in a sub-folder: the configuration directory stays the base directory.
    QVERIFY(store.init(QStringLiteral("sub/VLMKonf.ini")));
    QCOMPARE(store.configFileName(), QStringLiteral("sub/VLMKonf.ini"));
    QCOMPARE(store.configDirectory(), DirectorySymbols::applicationDirectory());
    QCOMPARE(store.configPath(), folder.path(QStringLiteral("sub/VLMKonf.ini")));
    // Only the base name of the configuration goes into the user file's name; the "sub/" of the
    // relative name is dropped.
    QCOMPARE(store.globalUserPath(), folder.path(QStringLiteral("VLMKonf.user.ini")));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("sub"));
    QVERIFY(store.variantPath().isEmpty());

    // An existing absolute path: its own folder is the configuration directory; the variant is
    // picked up only when it is there.
    QVERIFY(folder.write(QStringLiteral("sub/VLMKonf.var.ini"), "[S]\nk=variant\n"));
    // The same store is initialised again. It had cached "sub" for k, so the "variant" read below
    // also requires init to discard earlier values.
    QVERIFY(store.init(folder.path(QStringLiteral("sub/VLMKonf.ini"))));
    QCOMPARE(store.configFileName(), QStringLiteral("VLMKonf.ini"));
    QCOMPARE(store.configDirectory(), folder.path(QStringLiteral("sub/")));
    QCOMPARE(store.variantPath(), folder.path(QStringLiteral("sub/VLMKonf.var.ini")));
    QCOMPARE(store.userSettingsDirectory(), folder.path(QStringLiteral("sub/")));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("variant"));
    // Names are matched without regard to case here too.
    QVERIFY(store.hasProgramDefault(QStringLiteral("s"), QStringLiteral("K")));
    QVERIFY(!store.hasProgramDefault(QString(), QStringLiteral("k")));

    // init reports a missing file by returning false, both for a relative name and for an absolute
    // path.
    QVERIFY(!store.init(QStringLiteral("Missing.ini")));
    QVERIFY(!store.init(folder.path(QStringLiteral("missing/VLMKonf.ini"))));
}

// Expected paths are relative to the sandbox root, except "tmp/", which stands for the system's
// temporary directory. A text that cannot be expanded falls back to the configuration directory,
// whereas one that expands to a folder that cannot be created falls back to the temporary
// directory.
void TestSettingsStore::resolvesUserSettingsDirectory_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "app/";
    QTest::newRow("directory symbol") << "<FINORA_TEST_ROOT>/profile/Finora"
                                      << "profile/Finora/";
    QTest::newRow("undefined symbol") << "<FINORA_UNDEFINED>/x"
                                      << "app/";
    QTest::newRow("environment variable") << "%FINORA_TEST_ROOT_VAR%/env"
                                          << "env/";
    QTest::newRow("unset variable") << "%FINORA_UNSET_VAR%/x"
                                    << "app/";
    // Replacing this variable yields the same text again, so expansion must stop by itself instead
    // of looping.
    QTest::newRow("variable naming itself") << "%FINORA_LOOP_VAR%"
                                            << "app/";
    // Relative folders count from the configuration directory, here "app/".
    QTest::newRow("relative") << "benutzer/daten"
                              << "app/benutzer/daten/";
    QTest::newRow("uncreatable") << "<FINORA_TEST_ROOT>/blocker/x"
                                 << "tmp/";
}

void TestSettingsStore::resolvesUserSettingsDirectory()
{
    QFETCH(QString, configured);
    QFETCH(QString, expected);
    ProgramFolder folder(QByteArray("[Settings]\nUserSettings=") + configured.toUtf8() + "\n");
    const TestSandbox& sandbox = folder.sandbox();
    // A plain file, so "blocker/x" cannot be created as a folder below it.
    QVERIFY(sandbox.writeFile(QStringLiteral("blocker"), "x"));
    // Symbol and variables have to be in place before init, which expands the configured text. The
    // sandbox is new for every row, so they are set again each time.
    DirectorySymbols::setSymbol(QStringLiteral("FINORA_TEST_ROOT"), sandbox.root());
    qputenv("FINORA_TEST_ROOT_VAR", sandbox.root().toLocal8Bit());
    qputenv("FINORA_LOOP_VAR", "%FINORA_LOOP_VAR%");
    qunsetenv("FINORA_UNSET_VAR");

    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    // systemDirectory returns Windows-1252 bytes, which are converted before being compared with
    // the store's QString.
    const QString tempDirectory = StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(0));
    // The store's directory ends in a slash, so one is added to the temporary directory only if it
    // is missing. For "benutzer/daten" the expected path is the sandbox root plus
    // "app/benutzer/daten/".
    const QString expectedPath = expected == QLatin1String("tmp/")
        ? (tempDirectory.endsWith(QLatin1Char('/')) ? tempDirectory : tempDirectory + QLatin1Char('/'))
        : sandbox.filePath(expected);
    QCOMPARE(store.userSettingsDirectory(), expectedPath);
    // A folder that did not exist is created and used itself.
    QVERIFY(QFileInfo(expectedPath).isDir());
    QCOMPARE(store.globalUserPath(), expectedPath + QStringLiteral("VLMKonf.user.ini"));
    // Environment variables outlive the test function and would be visible to the tests after it.
    qunsetenv("FINORA_TEST_ROOT_VAR");
    qunsetenv("FINORA_LOOP_VAR");
}

void TestSettingsStore::switchesModes()
{
    ProgramFolder folder(layeredConfiguration);
    QVERIFY(folder.write(QStringLiteral("modes/demo.ini"), "[S]\nk=demo\n"));
    QVERIFY(folder.write(QStringLiteral("modes/other.ini"), "[S]\nk=other\n"));
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    QCOMPARE(store.setMode(QStringLiteral("Demo")), QString());
    QCOMPARE(store.modePath(), folder.path(QStringLiteral("modes/demo.ini")));
    QCOMPARE(store.modeUserPath(), folder.path(QStringLiteral("user/demo.user.ini")));
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("demo"));
    QVERIFY(store.hasModeValue(QStringLiteral("S"), QStringLiteral("k")));

    // The same name again reopens nothing, even when the configuration now says otherwise.
    QVERIFY(folder.write(QStringLiteral("VLMKonf.ini"), "[Modus]\nDemo=modes/other.ini\n"));
    QCOMPARE(store.setMode(QStringLiteral("Demo")), QStringLiteral("Demo"));
    QCOMPARE(store.modePath(), folder.path(QStringLiteral("modes/demo.ini")));

    // Brings back the entry for "Other", which the previous rewrite had removed.
    QVERIFY(folder.write(QStringLiteral("VLMKonf.ini"), layeredConfiguration));
    QCOMPARE(store.setMode(QStringLiteral("Other")), QStringLiteral("Demo"));
    QCOMPARE(store.modeName(), QStringLiteral("Other"));
    // k was cached as "demo" under the first mode; a switch must not go on serving it.
    QCOMPARE(store.getString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("other"));
}

void TestSettingsStore::importsDefaultSettingsOnModeSwitch()
{
    ProgramFolder folder("[Settings]\nSetDefaultSettings=1\n[Modus]\nDemo=demo.ini\nOther=other.ini\n");
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));

    // Without "default.ini" the flag stays, so the import is tried at the next switch.
    store.setMode(QStringLiteral("Demo"));
    // The mode files named here do not exist either, and the switch still goes through.
    QVERIFY(store.defaultSettingsPending());
    QVERIFY(!QFile::exists(folder.path(QStringLiteral("VLMKonf.user.ini"))));

    // Byte 0x80 is the euro sign in Windows-1252 and is read back as U+20AC. The text value also
    // holds an equals sign and a comma, so a line may be split only at its first "=".
    QVERIFY(
        folder.write(QStringLiteral("default.ini"), "[Anzeige]\nScale=125\nText=a=b, c \x80\n[Fonts]\nSizePx_P=14\n"));
    store.setMode(QStringLiteral("Other"));
    QVERIFY(!store.defaultSettingsPending());
    QCOMPARE(store.getInt(QStringLiteral("Anzeige"), QStringLiteral("Scale"), 100), 125);
    QCOMPARE(store.getString(QStringLiteral("Anzeige"), QStringLiteral("Text")), QStringLiteral("a=b, c \u20ac"));
    QVERIFY(store.hasGlobalUserValue(QStringLiteral("Fonts"), QStringLiteral("SizePx_P")));
    // The shipped value is still 1 even though the flag is now off: it is switched off by a 0 in
    // the global user file, which lies above the configuration.
    QCOMPARE(store.programDefaultInt(QStringLiteral("Settings"), QStringLiteral("SetDefaultSettings"), 5), 1);
    // These keys are shipped by nobody and a mode is active, so an ordinary setString would pick
    // the mode user file. The import goes to the global one instead, where the values hold for
    // other modes too.
    QCOMPARE(folder.read(QStringLiteral("VLMKonf.user.ini")),
        QByteArray("[Anzeige]\r\nScale=125\r\nText=a=b, c \x80\r\n\r\n[Fonts]\r\nSizePx_P=14\r\n\r\n"
                   "[Settings]\r\nSetDefaultSettings=0\r\n\r\n"));
    QVERIFY(!store.importIniFile(folder.path(QStringLiteral("missing.ini"))));
}

void TestSettingsStore::undefinedModeRaises_data()
{
    QTest::addColumn<QByteArray>("configuration");
    QTest::newRow("no entry") << QByteArray("[Modus]\nOther=modes/other.ini\n");
    QTest::newRow("no base name") << QByteArray("[Modus]\nDemo=.ini\n");
}

// Selects a valid mode first and then takes its entry away, so that loadMode meets an undefined
// mode. It throws, which can be caught here, whereas setMode with an unknown name ends the
// process, as undefinedModeEndsProcess shows.
void TestSettingsStore::undefinedModeRaises()
{
    QFETCH(QByteArray, configuration);
    ProgramFolder folder(layeredConfiguration);
    cSettingsStore store;
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    // Without a mode loadMode does nothing.
    store.loadMode();
    QVERIFY(store.modePath().isEmpty());

    QCOMPARE(store.setMode(QStringLiteral("Demo")), QString());
    // The cache is on, yet loadMode has to see the changed entry and not the one used for the
    // switch.
    QVERIFY(folder.write(QStringLiteral("VLMKonf.ini"), configuration));
    try {
        store.loadMode();
    } catch (const xVopaFatalExc& fatal) {
        QCOMPARE(fatal.message(), QStringLiteral("Programmmodus <Demo> unbekannt."));
        return;
    }
    QFAIL("the undefined mode raised nothing");
}

void TestSettingsStore::undefinedModeEndsProcess()
{
    ProgramFolder folder(layeredConfiguration);
    QProcess child;
    // The base directory set by ProgramFolder exists only in this process, so the child receives
    // it as its second argument.
    child.start(QCoreApplication::applicationFilePath(),
        { QString::fromLatin1(undefinedModeOption), DirectorySymbols::applicationDirectory() });
    QVERIFY(child.waitForFinished(Patience::untilItComes()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    // "Foo" has no entry under [Modus]. The line is what the child's message handler printed, so
    // it checks text, caption and style together.
    QCOMPARE(child.readAllStandardOutput(), QByteArray("Programmmodus <Foo> unbekannt.|Fehler|48\n"));
}

void TestSettingsStore::servesWorkerThread()
{
    ProgramFolder folder("[S]\nk=0\n");
    cSettingsStore store;
    // Makes each read go to the files, where it can meet a write by the other thread.
    store.setCacheEnabled(false);
    QVERIFY(store.init(QStringLiteral("VLMKonf.ini")));
    // A plain bool is enough: the worker alone writes it, and the main thread reads it only after
    // wait() has returned.
    bool sawBadValue = false;
    QThread* worker = QThread::create([&store, &sawBadValue] {
        for (int round = 0; round < 200; ++round) {
            // k is 0 or more in every file from start to end, so the default -1 can appear only if
            // a read failed to find it during a write.
            if (store.getInt(QStringLiteral("S"), QStringLiteral("k"), -1) < 0)
                sawBadValue = true;
            // Without a mode this lands in the same global user file that the main thread is
            // rewriting.
            store.setInt(QStringLiteral("W"), QStringLiteral("round"), round);
        }
    });
    worker->start();
    for (int round = 0; round < 200; ++round) {
        QVERIFY(store.setInt(QStringLiteral("S"), QStringLiteral("k"), round));
        store.clearCache();
    }
    QVERIFY(worker->wait());
    // QThread::create leaves the thread object to the caller, and it may be deleted only once the
    // thread has finished.
    delete worker;
    QVERIFY(!sawBadValue);
    // Both loops end with 199. If one thread had rewritten the file from an outdated copy, the
    // other's last value could be lost.
    QCOMPARE(store.getInt(QStringLiteral("W"), QStringLiteral("round"), 0), 199);
    QCOMPARE(store.getInt(QStringLiteral("S"), QStringLiteral("k"), 0), 199);
}

int main(int argc, char** argv)
{
    // Must come before qExec, which would take the option for one of its own arguments. The count
    // of three is program name, option and base directory.
    if (argc == 3 && qstrcmp(argv[1], undefinedModeOption) == 0)
        return runUndefinedMode(QString::fromLocal8Bit(argv[2]));
    // undefinedModeEndsProcess asks for applicationFilePath, which needs an application object.
    QCoreApplication application(argc, argv);
    TestSettingsStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_csettingsstore.moc"
