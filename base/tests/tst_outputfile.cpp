#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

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

QTEST_APPLESS_MAIN(TestOutputFile)
#include "tst_outputfile.moc"
