/*
 * Tests a cleaner that collects paths, deletes them later and keeps those it could not delete for
 * another try. cleanUp() returns how many entries are still waiting, and the tests check that
 * number together with the state on disk. Single paths and whole trees are registered by separate
 * calls: a tree goes with its contents, while a directory registered as a path goes only once it
 * is empty. Destroying a cleaner also cleans up, and the shared instance does so at program end.
 */
#include "filecleaner.h"
#include "testpeerprocess.h"
#include "testsandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TestFileCleaner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() around each test function and each data row, and
    // cleanup() also after a failed check, so every run starts with a sandbox of its own.
    void init();
    void cleanup();
    void triesFilesBeforeTheirDirectory();
    void keepsWhatCannotBeDeletedYet();
    void dropsMissingAndDuplicateEntries();
    void deletesOrRegistersAtOnce();
    void refusesUnsafeTrees_data();
    void refusesUnsafeTrees();
    void deletesRegisteredTrees();
    void cleansUpWhenDestroyed();
    void writesTemporaryFiles();
    void writeTempFileWithoutTemporaryFolderRegistersNothing();
    void cleansUpAtProgramExit();

private:
    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestFileCleaner::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
}

void TestFileCleaner::cleanup()
{
    m_sandbox.reset();
}

void TestFileCleaner::triesFilesBeforeTheirDirectory()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("D/b.tmp"), "b"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("a.tmp"), "a"));
    FileCleaner cleaner;
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("a.tmp")));
    // The directory is registered before its file, yet the file goes first.
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("D")));
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("D/b.tmp")));
    // Tried in the order of registration, D would still hold b.tmp when its turn came, and one
    // entry would be left over.
    QCOMPARE(cleaner.cleanUp(), 0u);
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("D"))));
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("a.tmp"))));
}

void TestFileCleaner::keepsWhatCannotBeDeletedYet()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("D/offen.pdf"), "x"));
    FileCleaner cleaner;
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("D")));
    // D is not empty, so it cannot be removed and stays registered. The second call counts the
    // same entry again, not an additional one.
    QCOMPARE(cleaner.cleanUp(), 1u);
    QCOMPARE(cleaner.cleanUp(), 1u);
    QVERIFY(QFileInfo(m_sandbox->filePath(QStringLiteral("D"))).isDir());
    QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("D/offen.pdf"))));
    QCOMPARE(cleaner.cleanUp(), 0u);
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("D"))));
}

void TestFileCleaner::dropsMissingAndDuplicateEntries()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("doppelt.tmp"), "x"));
    FileCleaner cleaner;
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("fehlt.tmp")));
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("doppelt.tmp")));
    cleaner.registerPath(m_sandbox->filePath(QStringLiteral("doppelt.tmp")));
    // Neither the path that never existed nor the second entry for the deleted file is left
    // waiting.
    QCOMPARE(cleaner.cleanUp(), 0u);
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("doppelt.tmp"))));
}

void TestFileCleaner::deletesOrRegistersAtOnce()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("weg.tmp"), "x"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("voll/datei"), "x"));
    FileCleaner cleaner;
    cleaner.deleteOrRegister(m_sandbox->filePath(QStringLiteral("weg.tmp")));
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("weg.tmp"))));
    // This directory still holds a file, so deleting it at once fails and it is kept for later, as
    // the 1 below shows.
    cleaner.deleteOrRegister(m_sandbox->filePath(QStringLiteral("voll")));
    QCOMPARE(cleaner.cleanUp(), 1u);
    QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("voll/datei"))));
    QCOMPARE(cleaner.cleanUp(), 0u);
}

void TestFileCleaner::refusesUnsafeTrees_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("four characters") << QStringLiteral("C:\\x");
    QTest::newRow("root") << QStringLiteral("/");
    QTest::newRow("one component") << QStringLiteral("/home");
    QTest::newRow("one component with separator") << QStringLiteral("/usr/");
    QTest::newRow("above a component") << QStringLiteral("/usr/..//tmp");
    // HOME and SANDBOX are filled in by the test itself: Qt Test calls this function before
    // init(), when there is no sandbox to take a path from.
    QTest::newRow("home folder") << QStringLiteral("HOME");
    QTest::newRow("file") << QStringLiteral("SANDBOX/datei");
    QTest::newRow("missing") << QStringLiteral("SANDBOX/fehlt");
}

void TestFileCleaner::refusesUnsafeTrees()
{
    QFETCH(QString, path);
    QVERIFY(m_sandbox->writeFile(QStringLiteral("datei"), "x"));
    path.replace(QStringLiteral("SANDBOX"), m_sandbox->root());
    // replace() is case-sensitive by default, so the /home row stays as it is.
    path.replace(QStringLiteral("HOME"), QDir::homePath());
    FileCleaner cleaner;
    // Some rows name real folders of the machine, and a cleaner deletes what it holds when it is
    // destroyed. A new row must therefore be a path that registerTree() refuses.
    QVERIFY(!cleaner.registerTree(path));
    QVERIFY(!cleaner.deleteTreeOrRegister(path));
    QCOMPARE(cleaner.cleanUp(), 0u);
    QVERIFY(QFileInfo::exists(m_sandbox->filePath(QStringLiteral("datei"))));
}

void TestFileCleaner::deletesRegisteredTrees()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("Belege/2025/a.pdf"), "a"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("Seiten/1/b.png"), "b"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("draussen.txt"), "bleibt"));
    // Deleting the tree must remove the link itself without following it, so draussen.txt outside
    // the tree keeps its contents.
    QVERIFY(QFile::link(
        m_sandbox->filePath(QStringLiteral("draussen.txt")), m_sandbox->filePath(QStringLiteral("Belege/verweis"))));
    FileCleaner cleaner;
    QVERIFY(cleaner.registerTree(m_sandbox->filePath(QStringLiteral("Belege"))));
    // Registering alone deletes nothing.
    QVERIFY(QFileInfo(m_sandbox->filePath(QStringLiteral("Belege"))).isDir());
    QCOMPARE(cleaner.cleanUp(), 0u);
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("Belege"))));
    QCOMPARE(m_sandbox->readFile(QStringLiteral("draussen.txt")), QByteArray("bleibt"));

    QVERIFY(cleaner.deleteTreeOrRegister(m_sandbox->filePath(QStringLiteral("Seiten"))));
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("Seiten"))));
    QCOMPARE(cleaner.cleanUp(), 0u);
}

void TestFileCleaner::cleansUpWhenDestroyed()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("ende.tmp"), "x"));
    {
        FileCleaner cleaner;
        cleaner.registerPath(m_sandbox->filePath(QStringLiteral("ende.tmp")));
        QVERIFY(QFileInfo::exists(m_sandbox->filePath(QStringLiteral("ende.tmp"))));
    }
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("ende.tmp"))));
}

void TestFileCleaner::writesTemporaryFiles()
{
    const QString kept = FileFunctions::writeTempFile(std::string("bleibt"), false);
    // The length is passed because of the zero byte: w, e, g, 0, d, a make six bytes, where a
    // C-string would end after three.
    const QString registered = FileFunctions::writeTempFile("weg\0da", 6, true);
    QVERIFY(!kept.isEmpty());
    QVERIFY(!registered.isEmpty());
    QVERIFY(kept != registered);
    QCOMPARE(QFileInfo(registered).absolutePath(), QDir(m_sandbox->tempPath()).canonicalPath());
    QVERIFY(registered.endsWith(QStringLiteral(".tmp")));
    QFile file(registered);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("weg\0da", 6));
    // Closed before the clean-up, since Windows can refuse to delete a file that is still open.
    file.close();

    FileCleaner::instance().cleanUp();
    QVERIFY(!QFileInfo::exists(registered));
    QVERIFY(QFileInfo::exists(kept));
}

void TestFileCleaner::writeTempFileWithoutTemporaryFolderRegistersNothing()
{
    QVERIFY(QDir(m_sandbox->tempPath()).removeRecursively());
    // The instance is shared by the tests in this process, so the number still waiting serves as
    // the base instead of an assumed 0.
    const quint32 waiting = FileCleaner::instance().cleanUp();
    QVERIFY(FileFunctions::writeTempFile(std::string("x"), true).isEmpty());
    QCOMPARE(FileCleaner::instance().cleanUp(), waiting);
}

void TestFileCleaner::cleansUpAtProgramExit()
{
    // The shared instance of this process cannot be observed after its own end, so a second
    // process creates the file, reports its path and exits.
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("tempfile"), QStringLiteral("Inhalt") }));
    const QString path = peer.readLine();
    QVERIFY(path.startsWith(QDir(m_sandbox->tempPath()).canonicalPath()));
    QVERIFY(peer.finish());
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_GUILESS_MAIN(TestFileCleaner)
#include "tst_filecleaner.moc"
