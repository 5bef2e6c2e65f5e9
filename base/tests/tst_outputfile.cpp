#include "otheruser.h"
#include "outputfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The one writer of a name the user gave, on its own: its folder beside the file and what it
// refuses to write through.
class TestOutputFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runFolderIsPrivate_data();
    void runFolderIsPrivate();
    void thingsInRunFolderRefused_data();
    void thingsInRunFolderRefused();
    void earlierFolderSwappedForLink_data();
    void earlierFolderSwappedForLink();
    void runFolderSwappedForAnother_data();
    void runFolderSwappedForAnother();

private:
    // The run folders beside the file.
    static QStringList runFolders(const QString& directory)
    {
        return QDir(directory).entryList({ QStringLiteral(".probe-*") }, QDir::Dirs | QDir::Hidden);
    }
};

void TestOutputFile::runFolderIsPrivate_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("000") << 0000;
    QTest::newRow("002, a group shared with others") << 0002;
    QTest::newRow("022") << 0022;
    QTest::newRow("077") << 0077;
    QTest::newRow("277, owner may not write") << 0277;
}

void TestOutputFile::runFolderIsPrivate()
{
    // Whatever the umask, the folder is the user's alone (0700), and the file comes into place.
    QFETCH(int, umask);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString name = directory.filePath(QStringLiteral("ausgabe.json"));
    const mode_t before = ::umask(mode_t(umask));
    const auto back = qScopeGuard([before] { ::umask(before); });
    OutputFile output(name, QStringLiteral("probe"));
    ::umask(before);
    QVERIFY(output.isOpen());
    const QStringList folders = runFolders(directory.path());
    QCOMPARE(folders.size(), 1);
    struct stat status = {};
    QVERIFY(::lstat(QFile::encodeName(directory.filePath(folders.first())).constData(), &status) == 0);
    QCOMPARE(int(status.st_mode & 07777), 0700);
    QVERIFY(output.commit("{}"));
    QCOMPARE(QDir(directory.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("ausgabe.json") });
}

void TestOutputFile::thingsInRunFolderRefused_data()
{
    // What is at the name of the file in the run's folder before the writer makes it there.
    QTest::addColumn<QString>("thing");
    QTest::newRow("link to a file") << "link to a file";
    QTest::newRow("link to nothing") << "link to nothing";
    QTest::newRow("file") << "file";
}

void TestOutputFile::thingsInRunFolderRefused()
{
    // Nothing is written through it or into it: the commit fails, the file the link names stays as
    // it was or does not come, and the name gets nothing.
    QFETCH(QString, thing);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString name = directory.filePath(QStringLiteral("ausgabe.json"));
    const QString victim = directory.filePath(QStringLiteral("datei"));
    if (thing != QLatin1String("link to nothing")) {
        QFile earlier(victim);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("bisheriger Inhalt");
    }
    OutputFile output(name, QStringLiteral("probe"));
    QVERIFY(output.isOpen());
    const QStringList folders = runFolders(directory.path());
    QCOMPARE(folders.size(), 1);
    const QString planted = directory.filePath(folders.first() + QStringLiteral("/1.neu"));
    if (thing == QLatin1String("file"))
        QVERIFY(QFile::copy(victim, planted));
    else
        QVERIFY(QFile::link(victim, planted));

    QVERIFY(!output.commit("{\"neu\": 1}"));
    QVERIFY(!QFileInfo::exists(name) && !QFileInfo(name).isSymLink());
    QCOMPARE(QFileInfo::exists(victim), thing != QLatin1String("link to nothing"));
    if (QFileInfo::exists(victim)) {
        QFile kept(victim);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("bisheriger Inhalt"));
    }
    QCOMPARE(runFolders(directory.path()), QStringList());
}

void TestOutputFile::earlierFolderSwappedForLink_data()
{
    // Who makes a folder with the run folders' name beside the output, in a folder shared by all and
    // sticky as /tmp is, and swaps it again and again for a link to a folder of the user's that holds
    // files of a run folder's names, at once when it sees the folder locked: another user, or a
    // process of the user's own.
    QTest::addColumn<bool>("byOtherUser");
    QTest::newRow("another user") << true;
    QTest::newRow("own process") << false;
}

void TestOutputFile::earlierFolderSwappedForLink()
{
    // Each export removes the folders that killed exports of the user's own left, whatever the swap
    // does meanwhile; nothing in the folder the link names goes, and nothing of another user's.
    QFETCH(bool, byOtherUser);
    if (byOtherUser && ::geteuid() != 0)
        QSKIP("Only root can act as another user");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QDir root(directory.path());
    QVERIFY(root.mkdir(QStringLiteral("geteilt")) && root.mkdir(QStringLiteral("privat")));
    const QString shared = root.filePath(QStringLiteral("geteilt"));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QStringList files { "1.neu", "2.alt", "notiz.txt" };
    const QString victim = root.filePath(QStringLiteral("privat"));
    for (const QString& file : files)
        QVERIFY(QFile(victim + QLatin1Char('/') + file).open(QIODevice::WriteOnly));
    const QString prefix = QStringLiteral(".probe-")
        + QString::fromLatin1(QCryptographicHash::hash("ausgabe.json", QCryptographicHash::Sha1).toHex().left(8))
        + QLatin1Char('-');
    const QString planted = shared + QLatin1Char('/') + prefix + QStringLiteral("0badf00d");
    const QByteArray at = QFile::encodeName(planted);
    const QByteArray aside = QFile::encodeName(shared + QStringLiteral("/versteck"));
    // Many files of a run's names, in the order of names before those of the user's folder: a
    // removal by names that goes through them one by one gives the swap time to come.
    QStringList plantedFiles = files;
    for (int number = 0; number < 1000; ++number)
        plantedFiles.append(QStringLiteral("0%1.neu").arg(number, 3, 10, QLatin1Char('0')));
    plantedFiles.sort();
    const auto plant = [&] {
        if (QDir().mkdir(planted) && QFile::setPermissions(planted, QFileDevice::Permissions(0x7777))) {
            for (const QString& file : std::as_const(plantedFiles))
                QFile(planted + QLatin1Char('/') + file).open(QIODevice::WriteOnly);
        }
    };
    std::atomic<bool> stop = false;
    bool watched = false;
    const auto swap = [&] {
        const int folder = ::open(at.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || ::symlink(QFile::encodeName(victim).constData(), aside.constData()) != 0)
            return;
        watched = true;
        while (!stop) {
            if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
                ::flock(folder, LOCK_UN);
                continue;
            }
            // Whoever locked the folder meets the link at its name until it lets go.
            if (::renameat2(AT_FDCWD, at.constData(), AT_FDCWD, aside.constData(), RENAME_EXCHANGE) != 0)
                break;
            while (!stop && ::flock(folder, LOCK_SH | LOCK_NB) != 0)
                std::this_thread::yield();
            ::flock(folder, LOCK_UN);
            if (::renameat2(AT_FDCWD, at.constData(), AT_FDCWD, aside.constData(), RENAME_EXCHANGE) != 0)
                break;
        }
        ::close(folder);
    };
    if (byOtherUser)
        QVERIFY(asOtherUser(plant));
    else
        plant();
    QCOMPARE(QDir(planted).entryList(QDir::Files), plantedFiles);
    std::thread swapper([&] {
        if (byOtherUser)
            asOtherUser(swap);
        else
            swap();
    });
    const auto ended = qScopeGuard([&] {
        stop = true;
        if (swapper.joinable())
            swapper.join();
    });
    const QString name = shared + QStringLiteral("/ausgabe.json");
    for (int run = 0; run < 20; ++run) {
        // What a killed export of the user's own left.
        const QString left = shared + QLatin1Char('/') + prefix + QString::number(run, 16).rightJustified(8, u'e');
        QVERIFY(QDir().mkdir(left));
        for (const char* file : { "1.neu", "2.alt" })
            QVERIFY(QFile(left + QLatin1Char('/') + QLatin1String(file)).open(QIODevice::WriteOnly));
        OutputFile output(name, QStringLiteral("probe"));
        QVERIFY(output.isOpen());
        QVERIFY(!QFileInfo::exists(left));
        QVERIFY(output.commit("{}"));
    }
    stop = true;
    swapper.join();
    QVERIFY(watched);
    QCOMPARE(QDir(victim).entryList(QDir::Files), files);
    // Once nothing swaps any more, an export meets the folder at its name: the files of the user's
    // own go from it, another user's stay.
    QVERIFY(OutputFile(name, QStringLiteral("probe")).isOpen());
    QCOMPARE(QDir(planted).entryList(QDir::Files), byOtherUser ? plantedFiles : QStringList { "notiz.txt" });
    QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { prefix + QStringLiteral("0badf00d"), "ausgabe.json", "versteck" }));
}

void TestOutputFile::runFolderSwappedForAnother_data()
{
    // Who moves the run's folder aside while the run goes on and makes an empty folder at its name,
    // in a folder where everybody may write: another user, or a process of the user's own.
    QTest::addColumn<bool>("byOtherUser");
    QTest::newRow("another user") << true;
    QTest::newRow("own process") << false;
}

void TestOutputFile::runFolderSwappedForAnother()
{
    // At its end the run empties its folder, wherever that went, and takes the name away only while
    // the name still leads to that folder: the folder made there stays.
    QFETCH(bool, byOtherUser);
    if (byOtherUser && ::geteuid() != 0)
        QSKIP("Only root can act as another user");
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const QString shared = directory.filePath(QStringLiteral("geteilt"));
    QVERIFY(QDir().mkdir(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    auto run = std::make_unique<RunFolder>(shared, QStringLiteral("ausgabe.json"), QStringLiteral("probe"));
    QVERIFY(run->isValid());
    QVERIFY(QFile(run->filePath(1, "neu")).open(QIODevice::WriteOnly));
    const QStringList folders = runFolders(shared);
    QCOMPARE(folders.size(), 1);
    const QByteArray at = QFile::encodeName(shared + QLatin1Char('/') + folders.first());
    const QString aside = shared + QStringLiteral("/beiseite");
    bool swapped = false;
    const auto swap = [&] {
        swapped
            = ::rename(at.constData(), QFile::encodeName(aside).constData()) == 0 && ::mkdir(at.constData(), 0755) == 0;
    };
    if (byOtherUser)
        QVERIFY(asOtherUser(swap));
    else
        swap();
    QVERIFY(swapped);

    run.reset();
    struct stat status = {};
    QCOMPARE(::lstat(at.constData(), &status), 0);
    QVERIFY(S_ISDIR(status.st_mode));
    QCOMPARE(status.st_uid, byOtherUser ? otherUser().uid : ::geteuid());
    QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

QTEST_APPLESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
