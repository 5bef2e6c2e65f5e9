/*
 * Tests the storages that list tax-case files, the manager that turns their entries into file
 * objects, and the functions for ids, status and recent files. Each test writes real files into a
 * fresh sandbox, opens a storage on one of its folders and compares the entries it returns; where
 * a manager is involved, its files come from those same entries. The directory symbols and the
 * zone look-up counter are shared by the whole process, so init() sets the symbols anew and the
 * counter is read only as a difference between two moments.
 */
#include "inifile.h"
#include "modeinfos.h"
#include "taxcasefixture.h"
#include "taxfile.h"
#include "taxfilefunctions.h"
#include "taxfilemanager.h"
#include "taxfilestoragerecentfiles.h"
#include "taxfilestoragesimplefolder.h"
#include "testsandbox.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

#include <atomic>

#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>

using namespace TaxCaseFixture;

namespace {

// Atomic because tzset() may be called from whichever thread converts a time.
std::atomic<int> zoneLookups { 0 };

} // namespace

// Counts the C library's zone look-ups; Qt makes one for every conversion to or from local time.
extern "C" void tzset() noexcept
{
    // Being defined in the program itself, this function is found before the C library's one of
    // the same name, so calls from Qt's libraries land here too.
    ++zoneLookups;
    using Function = void (*)();
    // RTLD_NEXT finds the definition that follows this one in search order, which is the C
    // library's. The call must be passed on, or local time would be converted without the zone
    // being set up. The static keeps the search to the first call.
    static const auto next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "tzset"));
    if (next)
        next();
}

namespace {

// Keeps the order of the listing, since some tests check that order as well as the contents.
QStringList storedPaths(const QList<TaxFileEntry>& entries)
{
    QStringList paths;
    for (const TaxFileEntry& entry : entries)
        paths.append(entry.path);
    return paths;
}

// Sorts its own copy, taken by value. The comparison is case-sensitive, so "B.EST" comes before
// "a.est"; that does no harm as long as both sides of a comparison pass through here.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// The test functions share nothing but the two members, and both are rebuilt around every function
// and every data row.
class TestTaxFileStorage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void listsFolder_data();
    void listsFolder();
    void fillsEntries();
    void listsNothingWithoutModes();
    void changesFolder();
    void reportsStatus();
    void answersIdsForPaths();
    void listsRecentFiles();
    void listsOnlyPlainRecentFiles();
    void readsQuickView();
    void removesDuplicateRecentFiles();
    void fileTimesNeedNoZoneLookupPerFile();

private:
    // Held by pointer so that init() can replace it and cleanup() can delete the folder between
    // tests.
    std::unique_ptr<TestSandbox> m_sandbox;
    // The storages in the tests get this as a plain pointer, so it has to outlive them. They are
    // locals of the test functions and are gone before cleanup() runs.
    std::unique_ptr<ModeInfos> m_modeInfos;
};

// Qt Test calls this before each test function and again for each data row. A failed check in here
// keeps that test from running.
void TestTaxFileStorage::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_modeInfos = std::make_unique<ModeInfos>(modesIni(), true);
    // The recent-files tests write their "*.user.ini" lists into this folder, and "<MYDOCUMENTS>"
    // in those lists stands for the folder set next. Both lie in the sandbox, so the user's own
    // lists are not read.
    setDirectorySymbol(QStringLiteral("SETTINGSDIR"), m_sandbox->filePath(QStringLiteral("settings")));
    setDirectorySymbol(QStringLiteral("MYDOCUMENTS"), m_sandbox->filePath(QStringLiteral("docs")));
}

// Also runs after a failed test, so a failure leaves no files behind for the next one.
void TestTaxFileStorage::cleanup()
{
    m_modeInfos.reset();
    m_sandbox.reset();
}

// The expected paths are relative to the opened folder, with "/" between the parts.
void TestTaxFileStorage::listsFolder_data()
{
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QStringList>("expected");
    // "B.EST" is expected although the suffix is in capitals: the filters ignore case.
    QTest::newRow("top folder only") << false
                                     << QStringList { QStringLiteral("a.est"), QStringLiteral("B.EST"),
                                            QStringLiteral("c.vor") };
    QTest::newRow("recursive") << true
                               << QStringList { QStringLiteral("a.est"), QStringLiteral("B.EST"),
                                      QStringLiteral("c.vor"), QStringLiteral("sub/d.gew"),
                                      QStringLiteral("sub/deeper/e.est") };
}

void TestTaxFileStorage::listsFolder()
{
    QFETCH(bool, recursive);
    QFETCH(QStringList, expected);

    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    // The last three names are hidden: a file in the top folder, a visible name inside a hidden
    // folder, and a file in a subfolder. None of them may turn up, not even in the recursive row.
    for (const QString& name : { QStringLiteral("a.est"), QStringLiteral("B.EST"), QStringLiteral("c.vor"),
             QStringLiteral("sub/d.gew"), QStringLiteral("sub/deeper/e.est"), QStringLiteral(".hidden.est"),
             QStringLiteral(".hiddenfolder/f.est"), QStringLiteral("sub/.g.vor") })
        QVERIFY(writeTaxCase(data + QLatin1Char('/') + name));
    // Two plain files that must be left out: one with a foreign suffix, and one whose whole name
    // is "est" with no dot before it.
    QVERIFY(writeText(data + QStringLiteral("/notes.txt"), "x"));
    QVERIFY(writeText(data + QStringLiteral("/est"), "x"));
    // A folder may carry a tax-case suffix; only files count.
    QVERIFY(QDir().mkpath(data + QStringLiteral("/folder.est")));
    QVERIFY(writeTaxCase(m_sandbox->filePath(QStringLiteral("elsewhere/linked.est"))));
    // The link leads to a folder with a matching file outside the opened one. The recursive row
    // expects no "link/linked.est", so links to folders are not followed; following them could
    // also lead in circles.
    QVERIFY(QFile::link(m_sandbox->filePath(QStringLiteral("elsewhere")), data + QStringLiteral("/link")));

    TaxFileStorageSimpleFolder storage(m_modeInfos.get(), recursive);
    storage.open(data, false);
    const QList<TaxFileEntry> entries = storage.taxFileEntries();
    // Compared without regard to order; the part of the order that matters is checked separately
    // below.
    QCOMPARE(sorted(storedPaths(entries)), sorted(expected));

    if (recursive) {
        // A folder's own files come before those of its subfolders.
        const QStringList paths = storedPaths(entries);
        QVERIFY(paths.indexOf(QStringLiteral("sub/d.gew")) < paths.indexOf(QStringLiteral("sub/deeper/e.est")));
        QVERIFY(paths.indexOf(QStringLiteral("a.est")) < paths.indexOf(QStringLiteral("sub/d.gew")));
    }
}

// The name has two dots and a suffix in capitals to show how it is split: the suffix is what
// follows the last dot, as written ("EST"), the name is all before it ("Fall.2024"), and the mode
// is the lower-case "est".
void TestTaxFileStorage::fillsEntries()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    const QDateTime modified = dateTime(2024, 3, 1);
    QVERIFY(writeTaxCase(data + QStringLiteral("/sub/Fall.2024.EST"), { .modified = modified }));

    TaxFileStorageSimpleFolder storage(m_modeInfos.get(), true);
    storage.open(data, false);
    const QList<TaxFileEntry> entries = storage.taxFileEntries();
    QCOMPARE(entries.size(), 1);
    const TaxFileEntry entry = entries.first();
    QCOMPARE(entry.path, QStringLiteral("sub/Fall.2024.EST"));
    QCOMPARE(entry.id, taxFileIdFromPath(data + QStringLiteral("/sub/Fall.2024.EST")));
    // Works out the id a second time without the program's own function: the SHA-256 of the
    // absolute path in UTF-8, as lower-case hex digits. Any change to this recipe gives every file
    // a new id.
    QCOMPARE(entry.id,
        QString::fromLatin1(
            QCryptographicHash::hash((data + QStringLiteral("/sub/Fall.2024.EST")).toUtf8(), QCryptographicHash::Sha256)
                .toHex()));
    QCOMPARE(entry.suffix, QStringLiteral("EST"));
    QCOMPARE(entry.mode, QStringLiteral("est"));
    QCOMPARE(entry.name, QStringLiteral("Fall.2024"));
    QCOMPARE(entry.modified, modified);
}

void TestTaxFileStorage::listsNothingWithoutModes()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    QVERIFY(writeTaxCase(data + QStringLiteral("/a.est")));
    QVERIFY(writeText(data + QStringLiteral("/b.txt"), "x"));
    // With no modes there are no suffixes to filter by. QDir takes an empty filter list as
    // "everything", so the storage has to handle this case itself, or both files would be listed.
    ModeInfos noModes(QString(), true);
    TaxFileStorageSimpleFolder storage(&noModes, false);
    storage.open(data, false);
    QVERIFY(storage.nameFilters().isEmpty());
    QVERIFY(storage.taxFileEntries().isEmpty());
}

// setDirectory() answers whether the folder changed, which is checked along with the number of
// signals sent so far.
void TestTaxFileStorage::changesFolder()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    QVERIFY(m_sandbox->makeDirectory(QStringLiteral("data")));
    TaxFileStorageSimpleFolder storage(m_modeInfos.get(), false);
    QSignalSpy changed(&storage, &TaxFileStorage::storageChanged);

    // The folder storage announces every new folder, whatever notify says.
    QVERIFY(storage.setDirectory(data, false));
    QCOMPARE(changed.size(), 1);
    // Both spellings clean up to the folder already set, so the answer is false and no signal
    // follows. "x" need not exist, as ".." is resolved in the text of the path.
    QVERIFY(!storage.setDirectory(data + QStringLiteral("/"), true));
    QVERIFY(!storage.setDirectory(data + QStringLiteral("/x/.."), true));
    QCOMPARE(changed.size(), 1);

    // Three levels that do not exist yet: setting the folder creates them all.
    const QString created = m_sandbox->filePath(QStringLiteral("new/nested/folder"));
    QVERIFY(storage.setDirectory(created, true));
    QCOMPARE(changed.size(), 2);
    QVERIFY(QFileInfo(created).isDir());
    QCOMPARE(storage.directoryPath(), created);
    QVERIFY(storage.taxFileEntries().isEmpty());

    // Setting the value it already has is no change and sends no signal; only the switch to true
    // raises the count from 2 to 3.
    storage.setRecursive(false);
    QCOMPARE(changed.size(), 2);
    storage.setRecursive(true);
    QVERIFY(storage.isRecursive());
    QCOMPARE(changed.size(), 3);

    // The base storage follows its notify argument.
    TaxFileStorage base(m_modeInfos.get());
    QSignalSpy baseChanged(&base, &TaxFileStorage::storageChanged);
    QVERIFY(base.setDirectory(data, false));
    QCOMPARE(baseChanged.size(), 0);
    QVERIFY(base.setDirectory(created, true));
    QCOMPARE(baseChanged.size(), 1);
    QVERIFY(base.taxFileEntries().isEmpty());

    // A manager listening already lists the files of the first folder opened.
    QVERIFY(writeTaxCase(data + QStringLiteral("/a.est")));
    TaxFileStorageSimpleFolder opened(m_modeInfos.get(), false);
    // The manager has to exist before open() so that it hears the signal. There is no refresh()
    // here: the one file can only have arrived through the signal.
    TaxFileManager manager(QStringLiteral("2025"), &opened);
    opened.open(data, true);
    QCOMPARE(manager.taxFiles().size(), 1);
}

void TestTaxFileStorage::reportsStatus()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    TaxFileStorageSimpleFolder folder(m_modeInfos.get(), false);
    // Nobody has created "data" at this point, and open() still reports it as ready. The status is
    // returned as an int, hence the conversions of the enumerators, as QCOMPARE wants the same
    // type on both sides.
    QCOMPARE(folder.open(data, false), int(TaxFileStorage::StatusReady));
    QVERIFY(folder.isReady());
    QVERIFY(folder.isAvailable());
    // The folder vanishes behind the storage's back. status() has to look again instead of
    // repeating what open() found.
    QVERIFY(QDir(data).removeRecursively());
    QCOMPARE(folder.status(), int(TaxFileStorage::StatusMissing));
    QVERIFY(!folder.isAvailable());
    QVERIFY(folder.taxFileEntries().isEmpty());

    TaxFileStorageRecentFiles recent(m_modeInfos.get());
    QCOMPARE(recent.open(m_sandbox->filePath(QStringLiteral("other")), false), int(TaxFileStorage::StatusReady));

    // The base storage tests the folder with a file of its own: a folder where no file can be made,
    // even by root, is read-only.
    TaxFileStorage base(m_modeInfos.get());
    QCOMPARE(base.open(m_sandbox->filePath(QStringLiteral("writable")), false), int(TaxFileStorage::StatusReady));
    QCOMPARE(base.open(QStringLiteral("/proc"), false), int(TaxFileStorage::StatusReadOnly));
    QCOMPARE(storageStatusForPath(QStringLiteral("/proc")), int(TaxFileStorage::StatusReadOnly));
    QCOMPARE(base.taxFolderPrefix(), m_modeInfos->taxFolderPrefix());
}

// Ids are hashes of paths, so different spellings of a path have to be cleaned up before hashing,
// and paths that are not below the storage's folder must give no id.
void TestTaxFileStorage::answersIdsForPaths()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    QVERIFY(writeTaxCase(data + QStringLiteral("/sub/a.est")));
    TaxFileStorageSimpleFolder storage(m_modeInfos.get(), true);
    storage.open(data, false);
    TaxFileManager manager(QStringLiteral("2025"), &storage);
    manager.refresh();

    QCOMPARE(storage.taxFileIdForPath(data + QStringLiteral("/sub/a.est")),
        taxFileIdFromPath(data + QStringLiteral("/sub/a.est")));
    QVERIFY(manager.taxFileForPath(data + QStringLiteral("/sub/../sub/a.est")));
    QCOMPARE(manager.taxFileForPath(data + QStringLiteral("/sub/a.est")), manager.taxFiles().first());
    // "data2" begins with the text "data" but is not inside that folder, so comparing the
    // beginnings of the paths is not enough; the match has to end at a separator.
    QVERIFY(storage.taxFileIdForPath(m_sandbox->filePath(QStringLiteral("data2/a.est"))).isEmpty());
    // The folder itself is not a file in it, and an empty path must not be taken for the current
    // folder.
    QVERIFY(storage.taxFileIdForPath(data).isEmpty());
    QVERIFY(storage.taxFileIdForPath(QString()).isEmpty());
    QVERIFY(!manager.taxFileForPath(m_sandbox->filePath(QStringLiteral("a.est"))));
}

// The lists are read mode by mode, here est, vorweg, gew, and each from its highest number down.
// The est list gives prognose.vor (3), two.est (2) and one.est (0), with the missing file (1)
// skipped; vorweg gives prognose.vor and fremd.txt; gew gives one.est. That makes six entries.
void TestTaxFileStorage::listsRecentFiles()
{
    const QString docs = m_sandbox->filePath(QStringLiteral("docs"));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/one.est")));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/two.est")));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/prognose.vor")));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/fremd.txt")));
    const QString settings = m_sandbox->filePath(QStringLiteral("settings"));
    QVERIFY(writeText(settings + QStringLiteral("/est.user.ini"),
        "[MRUFiles]\r\nCount=4\r\n0=<MYDOCUMENTS>/one.est\r\n1=" + docs.toUtf8() + "/missing.est\r\n2=" + docs.toUtf8()
            + "/two.est\r\n3=<MYDOCUMENTS>/prognose.vor\r\n"));
    QVERIFY(writeText(settings + QStringLiteral("/vorweg.user.ini"),
        "[MRUFiles]\r\nCount=2\r\n0=<MYDOCUMENTS>/fremd.txt\r\n1=<MYDOCUMENTS>/prognose.vor\r\n"));
    // Nonsense counts stay harmless.
    QVERIFY(writeText(
        settings + QStringLiteral("/gew.user.ini"), "[MRUFiles]\r\nCount=2000000000\r\n5=<MYDOCUMENTS>/one.est\r\n"));

    TaxFileStorageRecentFiles storage(m_modeInfos.get());
    // The opened folder holds none of the files: the entries come from the lists and carry
    // absolute paths.
    storage.open(m_sandbox->filePath(QStringLiteral("data")), false);
    const QList<TaxFileEntry> entries = storage.taxFileEntries();
    QCOMPARE(storedPaths(entries),
        (QStringList { docs + QStringLiteral("/prognose.vor"), docs + QStringLiteral("/two.est"),
            docs + QStringLiteral("/one.est"), docs + QStringLiteral("/prognose.vor"),
            docs + QStringLiteral("/fremd.txt"), docs + QStringLiteral("/one.est") }));
    // The mode follows from the file's suffix, not from the list that names it: prognose.vor
    // stands in the est list and is still "vorweg". The suffix "txt" belongs to no mode, so
    // fremd.txt gets an empty one but stays listed.
    QCOMPARE(entries.at(0).mode, QStringLiteral("vorweg"));
    QCOMPARE(entries.at(4).mode, QString());

    TaxFileManager manager(QStringLiteral("2025"), &storage);
    manager.refresh();
    QCOMPARE(manager.taxFiles().size(), 6);
    TaxFile* first = manager.taxFiles().at(0);
    // The stored path is already absolute, so both forms of path() agree.
    QCOMPARE(first->path(true), docs + QStringLiteral("/prognose.vor"));
    QCOMPARE(first->path(false), docs + QStringLiteral("/prognose.vor"));
    // The same file in two lists: two objects, and the lookup finds the first.
    QVERIFY(manager.taxFiles().at(3) != first);
    QCOMPARE(manager.taxFiles().at(3)->id(), first->id());
    QCOMPARE(manager.taxFile(first->id()), first);
    // An empty id matches nothing, not even the entry without a mode.
    QVERIFY(!manager.taxFile(QString()));
}

void TestTaxFileStorage::listsOnlyPlainRecentFiles()
{
    // A recent-files entry may name anything: a folder, or a pipe whose opening would wait for a writer.
    const QString docs = m_sandbox->filePath(QStringLiteral("docs"));
    QVERIFY(writeTaxCase(docs + QStringLiteral("/fall.est")));
    QVERIFY(QDir().mkpath(docs + QStringLiteral("/ordner.est")));
    // A pipe with a matching suffix. Opening it for reading would block, so a mistake here shows
    // as a test that hangs, not as a failed comparison.
    QCOMPARE(::mkfifo(QFile::encodeName(docs + QStringLiteral("/pipe.est")).constData(), 0600), 0);
    QVERIFY(writeText(m_sandbox->filePath(QStringLiteral("settings/est.user.ini")),
        "[MRUFiles]\r\nCount=3\r\n0=<MYDOCUMENTS>/pipe.est\r\n1=<MYDOCUMENTS>/ordner.est\r\n"
        "2=<MYDOCUMENTS>/fall.est\r\n"));

    TaxFileStorageRecentFiles storage(m_modeInfos.get());
    storage.open(m_sandbox->filePath(QStringLiteral("data")), false);
    TaxFileManager manager(QStringLiteral("2025"), &storage);
    manager.refresh();
    QCOMPARE(manager.taxFiles().size(), 1);
    QCOMPARE(manager.taxFiles().first()->path(false), docs + QStringLiteral("/fall.est"));

    // Nor is a listed file opened that has become a pipe since.
    QVERIFY(QFile::remove(docs + QStringLiteral("/fall.est")));
    QCOMPARE(::mkfifo(QFile::encodeName(docs + QStringLiteral("/fall.est")).constData(), 0600), 0);
    // loadInfo() answers true even though there is nothing to read; the fields just stay empty.
    QVERIFY(manager.taxFiles().first()->loadInfo());
    QVERIFY(manager.taxFiles().first()->displayId().isEmpty());
}

void TestTaxFileStorage::readsQuickView()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    // Umlauts check the encoding both ways, and the odd seconds in the first time show that
    // seconds are kept.
    TaxCase full { QStringLiteral("Max Mustermann"), QStringLiteral("Muster GmbH"), QStringLiteral("12/345/67890"),
        QStringLiteral("Kommentar äöü"), QDateTime(QDate(2023, 4, 5), QTime(10, 15, 7)),
        QDateTime(QDate(2023, 6, 20), QTime(8, 0)), {} };
    QVERIFY(writeTaxCase(data + QStringLiteral("/full.est"), full));
    // Outside code page 1252: read by its real path all the same.
    QVERIFY(writeTaxCase(data + QStringLiteral("/\u0141\u00f3d\u017a.est"), full));
    // The first line is not that of a tax-case file, so the DisplayID below it must be ignored.
    QVERIFY(writeText(data + QStringLiteral("/broken.est"), "not a tax-case file\n[QuickView]\nDisplayID=x\n"));
    // The first line is accepted here, but neither time is usable: 31 February does not exist, and
    // the second is not written as day.month.year. One bad value must not spoil the others, so
    // DisplayID is still read.
    QVERIFY(writeText(data + QStringLiteral("/badtime.est"),
        "VLMSTANDIN 1\n[QuickView]\nDisplayID=Zeit\nElsterTransferTime=31.02.2023 10:00:00\n"
        "ElsterBescheidTime=2023-06-20\n"));

    TaxFileStorageSimpleFolder storage(m_modeInfos.get(), false);
    storage.open(data, false);
    TaxFileManager manager(QStringLiteral("2025"), &storage);
    manager.refresh();
    QCOMPARE(manager.taxFiles().size(), 4);

    // Files are told apart by name, so the test does not depend on the order of the listing.
    // Loading succeeds for the broken file too.
    for (TaxFile* file : manager.taxFiles()) {
        QVERIFY(file->exists());
        QVERIFY(storage.fileExists(file));
        QVERIFY(file->loadInfo());
        if (file->name() == QStringLiteral("broken")) {
            QVERIFY(file->displayId().isEmpty() && file->companyName().isEmpty() && file->taxNumber().isEmpty()
                && file->comment().isEmpty());
            QVERIFY(!file->elsterTransferTime().isValid() && !file->elsterBescheidTime().isValid());
        } else if (file->name() == QStringLiteral("badtime")) {
            QCOMPARE(file->displayId(), QStringLiteral("Zeit"));
            QVERIFY(!file->elsterTransferTime().isValid());
            QVERIFY(!file->elsterBescheidTime().isValid());
        } else {
            QCOMPARE(file->displayId(), full.displayId);
            QCOMPARE(file->companyName(), full.companyName);
            QCOMPARE(file->taxNumber(), full.taxNumber);
            QCOMPARE(file->comment(), full.comment);
            QCOMPARE(file->elsterTransferTime(), full.transferTime);
            QCOMPARE(file->elsterBescheidTime(), full.bescheidTime);
        }
    }
}

// Entries are compared without regard to case and the first spelling stays: A, a, B, b becomes
// 0=A, 1=B with Count=2. The freed numbers 2 and 3 have to disappear, and other sections keep
// their values.
void TestTaxFileStorage::removesDuplicateRecentFiles()
{
    const QString path = m_sandbox->filePath(QStringLiteral("settings/est.user.ini"));
    QVERIFY(writeText(path, "[MRUFiles]\r\nCount=4\r\n0=A\r\n1=a\r\n2=B\r\n3=b\r\n[Other]\r\nx=1\r\n"));
    removeDuplicateRecentFiles(path);
    {
        // The reader lives in a block of its own, so it is gone before the same file is written
        // again below.
        IniFile ini(path);
        QCOMPARE(ini.getInt(QStringLiteral("MRUFiles"), QStringLiteral("Count"), -1), 2);
        QCOMPARE(ini.getString(QStringLiteral("MRUFiles"), QStringLiteral("0")), QStringLiteral("A"));
        QCOMPARE(ini.getString(QStringLiteral("MRUFiles"), QStringLiteral("1")), QStringLiteral("B"));
        QVERIFY(ini.getString(QStringLiteral("MRUFiles"), QStringLiteral("2")).isEmpty());
        QVERIFY(ini.getString(QStringLiteral("MRUFiles"), QStringLiteral("3")).isEmpty());
        QCOMPARE(ini.getString(QStringLiteral("Other"), QStringLiteral("x")), QStringLiteral("1"));
    }

    // Without repetitions the file is not touched.
    const QByteArray clean("[MRUFiles]\r\nCount=2\r\n0=A\r\n1=B\r\n");
    QVERIFY(writeText(path, clean));
    // A time long past, so that any rewriting of the file would show in its date.
    const QDateTime old = dateTime(2020, 1, 1);
    QVERIFY(setModified(path, old));
    removeDuplicateRecentFiles(path);
    QCOMPARE(QFileInfo(path).lastModified(), old);
    // Opening a missing list must not leave a new file behind.
    removeDuplicateRecentFiles(m_sandbox->filePath(QStringLiteral("settings/missing.user.ini")));
    QVERIFY(!QFileInfo::exists(m_sandbox->filePath(QStringLiteral("settings/missing.user.ini"))));
}

void TestTaxFileStorage::fileTimesNeedNoZoneLookupPerFile()
{
    const QString data = m_sandbox->filePath(QStringLiteral("data"));
    // Late in the evening: the listed date is that of the local clock.
    const QDateTime modified = dateTime(2024, 7, 1, 23);
    constexpr int fileCount = 40;
    for (int number = 0; number < fileCount; ++number)
        QVERIFY(writeTaxCase(data + QStringLiteral("/Fall%1.2024.EST").arg(number), { .modified = modified }));
    TaxFileStorageSimpleFolder storage(m_modeInfos.get(), false);
    storage.open(data, false);
    // A first listing whose result is dropped: look-ups that happen just once, on first use, are
    // over before the counting starts.
    storage.taxFileEntries();

    const int before = zoneLookups;
    const QList<TaxFileEntry> entries = storage.taxFileEntries();
    const int lookups = zoneLookups - before;
    QCOMPARE(entries.size(), fileCount);
    // With 40 files the limit is below 10. A single look-up per file would already make 40, while
    // a few for the whole listing still pass.
    QVERIFY2(lookups < fileCount / 4, qPrintable(QStringLiteral("%1 zone look-ups").arg(lookups)));
    for (const TaxFileEntry& entry : entries) {
        QCOMPARE(entry.modified, modified);
        QCOMPARE(entry.modified.toString(QStringLiteral("dd.MM.yyyy hh:mm")), QStringLiteral("01.07.2024 23:00"));
        QCOMPARE(formatTaxFileDate(entry.modified, QString()), QStringLiteral("01.07.2024"));
        // Not every file system records a time of creation, so only its presence is compared, with
        // the first file standing for all of them.
        QCOMPARE(entry.created.isValid(), QFileInfo(data + QStringLiteral("/Fall0.2024.EST")).birthTime().isValid());
    }
}

// Needs no display: this main function creates only a QCoreApplication.
QTEST_GUILESS_MAIN(TestTaxFileStorage)
#include "tst_taxfilestorage.moc"
