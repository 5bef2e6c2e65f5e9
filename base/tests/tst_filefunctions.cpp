/*
 * Checks the path, file and folder helpers of FileFunctions against real files in a throwaway
 * sandbox. Before a test or a data row runs, init() replaces the sandbox and clears the global
 * file environment, so a row can rely on the names it did not create being free. Tests with a
 * table read their row by column name, build the files it asks for, call the helper and compare
 * both its answer and what is left on disk. Many checks concern what must not happen: a link
 * followed, an old file damaged, a temporary file left behind.
 */
#include "crossplatformapi.h"
#include "filefunctions.h"
#include "filesizelimit.h"
#include "testsandbox.h"
#include "xmlfunctions.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTest>

#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test finds the private slots through the meta-object and runs them in the order of
// declaration. A slot whose name ends in _data fills the table of the test with the same name and
// is not a test of its own.
class TestFileFunctions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before a test function and again before each row of its table.
    void init();
    void existenceAndKind();
    void pathStringTests_data();
    void pathStringTests();
    void symbolsAndPathForms();
    void fileTimes();
    void takeCopyNumber_data();
    void takeCopyNumber();
    void uniqueDirectoryPath();
    void uniqueFilePath_data();
    void uniqueFilePath();
    void tempFilePathsAreCreatedExclusively();
    void readingAndWriting();
    void writersOnAFullDiskLeaveTheOldFile_data();
    void writersOnAFullDiskLeaveTheOldFile();
    void fileToReplace_data();
    void fileToReplace();
    void truncateToTail_data();
    void truncateToTail();
    void truncateToTailWritesNoForeignFile();
    void copyAndMoveDirectories();
    void removeDirectoryTreeRefusesRootsAndKeepsLinkTargets();
    void listingAndWriteTests();
    void fileNameCharacters();
    void pathAliases();

private:
    // Held by pointer so that it can be destroyed and built anew between tests; it is null until
    // the first init().
    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestFileFunctions::init()
{
    // The old sandbox gives the environment back before the new one takes it over.
    m_sandbox.reset();
    // A plain assignment would build the new sandbox first and destroy the old one afterwards, so
    // the old one's clean-up would come last and undo the new one's setup.
    m_sandbox = std::make_unique<TestSandbox>();
    // When this fails, Qt Test skips the test function, so the tests themselves need not check the
    // sandbox again.
    QVERIFY(m_sandbox->isValid());
    // The environment is one object for the whole process. Without this, the base directory and
    // the symbol DATEN set by symbolsAndPathForms() would still point into a sandbox that is gone.
    YRNFileName::getGlobalFileEnvironment() = YRNFileEnvironment();
}

void TestFileFunctions::existenceAndKind()
{
    QVERIFY(m_sandbox->makeDirectory("Daten"));
    QVERIFY(m_sandbox->writeFile("Daten/beleg.pdf", "x"));
    const QString folder = m_sandbox->filePath("Daten");
    // A folder is found with and without its trailing separator.
    QVERIFY(FileFunctions::exists(folder + "/"));
    QVERIFY(FileFunctions::exists(folder));
    QVERIFY(FileFunctions::exists("/"));
    QVERIFY(!FileFunctions::exists(""));
    QVERIFY(!FileFunctions::exists(folder + "/fehlt"));
    QVERIFY(FileFunctions::isDirectoryPath(folder));
    QVERIFY(!FileFunctions::isDirectoryPath(folder + "/beleg.pdf"));
    // A trailing separator is enough to make a path a directory path, even when nothing exists
    // there; a backslash counts as well. Without the separator the disk decides, so the same
    // missing "neu" is not a directory.
    QVERIFY(FileFunctions::isDirectoryPath(folder + "/neu/"));
    QVERIFY(FileFunctions::isDirectoryPath(folder + "\\neu\\"));
    QVERIFY(!FileFunctions::isDirectoryPath(folder + "/neu"));
    QCOMPARE(FileFunctions::fileSize(folder + "/beleg.pdf"), 1);
    // A missing file has size 0, so the size alone does not tell it from an empty file.
    QCOMPARE(FileFunctions::fileSize(folder + "/fehlt.pdf"), 0);
}

// These rows judge the text of the path only. Mind the doubled escapes: "\\\\server\\share" is the
// text \\server\share.
void TestFileFunctions::pathStringTests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("unc");
    QTest::addColumn<bool>("absolute");
    QTest::newRow("backslash UNC") << "\\\\server\\share" << true << true;
    QTest::newRow("slash UNC") << "//server/share" << true << true;
    // A single leading backslash is neither UNC nor absolute, whereas the single leading slash of
    // the POSIX row below makes a path absolute.
    QTest::newRow("one backslash") << "\\server" << false << false;
    QTest::newRow("drive") << "C:\\Daten" << false << true;
    QTest::newRow("POSIX") << "/x" << false << true;
    QTest::newRow("relative") << "Daten/x" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestFileFunctions::pathStringTests()
{
    QFETCH(QString, path);
    QFETCH(bool, unc);
    QFETCH(bool, absolute);
    QCOMPARE(FileFunctions::isUncPath(path), unc);
    QCOMPARE(FileFunctions::isAbsolutePath(path), absolute);
}

// Covers symbols in angle brackets and the conversions between relative, absolute and platform
// forms of a path.
void TestFileFunctions::symbolsAndPathForms()
{
    YRNFileEnvironment& environment = YRNFileName::getGlobalFileEnvironment();
    environment.setBaseDir(m_sandbox->root().toStdString());
    // The value contains another symbol, so it is resolved in two steps: DATEN to SYS_BASEDIR, and
    // that to the base directory set above. The environment takes single-byte text, in which \xFC
    // is the u umlaut; the file below is created under the Unicode name, so the lookup succeeds
    // only if the bytes are converted.
    environment.setSymbol("DATEN", "<SYS_BASEDIR>/Belege f\xFCr 2025");
    QVERIFY(m_sandbox->writeFile(QStringLiteral("Belege f\u00fcr 2025/a.pdf"), "x"));
    const QString folder = m_sandbox->filePath(QStringLiteral("Belege f\u00fcr 2025"));

    QVERIFY(FileFunctions::fileExists("<DATEN>/a.pdf"));
    QVERIFY(!FileFunctions::fileExists("<DATEN>/b.pdf"));
    // An unknown symbol gives a plain "not there" and no error.
    QVERIFY(!FileFunctions::fileExists("<FEHLT>/a.pdf"));
    // The ".." is resolved in the text: the folder "x" does not exist, yet "x/.." drops out.
    QCOMPARE(FileFunctions::resolvePath("<DATEN>/x/../a.pdf"), folder + "/a.pdf");
    QCOMPARE(FileFunctions::absolutePath("<DATEN>/a.pdf"), folder + "/a.pdf");
    // A relative path is completed with the base directory of the environment, here the sandbox
    // root.
    QCOMPARE(FileFunctions::absolutePath("rel/a.pdf"), m_sandbox->root() + "/rel/a.pdf");
    // The result loses the trailing separator. A path outside the given folder comes back
    // unchanged, and with an empty folder a relative path is made absolute instead.
    QCOMPARE(FileFunctions::makeRelativePath(folder + "/Sub/", folder), QStringLiteral("Sub"));
    QCOMPARE(FileFunctions::makeRelativePath("/elsewhere/x", folder), QStringLiteral("/elsewhere/x"));
    QCOMPARE(FileFunctions::makeRelativePath("rel/", ""), m_sandbox->root() + "/rel");
    QCOMPARE(FileFunctions::joinPath("/a/b/", "../c.txt"), QStringLiteral("/a/c.txt"));
    QCOMPARE(FileFunctions::toPlatformPath(QStringLiteral("f\u00fcr")), std::string("f\xC3\xBCr"));
    QString path = "C:/Daten/x";
    // Changes its argument in place, hence the separate variable.
    FileFunctions::toBackslashes(path);
    QCOMPARE(path, QStringLiteral("C:\\Daten\\x"));
    QCOMPARE(FileFunctions::currentDirectory(), QDir::currentPath());
    FileFunctions::changeDrive('d');
    QCOMPARE(FileFunctions::currentDirectory(), QDir::currentPath());
}

// Windows file times count steps of 100 nanoseconds, so 10000000 of them are one second. The first
// value is the start of Unix time and gives 0, the second is 10000000 higher and gives 1.
void TestFileFunctions::fileTimes()
{
    QCOMPARE(FileFunctions::fileTimeToUnixSeconds(116444736000000000LL), 0);
    QCOMPARE(FileFunctions::fileTimeToUnixSeconds(116444736010000000LL), 1);
    // This is 5000000 steps, half a second, before the start of Unix time. The division cuts
    // towards zero, so the result is 0 and not -1.
    QCOMPARE(FileFunctions::fileTimeToUnixSeconds(116444735995000000LL), 0);
    QVERIFY(m_sandbox->writeFile("t.txt", "x"));
    // The cast brings the result to the qint64 that toSecsSinceEpoch() returns, for the
    // comparison.
    QCOMPARE(qint64(FileFunctions::fileModificationTime(m_sandbox->filePath("t.txt"))),
        QFileInfo(m_sandbox->filePath("t.txt")).lastModified().toSecsSinceEpoch());
    // A missing file answers 0, which reads like the very start of Unix time; callers have to
    // treat 0 as "no time".
    QCOMPARE(FileFunctions::fileModificationTime(m_sandbox->filePath("fehlt.txt")), 0u);
}

// "number" is the value returned, "rest" is what the call leaves in the name passed to it.
void TestFileFunctions::takeCopyNumber_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("rest");
    QTest::newRow("number") << "Brief (12)" << 12 << "Brief";
    // Empty parentheses are cut off as a suffix without a number, while "(x)" below stays in the
    // name. Both return 0, so 0 does not tell whether something was cut.
    QTest::newRow("no digits") << "Brief ()" << 0 << "Brief";
    QTest::newRow("not a number") << "Brief (x)" << 0 << "Brief (x)";
    // The blank before the parenthesis belongs to the suffix; without it the name is left alone.
    QTest::newRow("no blank") << "Brief(3)" << 0 << "Brief(3)";
    QTest::newRow("plain") << "Brief" << 0 << "Brief";
}

void TestFileFunctions::takeCopyNumber()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, rest);
    // The call shortens "name", so the comparison with "rest" has to come after it.
    QCOMPARE(FileFunctions::takeCopyNumber(name), number);
    QCOMPARE(name, rest);
    // copySuffix() is the counterpart: it writes the same form, blank included, that
    // takeCopyNumber() reads. Number 0 stands for the original and gets no suffix.
    QCOMPARE(FileFunctions::copySuffix(0), QString());
    QCOMPARE(FileFunctions::copySuffix(3), QStringLiteral(" (3)"));
}

// A folder gets its number as " (n)", unlike the "_n" that uniqueFilePath() gives a file.
void TestFileFunctions::uniqueDirectoryPath()
{
    for (const char* folder : { "Belege", "Belege (1)", "Akten (3)" })
        QVERIFY(m_sandbox->makeDirectory(folder));
    // "Belege" and "Belege (1)" are taken, so the first free number is 2. A trailing separator on
    // the input makes no difference and is not in the result.
    QCOMPARE(FileFunctions::uniqueDirectoryPath(m_sandbox->filePath("Belege")), m_sandbox->filePath("Belege (2)"));
    QCOMPARE(FileFunctions::uniqueDirectoryPath(m_sandbox->filePath("Belege/")), m_sandbox->filePath("Belege (2)"));
    // A number already in the name is counted on from: (3) leads to (4), although "Akten" and
    // "Akten (1)" are free.
    QCOMPARE(FileFunctions::uniqueDirectoryPath(m_sandbox->filePath("Akten (3)")), m_sandbox->filePath("Akten (4)"));
    // A free path comes back unchanged, without a number.
    QCOMPARE(FileFunctions::uniqueDirectoryPath(m_sandbox->filePath("Neu")), m_sandbox->filePath("Neu"));
}

// "existing" lists the files made beforehand; "path" and "expected" are names below the sandbox as
// well.
void TestFileFunctions::uniqueFilePath_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << "x.pdf"
                          << "x.pdf";
    QTest::newRow("first number") << QStringList { "x.pdf" } << "x.pdf"
                                  << "x_1.pdf";
    // A counter at the end of the name is raised, 7 to 8, and not extended to "x_7_1", even though
    // the lower numbers are free.
    QTest::newRow("counts on") << QStringList { "x_7.pdf" } << "x_7.pdf"
                               << "x_8.pdf";
    QTest::newRow("skips taken") << QStringList { "x.pdf", "x_1.pdf", "x_2.pdf" } << "x.pdf"
                                 << "x_3.pdf";
    // What follows the underscore is not a number, so the whole name is kept and a counter is
    // added.
    QTest::newRow("underscore in the name") << QStringList { "mein_beleg.pdf" } << "mein_beleg.pdf"
                                            << "mein_beleg_1.pdf";
    QTest::newRow("no suffix") << QStringList { "x" } << "x"
                               << "x_1";
    // Nothing would be left before the underscore, so the 5 is part of the name and no counter.
    QTest::newRow("leading underscore") << QStringList { "_5.pdf" } << "_5.pdf"
                                        << "_5_1.pdf";
    // Digits that are too large for a counter are taken as part of the name. Counting on would
    // turn the date 20250312 into 20250313 and so change the meaning of the name.
    QTest::newRow("date in the name") << QStringList { "Beleg_20250312.pdf" } << "Beleg_20250312.pdf"
                                      << "Beleg_20250312_1.pdf";
    // 31999 is not raised to 32000; a new counter starts behind it.
    QTest::newRow("last counter taken") << QStringList { "x_31999.pdf" } << "x_31999.pdf"
                                        << "x_31999_1.pdf";
    // The 24 digits do not fit into a 64-bit integer either. They must be treated as text and must
    // not overflow into some other number.
    QTest::newRow("too long for a number")
        << QStringList { "x_123456789012345678901234.pdf" } << "x_123456789012345678901234.pdf"
        << "x_123456789012345678901234_1.pdf";
}

void TestFileFunctions::uniqueFilePath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    for (const QString& name : existing)
        QVERIFY(m_sandbox->writeFile(name, "x"));
    QCOMPARE(FileFunctions::uniqueFilePath(m_sandbox->filePath(path)), m_sandbox->filePath(expected));
}

// tempFilePath() creates the file it names, so that a name once given out is taken for the next
// caller.
void TestFileFunctions::tempFilePathsAreCreatedExclusively()
{
    // The file exists with size 0 right after the call, and therefore the same request below gets
    // "bericht_1.tmp".
    const QString first = FileFunctions::tempFilePath("bericht.tmp");
    QCOMPARE(first, m_sandbox->tempPath() + "/bericht.tmp");
    QVERIFY(QFile::exists(first));
    QCOMPARE(QFileInfo(first).size(), 0);
    QCOMPARE(FileFunctions::tempFilePath("bericht.tmp"), m_sandbox->tempPath() + "/bericht_1.tmp");

    // A link planted under the expected name is neither used nor written through.
    QVERIFY(m_sandbox->writeFile("ziel.txt", "bleibt"));
    QVERIFY(QFile::link(m_sandbox->filePath("ziel.txt"), m_sandbox->tempPath() + "/export.tmp"));
    // This link leads to a file that does not exist, so QFile::exists() on it is false. A search
    // that only asked for existence would take the name as free, and writing to it would create
    // "fehlt.txt".
    QVERIFY(QFile::link(m_sandbox->filePath("fehlt.txt"), m_sandbox->tempPath() + "/export_1.tmp"));
    const QString next = FileFunctions::tempFilePath("export.tmp");
    // Both "export.tmp" and "export_1.tmp" are links, so number 2 is the first name that can be
    // created.
    QCOMPARE(next, m_sandbox->tempPath() + "/export_2.tmp");
    QVERIFY(FileFunctions::writeFile(next, "neu"));
    QCOMPARE(m_sandbox->readFile("ziel.txt"), QByteArray("bleibt"));
    QVERIFY(!QFile::exists(m_sandbox->filePath("fehlt.txt")));

    const QString generated = FileFunctions::tempFilePath();
    // Without a wanted name the file is named by digits, with a counter behind an underscore if
    // that name is taken.
    QVERIFY(QRegularExpression("/\\d+(_\\d+)?\\.tmp$").match(generated).hasMatch());
    QVERIFY(generated.startsWith(m_sandbox->tempPath()));
    // A UUID in braces: 36 characters, the hexadecimal digits and their hyphens.
    QVERIFY(QRegularExpression("/\\{[0-9a-f-]{36}\\}\\.tmp$").match(FileFunctions::uuidTempFilePath()).hasMatch());
}

// Text goes through an 8-bit encoding on its way to disk, while writeFile() and readFile() pass
// the bytes as they are.
void TestFileFunctions::readingAndWriting()
{
    const QString path = m_sandbox->filePath("text.txt");
    QVERIFY(FileFunctions::writeTextFile(path, QStringLiteral("f\u00fcr \u20ac")));
    QCOMPARE(FileFunctions::readFile(path), QByteArray("f\xFCr \x80"));
    QCOMPARE(FileFunctions::readTextFile(path), QStringLiteral("f\u00fcr \u20ac"));
    // The length is given because the array would otherwise end at the zero byte: 3 letters, the
    // zero and 4 letters make 8.
    QVERIFY(FileFunctions::writeFile(path, QByteArray("vor\0nach", 8)));
    // Reading as text stops at the first zero byte, so "nach" is dropped.
    QCOMPARE(FileFunctions::readTextFile(path), QStringLiteral("vor"));
    // Writing nothing is a success and leaves an empty file. Reading that file gives the same
    // empty result as reading a missing one.
    QVERIFY(FileFunctions::writeFile(path, QByteArray()));
    QCOMPARE(FileFunctions::readTextFile(path), QString());
    QCOMPARE(FileFunctions::readFile(m_sandbox->filePath("fehlt.txt")), QByteArray());
    // A folder that is a file cannot take anything.
    QVERIFY(!FileFunctions::writeFile(path + "/unter.txt", "x"));
    QVERIFY(FileFunctions::removeFile(path));
    // Removing a file that is no longer there reports failure, unlike removeDirectoryTree() for a
    // missing folder.
    QVERIFY(!FileFunctions::removeFile(path));
    QVERIFY(FileFunctions::makePath(m_sandbox->filePath("a/b/c")));
    QVERIFY(QFileInfo(m_sandbox->filePath("a/b/c")).isDir());
}

// "writer" chooses the branch of the lambda in the test, and "size" is the number of bytes it has
// to store. Both sizes used are well above the limit of 16 set there.
void TestFileFunctions::writersOnAFullDiskLeaveTheOldFile_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("size");
    // A few bytes wait in the file's buffer until the last flush; more than the buffer holds are
    // written at once.
    QTest::newRow("file, a few bytes") << QStringLiteral("file") << 76;
    QTest::newRow("file, more than a buffer") << QStringLiteral("file") << 100000;
    QTest::newRow("text file") << QStringLiteral("text") << 76;
    QTest::newRow("profile file") << QStringLiteral("profile") << 76;
    QTest::newRow("xml document") << QStringLiteral("xml") << 76;
}

// A writer that fails half way must leave the old file complete, so it may not empty or overwrite
// that file before the new content is safely stored.
void TestFileFunctions::writersOnAFullDiskLeaveTheOldFile()
{
    QFETCH(QString, writer);
    QFETCH(int, size);
    // These are 12 bytes, so the old file itself fits under the limit of 16 and only the new
    // content exceeds it.
    const QByteArray old("[Alt]\r\nk=1\r\n");
    QVERIFY(m_sandbox->makeDirectory("voll"));
    QVERIFY(m_sandbox->writeFile("voll/datei", old));
    const QString path = m_sandbox->filePath("voll/datei");
    const QByteArray bytes(size, 'x');
    QString error;
    // The same write runs twice, first under the limit and then without it. Everything is captured
    // by reference, so the error text of the XML writer arrives in "error".
    const auto write = [&]() {
        if (writer == QLatin1String("file"))
            return FileFunctions::writeFile(path, bytes);
        if (writer == QLatin1String("text"))
            return FileFunctions::writeTextFile(path, QString::fromLatin1(bytes));
        if (writer == QLatin1String("profile"))
            return CrossPlatformApi::writeProfileString("Neu", "k", bytes.constData(), path.toUtf8().constData()) != 0;
        QDomDocument document;
        // The bytes become the name of the root element. A run of "x" is a valid name, and the
        // final check can find it again in the saved file.
        document.appendChild(document.createElement(QString::fromLatin1(bytes)));
        return FileFunctions::saveXmlDocument(path, document, error);
    };
    bool written = true;
    {
        // The limit holds while this object lives. The block ends it before the results are
        // compared and before the second write, which has to succeed.
        FileSizeLimit fullDisk(16);
        QVERIFY(fullDisk.isActive());
        written = write();
    }
    QVERIFY(!written);
    // The other writers give no text, only success or failure.
    if (writer == QLatin1String("xml")) {
        // The reason is the write, not the opening.
        QCOMPARE(
            error, QStringLiteral("Datei kann nicht geschrieben werden, z.B. weil der Datenträger voll ist: ") + path);
    }
    QCOMPARE(m_sandbox->readFile("voll/datei"), old);
    // Nothing may lie beside the old file, so a half-written temporary file has to be cleaned up;
    // QDir::Hidden also shows names that begin with a dot.
    QCOMPARE(QDir(m_sandbox->filePath("voll")).entryList(QDir::Files | QDir::Hidden), QStringList { "datei" });
    // With room again the same write goes through.
    QVERIFY(write());
    QVERIFY(m_sandbox->readFile("voll/datei").contains(bytes));
}

// Which existing or future file a save really has to replace when links are on the way.
void TestFileFunctions::fileToReplace_data()
{
    // The sandbox holds the folders "ordner" (with the file "datei.rtf" and the folder "unten") and
    // "geteilt" (sticky and writable by all, as /tmp is). Each link is "path -> text"; a text that
    // begins with "/" names its file from the sandbox. The answer is the file the name leads to,
    // below the sandbox, or empty when the name may not be written.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("links");
    // The links belong to another user (only root can give them away).
    QTest::addColumn<bool>("linksOfOther");
    QTest::addColumn<QString>("answer");
    QTest::newRow("new file") << "neu.rtf" << QStringList() << false << "neu.rtf";
    QTest::newRow("file") << "ordner/datei.rtf" << QStringList() << false << "ordner/datei.rtf";
    QTest::newRow("link to a file") << "v.rtf" << QStringList { "v.rtf -> ordner/datei.rtf" } << false
                                    << "ordner/datei.rtf";
    QTest::newRow("absolute link") << "v.rtf" << QStringList { "v.rtf -> /ordner/datei.rtf" } << false
                                   << "ordner/datei.rtf";
    QTest::newRow("link to nothing yet") << "v.rtf" << QStringList { "v.rtf -> ordner/neu.rtf" } << false
                                         << "ordner/neu.rtf";
    // The folder behind the link is missing. The rest of the path is still appended to the link's
    // target, so the answer is "fehlt/unter/neu.rtf".
    QTest::newRow("link to a folder that is not there")
        << "v/unter/neu.rtf" << QStringList { "v -> fehlt" } << false << "fehlt/unter/neu.rtf";
    QTest::newRow("link to a link") << "a.rtf" << QStringList { "a.rtf -> b.rtf", "b.rtf -> ordner/datei.rtf" } << false
                                    << "ordner/datei.rtf";
    // The link has to be followed before the "..": "v" leads to "ordner/unten", whose parent is
    // "ordner". Shortening the text "v/.." first would give "datei.rtf" in the sandbox root, a
    // different file.
    QTest::newRow("up from a linked folder")
        << "v/../datei.rtf" << QStringList { "v -> ordner/unten" } << false << "ordner/datei.rtf";
    QTest::newRow("folder") << "ordner" << QStringList() << false << QString();
    // The trailing separator names a folder even though none exists, and a folder cannot be
    // replaced by a file.
    QTest::newRow("name of a folder") << "neu/" << QStringList() << false << QString();
    QTest::newRow("link to a folder") << "v.rtf" << QStringList { "v.rtf -> ordner" } << false << QString();
    QTest::newRow("link to itself") << "v.rtf" << QStringList { "v.rtf -> v.rtf" } << false << QString();
    // Following the links must come to an end: a loop is answered with the empty string.
    QTest::newRow("links in a loop") << "a.rtf" << QStringList { "a.rtf -> b.rtf", "b.rtf -> a.rtf" } << false
                                     << QString();
    // A relative link text counts from the folder the link lies in, hence the "..".
    QTest::newRow("own link in a shared folder")
        << "geteilt/v.rtf" << QStringList { "geteilt/v.rtf -> ../ordner/datei.rtf" } << false << "ordner/datei.rtf";
    QTest::newRow("link of another user in a shared folder")
        << "geteilt/v.rtf" << QStringList { "geteilt/v.rtf -> ../ordner/datei.rtf" } << true << QString();
    // Here the foreign link is a folder in the middle of the path and not the last name, so the
    // owner has to be checked at every step.
    QTest::newRow("folder link of another user in a shared folder")
        << "geteilt/ablage/datei.rtf" << QStringList { "geteilt/ablage -> ../ordner" } << true << QString();
    // The first link is our own and lies in an ordinary folder. The refusal comes from the second
    // one, which is reached only by following the first.
    QTest::newRow("own link through a link of another user in a shared folder")
        << "v.rtf" << QStringList { "v.rtf -> geteilt/ablage/datei.rtf", "geteilt/ablage -> ../ordner" } << true
        << QString();
    // The owner matters only in a folder that is sticky and writable by all; in "ordner" the same
    // foreign link is followed.
    QTest::newRow("link of another user in a folder not writable by all")
        << "ordner/v.rtf" << QStringList { "ordner/v.rtf -> datei.rtf" } << true << "ordner/datei.rtf";
}

void TestFileFunctions::fileToReplace()
{
    QFETCH(QString, name);
    QFETCH(QStringList, links);
    QFETCH(bool, linksOfOther);
    QFETCH(QString, answer);
    // Handing a link to another user needs root rights, so without them these rows are skipped and
    // not failed.
    if (linksOfOther && ::geteuid() != 0)
        QSKIP("Only root can give a link to another user");
    // The owner only has to differ from root, who runs these rows. The fixed number serves systems
    // without an account of this name.
    const passwd* nobody = ::getpwnam("nobody");
    const uid_t other = nobody ? nobody->pw_uid : 65534;
    // The answer names the file as the system reaches it.
    const QString root = QFileInfo(m_sandbox->root()).canonicalFilePath();
    QVERIFY(m_sandbox->writeFile("ordner/datei.rtf", "x") && m_sandbox->makeDirectory("ordner/unten")
        && m_sandbox->makeDirectory("geteilt"));
    // A mode given when a folder is created is cut by the process's umask; chmod() sets all the
    // bits, the sticky one included.
    QVERIFY(::chmod(QFile::encodeName(root + "/geteilt").constData(), 01777) == 0);
    for (const QString& link : std::as_const(links)) {
        const QString path = root + '/' + link.section(" -> ", 0, 0);
        QString text = link.section(" -> ", 1);
        // A text that begins with "/" would lead to the root of the real file system, so it is
        // moved below the sandbox.
        if (text.startsWith('/'))
            text.prepend(root);
        // The text is stored as it stands and its target need not exist. This allows links to
        // nothing, links to themselves, and "a.rtf -> b.rtf" before "b.rtf" is made.
        QVERIFY(::symlink(QFile::encodeName(text).constData(), QFile::encodeName(path).constData()) == 0);
        // lchown() changes the link itself, where chown() would follow it to the target. The group
        // value -1 leaves the group as it is.
        if (linksOfOther)
            QVERIFY(::lchown(QFile::encodeName(path).constData(), other, gid_t(-1)) == 0);
    }
    // An empty answer stands for a refusal and must not be joined with the root, which would name
    // the sandbox itself.
    QCOMPARE(FileFunctions::fileToReplace(root + '/' + name), answer.isEmpty() ? QString() : root + '/' + answer);
}

// The test keeps the last 1000 bytes in all rows; 999 bytes are just below that and stay as they
// are.
void TestFileFunctions::truncateToTail_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("mark");
    QTest::addColumn<QByteArray>("expectedStart");
    QTest::addColumn<int>("expectedSize");
    QTest::newRow("below the limit") << 999 << false << QByteArray("line 0000") << 999;
    // Any content starts with an empty array, so this row rests on the size of 1000 and on the
    // comparison with the end of the content.
    QTest::newRow("keeps the tail") << 1500 << false << QByteArray() << 1000;
    // A size of 0 switches the size check off. The test compares the whole content of this row
    // instead: 6 bytes of mark and 990 bytes of tail.
    QTest::newRow("marked") << 1500 << true << QByteArray("[...]\nline ") << 0;
}

void TestFileFunctions::truncateToTail()
{
    QFETCH(int, size);
    QFETCH(bool, mark);
    QFETCH(QByteArray, expectedStart);
    QFETCH(int, expectedSize);
    QByteArray content;
    // "line ", four digits and the line break make 10 bytes, so 1500 bytes are exactly 150 lines.
    for (int line = 0; content.size() < size; ++line)
        content += QByteArray("line ") + QByteArray::number(line).rightJustified(4, '0') + '\n';
    // Matters for 999 bytes: the loop stops at 1000, and the last line break is cut off.
    content.truncate(size);
    QVERIFY(m_sandbox->writeFile("log.txt", content));
    FileFunctions::truncateToTail(m_sandbox->filePath("log.txt"), 1000, 0, mark);
    const QByteArray kept = m_sandbox->readFile("log.txt");
    QVERIFY(kept.startsWith(expectedStart));
    if (expectedSize > 0)
        QCOMPARE(kept.size(), expectedSize);
    if (!mark) {
        QVERIFY(content.endsWith(kept));
    } else {
        // The mark line, then the tail from the line after the one the last 1000 bytes begin in
        // (lines are 10 bytes long, the tail begins at byte 500).
        QCOMPARE(kept, "[...]\n" + content.mid(510));
    }
    // The shortened copy is built under this name and has to be gone afterwards.
    QVERIFY(!QFile::exists(m_sandbox->filePath("log.txt.tmp")));
}

void TestFileFunctions::truncateToTailWritesNoForeignFile()
{
    // A link put under the name of the shortened copy is neither followed nor kept, and the
    // shortened file keeps the original's permissions.
    QVERIFY(m_sandbox->writeFile("fremd.txt", "bleibt"));
    QVERIFY(m_sandbox->writeFile("log.txt", QByteArray(1500, 'x')));
    const QString log = m_sandbox->filePath("log.txt");
    // Owner-only rights differ from what a newly created file usually gets, so a copy that did not
    // take them over would show.
    QVERIFY(QFile::setPermissions(log, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // Read back from the file, because Qt also reports the flags for the current user, which were
    // not in the call above.
    const QFileDevice::Permissions permissions = QFile::permissions(log);
    QVERIFY(QFile::link(m_sandbox->filePath("fremd.txt"), log + ".tmp"));
    FileFunctions::truncateToTail(log, 1000, 0, false);
    QCOMPARE(m_sandbox->readFile("fremd.txt"), QByteArray("bleibt"));
    // Without the mark the cut is made at the exact byte, so 1000 bytes remain although there is
    // no line break to begin after.
    QCOMPARE(m_sandbox->readFile("log.txt"), QByteArray(1000, 'x'));
    QCOMPARE(QFile::permissions(log), permissions);
    // exists() looks through a link at its target, so the link itself is asked for separately.
    QVERIFY(!QFileInfo(log + ".tmp").isSymLink());
    QVERIFY(!QFile::exists(log + ".tmp"));
}

// The results seen here are 0 for done, 2 for a failed or refused copy, 3 for a missing source and
// 4 for a target that is already there when the last argument is true.
void TestFileFunctions::copyAndMoveDirectories()
{
    QVERIFY(m_sandbox->writeFile("quelle/a.txt", "a"));
    QVERIFY(m_sandbox->writeFile("quelle/unter/b.txt", "b"));
    const QString source = m_sandbox->filePath("quelle");
    QCOMPARE(FileFunctions::copyDirectory(m_sandbox->filePath("fehlt"), m_sandbox->filePath("z"), false), 3);
    QVERIFY(m_sandbox->writeFile("voll/x.txt", "x"));
    // With true the existing target is refused at once. With false, as in the third copy below,
    // the copy goes into the existing folder and fails at the files already there.
    QCOMPARE(FileFunctions::copyDirectory(source, m_sandbox->filePath("voll"), true), 4);
    QCOMPARE(FileFunctions::copyDirectory(source, m_sandbox->filePath("kopie"), true), 0);
    QCOMPARE(m_sandbox->readFile("kopie/unter/b.txt"), QByteArray("b"));
    // Existing files are not overwritten: the copy reports an error.
    QCOMPARE(FileFunctions::copyDirectory(source, m_sandbox->filePath("kopie"), false), 2);
    // A target below a file cannot be made.
    QVERIFY(m_sandbox->writeFile("datei", "x"));
    QCOMPARE(FileFunctions::moveDirectory(source, m_sandbox->filePath("datei/ziel"), true), 2);
    // A move that fails must not have removed anything from the source.
    QVERIFY(QFile::exists(source + "/a.txt"));

    // A target inside the source (also reached through a link) would copy the copy again: refused
    // before anything is made.
    QVERIFY(QFile::link(source, m_sandbox->filePath("verweis")));
    // Three ways to name such a target: a new folder below the source, the source itself with a
    // separator, and a path that shows its place only once the link is resolved.
    for (const QString& inside : { source + "/unter/kopie", source + "/", m_sandbox->filePath("verweis/kopie") }) {
        QCOMPARE(FileFunctions::copyDirectory(source, inside, false), 2);
        QCOMPARE(FileFunctions::moveDirectory(source, inside, false), 2);
    }
    QCOMPARE(QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({ "a.txt", "unter" }));
    QCOMPARE(QDir(source + "/unter").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { "b.txt" });
    // "quelle2" begins with the same letters as "quelle" but is not inside it, so the comparison
    // has to respect whole folder names.
    QCOMPARE(FileFunctions::copyDirectory(source, m_sandbox->filePath("quelle2"), true), 0);

    QCOMPARE(FileFunctions::moveDirectory(source, m_sandbox->filePath("verschoben"), true), 0);
    QVERIFY(!QFile::exists(source));
    QCOMPARE(m_sandbox->readFile("verschoben/unter/b.txt"), QByteArray("b"));
}

// Deleting a tree is final, so paths at or directly below a root and the home folder are refused
// whatever way they are written.
void TestFileFunctions::removeDirectoryTreeRefusesRootsAndKeepsLinkTargets()
{
    // The missing folder directly below the root is refused for its place alone. The home folder
    // comes in three spellings, the last of which shows only after the ".." is resolved.
    for (const QString& refused :
        { QStringLiteral("/"), QStringLiteral("C:\\"), QStringLiteral("/tmp"), QStringLiteral("/finora-gibt-es-nicht"),
            m_sandbox->home(), m_sandbox->home() + "/", m_sandbox->home() + "/../home", QString() })
        QVERIFY2(!FileFunctions::removeDirectoryTree(refused), qPrintable(refused));
    QVERIFY(QFileInfo::exists(m_sandbox->home()));

    QVERIFY(m_sandbox->writeFile("draussen/wichtig.txt", "x"));
    QVERIFY(m_sandbox->writeFile("baum/a/b.txt", "x"));
    // The link inside the tree leads to a folder outside it. Only the link may be deleted; walking
    // into it would delete "wichtig.txt".
    QVERIFY(QFile::link(m_sandbox->filePath("draussen"), m_sandbox->filePath("baum/a/verweis")));
    QVERIFY(FileFunctions::removeDirectoryTree(m_sandbox->filePath("baum")));
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath("baum")));
    QVERIFY(QFile::exists(m_sandbox->filePath("draussen/wichtig.txt")));
    // The tree is already gone, and that counts as success.
    QVERIFY(FileFunctions::removeDirectoryTree(m_sandbox->filePath("baum")));

    // A path that leads through a link to a root is refused as well.
    QVERIFY(QFile::link("/", m_sandbox->filePath("wurzel")));
    // The text looks like a folder deep in the sandbox, but the link leads to "/", so the real
    // path is /tmp.
    QVERIFY(!FileFunctions::removeDirectoryTree(m_sandbox->filePath("wurzel/tmp")));
}

void TestFileFunctions::listingAndWriteTests()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("liste/f\u00fcr.txt"), "x"));
    // A name without a dot, which the pattern "*.*" has to find too, as it does on Windows.
    QVERIFY(m_sandbox->writeFile("liste/README", "x"));
    // The entry shows what happens to a list that is passed in: a failed call leaves it alone, a
    // successful one replaces its content.
    QStringList names { "unverändert" };
    QVERIFY(!FileFunctions::listDirectory(m_sandbox->filePath("liste/README"), "*.*", names));
    QCOMPARE(names, QStringList { "unverändert" });
    QVERIFY(FileFunctions::listDirectory(m_sandbox->filePath("liste"), "*.*", names));
    // The order of the listing is not relied on. After sorting, the capital R comes before the
    // small f.
    names.sort();
    QCOMPARE(names, QStringList({ "README", QStringLiteral("f\u00fcr.txt") }));

    QCOMPARE(FileFunctions::isWritableDirectoryTemp(m_sandbox->filePath("fehlt")), 0);
    QCOMPARE(FileFunctions::isWritableDirectoryTemp(m_sandbox->filePath("liste/README")), 0);
    QCOMPARE(FileFunctions::isWritableDirectoryTemp(m_sandbox->filePath("liste")), 3);
    // The write test leaves no file of its own behind: there are still the two from above.
    QCOMPARE(QDir(m_sandbox->filePath("liste")).entryList(QDir::Files).size(), 2);
}

void TestFileFunctions::fileNameCharacters()
{
    // Each forbidden character becomes one underscore, but the line break stays.
    // replaceInvalidChars() below differs in this and replaces carriage return and line feed one
    // by one.
    QCOMPARE(FileFunctions::sanitizeFileName("a/b:c*d?e\"f<g>h\\i|j\nk"), QStringLiteral("a_b_c_d_e_f_g_h_i_j\nk"));
    QCOMPARE(FileFunctions::replaceInvalidChars("a<b", '-'), QStringLiteral("a-b"));
    QCOMPARE(FileFunctions::replaceInvalidChars("a\r\nb|c", '_'), QStringLiteral("a__b_c"));
    // Blanks, dots and umlauts are allowed in file names.
    QVERIFY(FileFunctions::hasNoInvalidChars(QStringLiteral("Beleg 2025 f\u00fcr M\u00fcller.pdf")));
    for (const char* text : { "a?b", "a:b", "a/b", "a\\b", "a\nb", "a*b", "a\"b" })
        QVERIFY2(!FileFunctions::hasNoInvalidChars(text), text);
}

// An alias shows a long folder path under a short name, and only where the path begins with that
// folder.
void TestFileFunctions::pathAliases()
{
    const QString documents = m_sandbox->home() + "/Dokumente";
    FileFunctions::registerPathAlias(documents, "Dokumente");
    // Every path begins with an empty text, so this alias must have no effect; otherwise
    // "/srv/a.pdf" below would change as well.
    FileFunctions::registerPathAlias("", "leer");
    QCOMPARE(FileFunctions::applyPathAliases(documents + "/Steuer/a.pdf"), QStringLiteral("Dokumente/Steuer/a.pdf"));
    QCOMPARE(FileFunctions::applyPathAliases(documents), QStringLiteral("Dokumente"));
    // The folder appears in the middle of the path here, so it is not replaced.
    QCOMPARE(FileFunctions::applyPathAliases("/sicherung" + documents + "/a.pdf"), "/sicherung" + documents + "/a.pdf");
    // "Dokumente2" only shares its first letters with the folder; a match has to end at a
    // separator or at the end of the path.
    QCOMPARE(FileFunctions::applyPathAliases(documents + "2/a.pdf"), documents + "2/a.pdf");
    QCOMPARE(FileFunctions::applyPathAliases("/srv/a.pdf"), QStringLiteral("/srv/a.pdf"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestFileFunctions)
#include "tst_filefunctions.moc"
