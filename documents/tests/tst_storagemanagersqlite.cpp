/*
 * Runs the storage manager against real SQLite files and checks three things: the code that
 * opening returns, the tables it leaves behind, and the bytes of files it has to leave alone. Each
 * case works in a fresh sandbox. The database comes from the storage itself, from plain SQL run
 * through an Inspector, or from overwriting parts of a finished file. Then a storage opens it, and
 * an Inspector or a comparison of bytes looks at the result. Most steps sit in blocks of their
 * own, so that one connection is gone before the next step touches the file.
 */
#include "dcdocument.h"
#include "queryrows.h"
#include "sqlitefile.h"
#include "sqlitereader.h"
#include "storagemanagersqlite.h"
#include "testsandbox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <sqlite3.h>

namespace {

const QString databaseName = QStringLiteral("BelegManager.db4");
// A Qt resource path, so the script has to be linked into the test binary.
const QString createScript = QStringLiteral(":/sql/createDatabase.sql");

// A connection of its own on a database file, for building fixtures and looking at results.
class Inspector : public SqliteConnection
{
public:
    using SqliteConnection::SqliteConnection;
    // Takes one statement at a time, as Qt's SQLite driver refuses several in one call. On failure
    // the statement and SQLite's message go to the log, because the false that reaches a QVERIFY
    // does not tell which line of a fixture broke.
    bool exec(const QString& statement)
    {
        QSqlQuery query(database());
        const bool done = query.exec(statement);
        if (!done)
            qWarning() << statement << query.lastError().text();
        return done;
    }
    // Stops at the first statement that fails. It opens no transaction, so the statements before
    // that one stay written.
    bool execAll(const QStringList& statements)
    {
        for (const QString& statement : statements) {
            if (!exec(statement))
                return false;
        }
        return true;
    }
    // Gives one string per row, with the columns joined by '|' and a missing value written as
    // NULL. The expected texts of the tests rely on this form, for example "R-2|20|1|7|NULL".
    QStringList rows(const QString& statement) { return queryRows(database(), statement); }
    // Gives the first row only, with its columns joined as in rows(). Without a row the result is
    // an empty string, which toInt() turns into 0; callers that ask for a page number therefore
    // check the range.
    QString value(const QString& statement)
    {
        const QStringList all = rows(statement);
        return all.isEmpty() ? QString() : all.first();
    }
    // Leaves out SQLite's internal tables and sorts by name, so that the result can be compared
    // with a fixed list.
    QStringList tables()
    {
        return rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                                   "ORDER BY name"));
    }
};

// Another program that takes the write lock of the file the moment the storage's next connection
// begins the upgrade's clean-up: the first transaction after the file reached the current version.
class LockBeforeCleanUp
{
public:
    // Sets the shared state first and registers the hook last, because SQLite calls the hook for
    // connections opened from then on. Only a pointer to the Inspector is kept, so the Inspector
    // has to outlive this object.
    explicit LockBeforeCleanUp(Inspector& other)
    {
        s_other = &other;
        s_locked = false;
        // SQLite declares the parameter as a function without arguments although it calls it with
        // three, hence the cast. The list of hooks belongs to one loaded SQLite library, so this
        // works only if Qt's driver uses the same library as this test.
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&LockBeforeCleanUp::watch));
    }
    // Takes the hook away again, or connections of later tests would be traced too. A connection
    // that is already open keeps its trace callback; clearing the pointer makes that callback
    // return at once.
    ~LockBeforeCleanUp()
    {
        sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&LockBeforeCleanUp::watch));
        s_other = nullptr;
    }
    // The state is static, so the destructor of a copy would remove the hook while the first
    // object still needs it.
    LockBeforeCleanUp(const LockBeforeCleanUp&) = delete;
    LockBeforeCleanUp& operator=(const LockBeforeCleanUp&) = delete;

    // Tells whether the lock was really taken. The answer lasts until the next object is
    // constructed, as the destructor does not reset it.
    static bool locked() { return s_locked; }

private:
    // SQLite runs this while it opens a connection. The trace then calls statement() whenever a
    // statement starts to run. Any result other than SQLITE_OK would make the opening itself fail.
    static int watch(sqlite3* connection, char** /*error*/, const sqlite3_api_routines* /*api*/)
    {
        sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &LockBeforeCleanUp::statement, nullptr);
        return SQLITE_OK;
    }
    // For this kind of trace event the last argument is the SQL text. The call comes before the
    // traced statement does its work, so a lock taken here is in place when the storage's BEGIN
    // executes.
    static int statement(unsigned /*type*/, void* /*context*/, void* /*statement*/, void* text)
    {
        // Comparing five characters without regard to case catches each form of BEGIN, such as
        // "BEGIN IMMEDIATE". Once the lock is held, further statements are ignored.
        if (!s_other || s_locked || qstrnicmp(static_cast<const char*>(text), "BEGIN", 5) != 0)
            return 0;
        // Asks through the other connection, which sees only committed data. While a step is still
        // on its way to 22003, this reads an older version such as 22002 and nothing is locked.
        // The first BEGIN after that commit reads 22003.
        const QString version = s_other->value(
            QStringLiteral("SELECT propertyValue FROM Property WHERE propertyKey = 'databaseVersion'"));
        // The flag follows the result of exec, so a lock that could not be had is tried again at
        // the next BEGIN.
        if (version == QString::number(StorageManagerSQLite::cDatabaseVersion))
            s_locked = s_other->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        return 0;
    }

    // Static, because the callbacks are plain functions and get no object passed along. For that
    // reason only one LockBeforeCleanUp can be in use at a time.
    static inline Inspector* s_other = nullptr;
    static inline bool s_locked = false;
};

// Hashes the whole content, so a single changed byte shows. A file that cannot be opened gives an
// empty array, which no real hash equals.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A file of the layout before 321: two receipts, a standard and an own category, a person, a file.
QStringList layoutBefore321()
{
    // The order counts: failedStepResumesAtNextOpening() replaces the statement at index 2, the
    // receipts table, and removes those that begin with "INSERT INTO beleg". The values cover edge
    // cases: a comment with a quote and a semicolon, a receipt without date, comment and file, and
    // the link of receipt 1 to category 1 entered twice. The settings table has no version column
    // here.
    return {
        QStringLiteral("CREATE TABLE settings (id INTEGER PRIMARY KEY)"),
        QStringLiteral("INSERT INTO settings (id) VALUES (1)"),
        QStringLiteral("CREATE TABLE beleg (id INTEGER PRIMARY KEY, uiid TEXT, sync INTEGER, number TEXT, "
                       "deleteThis INTEGER, dateBeleg TEXT, name TEXT, comment TEXT, net INTEGER, amount DOUBLE, "
                       "vat DOUBLE, file_id INTEGER)"),
        QStringLiteral("CREATE TABLE kategorie (id INTEGER PRIMARY KEY, uuid TEXT, name TEXT)"),
        QStringLiteral("CREATE TABLE person (id INTEGER PRIMARY KEY, uuid TEXT, name TEXT)"),
        QStringLiteral("CREATE TABLE files (id INTEGER PRIMARY KEY, name TEXT, fileDate TEXT)"),
        QStringLiteral("CREATE TABLE linkTable_kategorie (beleg_id INTEGER, kategorie_id INTEGER)"),
        QStringLiteral("CREATE TABLE linkTable_personen (beleg_id INTEGER, person_id INTEGER)"),
        QStringLiteral("CREATE TABLE crop (id INTEGER)"),
        QStringLiteral("INSERT INTO beleg VALUES (1, '{11111111-1111-4111-8111-111111111111}', 1, 'R-1', 0, "
                       "'2020-03-01T10:00:00.000', 'Handwerker', 'it''s; fine', 0, 119.0, 19.0, 1)"),
        QStringLiteral("INSERT INTO beleg VALUES (2, '{22222222-2222-4222-8222-222222222222}', 1, 'R-2', 0, NULL, "
                       "'Buch', NULL, 1, 20.0, 7.0, NULL)"),
        QStringLiteral("INSERT INTO kategorie VALUES (1, '{aaaaaaaa-0000-4000-8000-000000000001}', 'Haushalt')"),
        QStringLiteral("INSERT INTO kategorie VALUES (2, '{aaaaaaaa-0000-4000-8000-000000000002}', 'Garten')"),
        QStringLiteral("INSERT INTO person VALUES (1, '{bbbbbbbb-0000-4000-8000-000000000001}', 'Anna')"),
        QStringLiteral("INSERT INTO files VALUES (1, 'scan.pdf', '2020-03-01T11:00:00.000')"),
        QStringLiteral("INSERT INTO linkTable_kategorie VALUES (1, 1)"),
        QStringLiteral("INSERT INTO linkTable_kategorie VALUES (1, 1)"),
        QStringLiteral("INSERT INTO linkTable_kategorie VALUES (2, 2)"),
        QStringLiteral("INSERT INTO linkTable_personen VALUES (2, 1)"),
    };
}

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order declared. It
// calls init() and cleanup() around every data row, not just around every function, so rows of one
// test do not share a file.
class TestStorageManagerSQLite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void openingRefuses_data();
    void openingRefuses();
    void newFileHoldsStandardCategories();
    void currentFileOpensUnchanged();
    void secondOpeningAnswersZero();
    void twoStoragesHaveTheirOwnConnections();
    void failedCreateScriptRemovesTheFile();
    void unknownVersionsAreNotTouched_data();
    void unknownVersionsAreNotTouched();
    void zeroLengthFileStopsAtFirstStep();
    void damagedTableIsRefused_data();
    void damagedTableIsRefused();
    void damagedIndexIsRefused_data();
    void damagedIndexIsRefused();
    void lockedFileIsNotDamaged_data();
    void lockedFileIsNotDamaged();
    void fileOnlyReadableIsNotOpened_data();
    void fileOnlyReadableIsNotOpened();
    void cleanUpUnderLockIsInUse();
    void upgradeFromBefore321();
    void upgradeFrom22000();
    void failedStepLeavesTheLastGoodVersion();
    void failedStepResumesAtNextOpening();
    void propertiesAreText();
    void openingAddsLinkIndexesAndLowerCaseUuids();
    void loadingLowerCasesUuidsOfEveryTable_data();
    void loadingLowerCasesUuidsOfEveryTable();
    void inMemoryDatabase();

private:
    // Valid only between init() and cleanup(), while the sandbox exists.
    QString directory() const { return m_sandbox->filePath(QStringLiteral("data")); }
    QString databasePath() const { return directory() + QStringLiteral("/") + databaseName; }
    // A new database file to which fill adds 600 rows (n counts them); the file's page size, 0 on failure.
    int newDatabaseWith600Rows(const QString& fill);
    // Makes a file at version 22000 with the old tables of that version and one receipt.
    void write22000File();

    // Created anew for each test row and released after it, so no database is carried over to the
    // next one.
    std::unique_ptr<TestSandbox> m_sandbox;
};

// Lets the storage create the schema and close, and only then fills the file through a second
// connection. Failure is reported as 0 instead of by QVERIFY, which would need a function without
// a return value; the callers check for a page size above 0.
int TestStorageManagerSQLite::newDatabaseWith600Rows(const QString& fill)
{
    {
        StorageManagerSQLite storage;
        if (storage.init(directory(), databaseName, createScript) != 0)
            return 0;
        storage.close();
    }
    Inspector inspector(databasePath());
    // The recursive query yields the numbers 1 to 600 as n(i). The fill text follows it directly,
    // so it has to be an INSERT that selects from n. For i = 255 the format "{%08x-..." gives a
    // uuid that starts with "{000000ff-".
    if (!inspector.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) ") + fill))
        return 0;
    // Callers need the page size to turn SQLite's page numbers into offsets in the file.
    return inspector.value(QStringLiteral("PRAGMA page_size")).toInt();
}

// Creates only the "data" directory; openingRefuses() counts on "missing" not being there.
void TestStorageManagerSQLite::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    QVERIFY(m_sandbox->makeDirectory(QStringLiteral("data")));
}

void TestStorageManagerSQLite::cleanup()
{
    m_sandbox.reset();
}

// Each row spoils one argument and keeps the other one good, so the code tells which check
// refused.
void TestStorageManagerSQLite::openingRefuses_data()
{
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("expected");
    QTest::newRow("no create script") << QStringLiteral("data") << QString() << 22003;
    QTest::newRow("no directory") << QString() << createScript << 100;
    QTest::newRow("missing directory") << QStringLiteral("missing") << createScript << 101;
    QTest::newRow("directory is a file") << QStringLiteral("plain.txt") << createScript << 102;
}

void TestStorageManagerSQLite::openingRefuses()
{
    QFETCH(QString, directory);
    QFETCH(QString, script);
    QFETCH(int, expected);
    QVERIFY(m_sandbox->writeFile(QStringLiteral("plain.txt"), "x"));
    // An empty column is passed on as an empty path and does not go through filePath(), so that
    // init() really sees no directory.
    const QString path = directory.isEmpty() ? QString() : m_sandbox->filePath(directory);
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(path, databaseName, script), expected);
    // This matters above all for the row without a create script: its directory exists, so a file
    // could have been left there.
    QVERIFY(!QFile::exists(databasePath()));
}

void TestStorageManagerSQLite::newFileHoldsStandardCategories()
{
    {
        StorageManagerSQLite storage;
        // The superfluous "/./" has to be gone from the paths that the storage reports afterwards.
        QCOMPARE(storage.init(m_sandbox->filePath(QStringLiteral("data/./")), databaseName, createScript), 0);
        QCOMPARE(storage.dataDirectory(), directory());
        QCOMPARE(storage.databasePath(), databasePath());
        QCOMPARE(storage.databaseVersion(), 22003);
        storage.close();
    }
    Inspector inspector(databasePath());
    QCOMPARE(inspector.tables(),
        QStringList({ "BmDoc_Asset", "BmDoc_Beleg", "BmDoc_InfoLinkTable", "BmDoc_Kategorie", "BmDoc_Label",
            "BmDoc_LinkTable", "BmDoc_Person", "BmDoc_Steuerfall", "Property" }));
    // The least and greatest docType are both 1, so all eleven categories have that type. The two
    // sums of 0 show that none of them starts out deleted or with needUpSync set.
    QCOMPARE(inspector.value("SELECT count(*), min(docType), max(docType), sum(deleteState), sum(needUpSync) "
                             "FROM BmDoc_Kategorie"),
        QStringLiteral("11|1|1|0|0"));
    // Standard categories have the same uuid in every new file, and upgradeFromBefore321() relies
    // on that too. The umlaut also shows that the script is read as UTF-8.
    QCOMPARE(inspector.value("SELECT name FROM BmDoc_Kategorie WHERE uuid='{0031a3c3-0481-47b4-9fac-03746963ec0f}'"),
        QStringLiteral("Kapitalerträge"));
    QCOMPARE(inspector.value("SELECT propertyValue FROM Property WHERE propertyKey='databaseVersion'"),
        QStringLiteral("22003"));
    // Apart from the categories and the properties, a new file starts without content.
    for (const QString table : { "BmDoc_Beleg", "BmDoc_Steuerfall", "BmDoc_Person", "BmDoc_Label", "BmDoc_Asset" })
        QCOMPARE(inspector.value("SELECT count(*) FROM " + table), QStringLiteral("0"));
    // Compares the columns in their order as well. The first twelve, up to timestampLastSync, are
    // the same for receipts and files; what follows belongs to the one table.
    QCOMPARE(inspector.value("SELECT group_concat(name) FROM pragma_table_info('BmDoc_Beleg')"),
        QStringLiteral("id,uuid,name,docType,deleteState,docDate,timestampCreated,unread,sync,needUpSync,"
                       "needDownSync,timestampLastSync,number,amount,netto,vat,comment,belegDate"));
    QCOMPARE(inspector.value("SELECT group_concat(name) FROM pragma_table_info('BmDoc_Asset')"),
        QStringLiteral("id,uuid,name,docType,deleteState,docDate,timestampCreated,unread,sync,needUpSync,"
                       "needDownSync,timestampLastSync,targetDocType,ocrState,internalPath,fileSyncState"));
}

void TestStorageManagerSQLite::currentFileOpensUnchanged()
{
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        storage.close();
    }
    // Comparing the bytes is stricter than comparing rows. With a rollback journal SQLite raises a
    // counter in the file header at each writing transaction, so even a write that changes no
    // value would alter the hash.
    const QByteArray before = fileHash(databasePath());
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    storage.close();
    QCOMPARE(fileHash(databasePath()), before);
}

void TestStorageManagerSQLite::secondOpeningAnswersZero()
{
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    const QString connection = storage.database().connectionName();
    // The empty directory would give 100 on a closed storage. Answering 0 shows that an open
    // storage returns before it looks at its arguments, and the name compared next shows that it
    // keeps its connection.
    QCOMPARE(storage.init(QString(), databaseName, createScript), 0);
    QCOMPARE(storage.database().connectionName(), connection);
    QVERIFY(storage.close());
    QVERIFY(!storage.database().isOpen());
}

void TestStorageManagerSQLite::twoStoragesHaveTheirOwnConnections()
{
    StorageManagerSQLite first;
    StorageManagerSQLite second;
    QCOMPARE(first.init(directory(), databaseName, createScript), 0);
    QCOMPARE(second.init(directory(), databaseName, createScript), 0);
    // Qt identifies connections by name, and adding one under a name in use replaces the earlier
    // one. With equal names the second storage would take the connection away from the first.
    QVERIFY(first.database().connectionName() != second.database().connectionName());
    QVERIFY(first.setProperty(QStringLiteral("shared"), QStringLiteral("yes")));
    // The second storage sees the value only if setProperty() has committed it by the time it
    // returns.
    QCOMPARE(second.property(QStringLiteral("shared"), QVariant()).toString(), QStringLiteral("yes"));
}

void TestStorageManagerSQLite::failedCreateScriptRemovesTheFile()
{
    StorageManagerSQLite storage;
    // SQLite can create the file before the script is found to be missing. A file left behind
    // would count as an existing database at the next opening and be refused for having no
    // version.
    QCOMPARE(storage.init(directory(), databaseName, QStringLiteral(":/sql/noSuchScript.sql")), 300);
    QVERIFY(!QFile::exists(databasePath()));
    // An upgrade script is no create script: it fails on a new file.
    StorageManagerSQLite other;
    QCOMPARE(other.init(directory(), databaseName, QStringLiteral(":/sql/updateDatabase_22001_22002.sql")), 300);
    QVERIFY(!QFile::exists(databasePath()));
}

// The rows with 303 hold a version that can be read as a number but is not accepted: newer than
// 22003, between the known layouts, or taken from a versionInfo table. The rows with 320 give no
// usable number, either because the text is none or because there is no version at all.
void TestStorageManagerSQLite::unknownVersionsAreNotTouched_data()
{
    QTest::addColumn<QStringList>("fixture");
    QTest::addColumn<int>("expected");
    const QString property = QStringLiteral("CREATE TABLE Property (propertyKey TEXT UNIQUE, propertyValue TEXT)");
    QTest::newRow("newer") << QStringList({ property, "INSERT INTO Property VALUES ('databaseVersion', '22004')" })
                           << 303;
    QTest::newRow("between") << QStringList({ property, "INSERT INTO Property VALUES ('databaseVersion', '500')" })
                             << 303;
    QTest::newRow("version info table") << QStringList(
        { "CREATE TABLE versionInfo (id INTEGER, db_version INTEGER)", "INSERT INTO versionInfo VALUES (1, 30000)" })
                                        << 303;
    QTest::newRow("version not a number")
        << QStringList({ property, "INSERT INTO Property VALUES ('databaseVersion', 'abc')" }) << 320;
    QTest::newRow("unrelated database") << QStringList(
        { "CREATE TABLE notes (id INTEGER, text TEXT)", "INSERT INTO notes VALUES (1, 'keep me')" })
                                        << 320;
}

void TestStorageManagerSQLite::unknownVersionsAreNotTouched()
{
    QFETCH(QStringList, fixture);
    QFETCH(int, expected);
    {
        Inspector inspector(databasePath());
        QVERIFY(inspector.execAll(fixture));
    }
    // Taken after the Inspector's block has ended, so that the fixture is complete in the file.
    const QByteArray before = fileHash(databasePath());
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), expected);
        QVERIFY(!storage.database().isOpen());
    }
    QCOMPARE(fileHash(databasePath()), before);
}

void TestStorageManagerSQLite::zeroLengthFileStopsAtFirstStep()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("data/") + databaseName, QByteArray()));
    {
        StorageManagerSQLite storage;
        // SQLite takes a file of zero bytes for a valid empty database, so it opens, but no
        // version is found, as with an unrelated database. The create script is for a file that
        // does not exist yet; here the size must still be 0 afterwards.
        QCOMPARE(storage.init(directory(), databaseName, createScript), 320);
    }
    QCOMPARE(QFileInfo(databasePath()).size(), 0);
    // Bytes that are no database at all are left alone as well.
    const QByteArray garbage("this is not a database; really not\n");
    QVERIFY(m_sandbox->writeFile(QStringLiteral("data/") + databaseName, garbage));
    {
        StorageManagerSQLite storage;
        // Any refusal will do here. What counts is that the bytes stay as they were.
        QVERIFY(storage.init(directory(), databaseName, createScript) != 0);
    }
    QCOMPARE(m_sandbox->readFile(QStringLiteral("data/") + databaseName), garbage);
}

// The tables must be too large for one page, because the test looks for a root page that points to
// others. A receipt's comment is 120 random bytes in hex, so 240 characters, and 600 of them make
// 144,000. A link holds two uuids of 38 characters, which makes 45,600 for 600 rows.
void TestStorageManagerSQLite::damagedTableIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("fill");
    // Many receipts over several pages: the damaged last page stops the reading half way.
    QTest::newRow("receipts") << QStringLiteral("BmDoc_Beleg")
                              << QStringLiteral("INSERT INTO BmDoc_Beleg (uuid, name, docType, deleteState, comment) "
                                                "SELECT printf('{%08x-0000-4000-8000-000000000000}', i), 'Beleg ' || "
                                                "i, 3, 0, hex(randomblob(120)) FROM n");
    QTest::newRow("links") << QStringLiteral("BmDoc_LinkTable")
                           << QStringLiteral("INSERT INTO BmDoc_LinkTable (sourceUuid, targetUuid) SELECT "
                                             "printf('{%08x-0000-4000-8000-000000000000}', i), "
                                             "'{aaaaaaaa-0000-4000-8000-000000000001}' FROM n");
}

void TestStorageManagerSQLite::damagedTableIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, fill);
    const int pageSize = newDatabaseWith600Rows(fill);
    // The Inspector is a temporary and ends with this statement, so no connection is open while
    // the bytes are rewritten below.
    const int rootPage = Inspector(databasePath())
                             .value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='%1'").arg(table))
                             .toInt();
    // Page 1 belongs to SQLite's own schema table, so a proper root page is above 1. A table that
    // was not found gives 0 and stops here too.
    QVERIFY(pageSize > 0 && rootPage > 1);
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // SQLite counts pages from 1. With pages of 4096 bytes, page 5 starts at (5 - 1) * 4096 =
    // 16384.
    const qsizetype root = qsizetype(rootPage - 1) * pageSize;
    // An interior page (kind 5) names its right-most child at offset 8: the table's last leaf.
    QCOMPARE(quint8(bytes.at(root)), quint8(5));
    // Numbers in the file format are big-endian whatever the machine, hence the conversion.
    const int lastLeaf = int(qFromBigEndian<quint32>(bytes.constData() + root + 8));
    // Makes sure that the whole page lies inside the file before it is overwritten.
    QVERIFY(lastLeaf > 1 && qsizetype(lastLeaf) * pageSize <= bytes.size());
    // The first byte of a page gives its kind, and this value is none of the kinds SQLite knows,
    // so reading fails as soon as it reaches the page. The replacement is as long as the original,
    // so the other pages stay in place.
    bytes.replace(qsizetype(lastLeaf - 1) * pageSize, pageSize, QByteArray(pageSize, char(0xA5)));
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    {
        // The table cannot be read to its end any more.
        Inspector inspector(databasePath());
        // NOT INDEXED forces the count through the table. Without it SQLite may count the entries
        // of the smaller index on uuid, which is intact, and still answer 600.
        const QString counted = inspector.value(QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(table));
        QVERIFY2(counted != QLatin1String("600"), qPrintable(counted));
    }

    {
        StorageManagerSQLite storage;
        // The cast gives both sides of QCOMPARE the same type, as init() answers with an int.
        QCOMPARE(storage.init(directory(), databaseName, createScript), int(StorageManagerSQLite::FileDamaged));
        QVERIFY(!storage.database().isOpen());
    }
    // The variable still holds the damaged content, so this shows that the opening neither
    // repaired nor changed anything.
    QCOMPARE(m_sandbox->readFile(QStringLiteral("data/") + databaseName), bytes);
}

// Here the table need not span many pages, since it is the root page of the index that gets
// overwritten. The receipts therefore do without the long comments.
void TestStorageManagerSQLite::damagedIndexIsRefused_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("fill");
    // SQLite's own index for the UNIQUE uuid, and an index that opening adds to the link table.
    QTest::newRow("unique uuids of receipts")
        << QStringLiteral("BmDoc_Beleg") << QStringLiteral("uuid")
        << QStringLiteral("INSERT INTO BmDoc_Beleg (uuid, name, docType, deleteState) SELECT "
                          "printf('{%08x-0000-4000-8000-000000000000}', i), 'Beleg ' || i, 3, 0 FROM n");
    QTest::newRow("links by source") << QStringLiteral("BmDoc_LinkTable") << QStringLiteral("sourceUuid")
                                     << QStringLiteral("INSERT INTO BmDoc_LinkTable (sourceUuid, targetUuid) SELECT "
                                                       "printf('{%08x-0000-4000-8000-000000000000}', i), "
                                                       "'{aaaaaaaa-0000-4000-8000-000000000001}' FROM n");
}

void TestStorageManagerSQLite::damagedIndexIsRefused()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(QString, fill);
    const int pageSize = newDatabaseWith600Rows(fill);
    // Finds the index by its table and column, as SQLite chooses the name of an index for a UNIQUE
    // column itself. For sourceUuid two indexes match, the one on it alone and the one on
    // targetUuid and sourceUuid. value() takes the first row, and either index will do.
    const int rootPage
        = Inspector(databasePath())
              .value(QStringLiteral("SELECT m.rootpage FROM sqlite_master m, pragma_index_info(m.name) i "
                                    "WHERE m.type='index' AND m.tbl_name='%1' AND i.name='%2'")
                         .arg(table, column))
              .toInt();
    QVERIFY(pageSize > 0 && rootPage > 1);
    // The index's root page becomes noise; every row of every table stays readable.
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    bytes.replace(qsizetype(rootPage - 1) * pageSize, pageSize, QByteArray(pageSize, char(0xA5)));
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    {
        Inspector inspector(databasePath());
        // All 600 rows can still be read without the index. The refusal below can therefore come
        // only from a check of the index, not from reading the table.
        QCOMPARE(
            inspector.value(QStringLiteral("SELECT count(*) FROM %1 NOT INDEXED").arg(table)), QStringLiteral("600"));
    }

    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), int(StorageManagerSQLite::FileDamaged));
        QVERIFY(!storage.database().isOpen());
    }
    QCOMPARE(m_sandbox->readFile(QStringLiteral("data/") + databaseName), bytes);
}

// The two locks stop the opening at different points. BEGIN EXCLUSIVE keeps other connections from
// reading as well when a rollback journal is used. BEGIN IMMEDIATE lets them read and refuses only
// a second writer.
void TestStorageManagerSQLite::lockedFileIsNotDamaged_data()
{
    QTest::addColumn<bool>("olderVersion");
    QTest::addColumn<QString>("lock");
    QTest::newRow("another program locks the file") << false << QStringLiteral("BEGIN EXCLUSIVE");
    // The file reads well; the lock stops the upgrade's first write.
    QTest::newRow("another program writes to an older file") << true << QStringLiteral("BEGIN IMMEDIATE");
}

void TestStorageManagerSQLite::lockedFileIsNotDamaged()
{
    QFETCH(bool, olderVersion);
    QFETCH(QString, lock);
    if (olderVersion) {
        write22000File();
    } else {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        storage.close();
    }
    const QByteArray before = fileHash(databasePath());
    // Declared outside the block because the observer keeps a reference to it and the list is
    // checked after the storage is gone.
    QStringList waits;
    {
        // Another program writes to the file and holds it locked while the storage opens it.
        Inspector other(databasePath());
        QVERIFY(other.exec(lock));
        // This row is never committed. After the ROLLBACK below the file must equal its earlier
        // state, which also shows that the storage wrote nothing.
        QVERIFY(other.exec(QStringLiteral("INSERT INTO Property VALUES ('other', 'program')")));
        StorageManagerSQLite storage;
        // Has to be set before init(), since the waiting happens inside that call.
        storage.setWaitObserver([&waits](bool waiting) { waits.append(waiting ? "waits" : "done"); });
        // A lock must be told apart from damage: the same file opens normally once it is free.
        QCOMPARE(storage.init(directory(), databaseName, createScript), int(StorageManagerSQLite::FileBusy));
        QVERIFY(!storage.database().isOpen());
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    QCOMPARE(fileHash(databasePath()), before);
    // The opening told its wait once, and its end.
    QCOMPARE(waits, QStringList({ "waits", "done" }));
    // Once the other program is done, the file opens.
    StorageManagerSQLite storage;
    // Uses a new storage on the same file. For the older file this opening also carries out the
    // whole upgrade that the lock prevented.
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    QCOMPARE(storage.databaseVersion(), StorageManagerSQLite::cDatabaseVersion);
}

void TestStorageManagerSQLite::fileOnlyReadableIsNotOpened_data()
{
    // The file format's write version: SQLite reads a file of a higher one but does not write it.
    QTest::addColumn<int>("writeVersion");
    // SQLite writes files of version 1 (rollback journal) and 2 (write-ahead log). So 3 is the
    // lowest value it only reads, and 255 the highest that fits into the byte.
    QTest::newRow("write version 3") << 3;
    QTest::newRow("write version 255") << 255;
}

void TestStorageManagerSQLite::fileOnlyReadableIsNotOpened()
{
    QFETCH(int, writeVersion);
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        storage.close();
    }
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Byte 18 of the header is the write version. Byte 19, the read version, stays as it is, so
    // the file can still be opened and read.
    QVERIFY(file.seek(18));
    QVERIFY(file.putChar(char(writeVersion)));
    file.close();
    // Read after close(), when the changed byte has reached the file.
    const QByteArray bytes = m_sandbox->readFile(QStringLiteral("data/") + databaseName);
    {
        // Every receipt could be read, and no save would reach the file.
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), int(StorageManagerSQLite::FileNotWritable));
        QVERIFY(!storage.database().isOpen());
    }
    QCOMPARE(m_sandbox->readFile(QStringLiteral("data/") + databaseName), bytes);
}

void TestStorageManagerSQLite::cleanUpUnderLockIsInUse()
{
    // The upgrade's steps are done; another program takes the file before the last clean-up step.
    write22000File();
    {
        Inspector other(databasePath());
        // The order of these three objects matters. The lock needs the other connection, and it
        // must be registered before the storage opens its own, or that one would not be traced.
        // They are destroyed in reverse order.
        const LockBeforeCleanUp lock(other);
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), int(StorageManagerSQLite::FileBusy));
        // Without this check the test could pass because of some other lock. It proves that the
        // file had reached the current version when it was taken.
        QVERIFY(LockBeforeCleanUp::locked());
        QVERIFY(!storage.database().isOpen());
        // Ends the exclusive transaction that the trace callback began; the opening below needs
        // the file free.
        QVERIFY(other.exec(QStringLiteral("ROLLBACK")));
    }
    // Once the other program is done, the file opens with what the steps wrote.
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    QCOMPARE(storage.databaseVersion(), StorageManagerSQLite::cDatabaseVersion);
}

void TestStorageManagerSQLite::upgradeFromBefore321()
{
    {
        Inspector inspector(databasePath());
        QVERIFY(inspector.execAll(layoutBefore321()));
    }
    {
        StorageManagerSQLite storage;
        // One call leads through all steps, from a file without a version number over 321 and
        // 22000 up to 22003.
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        QCOMPARE(storage.databaseVersion(), 22003);
    }
    Inspector inspector(databasePath());
    QCOMPARE(inspector.tables(),
        QStringList({ "BmDoc_Asset", "BmDoc_Beleg", "BmDoc_InfoLinkTable", "BmDoc_Kategorie", "BmDoc_Label",
            "BmDoc_LinkTable", "BmDoc_Person", "BmDoc_Steuerfall", "Property" }));
    // The old columns move to new names: uiid to uuid, deleteThis to deleteState, net to netto and
    // dateBeleg to belegDate. For R-1 the old date ends up in belegDate while docDate stays NULL.
    // The quote and semicolon in its comment show that texts survive the steps unharmed.
    QCOMPARE(inspector.rows("SELECT uuid, name, docType, deleteState, number, amount, netto, vat, comment, docDate, "
                            "belegDate FROM BmDoc_Beleg ORDER BY number"),
        QStringList({ "{11111111-1111-4111-8111-111111111111}|Handwerker|3|0|R-1|119|0|19|it's; "
                      "fine|NULL|2020-03-01T10:00:00.000",
            "{22222222-2222-4222-8222-222222222222}|Buch|3|0|R-2|20|1|7|NULL|NULL|NULL" }));
    // The standard category "Haushalt" now has its fixed uuid and is an ordinary category.
    QCOMPARE(inspector.rows("SELECT uuid, name, docType FROM BmDoc_Kategorie WHERE name IN ('Haushalt', 'Garten') "
                            "ORDER BY name"),
        QStringList({ "{aaaaaaaa-0000-4000-8000-000000000002}|Garten|1",
            "{82653963-616d-4a85-96c6-394cd83f17c3}|Haushalt|1" }));
    // Eleven standard categories and "Garten" make 12. "Haushalt" adds none, as it is merged with
    // the standard category of that name.
    QCOMPARE(inspector.value("SELECT count(*) FROM BmDoc_Kategorie"), QStringLiteral("12"));
    QCOMPARE(inspector.value("SELECT count(*) FROM BmDoc_Label"), QStringLiteral("0"));
    QCOMPARE(inspector.rows("SELECT uuid, name, docType FROM BmDoc_Person"),
        QStringList({ "{bbbbbbbb-0000-4000-8000-000000000001}|Anna|2" }));
    // The old files table has no uuid, so the upgrade makes one up. The test can only check that
    // it is valid and in lower case, and then uses it in the links expected below.
    const QString assetUuid = inspector.value("SELECT uuid FROM BmDoc_Asset");
    QVERIFY(!QUuid(assetUuid).isNull());
    QCOMPARE(assetUuid, assetUuid.toLower());
    // The old name serves as both name and internalPath, and the old fileDate as both dates, now
    // with a "Z" at the end.
    QCOMPARE(inspector.rows("SELECT name, internalPath, docType, timestampCreated, docDate, fileSyncState FROM "
                            "BmDoc_Asset"),
        QStringList({ "scan.pdf|scan.pdf|4|2020-03-01T11:00:00.000Z|2020-03-01T11:00:00.000Z|9" }));
    // Links: the doubled category link counts once, the standard category is named by its fixed uuid.
    QStringList links = inspector.rows("SELECT sourceUuid, targetUuid FROM BmDoc_LinkTable");
    QStringList expectedLinks({ "{11111111-1111-4111-8111-111111111111}|" + assetUuid,
        "{11111111-1111-4111-8111-111111111111}|{82653963-616d-4a85-96c6-394cd83f17c3}",
        "{22222222-2222-4222-8222-222222222222}|{aaaaaaaa-0000-4000-8000-000000000002}",
        "{22222222-2222-4222-8222-222222222222}|{bbbbbbbb-0000-4000-8000-000000000001}" });
    // The query sets no order, and the file's uuid differs from run to run, so both lists are
    // sorted before they are compared.
    links.sort();
    expectedLinks.sort();
    QCOMPARE(links, expectedLinks);
}

void TestStorageManagerSQLite::write22000File()
{
    Inspector inspector(databasePath());
    QFile script(QStringLiteral(":/sql/createDatabase_22000.sql"));
    QVERIFY(script.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(script.readAll());
    // The driver runs one statement per call, so the script is cut at its semicolons. It must
    // therefore have no semicolon inside a text or a trigger. What remains after the last one is
    // blank and is skipped.
    for (const QString& piece : text.split(QLatin1Char(';'))) {
        if (!piece.trimmed().isEmpty())
            QVERIFY(inspector.exec(piece));
    }
    // docDate and timestampCreated differ on purpose: only then can a test see which of them ends
    // up in which column after the upgrade.
    QVERIFY(inspector.exec(
        "INSERT INTO BmDoc_Beleg (uuid, name, docType, deleteState, docDate, timestampCreated, needUpSync, "
        "timestampLastSync) VALUES ('{33333333-3333-4333-8333-333333333333}', 'Rechnung', 3, 0, "
        "'2021-05-04T00:00:00.000', '2021-05-01T08:00:00.000', 1, NULL)"));
    QVERIFY(inspector.exec("INSERT INTO BmDoc_Asset (uuid, name, docType, deleteState, needUpSync) VALUES "
                           "('{44444444-4444-4444-8444-444444444444}', 'a.pdf', 4, 0, 1)"));
}

void TestStorageManagerSQLite::upgradeFrom22000()
{
    write22000File();
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    }
    Inspector inspector(databasePath());
    // These two tables exist at 22000 and are gone at 22003.
    QVERIFY(!inspector.tables().contains("BmDoc_Nebenkostenfall"));
    QVERIFY(!inspector.tables().contains("BmDoc_Erbfall"));
    QCOMPARE(
        inspector.value("SELECT count(*), min(docType), max(docType) FROM BmDoc_Kategorie"), QStringLiteral("11|1|1"));
    QCOMPARE(inspector.value("SELECT count(*) FROM BmDoc_Label"), QStringLiteral("0"));
    // The old docDate, 4 May, moves to belegDate unchanged. docDate takes the creation time, 1 May
    // at 08:00, and both timestamps gain a "Z". A missing timestampLastSync stays NULL and does
    // not become a lone "Z".
    QCOMPARE(inspector.value("SELECT belegDate, docDate, timestampCreated, timestampLastSync FROM BmDoc_Beleg"),
        QStringLiteral("2021-05-04T00:00:00.000|2021-05-01T08:00:00.000Z|2021-05-01T08:00:00.000Z|NULL"));
    QCOMPARE(inspector.value("SELECT fileSyncState FROM BmDoc_Asset"), QStringLiteral("2"));
    QCOMPARE(inspector.value("SELECT propertyValue FROM Property WHERE propertyKey='databaseVersion'"),
        QStringLiteral("22003"));
}

void TestStorageManagerSQLite::failedStepLeavesTheLastGoodVersion()
{
    // The step to 22003 drops a table this file lacks: it stops there, after the two steps before it
    // were written, and nothing of the failed step stays.
    write22000File();
    {
        Inspector inspector(databasePath());
        QVERIFY(inspector.exec("DROP TABLE BmDoc_Erbfall"));
    }
    {
        StorageManagerSQLite storage;
        // A failed step makes init() answer with the version the file has reached, here 22002, and
        // not with the one it was heading for.
        QCOMPARE(storage.init(directory(), databaseName, createScript), 22002);
        QVERIFY(!storage.database().isOpen());
    }
    Inspector inspector(databasePath());
    QCOMPARE(inspector.value("SELECT propertyValue FROM Property WHERE propertyKey='databaseVersion'"),
        QStringLiteral("22002"));
    // The step to 22003 also removes this table. That it is still there, belegDate is missing and
    // the dates are in their old form shows that the step was undone as a whole.
    QVERIFY(inspector.tables().contains("BmDoc_Nebenkostenfall"));
    QVERIFY(!inspector.value("SELECT group_concat(name) FROM pragma_table_info('BmDoc_Beleg')").contains("belegDate"));
    QCOMPARE(inspector.value("SELECT docDate, timestampCreated FROM BmDoc_Beleg"),
        QStringLiteral("2021-05-04T00:00:00.000|2021-05-01T08:00:00.000"));
    QCOMPARE(inspector.value("SELECT count(*) FROM BmDoc_Label"), QStringLiteral("0"));
    // This value is already there at 22002, so it does not come from the failed step.
    QCOMPARE(inspector.value("SELECT fileSyncState FROM BmDoc_Asset"), QStringLiteral("2"));
}

void TestStorageManagerSQLite::failedStepResumesAtNextOpening()
{
    // A file before 321 whose receipts table lacks a column the 22000 step moves: that step fails as a
    // whole, the file stays at 321 with its old tables.
    {
        Inspector inspector(databasePath());
        QStringList fixture = layoutBefore321();
        // Index 2 is the statement that creates the receipts table in layoutBefore321().
        fixture.replace(2, QStringLiteral("CREATE TABLE beleg (id INTEGER PRIMARY KEY, uiid TEXT, file_id INTEGER)"));
        // The receipts' INSERT statements give twelve values and would not fit a table of three
        // columns.
        fixture.removeIf([](const QString& statement) { return statement.startsWith("INSERT INTO beleg"); });
        QVERIFY(inspector.execAll(fixture));
    }
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 321);
    }
    {
        Inspector inspector(databasePath());
        // The fixture's settings table has no db_version column, so the column and its value come
        // from the step to 321.
        QCOMPARE(inspector.value("SELECT db_version FROM settings WHERE id=1"), QStringLiteral("321"));
        QCOMPARE(inspector.tables(),
            QStringList({ "beleg", "crop", "files", "kategorie", "linkTable_kategorie", "linkTable_personen", "person",
                "settings" }));
        // The step to 321 also added beleg_uiid. There are no receipts to take a uuid from, so it
        // is NULL in all three rows. The doubled link is still there at this version.
        QCOMPARE(
            inspector.value("SELECT count(*) FROM linkTable_kategorie WHERE beleg_uiid IS NULL"), QStringLiteral("3"));
        // Once the table is mended, the next opening goes on from 321.
        QVERIFY(inspector.execAll({ "DROP TABLE beleg",
            "CREATE TABLE beleg (id INTEGER PRIMARY KEY, uiid TEXT, sync INTEGER, number "
            "TEXT, deleteThis INTEGER, dateBeleg TEXT, name TEXT, comment TEXT, net INTEGER, "
            "amount DOUBLE, vat DOUBLE, file_id INTEGER)" }));
    }
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    QCOMPARE(storage.databaseVersion(), 22003);
}

void TestStorageManagerSQLite::propertiesAreText()
{
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    QCOMPARE(storage.property(QStringLiteral("databaseVersion"), QVariant()).toString(), QStringLiteral("22003"));
    // A key that does not exist gives back the default that was passed in.
    QCOMPARE(storage.property(QStringLiteral("missing"), 7).toInt(), 7);
    QVERIFY(storage.setProperty(QStringLiteral("count"), 42));
    // Values are kept as text: the number 42 comes back as the string "42".
    QCOMPARE(storage.property(QStringLiteral("count"), QVariant()), QVariant(QStringLiteral("42")));
    // Used as both key and value. Pasted into the SQL text, its quote would end the string and the
    // rest would run as a statement. The version read below shows that the table is still there.
    const QString hostile = QStringLiteral("x'); DROP TABLE Property; --");
    QVERIFY(storage.setProperty(hostile, hostile));
    QCOMPARE(storage.property(hostile, QVariant()).toString(), hostile);
    QCOMPARE(storage.databaseVersion(), 22003);
    QVERIFY(storage.close());
    // After close() nothing fails loudly: writing answers false, reading gives the default, and
    // the version is -1.
    QVERIFY(!storage.setProperty(QStringLiteral("count"), 1));
    QCOMPARE(storage.property(QStringLiteral("count"), 5).toInt(), 5);
    QCOMPARE(storage.databaseVersion(), -1);
}

void TestStorageManagerSQLite::openingAddsLinkIndexesAndLowerCaseUuids()
{
    const QString indexes = QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE "
                                           "'sqlite_%' ORDER BY name");
    const QStringList expected = { "BmDoc_InfoLinkTable_sourceUuid", "BmDoc_InfoLinkTable_targetUuid_sourceUuid",
        "BmDoc_LinkTable_sourceUuid", "BmDoc_LinkTable_targetUuid_sourceUuid" };
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        storage.close();
    }
    {
        Inspector inspector(databasePath());
        QCOMPARE(inspector.rows(indexes), expected);
        // As an earlier version of this program left the file: with an index of the target alone too.
        QVERIFY(inspector.execAll({
            "CREATE INDEX BmDoc_LinkTable_targetUuid ON BmDoc_LinkTable (targetUuid)",
            "CREATE INDEX BmDoc_InfoLinkTable_targetUuid ON BmDoc_InfoLinkTable (targetUuid)",
        }));
    }
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        storage.close();
    }
    {
        Inspector inspector(databasePath());
        // Equal to the list from before, so the opening removed the two indexes on targetUuid
        // alone. The index on targetUuid and sourceUuid begins with the same column and serves
        // those searches too.
        QCOMPARE(inspector.rows(indexes), expected);
        // A file as an older program leaves it: no indexes, upper-case uuids of files and their links.
        QVERIFY(inspector.execAll({
            "DROP INDEX BmDoc_LinkTable_sourceUuid",
            "DROP INDEX BmDoc_InfoLinkTable_sourceUuid",
            "DROP INDEX BmDoc_LinkTable_targetUuid_sourceUuid",
            "DROP INDEX BmDoc_InfoLinkTable_targetUuid_sourceUuid",
            "INSERT INTO BmDoc_Asset (uuid, name, docType) VALUES ('{ABCDEF01-2345-4678-9ABC-DEF012345678}', 'a', 4)",
            "INSERT INTO BmDoc_Beleg (uuid, name, docType) VALUES ('{5A1B2C3D-0000-4000-8000-00000000ABCD}', 'b', 3)",
            // Taken already in lower case: this row keeps its uuid.
            "INSERT INTO BmDoc_Beleg (uuid, name, docType) VALUES ('{5a1b2c3d-0000-4000-8000-00000000abcd}', 'c', 3)",
            "INSERT INTO BmDoc_LinkTable (sourceUuid, targetUuid) VALUES ('{5A1B2C3D-0000-4000-8000-00000000ABCD}', "
            "'{ABCDEF01-2345-4678-9ABC-DEF012345678}')",
            "INSERT INTO BmDoc_InfoLinkTable (sourceUuid, targetUuid, info) VALUES "
            "('{ABCDEF01-2345-4678-9ABC-DEF012345678}', '{5A1B2C3D-0000-4000-8000-00000000ABCD}', 'Info')",
        }));
        // Makes sure that the indexes found after the next opening were created by it.
        QVERIFY(inspector.rows(indexes).isEmpty());
    }
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    storage.close();
    Inspector inspector(databasePath());
    QCOMPARE(inspector.rows(indexes), expected);
    QCOMPARE(inspector.rows("SELECT uuid FROM BmDoc_Asset"), QStringList({ "{abcdef01-2345-4678-9abc-def012345678}" }));
    // Row b keeps its upper-case uuid: in lower case it would equal that of row c, and uuid is
    // unique.
    QCOMPARE(inspector.rows("SELECT uuid, name FROM BmDoc_Beleg ORDER BY name"),
        QStringList({ "{5A1B2C3D-0000-4000-8000-00000000ABCD}|b", "{5a1b2c3d-0000-4000-8000-00000000abcd}|c" }));
    // Links are changed even where the receipt could not be. Both ends are in lower case now, so
    // the source names row c.
    QCOMPARE(inspector.rows("SELECT sourceUuid, targetUuid FROM BmDoc_LinkTable"),
        QStringList({ "{5a1b2c3d-0000-4000-8000-00000000abcd}|{abcdef01-2345-4678-9abc-def012345678}" }));
    QCOMPARE(inspector.rows("SELECT sourceUuid, targetUuid, info FROM BmDoc_InfoLinkTable"),
        QStringList({ "{abcdef01-2345-4678-9abc-def012345678}|{5a1b2c3d-0000-4000-8000-00000000abcd}|Info" }));
    // No change of version: older programs read the file as before.
    QCOMPARE(inspector.value("SELECT propertyValue FROM Property WHERE propertyKey='databaseVersion'"),
        QStringLiteral("22003"));
}

void TestStorageManagerSQLite::loadingLowerCasesUuidsOfEveryTable_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("check");
    QTest::addColumn<QString>("expected");
    const QString upper = QStringLiteral("{5A1B2C3D-0000-4000-8000-00000000ABCD}");
    const QString lower = QStringLiteral("{5a1b2c3d-0000-4000-8000-00000000abcd}");
    const QString other = QStringLiteral("{0b0b0b0b-0000-4000-8000-000000000001}");
    // Lists each document table with the columns a row needs besides its uuid. The name is left
    // out on purpose, as the check finds the row by it.
    const struct
    {
        const char* name;
        const char* table;
        const char* columns;
        const char* values;
    } documentTables[] = {
        { "receipt", "BmDoc_Beleg", "docType", "3" },
        { "tax case", "BmDoc_Steuerfall", "docType", "7" },
        { "category", "BmDoc_Kategorie", "docType", "1" },
        { "person", "BmDoc_Person", "docType", "2" },
        { "label", "BmDoc_Label", "docType", "5" },
        { "file", "BmDoc_Asset", "docType, targetDocType", "4, 3" },
    };
    for (const auto& table : documentTables) {
        // The new row is the one without a name. That matters for the categories, where eleven
        // named standard rows are already in the table.
        QTest::newRow(table.name) << QStringLiteral("INSERT INTO %1 (uuid, %2) VALUES ('%3', %4)")
                                         .arg(QLatin1String(table.table), QLatin1String(table.columns), upper,
                                             QLatin1String(table.values))
                                  << QStringLiteral("SELECT uuid FROM %1 WHERE name IS NULL").arg(table.table) << lower;
    }
    // Another form than the one written: it is tidied as well.
    QTest::newRow("receipt without braces")
        << QStringLiteral("INSERT INTO BmDoc_Beleg (uuid, docType) VALUES ('5A1B2C3D-0000-4000-8000-00000000ABCD', 3)")
        << QStringLiteral("SELECT uuid FROM BmDoc_Beleg WHERE name IS NULL")
        << QStringLiteral("5a1b2c3d-0000-4000-8000-00000000abcd");
    const QString link = QStringLiteral("INSERT INTO BmDoc_LinkTable (sourceUuid, targetUuid) VALUES ('%1', '%2')");
    const QString linkCheck = QStringLiteral("SELECT sourceUuid || targetUuid FROM BmDoc_LinkTable");
    // Only one end of the link is in upper case in each of these rows, so each column is tested by
    // itself. The check joins both ends into one text, here the lowered uuid followed by the other
    // one.
    QTest::newRow("link source") << link.arg(upper, other) << linkCheck << lower + other;
    QTest::newRow("link target") << link.arg(other, upper) << linkCheck << other + lower;
    const QString infoLink = QStringLiteral(
        "INSERT INTO BmDoc_InfoLinkTable (sourceUuid, targetUuid, info) VALUES ('%1', '%2', 'Zeile 5')");
    const QString infoLinkCheck = QStringLiteral("SELECT sourceUuid || targetUuid FROM BmDoc_InfoLinkTable");
    QTest::newRow("info link source") << infoLink.arg(upper, other) << infoLinkCheck << lower + other;
    QTest::newRow("info link target") << infoLink.arg(other, upper) << infoLinkCheck << other + lower;
}

void TestStorageManagerSQLite::loadingLowerCasesUuidsOfEveryTable()
{
    QFETCH(QString, row);
    QFETCH(QString, check);
    QFETCH(QString, expected);
    {
        StorageManagerSQLite storage;
        QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
        storage.close();
    }
    {
        Inspector inspector(databasePath());
        QVERIFY(inspector.exec(row));
    }
    // Loading finds the row while it reads every table, and the file has it in lower case before it closes.
    StorageManagerSQLite storage;
    QCOMPARE(storage.init(directory(), databaseName, createScript), 0);
    QList<DcDocument*> documents;
    QVERIFY(storage.loadAll(documents));
    // loadAll() hands the documents over to the caller, who has to delete them.
    qDeleteAll(documents);
    // Opened while the storage still has the file open, so it sees only what has already been
    // committed.
    Inspector inspector(databasePath());
    QCOMPARE(inspector.value(check), expected);
    storage.close();
}

void TestStorageManagerSQLite::inMemoryDatabase()
{
    {
        StorageManagerSQLite storage;
        // With true no file is involved, so the directory may be empty, where an ordinary init()
        // would answer 100.
        QCOMPARE(storage.initInMemory(QString(), databaseName, createScript, true), 0);
        QCOMPARE(storage.databaseVersion(), 22003);
        QVERIFY(storage.setProperty(QStringLiteral("key"), QStringLiteral("value")));
        QVERIFY(storage.close());
    }
    QVERIFY(!QFile::exists(databasePath()));
    StorageManagerSQLite storage;
    // With false the call behaves like an ordinary opening: a missing directory gives 101, and a
    // good one gets its file. The second call also shows that a storage can be used again after a
    // refusal.
    QCOMPARE(
        storage.initInMemory(m_sandbox->filePath(QStringLiteral("missing")), databaseName, createScript, false), 101);
    QCOMPARE(storage.initInMemory(directory(), databaseName, createScript, false), 0);
    QVERIFY(QFile::exists(databasePath()));
}

// Runs with a core application only, so the tests need no display. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStorageManagerSQLite)
#include "tst_storagemanagersqlite.moc"
