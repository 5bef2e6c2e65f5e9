/*
 * Opens stored receipt databases through StorageManagerSQLite and compares the upgraded rows with
 * fixed texts. Each test calls openCopy() first, which puts a copy into a new sandbox and lets
 * init() upgrade it there; before that, rows() and value() have no file to read. Both read the
 * file after the storage object is gone, so they show what reached the disk.
 */
#include "queryrows.h"
#include "sqlitefile.h"
#include "storagemanagersqlite.h"
#include "testsandbox.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>

// Receipt databases of earlier versions as they lie on users' disks: the files in "data" were made
// once from the schema scripts and layouts of those versions and are committed. Opening one must bring
// it to the current version with every receipt, category, person and link kept.
class TestReceiptDatabaseFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void version22000IsUpgraded();
    void layoutBefore321IsUpgraded();

private:
    // Opens a copy of the stored file in a fresh sandbox; false when the copy or the opening failed.
    bool openCopy(const QString& storedName);
    // Gives one text per result row, its columns joined by "|" and an SQL NULL written as "NULL".
    QStringList rows(const QString& statement) const;
    // Takes the first row alone; a query without rows gives a null string, which differs from
    // every expected text.
    QString value(const QString& statement) const { return rows(statement).value(0); }

    // Replaced by each openCopy(), so the tests do not share a database file.
    std::unique_ptr<TestSandbox> m_sandbox;
};

namespace {

const QString databaseName = QStringLiteral("BelegManager.db4");

} // namespace

bool TestReceiptDatabaseFormat::openCopy(const QString& storedName)
{
    m_sandbox = std::make_unique<TestSandbox>();
    // If the environment variable is not set, the path starts at "/documents", the file is not
    // opened and openCopy() returns false.
    QFile stored(qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/documents/tests/data/") + storedName);
    if (!m_sandbox->isValid() || !stored.open(QIODevice::ReadOnly))
        return false;
    // Only this copy is upgraded; the committed file is opened for reading and stays usable for
    // the next run.
    if (!m_sandbox->writeFile(QStringLiteral("data/") + databaseName, stored.readAll()))
        return false;
    // A local object, so the storage is closed before any test reads the file.
    StorageManagerSQLite storage;
    return storage.init(
               m_sandbox->filePath(QStringLiteral("data")), databaseName, QStringLiteral(":/sql/createDatabase.sql"))
        == 0;
}

QStringList TestReceiptDatabaseFormat::rows(const QString& statement) const
{
    return readSqliteFile(m_sandbox->filePath(QStringLiteral("data/") + databaseName),
        [&statement](const QSqlDatabase& database) { return queryRows(database, statement); });
}

void TestReceiptDatabaseFormat::version22000IsUpgraded()
{
    QVERIFY(openCopy(QStringLiteral("BelegManager-22000.db4")));
    QCOMPARE(value("SELECT propertyValue FROM Property WHERE propertyKey='databaseVersion'"), QStringLiteral("22003"));
    QCOMPARE(value("SELECT name, belegDate, docDate, timestampCreated, needUpSync FROM BmDoc_Beleg"),
        QStringLiteral("Rechnung Müller|2021-05-04T00:00:00.000|2021-05-01T08:00:00.000Z|2021-05-01T08:00:00.000Z|1"));
    QCOMPARE(value("SELECT uuid, name, fileSyncState FROM BmDoc_Asset"),
        QStringLiteral("{44444444-4444-4444-8444-444444444444}|a.pdf|2"));
    // Smallest and largest docType both being 1 means that all eleven categories have this type.
    QCOMPARE(value("SELECT count(*), min(docType), max(docType) FROM BmDoc_Kategorie"), QStringLiteral("11|1|1"));
}

void TestReceiptDatabaseFormat::layoutBefore321IsUpgraded()
{
    QVERIFY(openCopy(QStringLiteral("BelegManager-before321.db4")));
    QCOMPARE(value("SELECT propertyValue FROM Property WHERE propertyKey='databaseVersion'"), QStringLiteral("22003"));
    // Sorted by number to make the order of the rows fixed. The apostrophe and semicolon in the
    // first comment would trip an upgrade that pastes texts into SQL unescaped or splits scripts
    // at semicolons.
    QCOMPARE(rows("SELECT uuid, name, number, amount, netto, vat, comment, belegDate FROM BmDoc_Beleg ORDER BY number"),
        QStringList({ "{11111111-1111-4111-8111-111111111111}|Handwerker Müller|R-1|119|0|19|it's; "
                      "fine|2020-03-01T10:00:00.000",
            "{22222222-2222-4222-8222-222222222222}|Buch|R-2|20|1|7|NULL|NULL" }));
    QCOMPARE(
        rows("SELECT uuid, name FROM BmDoc_Person"), QStringList({ "{bbbbbbbb-0000-4000-8000-000000000001}|Anna" }));
    QCOMPARE(value("SELECT name, internalPath FROM BmDoc_Asset"), QStringLiteral("scan.pdf|scan.pdf"));
    // The file document's uuid is taken from the upgraded table instead of a constant, and the
    // link from the first receipt must point to exactly this uuid.
    const QString assetUuid = value("SELECT uuid FROM BmDoc_Asset");
    QStringList links = rows("SELECT sourceUuid, targetUuid FROM BmDoc_LinkTable");
    links.sort();
    QStringList expected({ "{11111111-1111-4111-8111-111111111111}|" + assetUuid,
        "{11111111-1111-4111-8111-111111111111}|{82653963-616d-4a85-96c6-394cd83f17c3}",
        "{22222222-2222-4222-8222-222222222222}|{aaaaaaaa-0000-4000-8000-000000000002}",
        "{22222222-2222-4222-8222-222222222222}|{bbbbbbbb-0000-4000-8000-000000000001}" });
    // Both lists are sorted because the query sets no order and the place of the file document's
    // uuid in the list is not known beforehand.
    expected.sort();
    QCOMPARE(links, expected);
}

QTEST_GUILESS_MAIN(TestReceiptDatabaseFormat)
#include "tst_receiptdatabaseformat.moc"
