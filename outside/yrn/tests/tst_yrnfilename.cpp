/*
 * Pins down how YRNFileName and the global YRNFileEnvironment turn paths with symbols in angle
 * brackets into real ones. It covers nested, undefined and circular symbols, absolute and relative
 * forms, and the lookup on disk, where text in code page 1252 has to find names stored in UTF-8.
 * The tests set symbols through environment(), and the file names they build are resolved against
 * that one shared object. It is therefore replaced before each test.
 */
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestYrnFileName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void expandsNestedSymbols();
    void undefinedSymbolGivesEmptyText();
    void selfReferenceTerminates_data();
    void selfReferenceTerminates();
    void baseDirectorySymbol();
    void symbolNamesIgnoreCase();
    void makeAbsPath_data();
    void makeAbsPath();
    void makeRelPath_data();
    void makeRelPath();
    void addTrailingDirSeparator_data();
    void addTrailingDirSeparator();
    void existsAndIsDirOnUtf8FileSystem();
    void environmentCopiesAreIndependent();

private:
    static YRNFileEnvironment& environment() { return YRNFileName::getGlobalFileEnvironment(); }
};

void TestYrnFileName::init()
{
    // QtTest calls init before each test function and again before each data row. Without the
    // fresh environment, symbols and base directory of one row would still be there in the next.
    environment() = YRNFileEnvironment();
}

void TestYrnFileName::expandsNestedSymbols()
{
    environment().setSymbol("A", "<B>/y");
    environment().setSymbol("B", "/tmp/z");
    // The expansion goes step by step: "<A>/x" becomes "<B>/y/x" and then "/tmp/z/y/x".
    QCOMPARE(YRNFileName("<A>/x").asString(), std::string("/tmp/z/y/x"));
    QCOMPARE(YRNFileName("<A>/x").asPlatformEncodedString(), std::string("/tmp/z/y/x"));
    // Values are stored unexpanded, so a symbol may use one defined later.
    environment().setSymbol("B", "/srv");
    QCOMPARE(YRNFileName("<A>/x").asString(), std::string("/srv/y/x"));
    QCOMPARE(environment().getSymbol("A"), std::string("<B>/y"));
    // A value ending with a separator does not double the one that follows the symbol.
    environment().setSymbol("DIR", "/data/");
    QCOMPARE(YRNFileName("<DIR>/f.ini").asString(), std::string("/data/f.ini"));
    // Brackets around something that is no symbol name stay text.
    QCOMPARE(YRNFileName("a<b c>d<").asString(), std::string("a<b c>d<"));
}

void TestYrnFileName::undefinedSymbolGivesEmptyText()
{
    environment().setSymbol("A", "<MISSING>/x");
    // The first path names an undefined symbol itself, the second reaches one through A. The whole
    // result must be empty: dropping just the symbol would leave "/AppErrors.log", a valid path in
    // the root folder.
    for (const char* path : { "<NOWHERE>/AppErrors.log", "<A>/y" }) {
        const YRNFileName name(path);
        QCOMPARE(name.asString(), std::string());
        QCOMPARE(name.asPlatformEncodedString(), std::string());
        QCOMPARE(name.getFullPath(), std::string());
        QVERIFY(!name.exists(false));
    }
}

void TestYrnFileName::selfReferenceTerminates_data()
{
    QTest::addColumn<QStringList>("definitions");
    QTest::newRow("itself") << QStringList { "A=<A>/x" };
    // The circle is closed by "<a>" in lower case, so detecting it has to ignore case as the
    // symbol lookup does.
    QTest::newRow("through another") << QStringList { "A=<B>", "B=/p/<a>" };
    // There is no circle here, only growth. Sixteen symbols, A to P, each double the next one, so
    // A would hold 65536 copies of the 16 characters of Q, which is 1 MiB. Detecting repeated
    // names is not enough; the size or the work needs a bound as well.
    QTest::newRow("doubling at every level") << QStringList { "A=<B><B>", "B=<C><C>", "C=<D><D>", "D=<E><E>",
        "E=<F><F>", "F=<G><G>", "G=<H><H>", "H=<I><I>", "I=<J><J>", "J=<K><K>", "K=<L><L>", "L=<M><M>", "M=<N><N>",
        "N=<O><O>", "O=<P><P>", "P=<Q><Q>", "Q=0123456789abcdef" };
}

void TestYrnFileName::selfReferenceTerminates()
{
    QFETCH(QStringList, definitions);
    // The second section call takes everything after the first "=", so a value could itself
    // contain that sign.
    for (const QString& definition : definitions)
        environment().setSymbol(definition.section('=', 0, 0).toStdString(), definition.section('=', 1).toStdString());
    QCOMPARE(YRNFileName("<A>").asString(), std::string());
}

void TestYrnFileName::baseDirectorySymbol()
{
    // Until a base directory is set, SYS_BASEDIR behaves like an undefined symbol.
    QCOMPARE(YRNFileName("<SYS_BASEDIR>x").asString(), std::string());
    QVERIFY(environment().setBaseDir("/opt/finora/"));
    QCOMPARE(environment().asString(), std::string("/opt/finora/"));
    QCOMPARE(environment().getSymbol("SYS_BASEDIR"), std::string("/opt/finora/"));
    environment().setSymbol("BASEDIR", "<SYS_BASEDIR>");
    // BASEDIR leads to "/opt/finora/", whose last separator merges with the one before "media". In
    // the next check the name follows the symbol directly, and there the same separator is what
    // keeps folder and file apart.
    QCOMPARE(YRNFileName("<BASEDIR>/media/images/").asString(), std::string("/opt/finora/media/images/"));
    QCOMPARE(YRNFileName("<sys_basedir>VLMKonf.ini").asString(), std::string("/opt/finora/VLMKonf.ini"));
}

void TestYrnFileName::symbolNamesIgnoreCase()
{
    environment().setSymbol("CommonSettings", "/etc/x");
    QVERIFY(environment().hasSymbol("COMMONSETTINGS"));
    QCOMPARE(YRNFileName("<commonsettings>/a.ini").asString(), std::string("/etc/x/a.ini"));
    // Another spelling of the name replaces the existing value and does not add a second symbol.
    environment().setSymbol("COMMONSETTINGS", "/etc/y");
    QCOMPARE(environment().getSymbol("CommonSettings"), std::string("/etc/y"));
}

void TestYrnFileName::makeAbsPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("relative") << "rel/f" << true << "/opt/app/rel/f";
    QTest::newRow("absolute") << "/etc/f" << true << "/etc/f";
    // A drive letter counts as absolute on this platform too, so the base directory is not put in
    // front and the backslashes stay.
    QTest::newRow("drive form") << "C:\\Daten\\f" << true << "C:\\Daten\\f";
    QTest::newRow("symbol") << "<DOCS>/f" << true << "/home/u/Dokumente/f";
    // The symbol expands to "sub/f", which is still relative, so the base directory has to be
    // added after the expansion, not instead of it.
    QTest::newRow("relative symbol") << "<SUB>/f" << true << "/opt/app/sub/f";
    // On failure the stored text stays as it was, so the symbol is not lost and can still be
    // resolved once it is defined.
    QTest::newRow("undefined") << "<NONE>/f" << false << "<NONE>/f";
}

void TestYrnFileName::makeAbsPath()
{
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(QString, expected);
    environment().setBaseDir("/opt/app");
    environment().setSymbol("DOCS", "/home/u/Dokumente");
    environment().setSymbol("SUB", "sub");
    YRNFileName name(path.toStdString());
    QCOMPARE(name.makeAbsPath(true), result);
    // rawPath shows the stored text without expansion. asString would hide whether makeAbsPath
    // really replaced the symbol, and would be empty in the undefined row.
    QCOMPARE(QString::fromStdString(name.rawPath()), expected);
}

void TestYrnFileName::makeRelPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("below") << "/home/u/Dokumente/Steuer/a.vlm"
                           << "/home/u/Dokumente" << true << "Steuer/a.vlm";
    QTest::newRow("base with separator") << "/home/u/x"
                                         << "/home/u/" << true << "x";
    // The empty text is a success here, so callers have to go by the returned value and not by the
    // text.
    QTest::newRow("the base itself") << "/home/u"
                                     << "/home/u" << true << "";
    // "/home/user2" begins with the characters of "/home/u", but no separator follows them, so it
    // is a different folder. A mere comparison of prefixes would give "ser2/x".
    QTest::newRow("name prefix only") << "/home/user2/x"
                                      << "/home/u" << false << "/home/user2/x";
    QTest::newRow("elsewhere") << "/srv/x"
                               << "/home/u" << false << "/srv/x";
    QTest::newRow("base as symbol") << "/home/u/Dokumente/b.pdf"
                                    << "<DOCS>" << true << "b.pdf";
    // The root already ends with its separator, so only that one character is removed.
    QTest::newRow("root") << "/etc/x"
                          << "/" << true << "etc/x";
}

void TestYrnFileName::makeRelPath()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(bool, result);
    QFETCH(QString, expected);
    environment().setSymbol("DOCS", "/home/u/Dokumente");
    YRNFileName name;
    name.setFullPath(path.toStdString());
    QCOMPARE(name.makeRelPath(base.toStdString()), result);
    QCOMPARE(QString::fromStdString(name.asString()), expected);
}

void TestYrnFileName::addTrailingDirSeparator_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << "/opt/app"
                             << "/opt/app/";
    QTest::newRow("slash") << "/opt/app/"
                           << "/opt/app/";
    QTest::newRow("backslash") << "C:\\app\\"
                               << "C:\\app\\";
    // Empty text stays empty, since a separator added to it would name the root folder.
    QTest::newRow("empty") << ""
                           << "";
}

void TestYrnFileName::addTrailingDirSeparator()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(YRNFileName::addTrailingDirSeparator(text.toStdString())), expected);
}

void TestYrnFileName::existsAndIsDirOnUtf8FileSystem()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    // The folder is created under its UTF-8 name; the file name reaches it in code page 1252.
    QVERIFY(QDir(directory.path()).mkdir(QStringLiteral("Belege f\u00fcr 2025 \u20ac")));
    const std::string root = directory.path().toStdString();
    environment().setSymbol("ROOT", root);
    // FC and 80 are "ü" and the euro sign in code page 1252. The folder is found only if they are
    // converted to UTF-8 before the file system is asked.
    const YRNFileName folder("<ROOT>/Belege f\xFCr 2025 \x80");
    QVERIFY(folder.exists(false));
    QVERIFY(folder.isDir());
    QVERIFY(YRNFileName("<ROOT>/Belege f\xFCr 2025 \x80/").exists(false));
    QVERIFY(!YRNFileName("<ROOT>/Belege fuer 2025").exists(false));
    QVERIFY(!YRNFileName().exists(false));

    // The fresh environment has no base directory, so it names no folder until setBaseDir points
    // it to one that exists.
    QVERIFY(!environment().isDir());
    environment().setBaseDir(root);
    QVERIFY(environment().isDir());
}

void TestYrnFileName::environmentCopiesAreIndependent()
{
    environment().setSymbol("A", "/one");
    const YRNFileEnvironment copy = environment();
    environment().setSymbol("A", "/two");
    // The copy expands with its own symbols and does not fall back on the global ones, so it still
    // gives the value from before the change.
    QCOMPARE(copy.expandString("<A>/x"), std::string("/one/x"));
    QCOMPARE(environment().expandString("<A>/x"), std::string("/two/x"));
}

QTEST_GUILESS_MAIN(TestYrnFileName)
#include "tst_yrnfilename.moc"
