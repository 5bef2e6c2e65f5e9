/*
 * Runs the document registry against real SQLite files and checks what reaches the disk, what
 * stays in memory and which message is left when a commit fails. Each case opens a data folder
 * through OpenRegistry, changes documents and then calls storage() on the registry, which commits
 * the pending changes and yields null when that fails. Foreign locks, damage and a full disk are
 * brought in only after the opening, so that the commit meets them and not init. Opening the
 * folder again or reading the file directly shows what was really written.
 */
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdocmanager.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dcviewmodelbeleg.h"
#include "dcviewmodelkategorie.h"
#include "dcviewmodelperson.h"
#include "dcviewmodelsteuerfall.h"
#include "filesizelimit.h"
#include "memorystorage.h"
#include "sqlitefile.h"
#include "storagemanagersqlite.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QtEndian>

namespace {
using TestDocuments::makeDocument;

// A registry set up as the receipt manager does it, attached to an SQLite storage in the folder.
struct OpenRegistry
{
    std::unique_ptr<DcDocManager> registry = std::make_unique<DcDocManager>();
    std::unique_ptr<StorageManagerSQLite> storage = std::make_unique<StorageManagerSQLite>();

    // A failed init does not stop the constructor: the storage is attached and loading is tried
    // all the same. Tests therefore check opened, which is 0 on success, and loaded themselves.
    explicit OpenRegistry(const QString& directory)
    {
        // The keys are the document types that add() passes to createDocument, so 3 makes a
        // DcDocBeleg.
        registry->factories().insert(1, &makeDocument<DcDocKategorie>);
        registry->factories().insert(2, &makeDocument<DcDocPerson>);
        registry->factories().insert(3, &makeDocument<DcDocBeleg>);
        registry->factories().insert(7, &makeDocument<DcDocSteuerfall>);
        // The first argument is the model number that names() and viewModel() take, and it differs
        // from the document type: receipts are type 3 but model 2, categories type 1 but model 3.
        registry->addViewModel(new DcViewModelKategorie(3, { 1, 8 }));
        registry->addViewModel(new DcViewModelPerson(4, { 2, 5 }));
        registry->addViewModel(new DcViewModelBeleg(2, { 1, 8 }, { 2, 5 }));
        registry->addViewModel(new DcViewModelSteuerfall(5));
        opened
            = storage->init(directory, QStringLiteral("BelegManager.db4"), QStringLiteral(":/sql/createDatabase.sql"));
        registry->setStorage(storage.get());
        loaded = registry->loadDocuments();
    }
    // Members would be destroyed in reverse order, the storage before the registry that uses it,
    // so the order is set by hand: release, which commits what is pending, then the registry, then
    // the storage. failedLastCommitIsReported has already released and dropped the storage when it
    // gets here, so the steps must also bear being repeated.
    ~OpenRegistry()
    {
        registry->releaseStorage();
        registry.reset();
        storage.reset();
    }
    OpenRegistry(const OpenRegistry&) = delete;
    OpenRegistry& operator=(const OpenRegistry&) = delete;

    // Registers a named document in memory only; it reaches the file with the next commit. The
    // registry owns the result, so the pointer is good only until the document is deleted or the
    // storage is released.
    DcDocument* add(int docType, const QString& name) const
    {
        DcDocument* document = registry->createDocument(docType);
        document->initNew();
        document->setName(name);
        registry->addDocument(document);
        return document;
    }
    // Lists what the view shows, which leaves out deleted documents even when the registry still
    // knows them.
    QStringList names(int modelNumber) const
    {
        QStringList result;
        for (DcDocument* document : registry->viewModel(modelNumber)->documents())
            result.append(document->name());
        return result;
    }

    // Both start with values that the tests' checks take for a failure.
    int opened = -1;
    bool loaded = false;
};

// Writes bytes over the file and counts its change counter up, as SQLite does for a change, so that
// an open connection reads the file again rather than its cached pages.
bool overwriteDatabase(const QString& path, QByteArray bytes, quint32 changes)
{
    // The size is tested first, because opening with WriteOnly truncates the file at once.
    // Anything shorter than the 100-byte SQLite header leaves the file untouched.
    QFile file(path);
    if (bytes.size() < 100 || !file.open(QIODevice::WriteOnly))
        return false;
    // The change counter is the big-endian number in bytes 24 to 27 of the header. With a counter
    // of 7 and changes 1 the file gets 8. The array is passed by value, so the caller's copy keeps
    // its 7.
    qToBigEndian<quint32>(qFromBigEndian<quint32>(bytes.constData() + 24) + changes, bytes.data() + 24);
    return file.write(bytes) == bytes.size();
}
// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The data folder of a sandbox, made; empty when it cannot be made.
QString dataFolder(const TestSandbox& sandbox)
{
    // mkpath also succeeds when the folder is already there.
    const QString directory = sandbox.filePath(QStringLiteral("data"));
    return QDir().mkpath(directory) ? directory : QString();
}
} // namespace

class TestDcDocManagerSQLite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void documentsSurviveReopening();
    void erasedDocumentLeavesTheRegistry();
    void failedLastCommitIsReported();
    void failedCommitKeepsTheChanges_data();
    void failedCommitKeepsTheChanges();
    void commitWaitsForAnotherProgramsWrite();
    void commitToAFileOnlyReadableSaysSo();
    void fileWithoutRoomNamesTheFullDisk();
};

void TestDcDocManagerSQLite::documentsSurviveReopening()
{
    TestSandbox sandbox;
    QVERIFY(sandbox.isValid());
    const QString directory = sandbox.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(directory));
    // The documents die with their registry at the end of the first block, so only their uuids are
    // carried over to the next opening.
    QUuid personUuid;
    QUuid droppedUuid;
    {
        OpenRegistry open(directory);
        QCOMPARE(open.opened, 0);
        QVERIFY(open.loaded);
        DcDocument* beleg = open.add(3, QStringLiteral("Quittung"));
        DcDocument* category = open.add(1, QStringLiteral("Büro"));
        DcDocument* person = open.add(2, QStringLiteral("Max"));
        beleg->link(category, true, false);
        personUuid = person->uuid();
        // Added and deleted before any commit: never written.
        DcDocument* dropped = open.add(3, QStringLiteral("weg"));
        // Read before the deletion, so that the pointer is not needed afterwards.
        droppedUuid = dropped->uuid();
        open.registry->deleteDocument(dropped);
        // This commit writes the receipt, the category, the person and the link. The person's
        // deletion below follows with the commit in the destructor.
        QVERIFY(open.registry->storage());
        // Deleted after it was written: stays as a row with deleteState 1.
        open.registry->deleteDocument(person);
        QCOMPARE(open.names(2), QStringList { QStringLiteral("Quittung") });
        QCOMPARE(open.names(4), QStringList());
    }
    {
        OpenRegistry open(directory);
        QCOMPARE(open.opened, 0);
        QVERIFY(open.loaded);
        QCOMPARE(open.names(2), QStringList { QStringLiteral("Quittung") });
        // The new database brings its standard categories along.
        QCOMPARE(open.names(3).count(QStringLiteral("Büro")), 1);
        QCOMPARE(open.names(4), QStringList());
        QAbstractItemModel* receipts = open.registry->viewModel(2);
        // Column 14 of the receipt model shows the linked category, so this proves that the link
        // came back and not just the two documents.
        QCOMPARE(receipts->data(receipts->index(0, 14)).toString(), QStringLiteral("Büro"));
        // A deleted document is missing from the view but can still be found by its uuid.
        DcDocument* person = open.registry->documentByUuid(personUuid);
        QVERIFY(person);
        QCOMPARE(person->deleteState(), int(DcDocument::Deleted));
        QCOMPARE(open.registry->documentByUuid(droppedUuid), nullptr);
        // A second load of a filled database changes nothing.
        const qsizetype count = open.registry->documents().size();
        QVERIFY(!open.registry->loadDocuments());
        QCOMPARE(open.registry->documents().size(), count);
        // An edit after loading is written when the storage is released.
        auto* beleg = receipts->data(receipts->index(0, 0), Qt::UserRole + 1).value<DcDocument*>();
        beleg->linkedDocuments(DcDocument::DocTypeKategorie).first()->setName(QStringLiteral("Reise"));
    }
    // The third opening sees the rename that the second one wrote on its release.
    OpenRegistry open(directory);
    QVERIFY(open.names(3).contains(QStringLiteral("Reise")));
    QVERIFY(!open.names(3).contains(QStringLiteral("Büro")));
}

void TestDcDocManagerSQLite::erasedDocumentLeavesTheRegistry()
{
    TestSandbox sandbox;
    const QString directory = sandbox.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(directory));
    OpenRegistry open(directory);
    QCOMPARE(open.opened, 0);
    DcDocument* beleg = open.add(3, QStringLiteral("Quittung"));
    DcDocument* erased = open.add(3, QStringLiteral("weg"));
    // The link gives the erasure something to clean up on a document that stays.
    beleg->link(erased, true, false);
    QVERIFY(open.registry->storage());
    // A document marked for erasure is deleted by the next commit, while it is still registered.
    erased->setDeleteState(DcDocument::Erase);
    open.registry->notifyDocInstanceRemoved(erased);
    QVERIFY(open.registry->storage());
    QVERIFY(!open.registry->documents().contains(erased));
    QCOMPARE(open.names(2), QStringList { QStringLiteral("Quittung") });
    QCOMPARE(open.registry->documentByUuid(beleg->uuid()), beleg);
    // The link must go with its target, or the receipt would keep pointing at a document that no
    // longer exists.
    QVERIFY(beleg->linkedDocs().isEmpty());
}

void TestDcDocManagerSQLite::failedLastCommitIsReported()
{
    TestSandbox sandbox;
    const QString directory = sandbox.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(directory));
    OpenRegistry open(directory);
    QCOMPARE(open.opened, 0);
    // A new database already holds its standard categories, so first() has something to return.
    // With the receipt and the asset below, the guards cover a loaded document, a new one and the
    // one that makes the commit fail.
    QPointer<DcDocument> category(open.registry->documents().first());
    QCOMPARE(category->docType(), int(DcDocument::DocTypeKategorie));
    QPointer<DcDocument> beleg(open.add(3, QStringLiteral("Quittung")));
    // A file document whose file went away before the commit cannot be written.
    QVERIFY(sandbox.writeFile(QStringLiteral("scan.pdf"), "x"));
    QPointer<DcDocAsset> asset(open.registry->createAsset(3, true));
    QVERIFY(asset->setSourceFile(sandbox.filePath(QStringLiteral("scan.pdf")), false));
    beleg->link(asset, true, true);
    open.registry->addDocument(asset);
    // Removed only after setSourceFile has accepted it, so that the failure comes in the commit.
    QVERIFY(QFile::remove(sandbox.filePath(QStringLiteral("scan.pdf"))));
    QVERIFY(!open.registry->storage());
    QCOMPARE(open.registry->commitErrorText(),
        QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. Prüfen Sie, ob das "
                       "Datenverzeichnis erreichbar ist und genügend freien Speicherplatz bietet."));

    QSignalSpy shuttingDown(open.registry.get(), &DcDocManager::storageShuttingDown);
    // The release tries the commit once more and fails again, yet it still hands the storage back
    // and announces the shutdown exactly once.
    QCOMPARE(open.registry->releaseStorage(), open.storage.get());
    QCOMPARE(shuttingDown.count(), 1);
    QCOMPARE(open.registry->commitErrorText(),
        QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. Prüfen Sie, ob das "
                       "Datenverzeichnis erreichbar ist und genügend freien Speicherplatz bietet."));
    // The changes that could not be written go with their documents: every document is destroyed,
    // and the storage holds none of them any more.
    QVERIFY(beleg.isNull());
    QVERIFY(asset.isNull());
    QVERIFY(category.isNull());
    QVERIFY(open.registry->documents().isEmpty());
    QCOMPARE(open.names(2), QStringList());
    // With no documents left there is nothing to write, so the same storage can commit again.
    QVERIFY(open.storage->commit());
    // Closes this connection before the folder is opened a second time.
    open.storage.reset();

    // A release whose commit succeeds clears the message.
    OpenRegistry again(directory);
    QCOMPARE(again.opened, 0);
    // The receipt had no fault of its own, but it was part of the failed commit and is not in the
    // file either.
    QCOMPARE(again.names(2), QStringList());
    again.add(3, QStringLiteral("Quittung"));
    QVERIFY(again.registry->releaseStorage());
    QVERIFY(again.registry->commitErrorText().isEmpty());
}

// Qt Test runs the test of the same name once for each row. An empty obstacle stands for damaging
// the file; otherwise it is the statement that a second connection runs to lock the database.
void TestDcDocManagerSQLite::failedCommitKeepsTheChanges_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<QString>("reason");
    const QString inUse = QStringLiteral("Die Belegdatenbank \"BelegManager.db4\" wird gerade von einem anderen "
                                         "Programm verwendet. Schließen Sie das andere Programm oder warten Sie "
                                         "einen Moment.");
    // BEGIN IMMEDIATE takes the write lock and, in rollback journal mode, still lets others read,
    // while BEGIN EXCLUSIVE shuts readers out as well. Both must lead to the same message.
    QTest::newRow("another program writes") << QStringLiteral("BEGIN IMMEDIATE") << inUse;
    QTest::newRow("another program locks the file") << QStringLiteral("BEGIN EXCLUSIVE") << inUse;
    QTest::newRow("file damaged after opening")
        << QString()
        << QStringLiteral("Die Belegdatenbank \"BelegManager.db4\" ist beschädigt; stellen Sie sie aus einer "
                          "Sicherung wieder her.");
}

void TestDcDocManagerSQLite::failedCommitKeepsTheChanges()
{
    QFETCH(QString, obstacle);
    QFETCH(QString, reason);
    TestSandbox sandbox;
    const QString directory = sandbox.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(directory));
    const QString path = directory + QStringLiteral("/BelegManager.db4");
    {
        OpenRegistry open(directory);
        QCOMPARE(open.opened, 0);
        DcDocument* beleg = open.add(3, QStringLiteral("Quittung"));
        QVERIFY(open.registry->storage());
        // After the good commit three kinds of change are pending: an edit, a new document and a
        // link. The reopening at the end looks for all three.
        beleg->setName(QStringLiteral("Rechnung"));
        DcDocument* added = open.add(3, QStringLiteral("Tankbeleg"));
        beleg->link(added, true, false);

        // The obstacle comes after the opening.
        QByteArray sound;
        // Held by pointer so that it can be closed before the last save. In the row with the
        // damaged file it runs no statement.
        auto other = std::make_unique<SqliteConnection>(path);
        if (obstacle.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            sound = file.readAll();
            QByteArray damaged = sound;
            // Every page but the first, which names the tables, is noise now.
            const int pageSize = qFromBigEndian<quint16>(sound.constData() + 16);
            // In a file of five pages of 4096 bytes, the 20480 - 4096 = 16384 bytes after the
            // first page are replaced and the length stays the same.
            damaged.replace(pageSize, damaged.size() - pageSize, QByteArray(damaged.size() - pageSize, char(0xA5)));
            // The sound copy is later put back with 2 instead of 1. From a counter of 7 the file
            // goes to 8 and then to 9, so the open connection notices both exchanges; adding 1
            // twice would give 8 each time and could leave it with stale pages.
            QVERIFY(overwriteDatabase(path, damaged, 1));
        } else {
            QVERIFY(other->exec(obstacle));
        }
        QVERIFY(!open.registry->storage());
        QCOMPARE(open.registry->commitErrorText(),
            QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. ") + reason);
        // The failure does not roll the document back in memory, which is what lets a later save
        // write it.
        QCOMPARE(beleg->name(), QStringLiteral("Rechnung"));

        // The obstacle goes; the next save writes what failed before.
        if (obstacle.isEmpty())
            QVERIFY(overwriteDatabase(path, sound, 2));
        else
            QVERIFY(other->exec(QStringLiteral("ROLLBACK")));
        other.reset();
        QVERIFY(open.registry->storage());
        QVERIFY(open.registry->commitErrorText().isEmpty());
    }
    OpenRegistry reopened(directory);
    QCOMPARE(reopened.opened, 0);
    QStringList names = reopened.names(2);
    // The order in the view is not what is tested here.
    names.sort();
    QCOMPARE(names, QStringList({ QStringLiteral("Rechnung"), QStringLiteral("Tankbeleg") }));
    auto* receipts = reopened.registry->viewModel(2);
    // link() was called on one of the two receipts only, but after loading each of them lists the
    // other.
    for (DcDocument* document : receipts->documents())
        QCOMPARE(document->linkedDocs().size(), 1);
}

void TestDcDocManagerSQLite::commitWaitsForAnotherProgramsWrite()
{
    TestSandbox sandbox;
    const QString directory = dataFolder(sandbox);
    QVERIFY(!directory.isEmpty());
    const QString path = directory + QStringLiteral("/BelegManager.db4");
    {
        // Declared first in this block and so destroyed last, after the other connection and the
        // variables that the observer uses.
        OpenRegistry open(directory);
        QCOMPARE(open.opened, 0);
        DcDocument* beleg = open.add(3, QStringLiteral("Quittung"));
        QVERIFY(open.registry->storage());
        beleg->setName(QStringLiteral("Rechnung"));
        open.add(3, QStringLiteral("Tankbeleg"))->link(beleg, true, false);

        // Another program is writing: it holds the write lock with a change not yet committed, and
        // commits once the storage waits for it.
        SqliteConnection other(path);
        QVERIFY(other.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(other.exec(QStringLiteral("INSERT INTO Property VALUES ('anderes', 'Programm')")));
        QStringList waits;
        bool otherCommitted = false;
        // The storage calls this with true when it starts to wait and with false when the wait is
        // over. Committing from inside the call frees the lock at just the right moment, without a
        // second thread or a guessed delay.
        open.storage->setWaitObserver([&](bool waiting) {
            waits.append(waiting ? QStringLiteral("waits") : QStringLiteral("done"));
            if (waiting)
                otherCommitted = other.exec(QStringLiteral("COMMIT"));
        });
        // Kept in a variable because a failing QVERIFY returns at once and would skip the removal
        // of the observer.
        const bool committed = open.registry->storage();
        // The observer refers to local variables, while the registry commits once more when it is
        // destroyed after them. It must be gone by then.
        open.storage->setWaitObserver({});
        QVERIFY(committed);
        QVERIFY(open.registry->commitErrorText().isEmpty());
        QVERIFY(otherCommitted);
        QCOMPARE(waits, QStringList({ QStringLiteral("waits"), QStringLiteral("done") }));
    }
    // Both writes are in the file.
    const QStringList rows = readSqliteFile(path, [](QSqlDatabase& database) {
        QSqlQuery query(database);
        // Gives the two receipt names, the other program's value and the number of links. UNION
        // ALL keeps equal rows, so a receipt written twice would show up.
        query.exec(QStringLiteral("SELECT name FROM BmDoc_Beleg UNION ALL SELECT propertyValue FROM Property WHERE "
                                  "propertyKey = 'anderes' UNION ALL SELECT count(*) FROM BmDoc_LinkTable"));
        QStringList found;
        while (query.next())
            found.append(query.value(0).toString());
        return found;
    });
    QCOMPARE(rows,
        QStringList({ QStringLiteral("Rechnung"), QStringLiteral("Tankbeleg"), QStringLiteral("Programm"),
            QStringLiteral("1") }));
}

void TestDcDocManagerSQLite::commitToAFileOnlyReadableSaysSo()
{
    TestSandbox sandbox;
    const QString directory = dataFolder(sandbox);
    QVERIFY(!directory.isEmpty());
    const QString path = directory + QStringLiteral("/BelegManager.db4");
    OpenRegistry open(directory);
    QCOMPARE(open.opened, 0);
    DcDocument* beleg = open.add(3, QStringLiteral("Quittung"));
    QVERIFY(open.registry->storage());

    // After the opening the file gets a write version that SQLite does not know (as a newer program
    // would leave it): it can still be read, but not written.
    QByteArray bytes = fileBytes(path);
    // Byte 18 of the header is the write version, for which SQLite knows 1 and 2. The read version
    // in byte 19 stays as it was, which keeps the file readable.
    bytes[18] = char(3);
    QVERIFY(overwriteDatabase(path, bytes, 1));
    // Read after the exchange, so it includes the raised change counter. The comparison at the end
    // then shows that the refused commit did not alter a single byte.
    const QByteArray before = fileBytes(path);

    beleg->setName(QStringLiteral("Rechnung"));
    QVERIFY(!open.registry->storage());
    // The file refused the write, not its folder or the disk.
    QCOMPARE(open.registry->commitErrorText(),
        QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. Die Belegdatenbank "
                       "\"BelegManager.db4\" kann nicht geschrieben werden, z.B. weil sie schreibgeschützt ist oder "
                       "in einem neueren Dateiformat vorliegt. Prüfen Sie die Schreibrechte der Datei oder stellen "
                       "Sie sie aus einer Sicherung wieder her."));
    QCOMPARE(beleg->name(), QStringLiteral("Rechnung"));
    QCOMPARE(fileBytes(path), before);
}

// The disk has room for the database's own writes in the commit, not for the file that the commit
// copies into the data folder: the reason is the full disk, not a guess at the folder.
void TestDcDocManagerSQLite::fileWithoutRoomNamesTheFullDisk()
{
    TestSandbox sandbox;
    const QString directory = dataFolder(sandbox);
    QVERIFY(!directory.isEmpty());
    OpenRegistry open(directory);
    QCOMPARE(open.opened, 0);
    DcDocument* beleg = open.add(3, QStringLiteral("Quittung"));
    QVERIFY(open.registry->storage());
    const qint64 databaseSize = QFileInfo(directory + QStringLiteral("/BelegManager.db4")).size();
    // The scan is 2 MiB larger than the database and the limit below only 1 MiB larger. For a
    // database of 200 KiB that means a limit of 1224 KiB, which the database stays under and the
    // scan of 2248 KiB exceeds.
    const QByteArray content(int(databaseSize) + (2 << 20), '%');
    QVERIFY(sandbox.writeFile(QStringLiteral("scan.pdf"), content));
    DcDocAsset* asset = open.registry->createAsset(3, true);
    QVERIFY(asset->setSourceFile(sandbox.filePath(QStringLiteral("scan.pdf")), false));
    beleg->link(asset, true, true);
    open.registry->addDocument(asset);
    // Lives outside the block so that the limit is lifted before the result is checked. It starts
    // as true, which the check would reject.
    bool stored = true;
    {
        FileSizeLimit fullDisk(databaseSize + (1 << 20));
        QVERIFY(fullDisk.isActive());
        stored = open.registry->storage();
    }
    QVERIFY(!stored);
    QCOMPARE(open.registry->commitErrorText(),
        QStringLiteral("Die Änderungen an den Belegen konnten nicht gespeichert werden. Auf dem Datenträger des "
                       "Datenverzeichnisses ist nicht genügend Speicherplatz frei. Schaffen Sie dort Platz."));
    // The pattern and the Hidden flag also catch a partial copy under a longer or hidden name, so
    // the failed commit must have cleared away what it began.
    QCOMPARE(QDir(directory).entryList({ QStringLiteral("*.pdf*") }, QDir::Files | QDir::Hidden), QStringList());

    // With room again the same commit stores the file whole.
    QVERIFY(open.registry->storage());
    QVERIFY(open.registry->commitErrorText().isEmpty());
    // An unreadable path would give an empty array, which cannot equal content of more than 2 MiB.
    QCOMPARE(fileBytes(asset->filePath()), content);
}

// No case here draws anything, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestDcDocManagerSQLite)
#include "tst_dcdocmanagersqlite.moc"
