/*
 * Checks FilePathParts, which splits a path into drive, folder, base name and suffix and puts it
 * together again, and the FileFunctions helpers that take such a record. Windows and UNC paths are
 * tested as text alone, while POSIX paths often use real files in a sandbox, because an existing
 * folder is split differently from a missing name. A record keeps the path as given until a part
 * is changed; then the full path is rebuilt from the parts. init() makes a new sandbox and notes
 * the current directory, and cleanup() returns to it.
 */
#include "filefunctions.h"
#include "filepathparts.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QTest>

// The slots run in the order of declaration, with init() and cleanup() around a test function or,
// where there is a table, around each of its rows.
class TestFilePathParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void splitsExistingFile();
    void splitsStrings_data();
    void splitsStrings();
    void changingPartsRebuilds();
    void parentDirectory_data();
    void parentDirectory();
    void freeVariantsAndCopies();
    void makeAbsolute_data();
    void makeAbsolute();
    void createUniqueSubdirectory();
    void writableDirectory();
    void changeCurrentDirectory();
    void removeDirectoryRecursiveKeepsLinkTargets();
    void shortenPath();

private:
    // Replaced by init(); the last sandbox goes with the test object.
    std::unique_ptr<TestSandbox> m_sandbox;
    // The process's current directory before the test, kept because changeCurrentDirectory() moves
    // it into the sandbox.
    QString m_previousDirectory;
};

void TestFilePathParts::init()
{
    // The old sandbox has to be gone before the new one is built; assigning alone would destroy it
    // only afterwards.
    m_sandbox.reset();
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_previousDirectory = QDir::currentPath();
}

// Runs after failed tests too. The current directory belongs to the whole process, and the next
// init() deletes the sandbox it may lie in.
void TestFilePathParts::cleanup()
{
    QDir::setCurrent(m_previousDirectory);
}

void TestFilePathParts::splitsExistingFile()
{
    QVERIFY(m_sandbox->writeFile("Daten/beleg.pdf", "x"));
    const FilePathParts parts(m_sandbox->filePath("Daten/beleg.pdf"));
    // A POSIX path has no drive, and asking with true adds nothing to the empty text.
    QCOMPARE(parts.drive(true), QString());
    // The folder is kept without its trailing separator; withTrailingSeparator() below adds it for
    // joining.
    QCOMPARE(parts.directory(), m_sandbox->filePath("Daten"));
    QCOMPARE(parts.baseName(), QStringLiteral("beleg"));
    // The argument decides whether the dot is part of the answer.
    QCOMPARE(parts.suffix(false), QStringLiteral("pdf"));
    QCOMPARE(parts.suffix(true), QStringLiteral(".pdf"));
    QCOMPARE(parts.fileName(), QStringLiteral("beleg.pdf"));
    QCOMPARE(FileFunctions::withTrailingSeparator(parts), m_sandbox->filePath("Daten") + "/");

    // An existing folder without separator is a directory record.
    const FilePathParts folder(m_sandbox->filePath("Daten"));
    QCOMPARE(folder.directory(), m_sandbox->filePath("Daten"));
    // The disk decides here: "Daten" exists as a folder, so it is not taken for a file name. The
    // missing "/fehlt/a.txt" in the table below is split into folder and file.
    QCOMPARE(folder.fileName(), QString());
}

// "trailing" is the drive and folder with a closing separator. These paths are not expected to
// exist, so the text alone decides.
void TestFilePathParts::splitsStrings_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("trailing");
    // A drive makes it a Windows path: the parts come out with backslashes although the input has
    // slashes.
    QTest::newRow("drive with slashes") << "C:/Daten/beleg.pdf"
                                        << "C"
                                        << "\\Daten"
                                        << "beleg.pdf"
                                        << "C:\\Daten\\";
    QTest::newRow("drive with backslashes") << "D:\\A\\b.tar.gz"
                                            << "D"
                                            << "\\A"
                                            << "b.tar.gz"
                                            << "D:\\A\\";
    // The server and the share belong to the folder, and the drive stays empty.
    QTest::newRow("UNC") << "\\\\server\\share\\x.txt"
                         << ""
                         << "\\\\server\\share"
                         << "x.txt"
                         << "\\\\server\\share\\";
    // The closing separator marks a folder that does not exist, so the file name is empty and
    // "neu" goes to the folder.
    QTest::newRow("missing folder with separator") << "/fehlt/neu/"
                                                   << ""
                                                   << "/fehlt/neu"
                                                   << ""
                                                   << "/fehlt/neu/";
    QTest::newRow("missing folder Windows form") << "C:\\neu\\sub\\"
                                                 << "C"
                                                 << "\\neu\\sub"
                                                 << ""
                                                 << "C:\\neu\\sub\\";
    QTest::newRow("missing POSIX file") << "/fehlt/a.txt"
                                        << ""
                                        << "/fehlt"
                                        << "a.txt"
                                        << "/fehlt/";
    // A colon is an ordinary character in POSIX folder names (mounted network shares hold one).
    QTest::newRow("colon in a POSIX folder") << "/run/user/1000/gvfs/smb-share:server=nas,share=steuer/a.pdf"
                                             << ""
                                             << "/run/user/1000/gvfs/smb-share:server=nas,share=steuer"
                                             << "a.pdf"
                                             << "/run/user/1000/gvfs/smb-share:server=nas,share=steuer/";
}

void TestFilePathParts::splitsStrings()
{
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QFETCH(QString, directory);
    QFETCH(QString, fileName);
    QFETCH(QString, trailing);
    const FilePathParts parts(path);
    // The path comes back exactly as given, slashes included; the parts below are already in their
    // own form.
    QCOMPARE(parts.fullPath(), path);
    // With false the drive is the letter alone, without the colon.
    QCOMPARE(parts.drive(false), drive);
    QCOMPARE(parts.directory(), directory);
    QCOMPARE(parts.fileName(), fileName);
    QCOMPARE(FileFunctions::withTrailingSeparator(parts), trailing);
}

// Changing a part rebuilds the full path from all parts, and the separator follows the kind of
// path.
void TestFilePathParts::changingPartsRebuilds()
{
    FilePathParts windows("C:/Daten/beleg.pdf");
    // The first change also turns the slashes of the input into backslashes, since the path has a
    // drive.
    windows.setBaseName("neu");
    QCOMPARE(windows.fullPath(), QStringLiteral("C:\\Daten\\neu.pdf"));
    // An empty suffix takes the dot with it.
    windows.setSuffix("");
    QCOMPARE(windows.fullPath(), QStringLiteral("C:\\Daten\\neu"));
    // Separators at both ends are dropped and the inner one is turned round, so no doubled
    // separator appears.
    windows.appendDirectory("/2025/Belege/");
    QCOMPARE(windows.fullPath(), QStringLiteral("C:\\Daten\\2025\\Belege\\neu"));

    QVERIFY(m_sandbox->writeFile("Daten/beleg.pdf", "x"));
    FilePathParts posix(m_sandbox->filePath("Daten/beleg.pdf"));
    posix.setBaseName("neu");
    QCOMPARE(posix.fullPath(), m_sandbox->filePath("Daten/neu.pdf"));
    // Replaces base name and suffix together and leaves the folder alone.
    FileFunctions::splitFileName(posix, "brief.docx");
    QCOMPARE(posix.fullPath(), m_sandbox->filePath("Daten/brief.docx"));
    // The reverse of the Windows case: on a POSIX path the backslash becomes a slash, so two
    // folders are added and not one named "a\b".
    posix.appendDirectory("a\\b");
    QCOMPARE(posix.fullPath(), m_sandbox->filePath("Daten/a/b/brief.docx"));

    // A directory record loses its trailing separator when rebuilt.
    FilePathParts folder("/fehlt/neu/");
    // The drive was empty before, so the value does not change; the call only triggers the
    // rebuild.
    folder.setDrive("");
    QCOMPARE(folder.fullPath(), QStringLiteral("/fehlt/neu"));

    QCOMPARE(FilePathParts().drive(true), QString());
    // Records are compared without regard to upper and lower case, in the folder as well as in the
    // name.
    QVERIFY(FilePathParts("C:\\Daten\\X.pdf") == FilePathParts("c:\\daten\\x.PDF"));
    QVERIFY(!(FilePathParts("C:\\Daten\\X.pdf") == FilePathParts("C:\\Daten\\Y.pdf")));
    FilePathParts cleared = windows;
    cleared.clear();
    QCOMPARE(cleared.fullPath(), QString());
    QCOMPARE(cleared.directory(), QString());
}

// The parent is that of the folder, not of the file: "/a/b/f.txt" lies in "/a/b", whose parent is
// "/a/".
void TestFilePathParts::parentDirectory_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::newRow("Windows two levels") << "C:\\a\\b\\f.txt"
                                        << "C:\\a\\";
    // The folder "C:\a" lies directly below the root. The answer is then empty and not "C:\", so
    // callers have to expect an empty record.
    QTest::newRow("Windows below the root") << "C:\\a\\f.txt"
                                            << "";
    QTest::newRow("POSIX two levels") << "/a/b/f.txt"
                                      << "/a/";
    QTest::newRow("POSIX below the root") << "/a/f.txt"
                                          << "";
    // For a folder record the last folder itself is dropped, "c" in this case.
    QTest::newRow("POSIX folder") << "/a/b/c/"
                                  << "/a/b/";
}

void TestFilePathParts::parentDirectory()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QCOMPARE(FilePathParts(path).parentDirectory().fullPath(), parent);
}

// Two ways of numbering: uniqueVariant() writes "_1", uniqueCopyPath() writes " (1)".
void TestFilePathParts::freeVariantsAndCopies()
{
    const QString free = m_sandbox->filePath("neu.pdf");
    // With false a free path is returned as it is; with true a number is added even though the
    // plain name is free.
    QCOMPARE(FilePathParts(free).uniqueVariant(false).fullPath(), free);
    QCOMPARE(FilePathParts(free).uniqueVariant(true).fullPath(), m_sandbox->filePath("neu_1.pdf"));
    QVERIFY(m_sandbox->writeFile("neu.pdf", "x"));
    QVERIFY(m_sandbox->writeFile("neu_1.pdf", "x"));
    // The plain name and number 1 are both taken now, so 2 is the first free one.
    QCOMPARE(FilePathParts(free).uniqueVariant(false).fullPath(), m_sandbox->filePath("neu_2.pdf"));

    QCOMPARE(FileFunctions::uniqueCopyPath(m_sandbox->filePath("Brief.docx")), m_sandbox->filePath("Brief.docx"));
    QVERIFY(m_sandbox->writeFile("Brief.docx", "x"));
    QCOMPARE(FileFunctions::uniqueCopyPath(m_sandbox->filePath("Brief.docx")), m_sandbox->filePath("Brief (1).docx"));
    QVERIFY(m_sandbox->writeFile("Brief (1).docx", "x"));
    // The number in the name is counted on and not doubled to "Brief (1) (1)". Starting from the
    // plain "Brief.docx" leads to the same free name.
    QCOMPARE(
        FileFunctions::uniqueCopyPath(m_sandbox->filePath("Brief (1).docx")), m_sandbox->filePath("Brief (2).docx"));
    QCOMPARE(FileFunctions::uniqueCopyPath(m_sandbox->filePath("Brief.docx")), m_sandbox->filePath("Brief (2).docx"));

    // A colon in a folder name must not be read as the end of a drive, or the rebuilt path would
    // be torn apart there.
    QVERIFY(m_sandbox->writeFile("Steuer 2025: Belege/Brief.docx", "x"));
    QCOMPARE(FileFunctions::uniqueCopyPath(m_sandbox->filePath("Steuer 2025: Belege/Brief.docx")),
        m_sandbox->filePath("Steuer 2025: Belege/Brief (1).docx"));
    QCOMPARE(FilePathParts(m_sandbox->filePath("Steuer 2025: Belege/Brief.docx")).uniqueVariant(false).fullPath(),
        m_sandbox->filePath("Steuer 2025: Belege/Brief_1.docx"));
}

void TestFilePathParts::makeAbsolute_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");
    // The base ends with a separator, so all of it is a folder and goes before the path.
    QTest::newRow("relative to Windows base") << "Sub\\x.ini"
                                              << "C:\\Prog\\"
                                              << "C:\\Prog\\Sub\\x.ini";
    QTest::newRow("relative to POSIX base") << "Sub/x.ini"
                                            << "/opt/prog/"
                                            << "/opt/prog/Sub/x.ini";
    // The path starts at the root of a drive but does not say which one. Only the drive "D" is
    // taken from the base, and its folder "Prog" is not.
    QTest::newRow("drive taken over") << "\\Daten\\x.ini"
                                      << "D:\\Prog\\"
                                      << "D:\\Daten\\x.ini";
    QTest::newRow("UNC unchanged") << "\\\\srv\\s\\x.ini"
                                   << "C:\\Prog\\"
                                   << "\\\\srv\\s\\x.ini";
    QTest::newRow("POSIX absolute unchanged") << "/etc/x.ini"
                                              << "/opt/prog/"
                                              << "/etc/x.ini";
    // A path with its own drive is complete and keeps it, whatever drive the base has.
    QTest::newRow("own drive unchanged") << "E:\\x.ini"
                                         << "C:\\Prog\\"
                                         << "E:\\x.ini";
}

void TestFilePathParts::makeAbsolute()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QFETCH(QString, expected);
    FilePathParts parts(path);
    // Paths that are already absolute are a success too, not only those that were changed.
    QVERIFY(parts.makeAbsolute(FilePathParts(base)));
    QCOMPARE(parts.fullPath(), expected);
}

void TestFilePathParts::createUniqueSubdirectory()
{
    // The sandbox root exists, so the record is a folder without a file name and the new folder is
    // made directly in it.
    FilePathParts parts(m_sandbox->root());
    QString name;
    QVERIFY(parts.createUniqueSubdirectory("tmp_", name));
    // The name is the given start followed by a UUID without braces, 36 characters long.
    QVERIFY(QRegularExpression("^tmp_[0-9a-f-]{36}$").match(name).hasMatch());
    // The record itself moves on to the new folder, and its bare name is handed back in "name".
    QCOMPARE(parts.fullPath(), m_sandbox->root() + "/" + name);
    QVERIFY(QFileInfo(parts.fullPath()).isDir());

    QVERIFY(m_sandbox->writeFile("datei", "x"));
    // The separator makes "datei" look like a folder, but it is a file, so nothing can be created
    // below it.
    FilePathParts belowFile(m_sandbox->filePath("datei") + "/");
    QVERIFY(!belowFile.createUniqueSubdirectory("x", name));
    // A failed call leaves the record where it was.
    QCOMPARE(belowFile.fullPath(), m_sandbox->filePath("datei") + "/");
}

void TestFilePathParts::writableDirectory()
{
    QVERIFY(FileFunctions::isWritableDirectory(m_sandbox->root()));
    QVERIFY(!FileFunctions::isWritableDirectory(m_sandbox->filePath("fehlt")));
    // A link planted under the test file's name is not written through.
    QVERIFY(m_sandbox->writeFile("ziel.txt", "bleibt"));
    QVERIFY(m_sandbox->makeDirectory("ordner"));
    // The name the write test would use is already taken by a link to a file that must keep its
    // content.
    QVERIFY(QFile::link(m_sandbox->filePath("ziel.txt"), m_sandbox->filePath("ordner/~testfile.tmp")));
    QVERIFY(FileFunctions::isWritableDirectory(m_sandbox->filePath("ordner")));
    QCOMPARE(m_sandbox->readFile("ziel.txt"), QByteArray("bleibt"));
    // The one entry from before the call is all there is, so the write test has cleaned up after
    // itself.
    QCOMPARE(QDir(m_sandbox->filePath("ordner")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 1);
}

void TestFilePathParts::changeCurrentDirectory()
{
    QVERIFY(m_sandbox->makeDirectory("Programm"));
    FileFunctions::changeCurrentDirectory(FilePathParts(m_sandbox->filePath("Programm") + "/"));
    QCOMPARE(QDir::currentPath(), m_sandbox->filePath("Programm"));
    // UNC paths and relative paths are ignored: the current directory stays the one set before.
    FileFunctions::changeCurrentDirectory(FilePathParts("\\\\server\\share\\"));
    FileFunctions::changeCurrentDirectory(FilePathParts("relativ/"));
    QCOMPARE(QDir::currentPath(), m_sandbox->filePath("Programm"));
}

void TestFilePathParts::removeDirectoryRecursiveKeepsLinkTargets()
{
    // The two roots, a folder directly below the root and the home folder are refused before
    // anything is deleted.
    QVERIFY(!FileFunctions::removeDirectoryRecursive(FilePathParts("/")));
    QVERIFY(!FileFunctions::removeDirectoryRecursive(FilePathParts("C:\\")));
    QVERIFY(!FileFunctions::removeDirectoryRecursive(FilePathParts("/tmp")));
    QVERIFY(!FileFunctions::removeDirectoryRecursive(FilePathParts(m_sandbox->home())));
    QVERIFY(QFileInfo::exists(m_sandbox->home()));

    QVERIFY(m_sandbox->writeFile("draussen/wichtig.txt", "x"));
    // A name without a dot, a hidden file and nested folders. A folder can be removed only when it
    // is empty, so one overlooked entry would make the whole call fail.
    for (const char* name : { "baum/README", "baum/.versteckt", "baum/a/b.txt", "baum/a/c/d.txt" })
        QVERIFY(m_sandbox->writeFile(name, "x"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("baum/f\u00fcr.txt"), "x"));
    // One link to a folder and one to a file; both have to be deleted as links, with their targets
    // outside the tree kept.
    QVERIFY(QFile::link(m_sandbox->filePath("draussen"), m_sandbox->filePath("baum/a/verweis")));
    QVERIFY(QFile::link(m_sandbox->filePath("draussen/wichtig.txt"), m_sandbox->filePath("baum/dateiverweis")));
    QVERIFY(FileFunctions::removeDirectoryRecursive(FilePathParts(m_sandbox->filePath("baum"))));
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath("baum")));
    QVERIFY(QFile::exists(m_sandbox->filePath("draussen/wichtig.txt")));

    // A record that is itself a link loses the link only.
    QVERIFY(QFile::link(m_sandbox->filePath("draussen"), m_sandbox->filePath("verweis")));
    QVERIFY(FileFunctions::removeDirectoryRecursive(FilePathParts(m_sandbox->filePath("verweis"))));
    // The link itself is asked about, since exists() would answer for its target.
    QVERIFY(!QFileInfo(m_sandbox->filePath("verweis")).isSymLink());
    QVERIFY(QFile::exists(m_sandbox->filePath("draussen/wichtig.txt")));

    // The record names a file and so no folder to remove. The call reports success and leaves the
    // file in place.
    QVERIFY(FileFunctions::removeDirectoryRecursive(FilePathParts(m_sandbox->filePath("draussen/wichtig.txt"))));
    QVERIFY(QFile::exists(m_sandbox->filePath("draussen/wichtig.txt")));
}

// A path that is too long keeps its drive and its end, with three dots for what is left out.
void TestFilePathParts::shortenPath()
{
    const FilePathParts windows("C:\\Benutzer\\Test\\Dokumente\\Steuer\\2025\\Beleg.pdf");
    const QString shortened = FileFunctions::shortenPath(windows, 30);
    QCOMPARE(shortened.size(), 30);
    QVERIFY(shortened.startsWith("C:\\..."));
    // "C:\..." has 6 characters, so the remaining 24 of the 30 must be the unchanged end of the
    // path.
    QVERIFY(windows.fullPath().endsWith(shortened.mid(6)));
    // A length of 0 means no limit, and a path shorter than the limit is not touched.
    QCOMPARE(FileFunctions::shortenPath(windows, 0), windows.fullPath());
    QCOMPARE(FileFunctions::shortenPath(windows, 200), windows.fullPath());
    // The 6 characters of drive and dots are the least that is returned, even when only 4 are
    // allowed.
    QCOMPARE(FileFunctions::shortenPath(windows, 4), QStringLiteral("C:\\..."));

    const FilePathParts posix("/home/test/Dokumente/Steuer/2025/Beleg.pdf");
    // Without a drive only the 3 dots are put in front, which leaves 17 of the 20 characters for
    // the end.
    QCOMPARE(FileFunctions::shortenPath(posix, 20), "..." + posix.fullPath().right(17));

    // The documents folder shows under its display name.
    FileFunctions::registerPathAlias("/home/alias/Dokumente", "Dokumente");
    // The length 0 switches off the shortening but not the alias, which is applied in any case.
    QCOMPARE(
        FileFunctions::shortenPath(FilePathParts("/home/alias/Dokumente/a.pdf"), 0), QStringLiteral("Dokumente/a.pdf"));
}

// Starts without a GUI application. The moc file below supplies the meta-object through which the
// slots are found.
QTEST_GUILESS_MAIN(TestFilePathParts)
#include "tst_filepathparts.moc"
