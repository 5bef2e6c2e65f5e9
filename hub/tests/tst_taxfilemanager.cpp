/*
 * Tests how tax case files are listed, reloaded and renamed on disk. The fixture points a folder
 * storage at a fresh sandbox and hands it to a manager; tests write files there, and refresh()
 * turns them into TaxFile objects that are compared by pointer as well as by value. The rename
 * tests pass such an object to renameTaxFileOnDisk() and then check the disk, the object and the
 * MRUFiles lists in the settings folder. Tests of the recent-files listing build their own storage
 * and manager but share the fixture's ModeInfos and directory symbols.
 */
#include "inifile.h"
#include "modeinfos.h"
#include "stringfunctions.h"
#include "taxcasefixture.h"
#include "taxfile.h"
#include "taxfilefunctions.h"
#include "taxfilemanager.h"
#include "taxfilerename.h"
#include "taxfilestoragerecentfiles.h"
#include "taxfilestoragesimplefolder.h"
#include "testsandbox.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextCodec>

using namespace TaxCaseFixture;

// Qt Test runs the private slots as test functions, in declaration order. A slot whose name ends
// in _data fills the table for the slot of the same name, which then runs once per row.
class TestTaxFileManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each test function, and for each data row,
    // so rows do not see one another's files.
    void init();
    void cleanup();

    void reusesUnchangedFiles();
    void damagedFilesAreListedWithoutValues();
    void reportsProgress();
    void refusesSecondRefresh();
    void followsFolderChanges();
    void buildsDisplayNames();
    void buildsSendStateTexts_data();
    void buildsSendStateTexts();
    void makesShortIds();
    void renameRefusesExistingTarget();
    void renameReportsMissingSource();
    void renameRefusesFolderNames_data();
    void renameRefusesFolderNames();
    void renamesFileBackupAndRecentEntry();
    void renamesRecentFile();
    void renameRewritesEntriesWithAndWithoutSymbols_data();
    void renameRewritesEntriesWithAndWithoutSymbols();
    void renameChangesOnlyTheEntriesOfTheFile_data();
    void renameChangesOnlyTheEntriesOfTheFile();
    void renamesLinkNotTarget();

private:
    // Builds a path below the sandbox's data folder without creating anything; the name may
    // contain subfolders, as in "sub/c.gew".
    QString dataPath(const QString& name) const { return m_sandbox->filePath(QStringLiteral("data/") + name); }
    // Looks a listed file up by its base name, without folder or suffix. The pointer still belongs
    // to the manager's list, and a refresh that drops the file also deletes the object.
    TaxFile* fileNamed(const QString& name) const;

    // Each later member holds a raw pointer to an earlier one or works on its files, so the
    // declaration order matters: members are destroyed in reverse, the manager first and the
    // sandbox last.
    std::unique_ptr<TestSandbox> m_sandbox;
    std::unique_ptr<ModeInfos> m_modeInfos;
    std::unique_ptr<TaxFileStorageSimpleFolder> m_storage;
    std::unique_ptr<TaxFileManager> m_manager;
};

void TestTaxFileManager::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    // The symbols have to be set again for each test because the sandbox path changes. Both
    // settings symbols lead to the same folder, and <MYDOCUMENTS> in a recent-files entry stands
    // for the sandbox's docs folder.
    setDirectorySymbol(QStringLiteral("SETTINGSDIR"), m_sandbox->filePath(QStringLiteral("settings")));
    setDirectorySymbol(QStringLiteral("USERSETTINGSDIR"), m_sandbox->filePath(QStringLiteral("settings")));
    setDirectorySymbol(QStringLiteral("MYDOCUMENTS"), m_sandbox->filePath(QStringLiteral("docs")));
    m_modeInfos = std::make_unique<ModeInfos>(modesIni(), true);
    m_storage = std::make_unique<TaxFileStorageSimpleFolder>(m_modeInfos.get(), true);
    // The storage is opened before the manager exists and before a test has written files, so
    // tests call refresh() themselves to get a first listing.
    m_storage->open(m_sandbox->filePath(QStringLiteral("data")), false);
    m_manager = std::make_unique<TaxFileManager>(QStringLiteral("2025"), m_storage.get());
}

// Puts one good file next to four unreadable ones: cut off inside the first word, empty, of a
// foreign format, and too large. A damaged file must neither vanish from the list nor stop the
// others from being read.
void TestTaxFileManager::damagedFilesAreListedWithoutValues()
{
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("gut.est")), { QStringLiteral("Gut") }));
    // The oversized file starts with this well-formed text, so its missing display ID can be put
    // down to the size and not to a bad beginning.
    const QByteArray valid = "VLMSTANDIN 1\n[QuickView]\nDisplayID=Da\n";
    QVERIFY(writeText(dataPath(QStringLiteral("abgeschnitten.est")), "VLMSTAND"));
    QVERIFY(writeText(dataPath(QStringLiteral("leer.est")), QByteArray()));
    // The length is passed explicitly because the data ends in two NUL bytes; without it
    // QByteArray would stop at the first one and hold 8 bytes instead of 10.
    QVERIFY(writeText(dataPath(QStringLiteral("fremd.est")), QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)));
    QVERIFY(writeText(dataPath(QStringLiteral("riesig.est")), valid + QByteArray(2 * 1024 * 1024, 'x')));
    m_manager->refresh();
    // Every file is listed; only the readable one has values.
    QCOMPARE(m_manager->taxFiles().size(), 5);
    // QCOMPARE treats a null and an empty QString as equal, so the check for the damaged files
    // asks for no text, whichever of the two is returned.
    for (const TaxFile* taxFile : m_manager->taxFiles())
        QCOMPARE(taxFile->displayId(), taxFile->name() == QLatin1String("gut") ? QStringLiteral("Gut") : QString());
}

void TestTaxFileManager::cleanup()
{
    // Released from user to used: the manager refers to the storage, the storage to the mode
    // infos, and the sandbox holds the files they work on.
    m_manager.reset();
    m_storage.reset();
    m_modeInfos.reset();
    m_sandbox.reset();
}

TaxFile* TestTaxFileManager::fileNamed(const QString& name) const
{
    // Returns the first match, so a test that looks up by name should not list two files that
    // differ only in suffix or folder.
    for (TaxFile* file : m_manager->taxFiles()) {
        if (file->name() == name)
            return file;
    }
    return nullptr;
}

// Follows four files through two refreshes: a changes content but not time, b changes both, c is
// deleted and d is new. The modification time decides whether a file is read again, while the
// object survives in either case.
void TestTaxFileManager::reusesUnchangedFiles()
{
    // A fixed time lets the rewritten a.est carry exactly the same timestamp as before, which a
    // time taken from the clock would not guarantee.
    const QDateTime old = dateTime(2024, 1, 10);
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("a.est")), { .displayId = QStringLiteral("A1"), .modified = old }));
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("b.vor")), { .displayId = QStringLiteral("B1"), .modified = old }));
    QVERIFY(
        writeTaxCase(dataPath(QStringLiteral("sub/c.gew")), { .displayId = QStringLiteral("C1"), .modified = old }));
    m_manager->refresh();
    QCOMPARE(m_manager->taxFiles().size(), 3);
    // QPointer becomes null when its object is deleted, so the test can tell later whether a
    // refresh kept or destroyed each TaxFile without touching freed memory.
    QPointer<TaxFile> a = fileNamed(QStringLiteral("a"));
    QPointer<TaxFile> b = fileNamed(QStringLiteral("b"));
    QPointer<TaxFile> c = fileNamed(QStringLiteral("c"));
    QVERIFY(a && b && c);
    QCOMPARE(a->displayId(), QStringLiteral("A1"));
    // The stored path is relative to the storage folder, and the mode here equals the suffix.
    QCOMPARE(c->filePath(), QStringLiteral("sub/c.gew"));
    QCOMPARE(c->mode(), QStringLiteral("gew"));
    QCOMPARE(a->storage(), m_storage.get());

    // New content under the old modification time is not read again; a new time is.
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("a.est")), { .displayId = QStringLiteral("A2"), .modified = old }));
    // A difference of 60 seconds is clear even on file systems that store times coarsely.
    QVERIFY(writeTaxCase(
        dataPath(QStringLiteral("b.vor")), { .displayId = QStringLiteral("B2"), .modified = old.addSecs(60) }));
    QVERIFY(QFile::remove(dataPath(QStringLiteral("sub/c.gew"))));
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("d.est")), { .displayId = QStringLiteral("D1") }));
    m_manager->refresh();

    QCOMPARE(m_manager->taxFiles().size(), 3);
    // Compares addresses: the refresh has to update the existing object, since other code may
    // still hold a pointer to it.
    QCOMPARE(fileNamed(QStringLiteral("a")), a.data());
    QCOMPARE(a->displayId(), QStringLiteral("A1"));
    QCOMPARE(fileNamed(QStringLiteral("b")), b.data());
    // The same object b now shows the new value, so its content was reloaded in place.
    QCOMPARE(b->displayId(), QStringLiteral("B2"));
    QCOMPARE(b->modified(), old.addSecs(60));
    QVERIFY(c.isNull());
    TaxFile* d = fileNamed(QStringLiteral("d"));
    QVERIFY(d);
    QCOMPARE(d->displayId(), QStringLiteral("D1"));
    QVERIFY(m_manager->hasTaxFiles());
    QCOMPARE(m_manager->storage(), m_storage.get());

    // A storage change refreshes by itself.
    m_storage->setRecursive(false);
    // The count stays at 3 without subfolders because a, b and d lie directly in the data folder
    // and sub/c.gew is already gone.
    QCOMPARE(m_manager->taxFiles().size(), 3);
    // Even the folder itself is missing now; the refresh must end with an empty list and delete
    // the remaining objects.
    QVERIFY(QDir(m_sandbox->filePath(QStringLiteral("data"))).removeRecursively());
    m_manager->refresh();
    QVERIFY(a.isNull() && b.isNull());
    QVERIFY(!m_manager->hasTaxFiles());
}

// Checks the signal sequence for an empty folder and then for three files. Begin and end are sent
// even when there is nothing to list, but progress is not.
void TestTaxFileManager::reportsProgress()
{
    QSignalSpy begin(m_manager.get(), &TaxFileManager::beginRefresh);
    QSignalSpy progress(m_manager.get(), &TaxFileManager::refreshProgress);
    QSignalSpy end(m_manager.get(), &TaxFileManager::endRefresh);
    m_manager->refresh();
    QCOMPARE(begin.size(), 1);
    QCOMPARE(progress.size(), 0);
    QCOMPARE(end.size(), 1);

    for (const QString& name : { QStringLiteral("a.est"), QStringLiteral("b.est"), QStringLiteral("c.est") })
        QVERIFY(writeTaxCase(dataPath(name)));
    m_manager->refresh();
    // The second pass finds all files unchanged. They still count as progress, so a progress
    // display reaches its total whether or not files are reused.
    m_manager->refresh();
    QCOMPARE(progress.size(), 6);
    // The indexes 0 to 5 must give the positions 1, 2, 3, 1, 2, 3: the counter starts at 1 and
    // begins anew with each refresh, always against a total of 3.
    for (int index = 0; index < 6; ++index) {
        QCOMPARE(progress.at(index).at(0).toInt(), index % 3 + 1);
        QCOMPARE(progress.at(index).at(1).toInt(), 3);
    }
    // One end signal for the empty listing and two for the listings with files.
    QCOMPARE(end.size(), 3);
}

// Calls back into the manager from its own progress signal. A direct refresh() is refused while
// one is running, whereas a change of the storage is remembered and carried out afterwards.
void TestTaxFileManager::refusesSecondRefresh()
{
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("a.est"))));
    QSignalSpy begin(m_manager.get(), &TaxFileManager::beginRefresh);
    // Starts at -1 so that a handler that was never called cannot be mistaken for the expected
    // result 0.
    int nestedBegins = -1;
    bool refreshingInside = false;
    // The connection is direct, as both objects live in the same thread, so the handler runs in
    // the middle of refresh(). It runs again during the follow-up refresh, where
    // setRecursive(false) asks for the value already set and must not start a third.
    connect(m_manager.get(), &TaxFileManager::refreshProgress, this, [&] {
        refreshingInside = m_manager->isRefreshing();
        const qsizetype before = begin.size();
        m_manager->refresh();
        m_storage->setRecursive(false);
        nestedBegins = int(begin.size() - before);
    });
    QVERIFY(!m_manager->isRefreshing());
    m_manager->refresh();
    QVERIFY(refreshingInside);
    QCOMPARE(nestedBegins, 0);
    // The refused request is gone; the storage change is listed once, after the running refresh.
    QCOMPARE(begin.size(), 2);
    QVERIFY(!m_manager->isRefreshing());
    QCOMPARE(m_manager->taxFiles().size(), 1);
}

// Changes the storage folder between and during refreshes. No refresh() call follows the folder
// changes; setDirectory() has to bring the new listing about by itself.
void TestTaxFileManager::followsFolderChanges()
{
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("2024/fall.est"))));
    QVERIFY(writeTaxCase(m_sandbox->filePath(QStringLiteral("other/neu.est"))));
    m_manager->refresh();
    // Kept as a QPointer because the last part of the test expects this object to be deleted.
    QPointer<TaxFile> file = fileNamed(QStringLiteral("fall"));
    QVERIFY(file);
    QCOMPARE(file->filePath(), QStringLiteral("2024/fall.est"));

    // The same file seen from its own folder keeps its object, and its stored path follows the folder.
    QVERIFY(m_storage->setDirectory(dataPath(QStringLiteral("2024")), true));
    QCOMPARE(m_manager->taxFiles().size(), 1);
    // The relative path changed from "2024/fall.est" to "fall.est", yet the object is the same, so
    // files are matched by something other than the relative path.
    QCOMPARE(m_manager->taxFiles().first(), file.data());
    QCOMPARE(file->filePath(), QStringLiteral("fall.est"));
    QVERIFY(file->exists());

    // A folder chosen while a refresh runs is listed as soon as that refresh is over.
    QSignalSpy end(m_manager.get(), &TaxFileManager::endRefresh);
    // The handler must fire a single time: the refresh it causes reports progress too and would
    // otherwise run it again. It relies on the data folder holding at least one file, since an
    // empty folder sends no progress. A failing QVERIFY here leaves only the lambda but still
    // marks the test as failed.
    connect(
        m_manager.get(), &TaxFileManager::refreshProgress, this,
        [&] { QVERIFY(m_storage->setDirectory(m_sandbox->filePath(QStringLiteral("other")), true)); },
        Qt::SingleShotConnection);
    QVERIFY(m_storage->setDirectory(m_sandbox->filePath(QStringLiteral("data")), true));
    // The first end belongs to the listing of "data", the second to that of "other", which the
    // handler chose meanwhile. Both are over when setDirectory() returns.
    QCOMPARE(end.size(), 2);
    QCOMPARE(m_manager->taxFiles().size(), 1);
    QCOMPARE(m_manager->taxFiles().first()->name(), QStringLiteral("neu"));
    QVERIFY(m_manager->taxFiles().first()->exists());
    QVERIFY(file.isNull());
    QVERIFY(!m_manager->isRefreshing());
}

// Covers the sources of a display name: the file's base name comes first, then the display ID with
// the company name in brackets on a second line, and with neither the name is null.
void TestTaxFileManager::buildsDisplayNames()
{
    // Only the recent-files lists can name a file whose base name is empty.
    const QString docs = m_sandbox->filePath(QStringLiteral("docs"));
    // The leading space here, and the trailing one in the next file, must be trimmed from the
    // result.
    QVERIFY(writeTaxCase(docs + QStringLiteral("/.est"),
        { .displayId = QStringLiteral(" Max Mustermann"), .companyName = QStringLiteral("Muster GmbH") }));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/.vor"), { .displayId = QStringLiteral("Nur ID ") }));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/.gew"), {}));
    // This file has both a base name and a display ID; the base name must win, so "Hidden" may not
    // appear.
    QVERIFY(writeTaxCase(docs + QStringLiteral("/Named.est"), { .displayId = QStringLiteral("Hidden") }));
    QVERIFY(writeText(m_sandbox->filePath(QStringLiteral("settings/est.user.ini")),
        "[MRUFiles]\r\nCount=4\r\n0=<MYDOCUMENTS>/.est\r\n1=<MYDOCUMENTS>/.vor\r\n2=<MYDOCUMENTS>/.gew\r\n"
        "3=<MYDOCUMENTS>/Named.est\r\n"));
    // Declared before the manager that points to it, so it is destroyed after the manager.
    TaxFileStorageRecentFiles storage(m_modeInfos.get());
    storage.open(m_sandbox->filePath(QStringLiteral("data")), false);
    TaxFileManager manager(QStringLiteral("2025"), &storage);
    manager.refresh();
    // The expected order is the reverse of the entry numbers: entry 3, Named.est, is first and
    // entry 0, .est, is last.
    const QList<TaxFile*> files = manager.taxFiles();
    QCOMPARE(files.size(), 4);
    QCOMPARE(files.at(0)->displayName(), QStringLiteral("Named"));
    QVERIFY(files.at(1)->displayName().isNull());
    QCOMPARE(files.at(2)->displayName(), QStringLiteral("Nur ID"));
    QCOMPARE(files.at(3)->displayName(), QStringLiteral("Max Mustermann\n(Muster GmbH)"));
}

void TestTaxFileManager::buildsSendStateTexts_data()
{
    // The values of each row are streamed in the order of these columns: transfer date, assessment
    // date, expected text.
    QTest::addColumn<QDateTime>("transfer");
    QTest::addColumn<QDateTime>("bescheid");
    QTest::addColumn<QString>("expected");
    QTest::newRow("never sent") << QDateTime() << QDateTime() << QStringLiteral("Versandstatus: nicht versendet");
    QTest::newRow("sent") << dateTime(2023, 4, 5) << QDateTime() << QStringLiteral("Versendet am: 05.04.2023");
    QTest::newRow("assessed") << dateTime(2023, 4, 5) << dateTime(2023, 6, 20)
                              << QStringLiteral("Bescheid vom: 20.06.2023");
    // An assessment date decides the text even without a transfer date; the transfer date counts
    // only when there is no assessment.
    QTest::newRow("assessed without transfer")
        << QDateTime() << dateTime(2023, 6, 20) << QStringLiteral("Bescheid vom: 20.06.2023");
}

void TestTaxFileManager::buildsSendStateTexts()
{
    QFETCH(QDateTime, transfer);
    QFETCH(QDateTime, bescheid);
    QFETCH(QString, expected);
    QCOMPARE(sendStateText(transfer, bescheid), expected);

    // The caption depends on both texts: a non-empty first argument always means "Bescheid vom",
    // and otherwise the second tells an unsent file from a transfer date. These checks use no row
    // values and simply repeat for each row.
    QCOMPARE(sendStateCaption(QString(), QStringLiteral("nicht versendet")), QStringLiteral("Versandstatus"));
    QCOMPARE(sendStateCaption(QString(), QStringLiteral("05.04.2023")), QStringLiteral("Versendet am"));
    QCOMPARE(sendStateCaption(QStringLiteral("x"), QStringLiteral("nicht versendet")), QStringLiteral("Bescheid vom"));
    // An empty assessment text falls back to the transfer text; a non-empty one replaces it.
    QCOMPARE(sendStateValue(QStringLiteral("t"), QString()), QStringLiteral("t"));
    QCOMPARE(sendStateValue(QStringLiteral("t"), QStringLiteral("b")), QStringLiteral("b"));
    // An invalid date yields the fallback text. In the next check the time of day is dropped, and
    // the late hour must not tip the date into 1 January 2027.
    QCOMPARE(formatTaxFileDate(QDateTime(), QStringLiteral("x")), QStringLiteral("x"));
    QCOMPARE(formatTaxFileDate(dateTime(2026, 12, 31, 23), QStringLiteral("x")), QStringLiteral("31.12.2026"));
}

void TestTaxFileManager::makesShortIds()
{
    const QString first = newShortId();
    QCOMPARE(first.size(), 22);
    // The anchors and the exact count exclude padding, slashes and blanks anywhere in the id.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{22}$")).match(first).hasMatch());
    QVERIFY(newShortId() != first);
}

// A rename onto an existing file must fail without a trace: the object keeps its id and name, and
// both files stay in place.
void TestTaxFileManager::renameRefusesExistingTarget()
{
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("a.est")), { .displayId = QStringLiteral("A") }));
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("b.est")), { .displayId = QStringLiteral("B") }));
    m_manager->refresh();
    TaxFile* a = fileNamed(QStringLiteral("a"));
    const QString oldId = a->id();

    // The new name is given without a suffix; the file keeps its own, so "b" leads to b.est.
    const TaxFileRenameResult result = renameTaxFileOnDisk(a, QStringLiteral("b"), m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameTargetExists));
    // Both paths come back canonical.
    QCOMPARE(result.oldPath, QFileInfo(dataPath(QStringLiteral("a.est"))).canonicalFilePath());
    QCOMPARE(result.newPath, QFileInfo(dataPath(QStringLiteral("b.est"))).canonicalFilePath());
    QCOMPARE(a->id(), oldId);
    QCOMPARE(a->name(), QStringLiteral("a"));
    // Reads the target back, because its mere existence would not show whether it had been
    // overwritten by a.est.
    StandinTaxCaseFile content;
    QVERIFY(content.readFile(dataPath(QStringLiteral("b.est"))));
    QCOMPARE(content.quickViewItem(QStringLiteral("DisplayID")), QStringLiteral("B"));
    QVERIFY(QFileInfo::exists(dataPath(QStringLiteral("a.est"))));
}

void TestTaxFileManager::renameReportsMissingSource()
{
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("a.est"))));
    m_manager->refresh();
    TaxFile* a = fileNamed(QStringLiteral("a"));
    // Removed after the refresh, so the object still describes a file that the disk no longer has.
    QVERIFY(QFile::remove(dataPath(QStringLiteral("a.est"))));
    // canonicalFilePath() returns an empty string for a missing file, so the old path expected
    // here is the plain one, unlike in renameRefusesExistingTarget().
    const TaxFileRenameResult result = renameTaxFileOnDisk(a, QStringLiteral("c"), m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameSourceMissing));
    // The message names the file that is gone.
    QCOMPARE(result.oldPath, dataPath(QStringLiteral("a.est")));
    QVERIFY(!QFileInfo::exists(dataPath(QStringLiteral("c.est"))));
    // A failed rename leaves the object's stored path as it was.
    QCOMPARE(a->filePath(), QStringLiteral("a.est"));
}

void TestTaxFileManager::renameRefusesFolderNames_data()
{
    // The first row would leave the data folder, the second contains the Windows separator, which
    // is refused on other platforms too, and the third would leave a file named just ".est".
    QTest::addColumn<QString>("newName");
    QTest::newRow("slash") << QStringLiteral("../outside");
    QTest::newRow("backslash") << QStringLiteral("x\\y");
    QTest::newRow("empty") << QString();
}

void TestTaxFileManager::renameRefusesFolderNames()
{
    QFETCH(QString, newName);
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("a.est"))));
    m_manager->refresh();
    TaxFile* a = fileNamed(QStringLiteral("a"));
    const TaxFileRenameResult result = renameTaxFileOnDisk(a, newName, m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameFailed));
    QVERIFY(QFileInfo::exists(dataPath(QStringLiteral("a.est"))));
    // Hidden files are included because a file called ".est", the outcome of an empty name, would
    // not show up otherwise.
    QCOMPARE(QDir(m_sandbox->filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("a.est") });
    // "../outside" seen from the data folder would end up here, directly in the sandbox.
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("outside.est"))));
}

// Follows one rename through everything that carries the old name: the file, its backup, the
// object's path and id, and the matching entry in the recent-files list.
void TestTaxFileManager::renamesFileBackupAndRecentEntry()
{
    QVERIFY(writeTaxCase(dataPath(QStringLiteral("sub/alt.est")), { .displayId = QStringLiteral("A") }));
    // The backup's name is the complete file name plus "_Backup", so the rename turns
    // alt.est_Backup into neu.est_Backup.
    QVERIFY(writeText(dataPath(QStringLiteral("sub/alt.est_Backup")), "backup"));
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    // Only the entry equal to the old path changes, not one that merely contains it.
    const QByteArray oldPath = (data + QStringLiteral("/sub/alt.est")).toUtf8();
    QVERIFY(writeText(m_sandbox->filePath(QStringLiteral("settings/est.user.ini")),
        "[MRUFiles]\r\nCount=3\r\n0=" + oldPath + "\r\n1=" + oldPath + ".old\r\n2=" + data.toUtf8()
            + "/other.est\r\n"));
    m_manager->refresh();
    QPointer<TaxFile> file = fileNamed(QStringLiteral("alt"));
    QVERIFY(file);

    // Renaming acts on the storage folder, wherever the current directory is.
    const QString previousCurrent = QDir::currentPath();
    // The object's path "sub/alt.est" is relative, and no such folder exists below the sandbox
    // root. Resolving it against the current directory would therefore fail.
    QVERIFY(QDir::setCurrent(m_sandbox->root()));
    const TaxFileRenameResult result = renameTaxFileOnDisk(file, QStringLiteral("neu"), m_modeInfos.get());
    // Restored before the result is checked, since a failing QCOMPARE returns at once and would
    // leave the changed directory to the following tests.
    QVERIFY(QDir::setCurrent(previousCurrent));

    QCOMPARE(result.status, int(TaxFileRenameResult::RenameOk));
    const QString canonicalData = QFileInfo(data).canonicalFilePath();
    QCOMPARE(result.oldPath, canonicalData + QStringLiteral("/sub/alt.est"));
    QCOMPARE(result.newPath, canonicalData + QStringLiteral("/sub/neu.est"));
    QCOMPARE(file->filePath(), QStringLiteral("sub/neu.est"));
    QCOMPARE(file->name(), QStringLiteral("neu"));
    // The id comes from the path as the storage spells it, not from the canonical paths in the
    // result.
    QCOMPARE(file->id(), taxFileIdFromPath(data + QStringLiteral("/sub/neu.est")));
    QVERIFY(!QFileInfo::exists(QString::fromUtf8(oldPath)));
    QCOMPARE(m_sandbox->readFile(QStringLiteral("data/sub/neu.est_Backup")), QByteArray("backup"));
    QVERIFY(!QFileInfo::exists(dataPath(QStringLiteral("sub/alt.est_Backup"))));

    // Opened after the rename so that it reads the rewritten list from disk.
    IniFile recent(m_sandbox->filePath(QStringLiteral("settings/est.user.ini")));
    QCOMPARE(recent.getString(QStringLiteral("MRUFiles"), QStringLiteral("0")), data + QStringLiteral("/sub/neu.est"));
    QCOMPARE(recent.getString(QStringLiteral("MRUFiles"), QStringLiteral("1")),
        QString::fromUtf8(oldPath) + QStringLiteral(".old"));
    QCOMPARE(recent.getString(QStringLiteral("MRUFiles"), QStringLiteral("2")), data + QStringLiteral("/other.est"));

    // The next refresh finds the file under its new id and keeps the object.
    const QString newId = file->id();
    m_manager->refresh();
    QCOMPARE(m_manager->taxFiles().size(), 1);
    QCOMPARE(m_manager->taxFiles().first(), file.data());
    QCOMPARE(m_manager->taxFile(newId), file.data());
}

// Renames a file known only from a recent-files list, where it must be found again after the entry
// has been rewritten.
void TestTaxFileManager::renamesRecentFile()
{
    const QString docs = m_sandbox->filePath(QStringLiteral("docs"));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/fall.vor")));
    // Prognosis files with the suffix "vor" are kept in the list named "vorweg"; list name and
    // suffix are not the same for this mode.
    QVERIFY(writeText(m_sandbox->filePath(QStringLiteral("settings/vorweg.user.ini")),
        "[MRUFiles]\r\nCount=1\r\n0=<MYDOCUMENTS>/fall.vor\r\n"));
    TaxFileStorageRecentFiles storage(m_modeInfos.get());
    storage.open(m_sandbox->filePath(QStringLiteral("data")), false);
    TaxFileManager manager(QStringLiteral("2025"), &storage);
    manager.refresh();
    QCOMPARE(manager.taxFiles().size(), 1);
    TaxFile* file = manager.taxFiles().first();

    const TaxFileRenameResult result = renameTaxFileOnDisk(file, QStringLiteral("umbenannt"), m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameOk));
    QCOMPARE(file->path(false), docs + QStringLiteral("/umbenannt.vor"));
    // The entry keeps its symbol form.
    IniFile recent(m_sandbox->filePath(QStringLiteral("settings/vorweg.user.ini")));
    QCOMPARE(recent.getString(QStringLiteral("MRUFiles"), QStringLiteral("0")),
        QStringLiteral("<MYDOCUMENTS>/umbenannt.vor"));
    manager.refresh();
    QCOMPARE(manager.taxFiles().size(), 1);
    QCOMPARE(manager.taxFiles().first(), file);
}

void TestTaxFileManager::renameRewritesEntriesWithAndWithoutSymbols_data()
{
    // The list column is the base name of the settings file, "vorweg" for the suffix "vor" but
    // "gew" for "gew". The last column chooses whether the file to rename comes from the recent
    // files or from a folder listing.
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("fromRecentFiles");
    QTest::newRow("prognosis, recent files") << QString() << "vor"
                                             << "vorweg" << true;
    QTest::newRow("trade tax in a subfolder, recent files") << "Archiv/2019/"
                                                            << "gew"
                                                            << "gew" << true;
    // Same file and list as the row above, but renamed through the folder storage: the list must
    // be updated no matter which storage supplied the object.
    QTest::newRow("trade tax in a subfolder, data folder") << "Archiv/2019/"
                                                           << "gew"
                                                           << "gew" << false;
}

void TestTaxFileManager::renameRewritesEntriesWithAndWithoutSymbols()
{
    QFETCH(QString, folder);
    QFETCH(QString, suffix);
    QFETCH(QString, list);
    QFETCH(bool, fromRecentFiles);
    // The tax-return program stores its entries with directory symbols; older lists, and lists
    // written by hand, hold plain paths. Both name the same file.
    const QString docs = m_sandbox->filePath(QStringLiteral("docs"));
    const QString oldName = folder + QStringLiteral("Ida Schulz 00119.") + suffix;
    const QString newName = folder + QStringLiteral("Ida Schulz 2025.") + suffix;
    QVERIFY(writeTaxCase(docs + QLatin1Char('/') + oldName, { .displayId = QStringLiteral("Ida Schulz") }));
    const QString listPath = m_sandbox->filePath(QStringLiteral("settings/") + list + QStringLiteral(".user.ini"));
    // Entries 0 and 1 name the same file in two spellings, entry 2 merely begins with its path,
    // and entry 3 names a file that is not created.
    const QByteArray symbols = "<MYDOCUMENTS>/" + oldName.toUtf8();
    const QByteArray plain = docs.toUtf8() + '/' + oldName.toUtf8();
    const QByteArray other = "<MYDOCUMENTS>/Bernd Weber 00007." + suffix.toUtf8();
    QVERIFY(writeText(listPath,
        "[MRUFiles]\r\nCount=4\r\n0=" + symbols + "\r\n1=" + plain + "\r\n2=" + plain + ".old\r\n3=" + other + "\r\n"));

    // Both managers are built for each row because the recent files are listed at the end in
    // either case. The reference below only selects which one supplies the file.
    TaxFileStorageRecentFiles recentStorage(m_modeInfos.get());
    recentStorage.open(m_sandbox->filePath(QStringLiteral("data")), false);
    TaxFileManager recentManager(QStringLiteral("2025"), &recentStorage);
    TaxFileStorageSimpleFolder folderStorage(m_modeInfos.get(), true);
    folderStorage.open(docs, false);
    TaxFileManager folderManager(QStringLiteral("2025"), &folderStorage);
    TaxFileManager& manager = fromRecentFiles ? recentManager : folderManager;
    manager.refresh();
    TaxFile* file = nullptr;
    for (TaxFile* listed : manager.taxFiles()) {
        // Compares full paths. From the recent files the test file can match twice, through
        // entries 0 and 1; the last match is used.
        if (listed->path(false) == docs + QLatin1Char('/') + oldName)
            file = listed;
    }
    QVERIFY(file);

    const TaxFileRenameResult result = renameTaxFileOnDisk(file, QStringLiteral("Ida Schulz 2025"), m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameOk));
    IniFile recent(listPath);
    const QString section = QStringLiteral("MRUFiles");
    // Each entry that named the file names the new one, in the form it had.
    QCOMPARE(recent.getString(section, QStringLiteral("0")), QStringLiteral("<MYDOCUMENTS>/") + newName);
    QCOMPARE(recent.getString(section, QStringLiteral("1")), docs + QLatin1Char('/') + newName);
    QCOMPARE(recent.getString(section, QStringLiteral("2")), QString::fromUtf8(plain + ".old"));
    QCOMPARE(recent.getString(section, QStringLiteral("3")), QString::fromUtf8(other));
    QCOMPARE(recent.getInt(section, QStringLiteral("Count"), 0), 4);

    // The file stays among the recent files, under its new name only.
    recentManager.refresh();
    QStringList listed;
    for (const TaxFile* recentFile : recentManager.taxFiles())
        listed.append(recentFile->path(false));
    // Two copies of the new path, one each for entries 0 and 1. Entries 2 and 3 name files that do
    // not exist and are therefore not listed.
    QCOMPARE(listed, QStringList(2, docs + QLatin1Char('/') + newName));
}

void TestTaxFileManager::renameChangesOnlyTheEntriesOfTheFile_data()
{
    // Each row varies one trait of the list file or of the folders: line ends, a linked data
    // folder, a semicolon in the folder name, or the encoding.
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("dataFolderLinked");
    QTest::addColumn<bool>("utf8");
    const QString plainFolder = QStringLiteral("Mandant");
    QTest::newRow("CR LF") << QStringLiteral("\r\n") << plainFolder << false << false;
    QTest::newRow("CR") << QStringLiteral("\r") << plainFolder << false << false;
    QTest::newRow("LF, data folder opened through a link") << QStringLiteral("\n") << plainFolder << true << false;
    QTest::newRow("semicolon in the folder")
        << QStringLiteral("\r\n") << QStringLiteral("Mandant A; B") << false << false;
    QTest::newRow("UTF-8 with byte-order mark") << QStringLiteral("\r\n") << plainFolder << false << true;
}

void TestTaxFileManager::renameChangesOnlyTheEntriesOfTheFile()
{
    QFETCH(QString, lineEnd);
    QFETCH(QString, folder);
    QFETCH(bool, dataFolderLinked);
    QFETCH(bool, utf8);
    // The list is the tax-return program's file: code page 1252, Windows line ends, comments, other
    // sections, entries in every form. A rename changes the file's name in the entries that name it and
    // nothing else.
    const QString docs = m_sandbox->filePath(QStringLiteral("docs"));
    // The umlaut takes one byte in code page 1252 and two in UTF-8, so reading or writing the list
    // in the wrong encoding would show up in the byte comparison.
    const QString before = QStringLiteral("J\u00fcrgen 2024.gew");
    const QString after = QStringLiteral("J\u00fcrgen 2025.gew");
    QVERIFY(writeTaxCase(docs + QLatin1Char('/') + folder + QLatin1Char('/') + before));
    // A file of the same name in another folder is another tax case.
    const QString otherFolder = QStringLiteral("Anderer Mandant");
    QVERIFY(writeTaxCase(docs + QLatin1Char('/') + otherFolder + QLatin1Char('/') + before));
    // "verweis" links to the folder of the file and "daten" to the whole docs folder. They give
    // the same file further paths, one used in entry 3 and one as a data folder.
    QVERIFY(QFile::link(docs + QLatin1Char('/') + folder, m_sandbox->filePath(QStringLiteral("verweis"))));
    QVERIFY(QFile::link(docs, m_sandbox->filePath(QStringLiteral("daten"))));
    const QString symbols = QStringLiteral("<MYDOCUMENTS>/") + folder + QLatin1Char('/') + before;
    const bool semicolonFolder = folder.contains(QLatin1Char(';'));
    // Each pair holds a line and whether the rename should change it. Count=10 covers the entries
    // 0 to 9, so entry 10 keeps the old name although it has the right path, as does the entry 0
    // in the section [Andere].
    const QList<std::pair<QString, bool>> lines = {
        { QStringLiteral("; Kommentar f\u00fcr J\u00f6rg"), false },
        { QStringLiteral("[MRUFiles]"), false },
        { QStringLiteral("Count=10"), false },
        { QString(), false },
        { QStringLiteral("0=") + symbols, true },
        { QStringLiteral("1=") + docs + QLatin1Char('/') + folder + QLatin1Char('/') + before, true },
        { QStringLiteral("  2 = ") + symbols + QStringLiteral("  "), true },
        { QStringLiteral("3=") + m_sandbox->filePath(QStringLiteral("verweis")) + QLatin1Char('/') + before, true },
        { QStringLiteral("4=docs/") + folder + QLatin1Char('/') + before, true },
        { QStringLiteral("5=./docs/") + folder + QLatin1Char('/') + before, true },
        // A ";" tail is a comment for the listing and stays; a ";" in a folder leaves no tail to find.
        { QStringLiteral("6=") + symbols + QStringLiteral(" ; zuletzt ge\u00f6ffnet"), !semicolonFolder },
        { QStringLiteral("7=<MYDOCUMENTS>/Mandant A; B/Steuer 2024.gew"), false },
        // Code page 1252 leaves 0x81 undefined; it stays as it is.
        { QStringLiteral("8=") + symbols + QStringLiteral(".alt\u0081"), false },
        { QStringLiteral("9=<MYDOCUMENTS>/") + otherFolder + QLatin1Char('/') + before, false },
        { QStringLiteral("10=") + symbols, false },
        { QString(), false },
        { QString(), false },
        { QStringLiteral("[Andere]"), false },
        { QStringLiteral("0=") + symbols, false },
    };
    QString listText;
    QString expectedText;
    // Only the file name is exchanged in the expected text, so spaces, symbols, link folders,
    // relative prefixes and comment tails must all survive unchanged.
    for (const auto& [line, renamed] : lines) {
        listText += line + lineEnd;
        expectedText += (renamed ? QString(line).replace(before, after) : line) + lineEnd;
    }
    // The last line has no line end.
    listText += QStringLiteral("Zuletzt=") + symbols;
    // This line belongs to [Andere] and keeps the old name; the rewritten file must not gain a
    // line end here either.
    expectedText += QStringLiteral("Zuletzt=") + symbols;
    // The UTF-8 form gets its three-byte mark in front, which must still be there after the
    // rename.
    const auto encode = [utf8](const QString& text) {
        return utf8 ? "\xEF\xBB\xBF" + text.toUtf8() : StringFunctions::cp1252Codec()->fromUnicode(text);
    };
    const QByteArray list = encode(listText);
    const QByteArray expected = encode(expectedText);
    QVERIFY(m_sandbox->writeFile(QStringLiteral("settings/gew.user.ini"), list));

    TaxFileStorageSimpleFolder folderStorage(m_modeInfos.get(), true);
    const QString dataFolder = dataFolderLinked ? m_sandbox->filePath(QStringLiteral("daten")) : docs;
    folderStorage.open(dataFolder, false);
    TaxFileManager folderManager(QStringLiteral("2025"), &folderStorage);
    folderManager.refresh();
    TaxFile* file = nullptr;
    for (TaxFile* listed : folderManager.taxFiles()) {
        // The listed path starts with the folder as it was opened, so with a linked data folder it
        // goes through "daten" and not through "docs".
        if (listed->path(false) == dataFolder + QLatin1Char('/') + folder + QLatin1Char('/') + before)
            file = listed;
    }
    QVERIFY(file);

    // Relative entries name files below the current folder, for the listing as for the rename.
    const QString previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_sandbox->root()));
    // The guard restores the directory on every way out, including a failed check and the early
    // return below. It lasts to the end of the function because the listing there resolves the
    // relative entries 4 and 5 as well.
    const auto restore = qScopeGuard([&previousCurrent] { QDir::setCurrent(previousCurrent); });
    const TaxFileRenameResult result = renameTaxFileOnDisk(file, QStringLiteral("J\u00fcrgen 2025"), m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameOk));
    // Comparing the raw bytes of the whole file also covers line ends, encoding, the undefined
    // byte and the missing final line end.
    QCOMPARE(m_sandbox->readFile(QStringLiteral("settings/gew.user.ini")), expected);

    // Every entry the listing reads names the file under its new name; through a folder with ";" it
    // reads only the linked folder's entry. The other folder's file keeps its name. (Its ini reader
    // does not split lines at a bare CR.)
    if (lineEnd == QStringLiteral("\r"))
        return;
    TaxFileStorageRecentFiles recentStorage(m_modeInfos.get());
    recentStorage.open(m_sandbox->filePath(QStringLiteral("data")), false);
    TaxFileManager recentManager(QStringLiteral("2025"), &recentStorage);
    recentManager.refresh();
    QStringList listedNames;
    for (const TaxFile* recentFile : recentManager.taxFiles())
        listedNames.append(recentFile->name());
    // Normally entries 0 to 6 are renamed, which makes 7; with a semicolon in the folder only
    // entry 3, through the link, can be read. The other folder's entry 9 adds one more, giving 8
    // or 2, while entries 7 and 8 name files that do not exist.
    const qsizetype renamedEntries = semicolonFolder ? 1 : 7;
    QCOMPARE(listedNames.size(), renamedEntries + 1);
    QCOMPARE(listedNames.count(QStringLiteral("J\u00fcrgen 2025")), renamedEntries);
    QCOMPARE(listedNames.count(QStringLiteral("J\u00fcrgen 2024")), 1);
}

void TestTaxFileManager::renamesLinkNotTarget()
{
    // A listed link is renamed itself; the file it points to stays where it is.
    const QString target = m_sandbox->filePath(QStringLiteral("elsewhere/echt.est"));
    QVERIFY(writeTaxCase(target, { .displayId = QStringLiteral("Echt") }));
    // Nothing has been written to the data folder in this test, and QFile::link() does not create
    // missing folders.
    QVERIFY(QDir().mkpath(m_sandbox->filePath(QStringLiteral("data"))));
    QVERIFY(QFile::link(target, dataPath(QStringLiteral("verweis.est"))));
    m_manager->refresh();
    TaxFile* file = fileNamed(QStringLiteral("verweis"));
    QVERIFY(file);
    const QString canonicalTarget = QFileInfo(target).canonicalFilePath();

    const TaxFileRenameResult result = renameTaxFileOnDisk(file, QStringLiteral("neu"), m_modeInfos.get());
    QCOMPARE(result.status, int(TaxFileRenameResult::RenameOk));
    // The canonical old path resolves the link, so it names the target and not verweis.est.
    QCOMPARE(result.oldPath, canonicalTarget);
    QVERIFY(QFileInfo::exists(target));
    // isSymLink() looks at the directory entry itself, while exists() follows a link and would
    // also report false for a broken one left behind.
    QVERIFY(!QFileInfo(dataPath(QStringLiteral("verweis.est"))).isSymLink());
    QCOMPARE(QFileInfo(dataPath(QStringLiteral("neu.est"))).symLinkTarget(), canonicalTarget);
    // The id belongs to the link's own new path, not to the file behind it.
    QCOMPARE(file->id(), taxFileIdFromPath(dataPath(QStringLiteral("neu.est"))));
}

// Creates a QCoreApplication without a GUI and runs the tests. The moc output is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTaxFileManager)
#include "tst_taxfilemanager.moc"
