#include "bmsettings.h"
#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "dcdocmanager.h"
#include "directorysymbols.h"
#include "otheruser.h"
#include "pdfconverter.h"
#include "stringfunctions.h"
#include "testsandbox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class TestBmSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void valuesTravelAsText();
    void dataDirStatus_data();
    void dataDirStatus();
    void statusTexts();
    void setDataDirStoresPosixPathsWhole();
    void setDataDirOnlyWhileTheUserChooses();
    void overrideDataDirNeedsAWritableDirectory();
    void defaultsAndNames();
    void cacheDirIsPrivate();
    void privateTempDirOnlyWhereItIsTheUsersOwn_data();
    void privateTempDirOnlyWhereItIsTheUsersOwn();
    void aPictureBecomesAPdfInAnAccountOfItsOwnGroup_data();
    void aPictureBecomesAPdfInAnAccountOfItsOwnGroup();

private:
    QString documentsFolder() const;

    TestSandbox m_sandbox;
};

QString TestBmSettings::documentsFolder() const
{
    return StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(CrossPlatformApi::documentsDirectory));
}

void TestBmSettings::initTestCase()
{
    QVERIFY(m_sandbox.isValid());
    DirectorySymbols::setBaseDirectory(m_sandbox.filePath(QStringLiteral("app")));
    QVERIFY(m_sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Settings]\r\n"));
    cSettingsStore::instance().setCacheEnabled(false);
    QVERIFY(cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")));
    QVERIFY(QDir().mkpath(documentsFolder()));
    DirectorySymbols::setSymbol(QStringLiteral("MYDOCUMENTS"), documentsFolder());
}

void TestBmSettings::init()
{
    DcDocManager registry;
    BmSettings settings(&registry);
    settings.setValue(BmSettings::UserDefDataDir, true);
    settings.setDataDir(QString());
}

void TestBmSettings::valuesTravelAsText()
{
    DcDocManager registry;
    BmSettings settings(&registry);
    QCOMPARE(settings.value(BmSettings::Helpfile, QStringLiteral("BelegManagerHilfe.pdf")).toString(),
        QStringLiteral("BelegManagerHilfe.pdf"));

    settings.setValue(BmSettings::FilterCompactLayout, false);
    QCOMPARE(settings.value(BmSettings::FilterCompactLayout, true).toString(), QStringLiteral("false"));
    QVERIFY(!BmSettings::toBool(settings.value(BmSettings::FilterCompactLayout, true)));
    settings.setValue(BmSettings::CompactFilterWidth, 250);
    QCOMPARE(settings.value(BmSettings::CompactFilterWidth, 240).toInt(), 250);

    // The database key answers only with an open database.
    QVERIFY(!settings.value(BmSettings::DatabaseVersion, QStringLiteral("1")).isValid());
    // Id 1 and ids outside the table are not settings.
    settings.setValue(1, QStringLiteral("x"));
    settings.setValue(42, QStringLiteral("x"));
    QVERIFY(!settings.value(1, QStringLiteral("d")).isValid());
    QVERIFY(!settings.value(42, QStringLiteral("d")).isValid());

    QVERIFY(!BmSettings::toBool(QString()));
    QVERIFY(!BmSettings::toBool(QStringLiteral("0")));
    QVERIFY(!BmSettings::toBool(QStringLiteral("false")));
    QVERIFY(BmSettings::toBool(QStringLiteral("true")));
    QVERIFY(BmSettings::toBool(QStringLiteral("1")));
}

void TestBmSettings::dataDirStatus_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QVERIFY(QDir().mkpath(documentsFolder() + QStringLiteral("/Belege")));
    const QString documents = documentsFolder();
    QTest::newRow("missing") << m_sandbox.filePath(QStringLiteral("nowhere")) << 2;
    QTest::newRow("documents folder") << documents << 3;
    QTest::newRow("documents folder with slash") << documents + QStringLiteral("/") << 3;
    QTest::newRow("documents folder with dot") << documents + QStringLiteral("/./") << 3;
    QTest::newRow("subfolder") << documents + QStringLiteral("/Belege") << 0;
    QTest::newRow("symbol") << QStringLiteral("<MYDOCUMENTS>/Belege") << 0;
    // Another letter case names another folder on this file system.
    const QFileInfo documentsInfo(documents);
    const QString variant = documentsInfo.absolutePath() + QLatin1Char('/') + documentsInfo.fileName().toUpper();
    QVERIFY(variant != documents);
    QVERIFY(QDir().mkpath(variant));
    QTest::newRow("case variant of the documents folder") << variant << 0;
}

void TestBmSettings::dataDirStatus()
{
    QFETCH(QString, path);
    QFETCH(int, status);
    DcDocManager registry;
    BmSettings settings(&registry);
    QCOMPARE(settings.dataDirStatus(path), status);
}

void TestBmSettings::statusTexts()
{
    DcDocManager registry;
    BmSettings settings(&registry);
    // Nothing chosen: the empty path checks the empty data directory.
    QCOMPARE(settings.dataDirStatus(QString()), 1);
    QCOMPARE(BmSettings::dataDirStatusText(1), QStringLiteral("Es wurde noch kein Datenverzeichnis ausgewählt."));
    QCOMPARE(BmSettings::dataDirStatusText(2),
        QStringLiteral("Das Datenverzeichnis existiert nicht oder ist nicht verfügbar (z.B. externe Festplatte)."));
    QVERIFY(BmSettings::dataDirStatusText(3).startsWith(
        QStringLiteral("Es kann nicht das Standard-Dokumente-Verzeichnis für den BelegManager verwendet werden.")));
    QCOMPARE(BmSettings::dataDirStatusText(7), QStringLiteral("Unbekannter Status des Datenverzeichnis (7)"));
}

void TestBmSettings::setDataDirStoresPosixPathsWhole()
{
    const QString directory = m_sandbox.filePath(QStringLiteral("daten"));
    QVERIFY(QDir().mkpath(directory));
    DcDocManager registry;
    {
        BmSettings settings(&registry);
        QCOMPARE(settings.setDataDir(directory + QStringLiteral("/")), 0);
        QCOMPARE(settings.dataDir(), directory);
        // The program and the folder share their first two characters ("/t..."), which is no drive.
        QCOMPARE(settings.value(BmSettings::DataDir, QString()).toString(), directory);
    }
    BmSettings reread(&registry);
    QCOMPARE(reread.dataDir(), directory);
    QCOMPARE(reread.dataDirStatus(QString()), 0);

    QCOMPARE(reread.setDataDir(QString()), 1);
    QVERIFY(reread.dataDir().isEmpty());
    QVERIFY(reread.value(BmSettings::DataDir, QString()).toString().isEmpty());
}

void TestBmSettings::setDataDirOnlyWhileTheUserChooses()
{
    const QString first = m_sandbox.filePath(QStringLiteral("first"));
    QVERIFY(QDir().mkpath(first));
    DcDocManager registry;
    BmSettings settings(&registry);
    QCOMPARE(settings.setDataDir(first), 0);
    settings.setValue(BmSettings::UserDefDataDir, false);
    QCOMPARE(settings.setDataDir(m_sandbox.filePath(QStringLiteral("nowhere"))), 0);
    QCOMPARE(settings.dataDir(), first);
    QCOMPARE(settings.value(BmSettings::DataDir, QString()).toString(), first);
    settings.setValue(BmSettings::UserDefDataDir, true);
}

void TestBmSettings::overrideDataDirNeedsAWritableDirectory()
{
    const QString stored = m_sandbox.filePath(QStringLiteral("stored"));
    const QString writable = m_sandbox.filePath(QStringLiteral("writable"));
    QVERIFY(QDir().mkpath(stored));
    QVERIFY(QDir().mkpath(writable));
    DcDocManager registry;
    BmSettings settings(&registry);
    settings.setDataDir(stored);

    QVERIFY(settings.setOverrideDataDir(writable + QStringLiteral("/")));
    QCOMPARE(settings.dataDir(), writable);
    QVERIFY(!QFile::exists(writable + QStringLiteral("/~testfile.tmp")));
    QCOMPARE(settings.value(BmSettings::DataDir, QString()).toString(), stored);

    // A missing folder cannot be written: the override stays.
    QVERIFY(!settings.setOverrideDataDir(m_sandbox.filePath(QStringLiteral("missing"))));
    QCOMPARE(settings.dataDir(), writable);
    QVERIFY(!QFile::exists(m_sandbox.filePath(QStringLiteral("missing"))));

    // A test file that was there keeps its content.
    QVERIFY(m_sandbox.writeFile(QStringLiteral("writable/~testfile.tmp"), "behalten"));
    QVERIFY(settings.setOverrideDataDir(writable));
    QCOMPARE(m_sandbox.readFile(QStringLiteral("writable/~testfile.tmp")), QByteArray("behalten"));

    if (::geteuid() != 0) {
        const QString readOnly = m_sandbox.filePath(QStringLiteral("readonly"));
        QVERIFY(QDir().mkpath(readOnly));
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(!settings.setOverrideDataDir(readOnly));
        QVERIFY(!QFile::exists(readOnly + QStringLiteral("/~testfile.tmp")));
        QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QVERIFY(settings.setOverrideDataDir(QString()));
    QCOMPARE(settings.dataDir(), stored);
}

void TestBmSettings::defaultsAndNames()
{
    QCOMPARE(BmSettings::defaultDataDir(), documentsFolder() + QStringLiteral("/BelegManager-Daten"));
    QCOMPARE(BmSettings::databaseFileName(), QStringLiteral("BelegManager.db4"));
    DcDocManager registry;
    BmSettings settings(&registry);
    QVERIFY(BmSettings::toBool(settings.value(BmSettings::UserDefDataDir, true)));
}

void TestBmSettings::cacheDirIsPrivate()
{
    const QString cache = BmSettings::cacheDir();
    QVERIFY(!cache.isEmpty());
    QVERIFY(cache.endsWith(QStringLiteral("/BelegManagerCache")));
    QVERIFY(cache.startsWith(m_sandbox.root()));
    const QFileInfo parent(QFileInfo(cache).absolutePath());
    QVERIFY(parent.isDir());
    QCOMPARE(parent.permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
                | QFile::ExeOther),
        QFile::Permissions());
}

void TestBmSettings::privateTempDirOnlyWhereItIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");
    QTest::newRow("missing, with the cache folder") << QStringLiteral("none") << true;
    QTest::newRow("the user's own, closed to others") << QStringLiteral("own") << true;
    QTest::newRow("the user's own, open to others: refused") << QStringLiteral("open") << false;
    QTest::newRow("a link to a folder of the user's own") << QStringLiteral("link") << false;
}

// The private temporary folder is had on the terms of the user's private folders: made with mode 0700
// where it is missing, with the folders on its way; taken only where it is the user's, closed to others
// and no link; and one that others may enter is refused as it is, never closed, as what another user
// put into it meanwhile would still be there.
void TestBmSettings::privateTempDirOnlyWhereItIsTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    QVERIFY(cache.startsWith(m_sandbox.root()));
    QVERIFY(QDir(cache).removeRecursively());
    const QByteArray place = QFile::encodeName(cache + QStringLiteral("/FinoraCenter"));
    const QByteArray target = QFile::encodeName(m_sandbox.filePath(QStringLiteral("ziel")));
    QVERIFY(QDir().mkpath(QFile::decodeName(target)));
    if (kind != QLatin1String("none"))
        QVERIFY(QDir().mkpath(cache));
    if (kind == QLatin1String("own") || kind == QLatin1String("open")) {
        QCOMPARE(::mkdir(place.constData(), 0700), 0);
        QCOMPARE(::chmod(place.constData(), kind == QLatin1String("own") ? 0700 : 0755), 0);
    } else if (kind == QLatin1String("link")) {
        QCOMPARE(::symlink(target.constData(), place.constData()), 0);
    }
    struct stat before
    { };
    ::lstat(place.constData(), &before);

    QCOMPARE(BmSettings::privateTempDir(), taken ? QFile::decodeName(place) : QString());
    struct stat after
    { };
    QCOMPARE(::lstat(place.constData(), &after), 0);
    if (kind == QLatin1String("none")) {
        QCOMPARE(after.st_mode & 07777, mode_t(0700));
        QCOMPARE(::stat(QFile::encodeName(cache).constData(), &after), 0);
        QCOMPARE(after.st_mode & 07777, mode_t(0700));
    } else {
        QCOMPARE(after.st_mode, before.st_mode);
    }
    QVERIFY(QDir(QFile::decodeName(target)).isEmpty());
}

void TestBmSettings::aPictureBecomesAPdfInAnAccountOfItsOwnGroup_data()
{
    QTest::addColumn<bool>("ownGroup");
    QTest::newRow("the account's own group: taken") << true;
    QTest::newRow("another account's main group: refused and told") << false;
}

// Debian gives each account a group of its own and a umask of 002, so the cache folder ordinary tools
// make is 0775. Played by a process of an account whose ids no account of the machine uses: its own
// group lets nobody else write, so the temporary folder is had in that cache folder and a picture
// becomes a receipt's PDF there. Where the group is another account's main group, that account could
// replace the folder: it is refused, the user is told which folder and what to do, and nothing is made.
void TestBmSettings::aPictureBecomesAPdfInAnAccountOfItsOwnGroup()
{
    QFETCH(bool, ownGroup);
    if (::geteuid() != 0)
        QSKIP("Only a privileged user can act as another account.");
    const uid_t uid = unusedUserId(4712000);
    const gid_t gid = ownGroup ? unusedGroupId(4712000) : otherUser().gid;
    // The account reaches its folders through the sandbox's, which are root's and closed to writing,
    // and runs this very program: every folder above both must let others through (not so a build
    // or a temporary folder inside a folder of root's own, such as a fresh clone in a private
    // temporary folder).
    QCOMPARE(::chmod(QFile::encodeName(m_sandbox.root()).constData(), 0755), 0);
    for (const QString& reached : { m_sandbox.root(), QCoreApplication::applicationDirPath() }) {
        const QByteArray closed = folderOthersCannotPass(QFile::encodeName(reached));
        if (!closed.isEmpty())
            QSKIP(qPrintable(QStringLiteral("another account cannot reach %1").arg(QFile::decodeName(closed))));
    }
    const QString home = m_sandbox.filePath(QStringLiteral("konto-%1").arg(ownGroup ? 1 : 2));
    const QString cache = home + QStringLiteral("/.cache");
    for (const QString& folder : { home, cache }) {
        const QByteArray path = QFile::encodeName(folder);
        QCOMPARE(::mkdir(path.constData(), 0775), 0);
        QCOMPARE(::chmod(path.constData(), 0775), 0);
        QCOMPARE(::chown(path.constData(), uid, gid), 0);
    }
    const QString picture = home + QStringLiteral("/kassenbon.png");
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(picture));

    QProcess account;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    account.setProcessEnvironment(environment);
    account.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        ::umask(002);
    });
    account.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--as-account"), picture });
    QVERIFY(account.waitForFinished(120000));
    QCOMPARE(account.exitCode(), 0);
    const QString pdf = QString::fromUtf8(account.readLine()).chopped(1).section(QLatin1Char(' '), 1);
    const QString told = QString::fromUtf8(account.readLine()).chopped(1).section(QLatin1Char(' '), 1);
    const QString folder = cache + QStringLiteral("/FinoraCenter");
    if (ownGroup) {
        QCOMPARE(pdf, folder + QStringLiteral("/kassenbon.pdf"));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        struct stat status
        { };
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &status), 0);
        QCOMPARE(status.st_uid, uid);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
        return;
    }
    QVERIFY(pdf.isEmpty());
    // The first folder from the root down that the group's other account could change: the home.
    const QString refusal
        = QStringLiteral("In den Ordner \"%1\" dürfen auch andere Benutzerkonten schreiben.").arg(home);
    QVERIFY2(told.startsWith(QStringLiteral("Es ist ein Fehler beim Erzeugen des Beleg Dokuments aufgetreten. "
                                            "Im temporären Ordner kann keine Datei angelegt werden. ")
                 + refusal),
        qPrintable(told));
    // Told once on the error output as well, however often the folder was asked for.
    QCOMPARE(QString::fromUtf8(account.readAllStandardError()).count(refusal), 1);
    QVERIFY(!QFileInfo::exists(folder));
}

int main(int argc, char** argv)
{
    // The account's process: the picture made into a PDF in the temporary folder, as the import does.
    if (argc == 3 && std::strcmp(argv[1], "--as-account") == 0) {
        QApplication application(argc, argv);
        PdfConverter converter;
        const QString pdf = converter.makePdf({ QString::fromLocal8Bit(argv[2]) }, QString());
        // Asked again, as the import asks more than once: still told once.
        BmSettings::privateTempDir();
        QString told = converter.failureText();
        told.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("pdf %s\ntold %s\n", pdf.toUtf8().constData(), told.toUtf8().constData());
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestBmSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bmsettings.moc"
