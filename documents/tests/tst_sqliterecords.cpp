/*
 * Exercises how receipts, persons, categories, tax cases, file documents and their links are
 * stored in an SQLite file and read back. Most tests build documents in memory, announce them with
 * documentAdded() or documentRemoved(), call commit() and compare rows read by SQL; others drive
 * the link writers, the record handler or the row reader directly. init() gives each test a new
 * sandbox with an open storage, and loadAgain() reads the same file through a second storage, so
 * its documents come from the file and not from memory. Failures are provoked by a lost source
 * file, a deleted row, a trigger, an authorizer or a changed byte.
 */
#include "dcdocasset.h"
#include "dcdocbeleg.h"
#include "dcdockategorie.h"
#include "dcdoclabel.h"
#include "dcdocperson.h"
#include "dcdocsteuerfall.h"
#include "dclinktarget.h"
#include "queryrows.h"
#include "sqlitedcdocbeleg.h"
#include "sqlitefile.h"
#include "sqliteinfolink.h"
#include "sqlitelink.h"
#include "sqlitereader.h"
#include "sqliterow.h"
#include "storagemanagersqlite.h"
#include "testsandbox.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <sqlite3.h>

namespace {

const QString databaseName = QStringLiteral("BelegManager.db4");

// The rows of a query on the storage's own connection.
QStringList rows(StorageManagerSQLite& storage, const QString& statement)
{
    return queryRows(storage.database(), statement);
}

// Gives the first row, its columns joined by "|". Without any row the result is a null string, so
// a comparison with "0" or "NULL" does not pass by accident.
QString value(StorageManagerSQLite& storage, const QString& statement)
{
    const QStringList all = rows(storage, statement);
    return all.isEmpty() ? QString() : all.first();
}

// The caller owns the new document. Tests put it into m_owned, except where a commit is expected
// to destroy it.
template<typename Document> Document* newDocument(const QString& name)
{
    auto* document = new Document;
    document->initNew();
    document->setName(name);
    return document;
}

// Refuses every statement that reads one of the link tables, as a connection whose reads fail would.
int refuseLinkTableReads(void*, int action, const char* table, const char*, const char*, const char*)
{
    const bool linkTable
        = table && (qstrcmp(table, "BmDoc_LinkTable") == 0 || qstrcmp(table, "BmDoc_InfoLinkTable") == 0);
    return action == SQLITE_READ && linkTable ? SQLITE_DENY : SQLITE_OK;
}

sqlite3* connectionHandle(const QSqlDatabase& database)
{
    // The driver's handle is a variant that holds an sqlite3 pointer, so its data is the address
    // of that pointer and is dereferenced once. The connection stays the owner; callers must not
    // close the handle.
    const QVariant handle = database.driver()->handle();
    return handle.isValid() ? *static_cast<sqlite3* const*>(handle.constData()) : nullptr;
}

// Changes one character of key where the index stores it, as a bit flipped on the disk would: every
// page stays well-formed, so the quick check finds nothing, but the index no longer leads to its row.
bool damageIndexKey(const QString& databaseFile, const QString& index, const QString& key)
{
    // Reads one number through readSqliteFile(); a query without rows gives 0, which the check
    // below turns into a failure.
    const auto number = [&](const QString& statement) {
        return readSqliteFile(databaseFile, [&](QSqlDatabase& database) {
            const QStringList found = queryRows(database, statement);
            return found.isEmpty() ? 0 : found.first().toInt();
        });
    };
    const int pageSize = number(QStringLiteral("PRAGMA page_size"));
    const int rootPage
        = number(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type='index' AND name='%1'").arg(index));
    // The file is changed byte by byte past SQLite, so no storage may have it open at this time;
    // the caller resets its storage first.
    QFile file(databaseFile);
    // SQLite counts pages from 1 and page 1 holds the schema table, so an index cannot have its
    // root below page 2. A result of 0 means that no index of this name exists.
    if (pageSize <= 0 || rootPage <= 1 || !file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    // A small index is its root page alone.
    const qsizetype page = qsizetype(rootPage - 1) * pageSize;
    // With pages of 4096 bytes and root page 5, the search starts at byte 4 * 4096 = 16384. A hit
    // beyond the page is refused below, because the same key also lies in the table's own pages,
    // and changing it there would damage the row instead of the index.
    const qsizetype at = bytes.indexOf(key.toUtf8(), page);
    if (at < 0 || at + key.size() > page + pageSize)
        return false;
    // For a uuid, the byte at "at" is the opening brace and the next one its first hex digit.
    // Swapping it for another digit keeps the length and the form of the key: "{5a..." becomes
    // "{0a...", "{0a..." becomes "{1a...".
    bytes[at + 1] = bytes.at(at + 1) == '0' ? '1' : '0';
    // The whole file is written back with its old length, so no page moves.
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// The steps of SQLite's plan for the statement, its values left unbound.
QStringList queryPlan(sqlite3* connection, const QString& statement)
{
    QStringList steps;
    sqlite3_stmt* plan = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + statement.toUtf8();
    // Preparing is enough for the plan, so no values need to be bound. A statement that cannot be
    // prepared gives one step with the error text; it contains no "SEARCH", so the caller's check
    // fails and shows the reason.
    if (sqlite3_prepare_v2(connection, text.constData(), int(text.size()), &plan, nullptr) != SQLITE_OK)
        return { QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(connection)) };
    // Column 3 of the plan's rows is the readable description, such as a SEARCH with the index it
    // uses.
    while (sqlite3_step(plan) == SQLITE_ROW)
        steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    // A statement left unfinalized would keep its connection from closing.
    sqlite3_finalize(plan);
    return steps;
}

QString checkResult(const QString& databaseFile, const QString& check)
{
    return readSqliteFile(databaseFile,
        [&](QSqlDatabase& database) { return queryRows(database, QStringLiteral("PRAGMA ") + check).join('\n'); });
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

DcDocument* findByUuid(const QList<DcDocument*>& documents, const QUuid& uuid)
{
    // Compares QUuid values, not their texts, so upper and lower case make no difference. The null
    // result is used by tests to show that an erased document is gone.
    for (DcDocument* document : documents) {
        if (document->uuid() == uuid)
            return document;
    }
    return nullptr;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test and each row of its data, so no row
// sees files or documents of another. A slot ending in "_data" fills the table for the slot of the
// same name.
class TestSQLiteRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void receiptColumns();
    void everyKindComesBack();
    void readingKeepsStoredTimes();
    void pendingSets();
    void erasedDocumentIsDeletedAndDestroyed();
    void removedDocumentLosesItsInfoLinks();
    void removedDocumentLosesInfoLinksStoredByThePartner();
    void documentsRemovedInOneCommitLeaveTheirPartners();
    void failedWriteStaysPending();
    void commitIsAllOrNothing();
    void failedCommitKeepsRemovedDocumentsAsTheyWere();
    void updateOrDeleteWithoutRowFails();
    void storedDocumentWithoutRowFailsTheCommit();
    void damagedIndexKeyIsToldAtCommit_data();
    void damagedIndexKeyIsToldAtCommit();
    void linkRowsAreFoundThroughAnIndex_data();
    void linkRowsAreFoundThroughAnIndex();
    void upperCaseUuidsOfOlderProgramsAreFound();
    void plainLinks();
    void plainAndInfoLinkBetweenTheSameDocuments();
    void infoLinkWithOtherCaseIsReplaced();
    void failedLinkRowEndsTheCommitsBatch_data();
    void failedLinkRowEndsTheCommitsBatch();
    void failedForwardRemovalEndsTheCommitsRemoval();
    void unreadableLinksFailTheCommitsWrite_data();
    void unreadableLinksFailTheCommitsWrite();
    void removingFileDocumentWithoutFile();
    void storedTextsReadAsTheGeneralParsersReadThem_data();
    void storedTextsReadAsTheGeneralParsersReadThem();
    void columnsAreReadByNameOnEveryRow();
    void readerGivesWhatTheDriverGives_data();
    void readerGivesWhatTheDriverGives();

private:
    QString directory() const { return m_sandbox->filePath(QStringLiteral("data")); }
    // Opens the storage and lets it hear every change of the given documents, as the registry does.
    void watch(StorageManagerSQLite& storage, DcDocument* document);
    // Returns the documents of the file as new objects that belong to m_owned. The list is empty
    // when the file cannot be opened.
    QList<DcDocument*> loadAgain();
    // A file document whose source file is gone: its commit fails until the file is back.
    DcDocAsset* brokenAsset();

    std::unique_ptr<TestSandbox> m_sandbox;
    // Tests that change the closed file reset this pointer and make a new storage afterwards. It
    // is declared after the sandbox and so destroyed before it.
    std::unique_ptr<StorageManagerSQLite> m_storage;
    // Documents that cleanup() deletes. One that a commit is going to destroy must not be listed
    // here, or it would be deleted twice.
    QList<DcDocument*> m_owned;
};

void TestSQLiteRecords::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    // The folder must exist before init() opens a database in it. It is empty, so the script is
    // needed to create the tables.
    QVERIFY(m_sandbox->makeDirectory(QStringLiteral("data")));
    m_storage = std::make_unique<StorageManagerSQLite>();
    QCOMPARE(m_storage->init(directory(), databaseName, QStringLiteral(":/sql/createDatabase.sql")), 0);
}

void TestSQLiteRecords::cleanup()
{
    // The documents go first, while the storage still exists, because the connections made by
    // watch() refer to it. The sandbox goes last, when nothing has its files open any more.
    qDeleteAll(m_owned);
    m_owned.clear();
    m_storage.reset();
    m_sandbox.reset();
}

void TestSQLiteRecords::watch(StorageManagerSQLite& storage, DcDocument* document)
{
    // The lambda keeps a reference to the storage, and the connection lasts as long as the
    // document. After the storage is reset, a watched document must not be changed any more, as
    // its signal would reach a destroyed object.
    connect(document, &DcDocument::notifyModified, this,
        [&storage](DcDocument* changed) { storage.documentEdited(changed); });
}

QList<DcDocument*> TestSQLiteRecords::loadAgain()
{
    // A second storage on the same file while m_storage stays open. It is destroyed on return, and
    // the loaded documents live on without it.
    StorageManagerSQLite reader;
    if (reader.init(directory(), databaseName, QStringLiteral(":/sql/createDatabase.sql")) != 0)
        return {};
    QList<DcDocument*> documents;
    reader.loadAll(documents);
    // Registered here so that callers need not think of deleting what they load.
    m_owned.append(documents);
    return documents;
}

void TestSQLiteRecords::receiptColumns()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    m_owned.append(beleg);
    beleg->setAmount(12.5);
    beleg->setVat(19);
    beleg->setNetto(true);
    m_storage->documentAdded(beleg);
    QVERIFY(m_storage->commit());
    // Read as one row: amount is stored as a real number, netto as 1, the unset receipt date as
    // NULL. The literal is also the reference for the values a new receipt gets in columns this
    // test does not set, such as docType 3 and needUpSync 1.
    QCOMPARE(value(*m_storage,
                 "SELECT typeof(amount), amount, vat, netto, belegDate, sync, needDownSync, unread, docType, "
                 "deleteState, needUpSync FROM BmDoc_Beleg"),
        QStringLiteral("real|12.5|19|1|NULL|1|0|NULL|3|0|1"));
    // The stored text is the one QUuid::toString() gives, with braces and in lower case. The link
    // tables use the same form, so a different spelling here would part rows from their links.
    QCOMPARE(value(*m_storage, "SELECT uuid FROM BmDoc_Beleg"), beleg->uuid().toString());
    const QString created = value(*m_storage, "SELECT timestampCreated FROM BmDoc_Beleg");
    // Times are stored in UTC with three digits of milliseconds and a "Z", whatever time zone the
    // program runs in.
    QCOMPARE(created, beleg->timestampCreated().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
    // A time that was not set must become NULL and not an empty text.
    QCOMPARE(value(*m_storage, "SELECT timestampLastSync FROM BmDoc_Beleg"), QStringLiteral("NULL"));
}

void TestSQLiteRecords::everyKindComesBack()
{
    // The quotes, semicolons and comment marks in this name, and the SQL in the comment below,
    // come back unchanged only if texts reach the database as values and not as parts of a
    // statement.
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Quote ' and ; and \" -- in a name"));
    beleg->setNumber(QStringLiteral("R-7"));
    beleg->setAmount(99.99);
    beleg->setVat(7);
    beleg->setComment(QStringLiteral("x'); DROP TABLE BmDoc_Beleg; --"));
    beleg->setBelegDate(QDate(2025, 2, 28));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("ESt 2025"));
    steuerfall->setSteuerart(QStringLiteral("ESt"));
    steuerfall->setSteuerjahr(QStringLiteral("2025"));
    steuerfall->setFilePath(QStringLiteral("/home/x/Steuer 2025.vlm"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anna"));
    auto* institution = m_storage->createLabel(DcDocument::DocTypeInstitution);
    institution->setName(QStringLiteral("Bank"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("scan.pdf"), "%PDF-1.4 test"));
    DcDocAsset* asset = m_storage->createAsset(DcDocument::DocTypeBeleg);
    asset->initNew();
    QVERIFY(asset->setSourceFile(m_sandbox->filePath(QStringLiteral("scan.pdf")), false));
    const QList<DcDocument*> written { beleg, steuerfall, person, institution, asset };
    m_owned.append(written);
    for (DcDocument* document : written)
        m_storage->documentAdded(document);
    QVERIFY(m_storage->commit());
    // The internal path is the bare file name: "scan.pdf" lies directly in the data directory,
    // into which the commit copied it. The target type 3 is the receipt type given to
    // createAsset().
    QCOMPARE(value(*m_storage, "SELECT internalPath, fileSyncState, targetDocType FROM BmDoc_Asset"),
        QStringLiteral("scan.pdf|2|3"));
    QVERIFY(QFile::exists(directory() + QStringLiteral("/scan.pdf")));

    const QList<DcDocument*> loaded = loadAgain();
    // A new database already holds eleven documents, so 11 + 5 = 16 are loaded.
    QCOMPARE(loaded.size(), 11 + written.size());
    auto* belegBack = qobject_cast<DcDocBeleg*>(findByUuid(loaded, beleg->uuid()));
    QVERIFY(belegBack);
    QCOMPARE(belegBack->name(), beleg->name());
    QCOMPARE(belegBack->number(), QStringLiteral("R-7"));
    QCOMPARE(belegBack->amount(), 99.99);
    QCOMPARE(belegBack->vat(), 7.0);
    QCOMPARE(belegBack->comment(), beleg->comment());
    QCOMPARE(belegBack->belegDate(), QDate(2025, 2, 28));
    auto* steuerfallBack = qobject_cast<DcDocSteuerfall*>(findByUuid(loaded, steuerfall->uuid()));
    QVERIFY(steuerfallBack);
    QCOMPARE(steuerfallBack->filePath(), steuerfall->filePath());
    QCOMPARE(steuerfallBack->steuerjahr(), QStringLiteral("2025"));
    QVERIFY(qobject_cast<DcDocPerson*>(findByUuid(loaded, person->uuid())));
    // The institution has no class of its own; it comes back as a label and is told apart by its
    // docType.
    auto* label = qobject_cast<DcDocLabel*>(findByUuid(loaded, institution->uuid()));
    QVERIFY(label);
    QCOMPARE(label->docType(), int(DcDocument::DocTypeInstitution));
    QCOMPARE(label->name(), QStringLiteral("Bank"));
    auto* assetBack = qobject_cast<DcDocAsset*>(findByUuid(loaded, asset->uuid()));
    QVERIFY(assetBack);
    QCOMPARE(assetBack->targetDocType(), int(DcDocument::DocTypeBeleg));
    // Canonical paths are compared because the same file may be reached by differently spelled
    // paths.
    QCOMPARE(QFileInfo(assetBack->filePath()).canonicalFilePath(),
        QFileInfo(directory() + QStringLiteral("/scan.pdf")).canonicalFilePath());
    QCOMPARE(assetBack->fileSyncState(), asset->fileSyncState());
    // This category was not written by the test; it is one of those the creation script brings
    // along.
    QVERIFY(qobject_cast<DcDocKategorie*>(
        findByUuid(loaded, QUuid(QStringLiteral("{82653963-616d-4a85-96c6-394cd83f17c3}")))));
}

void TestSQLiteRecords::readingKeepsStoredTimes()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Alt"));
    m_owned.append(beleg);
    beleg->setAmount(1);
    // The 6 milliseconds show that fractions survive, and the year 2021 makes a time replaced by
    // the current one stand out.
    const QDateTime modified(QDate(2021, 1, 2), QTime(3, 4, 5, 6), Qt::UTC);
    beleg->setTimestampModified(modified);
    beleg->setTimestampLastSync(modified.addDays(1));
    beleg->setNeedUpSync(false);
    m_storage->documentAdded(beleg);
    QVERIFY(m_storage->commit());
    auto* back = qobject_cast<DcDocBeleg*>(findByUuid(loadAgain(), beleg->uuid()));
    QVERIFY(back);
    QCOMPARE(back->timestampModified(), modified);
    // QDateTime compares instants, so a local time for the same moment would pass the line above.
    // The time specification therefore needs its own check.
    QCOMPARE(back->timestampModified().timeSpec(), Qt::UTC);
    QCOMPARE(back->timestampLastSync(), modified.addDays(1));
    QCOMPARE(back->timestampCreated(), beleg->timestampCreated());
    // A new document is marked for upload, as receiptColumns() shows with needUpSync 1. Loading
    // must give back the stored false and not the mark of a new or edited document.
    QVERIFY(!back->needUpSync());
}

void TestSQLiteRecords::pendingSets()
{
    // A commit with nothing pending is a success.
    QVERIFY(m_storage->commit());
    auto* edited = newDocument<DcDocPerson>(QStringLiteral("eins"));
    auto* dropped = newDocument<DcDocPerson>(QStringLiteral("weg"));
    auto* stored = newDocument<DcDocPerson>(QStringLiteral("gespeichert"));
    m_owned.append({ edited, dropped, stored });
    for (DcDocument* document : { edited, dropped, stored }) {
        watch(*m_storage, document);
        m_storage->documentAdded(document);
    }
    // Edited twice after being added and before the first commit, so the storage hears of the same
    // document three times. It must end in one row with the last name, "drei".
    edited->setName(QStringLiteral("zwei"));
    edited->setName(QStringLiteral("drei"));
    // Added and removed again before any commit: no row may appear, not even one marked as
    // deleted.
    dropped->setDeleteState(DcDocument::Deleted);
    m_storage->documentRemoved(dropped);
    QVERIFY(m_storage->commit());
    QCOMPARE(rows(*m_storage, "SELECT name, deleteState FROM BmDoc_Person ORDER BY name"),
        QStringList({ "drei|0", "gespeichert|0" }));

    // This one already has a row. The state Deleted keeps the row and sets its deleteState to 1,
    // while Erase would remove it.
    stored->setDeleteState(DcDocument::Deleted);
    m_storage->documentRemoved(stored);
    QVERIFY(m_storage->commit());
    QCOMPARE(rows(*m_storage, "SELECT name, deleteState FROM BmDoc_Person ORDER BY name"),
        QStringList({ "drei|0", "gespeichert|1" }));
}

void TestSQLiteRecords::erasedDocumentIsDeletedAndDestroyed()
{
    // Not put into m_owned, because the commit that erases it also destroys the object.
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anna"));
    m_owned.append(person);
    beleg->link(person, true, true);
    beleg->addLinkTarget(DcLinkTarget(person, QStringLiteral("Zahler"), QStringLiteral("zahlt")), true);
    // The casts give both elements the same type, without which the braced list could not be
    // deduced.
    for (DcDocument* document : { static_cast<DcDocument*>(beleg), static_cast<DcDocument*>(person) }) {
        watch(*m_storage, document);
        m_storage->documentAdded(document);
    }
    QVERIFY(m_storage->commit());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("1"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("1"));

    // The guarded pointer turns null when the object is destroyed; the raw pointer must not be
    // used after that commit.
    QPointer<DcDocBeleg> watched(beleg);
    // One edit comes before the removal and one after it. Both reach the storage through watch(),
    // and neither may bring the row back or make the commit look for a row that is gone.
    beleg->setName(QStringLiteral("geändert"));
    beleg->setDeleteState(DcDocument::Erase);
    m_storage->documentRemoved(beleg);
    beleg->setComment(QStringLiteral("noch eine Änderung"));
    QVERIFY(m_storage->commit());
    QVERIFY(watched.isNull());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Beleg"), QStringLiteral("0"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("0"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("0"));
    // The partner must let go of both kinds of links, since a link left behind would lead to a
    // destroyed object.
    QVERIFY(person->linkedDocs().isEmpty());
    QVERIFY(person->allLinkTargets().isEmpty());
    // The partner's changed links were reported during the commit; the next one writes them.
    QVERIFY(m_storage->commit());
}

void TestSQLiteRecords::removedDocumentLosesItsInfoLinks()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ beleg, steuerfall });
    // The same two documents get a plain link and an info link, which lie in different tables. The
    // removal has to clear both.
    beleg->link(steuerfall, true, true);
    beleg->addLinkTarget(DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QStringLiteral("Zeile 5")), true);
    // The receipt is written first, so the rows are stored from its side.
    m_storage->documentAdded(beleg);
    // Committed before the partner is added, which fixes the side that stores the link rows.
    QVERIFY(m_storage->commit());
    m_storage->documentAdded(steuerfall);
    QVERIFY(m_storage->commit());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("1"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("1"));

    beleg->setDeleteState(DcDocument::Deleted);
    m_storage->documentRemoved(beleg);
    QVERIFY(m_storage->commit());
    // The removed receipt lives on in memory but has lost its links there as well, not only in the
    // file.
    QVERIFY(beleg->linkedDocs().isEmpty());
    QVERIFY(beleg->allLinkTargets().isEmpty());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("0"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("0"));

    const QList<DcDocument*> loaded = loadAgain();
    DcDocument* back = findByUuid(loaded, beleg->uuid());
    QVERIFY(back);
    // The row itself is kept and loads with its deleted state, so the document can still be
    // recognised later.
    QCOMPARE(back->deleteState(), int(DcDocument::Deleted));
    QVERIFY(back->allLinkTargets().isEmpty());
    QVERIFY(findByUuid(loaded, steuerfall->uuid())->allLinkTargets().isEmpty());
}

void TestSQLiteRecords::documentsRemovedInOneCommitLeaveTheirPartners()
{
    auto* kategorie = newDocument<DcDocKategorie>(QStringLiteral("Handwerker"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ kategorie, steuerfall });
    QList<DcDocBeleg*> belege;
    // Each receipt gets its own text, "Zeile 0" to "Zeile 3", so the check further down can tell
    // which info link survived.
    for (int number = 0; number < 4; ++number) {
        belege.append(newDocument<DcDocBeleg>(QStringLiteral("Beleg %1").arg(number)));
        belege.last()->link(kategorie, true, true);
        belege.last()->addLinkTarget(
            DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QStringLiteral("Zeile %1").arg(number)), true);
    }
    // Index 2 is left out on purpose: it is erased below and destroyed by the commit.
    m_owned.append({ belege[0], belege[1], belege[3] });
    for (DcDocument* document :
        QList<DcDocument*> { kategorie, steuerfall, belege[0], belege[1], belege[2], belege[3] }) {
        watch(*m_storage, document);
        m_storage->documentAdded(document);
    }
    QVERIFY(m_storage->commit());

    // Two receipts are removed and one erased in the same commit; the fourth keeps its links.
    belege[0]->setDeleteState(DcDocument::Deleted);
    m_storage->documentRemoved(belege[0]);
    belege[2]->setDeleteState(DcDocument::Erase);
    m_storage->documentRemoved(belege[2]);
    belege[1]->setDeleteState(DcDocument::Deleted);
    m_storage->documentRemoved(belege[1]);
    // The spies start after the removals have been announced, so they count only the signals sent
    // during the commit.
    QSignalSpy kategorieHeard(kategorie, &DcDocument::notifyModified);
    QSignalSpy steuerfallHeard(steuerfall, &DcDocument::notifyModified);
    QVERIFY(m_storage->commit());
    // A partner of removed and erased receipts alike hears once of all the links it lost.
    QCOMPARE(kategorieHeard.count(), 1);
    QCOMPARE(steuerfallHeard.count(), 1);
    // Of four links to the category, three go with the receipts 0, 1 and 2; only number 3 remains.
    QCOMPARE(kategorie->linkedDocs(), QList<DcDocument*> { belege[3] });
    QCOMPARE(steuerfall->allLinkTargets().size(), 1);
    QCOMPARE(steuerfall->allLinkTargets().first().document(), belege[3]);
    QCOMPARE(steuerfall->allLinkTargets().first().displayInfo(), QStringLiteral("Zeile 3"));
    // Index 2 is missing here because that object no longer exists.
    for (const DcDocBeleg* removed : { belege[0], belege[1] }) {
        QVERIFY(removed->linkedDocs().isEmpty());
        QVERIFY(removed->allLinkTargets().isEmpty());
    }
    // The partners' signals marked them as edited while the first commit was running; this one
    // writes them and must not fail.
    QVERIFY(m_storage->commit());

    const QList<DcDocument*> loaded = loadAgain();
    DcDocument* storedKategorie = findByUuid(loaded, kategorie->uuid());
    DcDocument* storedSteuerfall = findByUuid(loaded, steuerfall->uuid());
    QVERIFY(storedKategorie && storedSteuerfall);
    QCOMPARE(storedKategorie->linkedDocs().size(), 1);
    QCOMPARE(storedKategorie->linkedDocs().first()->uuid(), belege[3]->uuid());
    QCOMPARE(storedSteuerfall->allLinkTargets().size(), 1);
    QCOMPARE(storedSteuerfall->allLinkTargets().first().uuid(), belege[3]->uuid());
    // Receipts 0 and 1 keep their rows as deleted and receipt 3 is untouched, so 4 - 1 = 3 rows
    // remain.
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Beleg"), QStringLiteral("3"));
}

void TestSQLiteRecords::removedDocumentLosesInfoLinksStoredByThePartner()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ beleg, steuerfall });
    // No plain link is made here, so the one row checked below is the only trace of the
    // connection.
    beleg->addLinkTarget(DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QStringLiteral("Zeile 5")), true);
    // The tax case is written first, so the row is stored from its side.
    m_storage->documentAdded(steuerfall);
    QVERIFY(m_storage->commit());
    m_storage->documentAdded(beleg);
    QVERIFY(m_storage->commit());
    // Makes sure that the setup worked: the removed receipt is the target of the row, not its
    // source. A removal that looks only at sourceUuid would miss it.
    QCOMPARE(
        rows(*m_storage, "SELECT sourceUuid FROM BmDoc_InfoLinkTable"), QStringList({ steuerfall->uuid().toString() }));

    // The partner's notice is not heard: the commit alone must remove the row.
    beleg->setDeleteState(DcDocument::Deleted);
    // None of the documents is watched in this test, so the tax case does not become pending and
    // cannot tidy up the row in its own turn.
    m_storage->documentRemoved(beleg);
    QVERIFY(m_storage->commit());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("0"));
    const QList<DcDocument*> loaded = loadAgain();
    QVERIFY(findByUuid(loaded, steuerfall->uuid())->allLinkTargets().isEmpty());
}

void TestSQLiteRecords::failedWriteStaysPending()
{
    DcDocAsset* asset = m_storage->createAsset(DcDocument::DocTypeBeleg);
    asset->initNew();
    m_owned.append(asset);
    QVERIFY(m_sandbox->writeFile(QStringLiteral("gone.pdf"), "x"));
    QVERIFY(asset->setSourceFile(m_sandbox->filePath(QStringLiteral("gone.pdf")), false));
    // The source file is accepted first and then taken away, so the failure comes in the commit
    // and not in setSourceFile().
    QVERIFY(QFile::remove(m_sandbox->filePath(QStringLiteral("gone.pdf"))));
    m_storage->documentAdded(asset);
    QVERIFY(!m_storage->commit());
    // A row without its file would be worse than no row, so the failed copy must leave the table
    // empty.
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Asset"), QStringLiteral("0"));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("gone.pdf"), "back"));
    // The asset is not announced again: that this commit writes it shows that the failed one left
    // it pending.
    QVERIFY(m_storage->commit());
    QCOMPARE(value(*m_storage, "SELECT internalPath FROM BmDoc_Asset"), QStringLiteral("gone.pdf"));
}

DcDocAsset* TestSQLiteRecords::brokenAsset()
{
    DcDocAsset* asset = m_storage->createAsset(DcDocument::DocTypeBeleg);
    asset->initNew();
    m_owned.append(asset);
    // The order matters, as setSourceFile() needs an existing file and the commit a missing one.
    // The result is null when the setup itself fails, and callers must check it. Writing
    // "gone.pdf" again repairs the asset.
    if (!m_sandbox->writeFile(QStringLiteral("gone.pdf"), "x")
        || !asset->setSourceFile(m_sandbox->filePath(QStringLiteral("gone.pdf")), false)
        || !QFile::remove(m_sandbox->filePath(QStringLiteral("gone.pdf"))))
        return nullptr;
    // The asset already belongs to m_owned, so callers must not register it a second time.
    return asset;
}

void TestSQLiteRecords::commitIsAllOrNothing()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anna"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ beleg, person, steuerfall });
    beleg->link(person, true, true);
    beleg->addLinkTarget(DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QStringLiteral("Zeile 5")), true);
    // The only document that cannot be written. The other three would succeed alone, so empty
    // tables below show that their rows were taken back.
    DcDocAsset* asset = brokenAsset();
    QVERIFY(asset);
    for (DcDocument* document : { static_cast<DcDocument*>(beleg), static_cast<DcDocument*>(person),
             static_cast<DcDocument*>(steuerfall), static_cast<DcDocument*>(asset) })
        m_storage->documentAdded(document);

    // One document cannot be written: nothing of the commit reaches the file, links included.
    QVERIFY(!m_storage->commit());
    for (const char* table :
        { "BmDoc_Beleg", "BmDoc_Person", "BmDoc_Steuerfall", "BmDoc_Asset", "BmDoc_LinkTable", "BmDoc_InfoLinkTable" })
        QCOMPARE(value(*m_storage, QStringLiteral("SELECT count(*) FROM ") + table), QStringLiteral("0"));

    QVERIFY(m_sandbox->writeFile(QStringLiteral("gone.pdf"), "back"));
    QVERIFY(m_storage->commit());
    // One row in each of the six tables: the retry writes every document that the failed commit
    // gave up, and each link from one side only.
    for (const char* table :
        { "BmDoc_Beleg", "BmDoc_Person", "BmDoc_Steuerfall", "BmDoc_Asset", "BmDoc_LinkTable", "BmDoc_InfoLinkTable" })
        QCOMPARE(value(*m_storage, QStringLiteral("SELECT count(*) FROM ") + table), QStringLiteral("1"));
    // Written once: nothing stays pending.
    QVERIFY(m_storage->commit());
    // The extra commit must not insert the receipt again.
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Beleg"), QStringLiteral("1"));
}

void TestSQLiteRecords::failedCommitKeepsRemovedDocumentsAsTheyWere()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anna"));
    auto* erased = newDocument<DcDocPerson>(QStringLiteral("Bernd"));
    // The person to be erased is left out, since the second commit destroys it.
    m_owned.append({ beleg, person });
    beleg->link(person, true, true);
    beleg->link(erased, true, true);
    for (DcDocument* document :
        { static_cast<DcDocument*>(beleg), static_cast<DcDocument*>(person), static_cast<DcDocument*>(erased) })
        m_storage->documentAdded(document);
    QVERIFY(m_storage->commit());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("2"));

    QPointer<DcDocPerson> watchedErased(erased);
    beleg->setDeleteState(DcDocument::Deleted);
    m_storage->documentRemoved(beleg);
    erased->setDeleteState(DcDocument::Erase);
    m_storage->documentRemoved(erased);
    // The broken asset is added to two removals, so that the commit fails with removals among its
    // work.
    DcDocAsset* asset = brokenAsset();
    QVERIFY(asset);
    m_storage->documentAdded(asset);

    QVERIFY(!m_storage->commit());
    // Neither the file nor memory changed: links kept, the erased document still alive.
    QVERIFY(!watchedErased.isNull());
    // The receipt was linked with two persons. Had the links been cleared in memory before the
    // transaction succeeded, this would be 0 while the file still held both rows.
    QCOMPARE(beleg->linkedDocs().size(), 2);
    QCOMPARE(rows(*m_storage, "SELECT name, deleteState FROM BmDoc_Person ORDER BY name"),
        QStringList({ "Anna|0", "Bernd|0" }));
    // The object already has the state Deleted, but the stored row must still show the old 0.
    QCOMPARE(value(*m_storage, "SELECT deleteState FROM BmDoc_Beleg"), QStringLiteral("0"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("2"));

    QVERIFY(m_sandbox->writeFile(QStringLiteral("gone.pdf"), "back"));
    // Neither removal is announced again; both were kept as pending and now take effect together
    // with the asset.
    QVERIFY(m_storage->commit());
    QVERIFY(watchedErased.isNull());
    QVERIFY(beleg->linkedDocs().isEmpty());
    QVERIFY(person->linkedDocs().isEmpty());
    // "Bernd" was erased and has no row left, while the receipt was only marked as deleted and
    // keeps its row.
    QCOMPARE(rows(*m_storage, "SELECT name FROM BmDoc_Person"), QStringList({ "Anna" }));
    QCOMPARE(value(*m_storage, "SELECT deleteState FROM BmDoc_Beleg"), QStringLiteral("1"));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("0"));
}

void TestSQLiteRecords::updateOrDeleteWithoutRowFails()
{
    SQLiteDcDocBeleg handler(m_storage.get());
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("ohne Zeile"));
    m_owned.append(beleg);
    // For SQL, an UPDATE or DELETE that meets no row is a success. The handler has to report it as
    // a failure, or a lost row would go unnoticed.
    QVERIFY(!handler.update(beleg));
    QVERIFY(!handler.remove(beleg));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Beleg"), QStringLiteral("0"));
    // An empty uuid matches no row and must give false.
    QVERIFY(!handler.selectByUuid(beleg, QString()));
    QVERIFY(handler.insert(beleg));
    // The same uuid cannot be stored twice; the second insert fails and leaves the first row as it
    // is.
    QVERIFY(!handler.insert(beleg));
    QVERIFY(handler.update(beleg));
    // A bare object without initNew(), because selectByUuid() is expected to fill it from the row.
    auto* copy = new DcDocBeleg;
    m_owned.append(copy);
    QVERIFY(handler.selectByUuid(copy, beleg->uuid().toString()));
    QCOMPARE(copy->name(), beleg->name());
    QVERIFY(handler.remove(beleg));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Beleg"), QStringLiteral("0"));
    // The row went with the call before, so the second removal has nothing to delete and must say
    // so.
    QVERIFY(!handler.remove(beleg));
}

void TestSQLiteRecords::storedDocumentWithoutRowFailsTheCommit()
{
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anna"));
    m_owned.append(person);
    watch(*m_storage, person);
    m_storage->documentAdded(person);
    QVERIFY(m_storage->commit());
    // Deletes the row behind the storage's back. The storage still takes the person as stored and
    // will try an update, not an insert.
    QSqlQuery(m_storage->database()).exec(QStringLiteral("DELETE FROM BmDoc_Person"));

    // The rename reaches no row: that is no success, and the change stays pending.
    person->setName(QStringLiteral("Anne"));
    QVERIFY(!m_storage->commit());
    // The second failure shows that the first one did not drop the change. If it had, there would
    // be nothing pending and the commit would succeed.
    QVERIFY(!m_storage->commit());
}

void TestSQLiteRecords::damagedIndexKeyIsToldAtCommit_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("change");
    // SQLite itself gives such a name to an index that backs a uniqueness rule of the table; the
    // receipt's row is found by uuid through it. The "key" column holds a query whose result is
    // the text to damage.
    QTest::newRow("receipt edit") << QStringLiteral("sqlite_autoindex_BmDoc_Beleg_2")
                                  << QStringLiteral("SELECT uuid FROM BmDoc_Beleg") << QStringLiteral("rename");
    QTest::newRow("link removal") << QStringLiteral("BmDoc_LinkTable_targetUuid_sourceUuid")
                                  << QStringLiteral("SELECT targetUuid FROM BmDoc_LinkTable")
                                  << QStringLiteral("unlink");
    QTest::newRow("info link removal") << QStringLiteral("BmDoc_InfoLinkTable_targetUuid_sourceUuid")
                                       << QStringLiteral("SELECT targetUuid FROM BmDoc_InfoLinkTable")
                                       << QStringLiteral("remove link target");
    // A removed receipt takes its info links along, whichever side stored them.
    for (const QString& change : { QStringLiteral("remove receipt"), QStringLiteral("erase receipt") }) {
        // The side is joined to the change with "|", for example "erase receipt|partner", and
        // split off again at the start of the test. This gives four rows besides the three above.
        for (const QString& side : { QStringLiteral("receipt"), QStringLiteral("partner") }) {
            QTest::addRow("%s, info link stored by the %s", qPrintable(change), qPrintable(side))
                << QStringLiteral("BmDoc_InfoLinkTable_targetUuid_sourceUuid")
                << QStringLiteral("SELECT targetUuid FROM BmDoc_InfoLinkTable") << change + QLatin1Char('|') + side;
        }
    }
}

void TestSQLiteRecords::damagedIndexKeyIsToldAtCommit()
{
    QFETCH(QString, index);
    QFETCH(QString, key);
    QFETCH(QString, change);
    // Example: "erase receipt|partner" sets partnerFirst, is cut to "erase receipt", and counts as
    // a removal and thus as an info link case. "remove link target" does not end in " receipt" and
    // is an info link case only. "rename" is neither and runs with a plain link.
    const bool partnerFirst = change.endsWith(QLatin1String("|partner"));
    change = change.section(QLatin1Char('|'), 0, 0);
    const bool removal = change.endsWith(QLatin1String(" receipt"));
    const bool infoLink = change == QLatin1String("remove link target") || removal;
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anna"));
    m_owned.append({ beleg, person });
    if (infoLink)
        beleg->addLinkTarget(DcLinkTarget(person, QStringLiteral("Anlage N"), QString()), true);
    else
        beleg->link(person, true, true);
    // The document committed first stores the link.
    for (DcDocument* document :
        partnerFirst ? QList<DcDocument*> { person, beleg } : QList<DcDocument*> { beleg, person }) {
        m_storage->documentAdded(document);
        // Committed after each document and not once at the end, because the order within one
        // commit would not fix which side stores the link.
        QVERIFY(m_storage->commit());
    }
    if (change != QLatin1String("rename")) {
        // Just one of the two tables has a row, so the union gives the one source and shows that
        // the intended side stored the link.
        QCOMPARE(value(*m_storage,
                     "SELECT sourceUuid FROM BmDoc_InfoLinkTable UNION ALL SELECT sourceUuid FROM BmDoc_LinkTable"),
            (partnerFirst ? person->uuid() : beleg->uuid()).toString());
    }
    // The key must be read while the file is still intact and open; the damage is done only after
    // the storage is closed.
    const QString keyText = value(*m_storage, key);
    m_storage.reset();
    const QString file = directory() + QStringLiteral("/") + databaseName;
    QVERIFY(damageIndexKey(file, index, keyText));
    // The check at opening passes; only the full check sees the index's missing row.
    QCOMPARE(checkResult(file, QStringLiteral("quick_check")), QStringLiteral("ok"));
    // The full check compares the index with its table and reports the row it no longer leads to.
    QVERIFY(checkResult(file, QStringLiteral("integrity_check")).contains(QStringLiteral("missing from index")));
    // Taken after the damage and before the storage opens the file again; the last line of the
    // test compares against it.
    const QByteArray damaged = fileBytes(file);

    m_storage = std::make_unique<StorageManagerSQLite>();
    // Opening succeeds although the index is damaged, so it is left to the commit to notice.
    QCOMPARE(m_storage->init(directory(), databaseName, QStringLiteral(":/sql/createDatabase.sql")), 0);
    QList<DcDocument*> documents;
    QVERIFY(m_storage->loadAll(documents));
    m_owned.append(documents);
    DcDocument* receipt = findByUuid(documents, beleg->uuid());
    DcDocument* partner = findByUuid(documents, person->uuid());
    QVERIFY(receipt && partner);
    for (DcDocument* document : documents)
        watch(*m_storage, document);
    // An erased receipt is destroyed by the commit that succeeds, not by the test.
    QPointer<DcDocument> erased;
    // The commits are expected to fail, so the receipt stays alive although it is no longer in
    // m_owned. The guard deletes it, also when a check returns early, and does nothing if a commit
    // has destroyed it after all.
    const auto destroyErased = qScopeGuard([&erased]() { delete erased.data(); });
    if (change == QLatin1String("rename")) {
        receipt->setName(QStringLiteral("Rechnung"));
    } else if (removal) {
        QCOMPARE(receipt->allLinkTargets().size(), 1);
        const bool erase = change == QLatin1String("erase receipt");
        if (erase) {
            // Taken out before the commit, as a successful one would destroy the receipt and
            // cleanup() would delete it again.
            m_owned.removeOne(receipt);
            erased = receipt;
        }
        receipt->setDeleteState(erase ? DcDocument::Erase : DcDocument::Deleted);
        m_storage->documentRemoved(receipt);
    } else if (infoLink) {
        // The damaged index did not hide the link when loading; the receipt has it in memory and
        // can therefore try to remove it.
        QCOMPARE(receipt->allLinkTargets().size(), 1);
        receipt->removeLinkTarget(receipt->allLinkTargets().first(), false);
    } else {
        QCOMPARE(receipt->linkedDocs().size(), 1);
        receipt->unlink(partner, true, false);
    }
    // The change did not reach the file, and the reason is the file, not the folder.
    QVERIFY(!m_storage->commit());
    // The text shown to the user must name the database file and advise a backup, so any change of
    // wording has to be made here as well.
    QCOMPARE(m_storage->commitErrorText(),
        QStringLiteral("Die Belegdatenbank \"BelegManager.db4\" ist beschädigt; stellen Sie sie aus einer Sicherung "
                       "wieder her."));
    // A second try must fail too and not pass as an empty commit.
    QVERIFY(!m_storage->commit());
    // Closed before the bytes are compared, so that a write delayed until closing would also show.
    m_storage.reset();
    QCOMPARE(fileBytes(file), damaged);
}

void TestSQLiteRecords::linkRowsAreFoundThroughAnIndex_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("remaining");
    // Receipts R1 and R2 link the category K and the person P; R1 has an info link to the tax case T.
    // The rows left are named by their ends in alphabetical order, and the info.
    QTest::newRow("removed receipt") << QStringLiteral("remove R1") << QStringList { "K|R2", "P|R2" };
    // The removed category takes "K|R1" and "K|R2" with it; the info link between R1 and T has
    // nothing to do with it and stays.
    QTest::newRow("deleted category") << QStringLiteral("remove K") << QStringList { "P|R1", "P|R2", "R1|T|Anlage N" };
    QTest::newRow("deleted person") << QStringLiteral("remove P") << QStringList { "K|R1", "K|R2", "R1|T|Anlage N" };
    // Only R2 leaves the category, so "K|R2" is the one row missing.
    QTest::newRow("unlinked receipt") << QStringLiteral("unlink R2")
                                      << QStringList { "K|R1", "P|R1", "P|R2", "R1|T|Anlage N" };
    QTest::newRow("removed link target") << QStringLiteral("remove link target")
                                         << QStringList { "K|R1", "K|R2", "P|R1", "P|R2" };
}

void TestSQLiteRecords::linkRowsAreFoundThroughAnIndex()
{
    // A link row is deleted by its two ends. Searched by one end only, the row is looked for among all
    // links of a category or person, once for each of its receipts. The links of one document are
    // read through an index of either end.
    QFETCH(QString, change);
    QFETCH(QStringList, remaining);
    auto* r1 = newDocument<DcDocBeleg>(QStringLiteral("R1"));
    auto* r2 = newDocument<DcDocBeleg>(QStringLiteral("R2"));
    auto* category = newDocument<DcDocKategorie>(QStringLiteral("K"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("P"));
    auto* taxCase = newDocument<DcDocSteuerfall>(QStringLiteral("T"));
    const QList<DcDocument*> documents { r1, r2, category, person, taxCase };
    m_owned.append(documents);
    for (DcDocBeleg* receipt : { r1, r2 }) {
        // Category and person each end up with two links. A deletion by one end alone would
        // therefore meet more than one row.
        receipt->link(category, true, true);
        receipt->link(person, true, true);
    }
    r1->addLinkTarget(DcLinkTarget(taxCase, QStringLiteral("Anlage N"), QString()), true);
    for (DcDocument* document : documents) {
        watch(*m_storage, document);
        m_storage->documentAdded(document);
    }
    // Everything is stored before the tracing starts, so the statements of the setup are not
    // collected.
    QVERIFY(m_storage->commit());

    QStringList statements;
    sqlite3* connection = connectionHandle(m_storage->database());
    QVERIFY(connection);
    // The lambda captures nothing, so that it can be passed as a C function pointer; the list
    // arrives through the context argument. For SQLITE_TRACE_STMT the last argument is the text of
    // the statement that starts.
    const auto collect = [](unsigned, void* context, void*, void* text) {
        const QString statement = QString::fromUtf8(static_cast<const char*>(text));
        // The check that a row missed by its statement is really gone reads past every index.
        if ((statement.startsWith(QLatin1String("DELETE")) || statement.startsWith(QLatin1String("SELECT")))
            && statement.contains(QLatin1String("Link")) && !statement.contains(QLatin1String("NOT INDEXED")))
            static_cast<QStringList*>(context)->append(statement);
        return 0;
    };
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, collect, &statements);
    // A failing check returns from the test at once. Without the guard, the connection would then
    // keep a callback with a pointer to the destroyed list.
    const auto stopTracing = qScopeGuard([connection]() { sqlite3_trace_v2(connection, 0, nullptr, nullptr); });
    const auto byName = [&documents](const QString& name) {
        for (DcDocument* document : documents) {
            if (document->name() == name)
                return document;
        }
        return static_cast<DcDocument*>(nullptr);
    };
    // "remove R1" names a document. "remove link target" begins the same way, but no document is
    // called "link target", so it falls through to the last branch.
    if (change.startsWith(QLatin1String("remove ")) && byName(change.section(QLatin1Char(' '), 1))) {
        DcDocument* removed = byName(change.section(QLatin1Char(' '), 1));
        removed->setDeleteState(DcDocument::Deleted);
        m_storage->documentRemoved(removed);
    } else if (change == QLatin1String("unlink R2")) {
        r2->unlink(category, true, false);
    } else {
        r1->removeLinkTarget(r1->allLinkTargets().first(), false);
    }
    QVERIFY(m_storage->commit());
    // Switched off before the test runs its own queries on the same connection, which would
    // otherwise be added to the list it checks.
    sqlite3_trace_v2(connection, 0, nullptr, nullptr);
    // Without a single collected DELETE the loop below would have nothing to check there and pass.
    QVERIFY(!statements.filter(QRegularExpression(QStringLiteral("^DELETE"))).isEmpty());
    // A document that stays reads its stored links to write only the changed ones.
    if (change == QLatin1String("unlink R2"))
        QVERIFY(!statements.filter(QRegularExpression(QStringLiteral("^SELECT.*WHERE targetUuid="))).isEmpty());
    for (const QString& statement : std::as_const(statements)) {
        const QStringList plan = queryPlan(connection, statement);
        const QString shown = statement + QLatin1Char('\n') + plan.join(QLatin1Char('\n'));
        // In SQLite's plans, SEARCH visits only the rows an index or key leads to, while SCAN goes
        // through all of them. Every statement needs at least one SEARCH and may not have a SCAN.
        QVERIFY2(plan.filter(QStringLiteral("SEARCH")).size() >= 1, qPrintable(shown));
        const bool deletes = statement.startsWith(QLatin1String("DELETE"));
        for (const QString& step : plan) {
            QVERIFY2(!step.contains(QLatin1String("SCAN")), qPrintable(shown));
            if (deletes && step.contains(QLatin1String("SEARCH"))) {
                // Both columns have to narrow the search. With sourceUuid alone, the plan would
                // still say SEARCH but go through all links of that document.
                QVERIFY2(step.contains(QLatin1String("sourceUuid=?")) && step.contains(QLatin1String("targetUuid=?")),
                    qPrintable(shown));
            }
        }
    }

    // Only the links of the change are gone.
    QHash<QString, QString> names;
    // The tables store uuids; this map turns them back into the short names used in the expected
    // rows.
    for (DcDocument* document : documents)
        names.insert(document->uuid().toString(), document->name());
    QStringList stored;
    for (const QString& table : { QStringLiteral("BmDoc_LinkTable"), QStringLiteral("BmDoc_InfoLinkTable") }) {
        const bool info = table == QLatin1String("BmDoc_InfoLinkTable");
        // The info column exists only in one table, so "%1" becomes ", info" or nothing.
        for (const QString& row : rows(*m_storage,
                 QStringLiteral("SELECT sourceUuid, targetUuid%1 FROM %2").arg(info ? ", info" : "", table))) {
            QStringList ends { names.value(row.section(QLatin1Char('|'), 0, 0)),
                names.value(row.section(QLatin1Char('|'), 1, 1)) };
            // Either end may be the stored source, so the two names are sorted: "R1" and "K"
            // become "K|R1". The info is added after sorting and stays in third place.
            ends.sort();
            if (info)
                ends << row.section(QLatin1Char('|'), 2);
            stored << ends.join(QLatin1Char('|'));
        }
    }
    stored.sort();
    QCOMPARE(stored, remaining);
}

void TestSQLiteRecords::upperCaseUuidsOfOlderProgramsAreFound()
{
    // An older program stored the uuids of files, and links to them, in upper case.
    const QString receipt = QStringLiteral("{5a1b2c3d-0000-4000-8000-00000000abcd}");
    // The receipt's own row is in lower case, while the rows of file and person are in upper case.
    // A comparison of the bare texts would miss some of the links below.
    const QString file = QStringLiteral("{ABCDEF01-2345-4678-9ABC-DEF012345678}");
    const QString person = QStringLiteral("{B0B0B0B0-0000-4000-8000-00000000CAFE}");
    QVERIFY(m_sandbox->writeFile(QStringLiteral("data/scan.pdf"), "%PDF-1.4"));
    for (const QString& statement :
        {
            "INSERT INTO BmDoc_Beleg (uuid, name, docType, deleteState) VALUES ('" + receipt + "', 'Rechnung', 3, 0)",
            "INSERT INTO BmDoc_Person (uuid, name, docType, deleteState) VALUES ('" + person + "', 'Anna', 2, 0)",
            "INSERT INTO BmDoc_Asset (uuid, name, docType, deleteState, targetDocType, internalPath) VALUES ('" + file
                + "', 'scan.pdf', 4, 0, 3, 'scan.pdf')",
            "INSERT INTO BmDoc_LinkTable (sourceUuid, targetUuid) VALUES ('" + receipt.toUpper() + "', '" + file + "')",
            "INSERT INTO BmDoc_LinkTable (sourceUuid, targetUuid) VALUES ('" + person + "', '" + receipt + "')",
        })
        QVERIFY2(QSqlQuery(m_storage->database()).exec(statement), qPrintable(statement));
    // The rows were inserted past the storage, so it is closed and opened again to load them like
    // an existing file.
    m_storage.reset();
    m_storage = std::make_unique<StorageManagerSQLite>();
    QCOMPARE(m_storage->init(directory(), databaseName, QStringLiteral(":/sql/createDatabase.sql")), 0);

    QList<DcDocument*> documents;
    QVERIFY(m_storage->loadAll(documents));
    m_owned.append(documents);
    DcDocument* beleg = findByUuid(documents, QUuid(receipt));
    DcDocument* asset = findByUuid(documents, QUuid(file));
    DcDocument* anna = findByUuid(documents, QUuid(person));
    QVERIFY(beleg && asset && anna);
    // One link has the receipt as its upper-case source, the other as its lower-case target; both
    // must arrive.
    QCOMPARE(beleg->linkedDocs().size(), 2);

    // Rename the person, unlink it, erase the file: each reaches its row.
    for (DcDocument* document : documents)
        watch(*m_storage, document);
    anna->setName(QStringLiteral("Anne"));
    beleg->unlink(anna, true, false);
    asset->setDeleteState(DcDocument::Erase);
    m_storage->documentRemoved(asset);
    // The commit destroys the erased asset, so cleanup() must not delete it too.
    m_owned.removeAll(asset);
    QVERIFY(m_storage->commit());
    // The file in the data directory goes together with its document.
    QVERIFY(!QFile::exists(directory() + QStringLiteral("/scan.pdf")));

    const QList<DcDocument*> loaded = loadAgain();
    // The eleven documents of a new database, plus the receipt and the person; the file document
    // is gone.
    QCOMPARE(loaded.size(), 11 + 2);
    QCOMPARE(findByUuid(loaded, QUuid(person))->name(), QStringLiteral("Anne"));
    QVERIFY(!findByUuid(loaded, QUuid(file)));
    QVERIFY(findByUuid(loaded, QUuid(receipt))->linkedDocs().isEmpty());
    // The link to the person was undone by unlink() and the one to the file by the erasure,
    // although both rows are spelled in upper case.
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("0"));
}

void TestSQLiteRecords::plainLinks()
{
    auto* a = newDocument<DcDocBeleg>(QStringLiteral("A"));
    auto* b = newDocument<DcDocPerson>(QStringLiteral("B"));
    auto* c = newDocument<DcDocPerson>(QStringLiteral("C"));
    m_owned.append({ a, b, c });
    a->link(b, true, true);
    a->link(c, true, true);
    // The writer is used without the storage, so the documents have no rows yet; link rows can be
    // written all the same.
    SQLiteLink writer(&m_storage->database());
    QVERIFY(writer.writeLinks(a));
    QVERIFY(writer.writeLinks(b));
    // Written from both ends, the link between A and B is stored once: two links give two rows and
    // not three.
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("2"));
    // Links equal to the stored ones write nothing.
    QVERIFY(writer.writeLinks(a));
    // The count alone would not show a row that was deleted and a new one added in its place; a
    // greater id does.
    QCOMPARE(value(*m_storage, "SELECT max(id) FROM BmDoc_LinkTable"), QStringLiteral("2"));
    a->unlink(c, true, true);
    QVERIFY(writer.writeLinks(a));
    // Only the row for C is deleted; the row for B remains as A stored it.
    QCOMPARE(rows(*m_storage, "SELECT sourceUuid, targetUuid FROM BmDoc_LinkTable"),
        QStringList({ a->uuid().toString() + "|" + b->uuid().toString() }));
    // A pair stored in both directions loads as one link.
    QVERIFY(writer.insertLinks(b->uuid(), { a->uuid() }));
    // selectAll() folds the two directions into one link, while linkedUuids() names the partner
    // once for each stored row, here twice.
    QCOMPARE(writer.selectAll().size(), 1);
    QCOMPARE(writer.linkedUuids(a->uuid()), QList<QUuid>({ b->uuid(), b->uuid() }));
    for (DcDocument* document :
        { static_cast<DcDocument*>(a), static_cast<DcDocument*>(b), static_cast<DcDocument*>(c) })
        m_storage->documentAdded(document);
    QVERIFY(m_storage->commit());
    const QList<DcDocument*> loaded = loadAgain();
    DcDocument* aBack = findByUuid(loaded, a->uuid());
    QVERIFY(aBack);
    QCOMPARE(aBack->linkedDocs().size(), 1);
    QCOMPARE(aBack->linkedDocs().first()->uuid(), b->uuid());
    // The partner leads back to the very same object: a link between loaded documents joins them
    // in both directions.
    QCOMPARE(aBack->linkedDocs().first()->linkedDocs(), QList<DcDocument*>({ aBack }));
}

void TestSQLiteRecords::plainAndInfoLinkBetweenTheSameDocuments()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ beleg, steuerfall });
    // A plain link and an info link may join the same pair. Neither may replace the other, in the
    // file or after loading.
    beleg->link(steuerfall, true, true);
    beleg->addLinkTarget(DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QStringLiteral("Zeile 5")), true);
    m_storage->documentAdded(beleg);
    m_storage->documentAdded(steuerfall);
    QVERIFY(m_storage->commit());
    // One row, written from whichever side the commit reached first.
    const QStringList infoRows
        = rows(*m_storage, "SELECT sourceUuid, targetUuid, info, displayInfo FROM BmDoc_InfoLinkTable");
    const QString forward = beleg->uuid().toString() + "|" + steuerfall->uuid().toString() + "|Anlage N|Zeile 5";
    const QString backward = steuerfall->uuid().toString() + "|" + beleg->uuid().toString() + "|Anlage N|Zeile 5";
    // Both documents know the link and both are written in this commit, yet only one of them may
    // store it.
    QCOMPARE(infoRows.size(), 1);
    QVERIFY2(infoRows.first() == forward || infoRows.first() == backward, qPrintable(infoRows.first()));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_LinkTable"), QStringLiteral("1"));

    const QList<DcDocument*> loaded = loadAgain();
    DcDocument* back = findByUuid(loaded, beleg->uuid());
    QVERIFY(back);
    QCOMPARE(back->linkedDocs().size(), 1);
    QCOMPARE(back->allLinkTargets().size(), 1);
    QCOMPARE(back->allLinkTargets().first().info(), QStringLiteral("Anlage N"));
    QCOMPARE(back->allLinkTargets().first().displayInfo(), QStringLiteral("Zeile 5"));
    // The tax case has the info link once as well, although only one direction is in the file.
    QCOMPARE(findByUuid(loaded, steuerfall->uuid())->allLinkTargets().size(), 1);
}

void TestSQLiteRecords::infoLinkWithOtherCaseIsReplaced()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ beleg, steuerfall });
    beleg->addLinkTarget(DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QString()), true);
    SQLiteInfoLink writer(&m_storage->database());
    DcInfoLinkListUuid stored;
    // The stored text differs from the document's "Anlage N" only in upper and lower case.
    stored.add(DcInfoLinkUuid(beleg->uuid(), steuerfall->uuid(), QStringLiteral("anlage n"), QString()));
    QVERIFY(writer.insertInfoLinks(stored));
    QVERIFY(writer.writeLinks(beleg));
    // The old spelling is gone and the new one is there. Keeping both would leave two rows for one
    // link, and taking them as equal would lose the correction.
    QCOMPARE(rows(*m_storage, "SELECT info FROM BmDoc_InfoLinkTable"), QStringList({ "Anlage N" }));
    // The partner names the same link from its side: nothing more is written.
    QVERIFY(writer.writeLinks(steuerfall));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("1"));
    // Removing from the receipt's side alone empties the table.
    QVERIFY(writer.removeLinks(beleg));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("0"));
}

void TestSQLiteRecords::failedLinkRowEndsTheCommitsBatch_data()
{
    QTest::addColumn<bool>("infoLinks");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rowsAfterTheFailure");
    // In the commit's transaction the rest is given up with the whole transaction: writing it would
    // only wait again for a file another program holds. A batch of its own goes on as before.
    QTest::newRow("plain, in the commit") << false << int(SQLiteLink::CallerTransaction) << 0;
    QTest::newRow("info, in the commit") << true << int(SQLiteLink::CallerTransaction) << 0;
    QTest::newRow("plain, own transaction") << false << int(SQLiteLink::OwnTransactions) << 1;
    QTest::newRow("info, own transaction") << true << int(SQLiteLink::OwnTransactions) << 1;
}

void TestSQLiteRecords::failedLinkRowEndsTheCommitsBatch()
{
    QFETCH(bool, infoLinks);
    QFETCH(int, mode);
    QFETCH(int, rowsAfterTheFailure);
    const QUuid source = QUuid::createUuid();
    const QUuid refused = QUuid::createUuid();
    const QUuid after = QUuid::createUuid();
    const QString table = infoLinks ? QStringLiteral("BmDoc_InfoLinkTable") : QStringLiteral("BmDoc_LinkTable");
    QSqlQuery trigger(m_storage->database());
    // A temporary trigger belongs to this connection and is not written to the file. RAISE(ABORT)
    // fails the one INSERT and keeps the transaction open, so the writer itself decides whether to
    // go on with the next row.
    QVERIFY(
        trigger.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.%1 WHEN NEW.targetUuid = '%2' "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                         .arg(table, refused.toString())));

    const bool inCommit = mode == SQLiteLink::CallerTransaction;
    // In this mode the transaction is the caller's business: the test has to begin it here and
    // roll it back at the end.
    if (inCommit)
        QVERIFY(m_storage->database().transaction());
    bool written = true;
    if (infoLinks) {
        SQLiteInfoLink writer(&m_storage->database(), SQLiteLink::TransactionMode(mode));
        DcInfoLinkListUuid links;
        // The refused link must come before the other. Only then does the presence of the second
        // row tell whether the batch went on after the failure.
        links.add(DcInfoLinkUuid(source, refused, QStringLiteral("Anlage N"), QString()));
        links.add(DcInfoLinkUuid(source, after, QStringLiteral("Anlage N"), QString()));
        written = writer.insertInfoLinks(links);
    } else {
        SQLiteLink writer(&m_storage->database(), SQLiteLink::TransactionMode(mode));
        written = writer.insertLinks(source, { refused, after });
    }
    // Both modes report the failure, even where the second row was written.
    QVERIFY(!written);
    QCOMPARE(value(*m_storage,
                 QStringLiteral("SELECT count(*) FROM %1 WHERE targetUuid = '%2'").arg(table, after.toString())),
        QString::number(rowsAfterTheFailure));
    if (inCommit)
        QVERIFY(m_storage->database().rollback());
}

void TestSQLiteRecords::failedForwardRemovalEndsTheCommitsRemoval()
{
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* steuerfall = newDocument<DcDocSteuerfall>(QStringLiteral("Fall"));
    m_owned.append({ beleg, steuerfall });
    beleg->addLinkTarget(DcLinkTarget(steuerfall, QStringLiteral("Anlage N"), QString()), true);
    // In the caller's transaction a failed step makes the whole work void, which is why the
    // removal should stop there.
    SQLiteInfoLink writer(&m_storage->database(), SQLiteLink::CallerTransaction);
    DcInfoLinkListUuid stored;
    stored.add(DcInfoLinkUuid(beleg->uuid(), steuerfall->uuid(), QStringLiteral("Anlage N"), QString()));
    // The same link from the other side. The table now holds two rows, so the removal has two
    // directions to clear.
    stored.append(DcInfoLinkUuid(steuerfall->uuid(), beleg->uuid(), QStringLiteral("Anlage N"), QString()));
    QVERIFY(m_storage->database().transaction());
    QVERIFY(writer.insertInfoLinks(stored));
    QSqlQuery trigger(m_storage->database());
    // The trigger refuses only rows with the receipt as source; the opposite row could be deleted.
    // If the count below were 1, the removal would have gone on after its first failure.
    QVERIFY(trigger.exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE DELETE ON main.BmDoc_InfoLinkTable WHEN "
                                        "OLD.sourceUuid = '%1' BEGIN SELECT RAISE(ABORT, 'refused'); END")
                             .arg(beleg->uuid().toString())));
    // The commit gives the removal up with its transaction: the rows stored from the partner's side
    // are not deleted in vain.
    QVERIFY(!writer.removeLinks(beleg));
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_InfoLinkTable"), QStringLiteral("2"));
    QVERIFY(m_storage->database().rollback());
}

void TestSQLiteRecords::unreadableLinksFailTheCommitsWrite_data()
{
    QTest::addColumn<bool>("infoLinks");
    QTest::newRow("plain links") << false;
    QTest::newRow("info links") << true;
}

void TestSQLiteRecords::unreadableLinksFailTheCommitsWrite()
{
    QFETCH(bool, infoLinks);
    auto* beleg = newDocument<DcDocBeleg>(QStringLiteral("Beleg"));
    auto* person = newDocument<DcDocPerson>(QStringLiteral("Anne"));
    m_owned.append({ beleg, person });
    if (infoLinks)
        beleg->addLinkTarget(DcLinkTarget(person, QStringLiteral("Anlage N"), QString()), true);
    else
        beleg->link(person, true, true);
    const QString table = infoLinks ? QStringLiteral("BmDoc_InfoLinkTable") : QStringLiteral("BmDoc_LinkTable");
    // Makes a new writer for each call, so the second call cannot rely on anything the first one
    // remembered and has to read the table.
    const auto writeLinks = [&]() {
        if (infoLinks)
            return SQLiteInfoLink(&m_storage->database(), SQLiteLink::CallerTransaction).writeLinks(beleg);
        return SQLiteLink(&m_storage->database(), SQLiteLink::CallerTransaction).writeLinks(beleg);
    };
    QVERIFY(m_storage->database().transaction());
    // The first call stores the link while reading is still allowed.
    QVERIFY(writeLinks());
    QCOMPARE(value(*m_storage, QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringLiteral("1"));

    // Not knowing what is stored, the writer must not write the link again as if it were new.
    sqlite3* connection = connectionHandle(m_storage->database());
    QVERIFY(connection);
    // Set only around the one call. The count that follows reads the same table and would be
    // refused as well.
    sqlite3_set_authorizer(connection, refuseLinkTableReads, nullptr);
    const bool written = writeLinks();
    // The result is kept in a variable and checked only after this line, so that a failing check
    // cannot leave the authorizer in place.
    sqlite3_set_authorizer(connection, nullptr, nullptr);
    QVERIFY(!written);
    // Still one row: a writer that took the failed read for an empty table would have inserted a
    // second one.
    QCOMPARE(value(*m_storage, QStringLiteral("SELECT count(*) FROM %1").arg(table)), QStringLiteral("1"));
    QVERIFY(m_storage->database().rollback());
}

void TestSQLiteRecords::removingFileDocumentWithoutFile()
{
    QVERIFY(m_sandbox->writeFile(QStringLiteral("beleg.pdf"), "x"));
    // Not put into m_owned, since the erasing commit destroys the asset. The pointer must not be
    // used after it.
    DcDocAsset* asset = m_storage->createAsset(DcDocument::DocTypeBeleg);
    asset->initNew();
    QVERIFY(asset->setSourceFile(m_sandbox->filePath(QStringLiteral("beleg.pdf")), false));
    m_storage->documentAdded(asset);
    QVERIFY(m_storage->commit());
    // This is the copy in the data directory, not the file handed over at the start.
    QVERIFY(QFile::remove(directory() + QStringLiteral("/beleg.pdf")));
    QPointer<DcDocAsset> watched(asset);
    asset->setDeleteState(DcDocument::Erase);
    m_storage->documentRemoved(asset);
    // The file is gone already, so there is nothing left to delete. That must not stop the
    // document from being erased.
    QVERIFY(m_storage->commit());
    QVERIFY(watched.isNull());
    QCOMPARE(value(*m_storage, "SELECT count(*) FROM BmDoc_Asset"), QStringLiteral("0"));
    // The handed-over file outside the data directory was never the asset's to delete.
    QVERIFY(QFile::exists(m_sandbox->filePath(QStringLiteral("beleg.pdf"))));
}

void TestSQLiteRecords::storedTextsReadAsTheGeneralParsersReadThem_data()
{
    // Times, dates and uuids share one table because the test sends each text through all the
    // readers: a uuid must be refused as a time just as the general parser refuses it, and the
    // other way round.
    QTest::addColumn<QString>("text");
    // The form written, and near misses that the direct reading must hand on to the general parsers.
    for (const char* text : { "2025-03-04T05:06:07.089Z", "2024-02-29T23:59:59.999Z", "2023-02-29T10:00:00.000Z",
             "2025-13-01T10:00:00.000Z", "0000-01-01T00:00:00.000Z", "2025-01-01T24:00:00.000Z",
             "2025-01-01T10:00:60.000Z", "2025-01-01T10:00:00.000+01:00", "2025-01-01T10:00:00Z",
             "2025-01-01 10:00:00.000Z", "2025-01-01T1a:00:00.000Z", "2025-03-04", "2025-03-04T10:00", "2025-02-30",
             "2025/03/04", "2025-3-4", "2025-03-045", "20250304", "+025-03-04", "", "Beleg",
             "{6f1c9b2e-4d3a-4b5c-8e7f-0a1b2c3d4e5f}", "{6F1C9B2E-4D3A-4B5C-8E7F-0A1B2C3D4E5F}",
             "6f1c9b2e-4d3a-4b5c-8e7f-0a1b2c3d4e5f", "{6f1c9b2e-4d3a-4b5c-8e7f-0a1b2c3d4e5g}",
             "{6f1c9b2e+4d3a-4b5c-8e7f-0a1b2c3d4e5f}", "{00000000-0000-0000-0000-000000000000}" })
        QTest::newRow(*text ? text : "empty") << QString::fromLatin1(text);
}

void TestSQLiteRecords::storedTextsReadAsTheGeneralParsersReadThem()
{
    QFETCH(QString, text);
    const QDateTime general = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The offset form "10:00:00.000+01:00" is expected as 09:00 UTC. An unreadable text is
    // expected as a default QDateTime, so that the time specification is comparable below as well.
    const QDateTime expected = general.isValid() ? general.toUTC() : QDateTime();
    const QDateTime time = SQLiteRow::utcTime(text);
    QCOMPARE(time, expected);
    // Validity, time specification and text are compared one by one, as the equality of two
    // QDateTime values looks only at the moment they stand for.
    QCOMPARE(time.isValid(), expected.isValid());
    QCOMPARE(time.timeSpec(), expected.timeSpec());
    QCOMPARE(time.toString(Qt::ISODateWithMs), expected.toString(Qt::ISODateWithMs));
    // Only the first ten characters count for a date: "2025-03-045" reads as the 4th of March, and
    // a full time gives its day.
    QCOMPARE(SQLiteRow::isoDate(text), QDate::fromString(text.left(10), Qt::ISODate));
    QCOMPARE(SQLiteRow::uuid(text), QUuid::fromString(text));
    // A typed but null variant, as for an SQL NULL in a text column, is no time.
    QVERIFY(!SQLiteRow::utcTime(QVariant(QMetaType::fromType<QString>())).isValid());

    // Read straight from a stored row, the text gives the same.
    SQLiteReader reader(m_storage->database(), QStringLiteral("SELECT '%1' AS stored").arg(text));
    // The text was put between quotes in the statement, which works because none of the rows
    // contains a quote.
    QVERIFY(reader.next());
    const SQLiteRow row(reader);
    // The row must give the text itself unchanged, even where it cannot be read as a time or uuid.
    QCOMPARE(row.text(QStringLiteral("stored")), text);
    QCOMPARE(row.uuidValue(QStringLiteral("stored")), QUuid::fromString(text));
    const QDateTime stored = row.utcTimeValue(QStringLiteral("stored"));
    QCOMPARE(stored, expected);
    QCOMPARE(stored.timeSpec(), expected.timeSpec());
}

void TestSQLiteRecords::columnsAreReadByNameOnEveryRow()
{
    // The NULL in the last row tests that a value of the row before is not carried over.
    const QString statement = QStringLiteral("SELECT 1 AS first, 'a' AS second UNION ALL SELECT 2, 'b' UNION ALL "
                                             "SELECT 3, NULL ORDER BY 1");
    QSqlQuery query(m_storage->database());
    QVERIFY(query.exec(statement));
    SQLiteReader reader(m_storage->database(), statement);
    // The rows of the driver and the rows read directly alike.
    for (const bool direct : { false, true }) {
        // The row object is made once, before the first next(), and then used for all rows. It
        // must follow the position of its source and not keep the values it met first.
        const SQLiteRow row = direct ? SQLiteRow(reader) : SQLiteRow(query);
        QStringList read;
        while (direct ? reader.next() : query.next()) {
            // The names in another order than the columns, and once a name the statement lacks.
            const QVariant second = row.value(QStringLiteral("second"));
            read.append(row.value(QStringLiteral("first")).toString() + QLatin1Char('|')
                + (second.isNull() ? QStringLiteral("NULL") : second.toString()));
            // Asked on the second of three rows, so the third one shows that the failed lookup did
            // not disturb the later ones. ignoreMessage() has to come before the lookup, and the
            // test fails if the warning does not appear.
            if (read.size() == 2) {
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("third")));
                QVERIFY(!row.value(QStringLiteral("third")).isValid());
            }
        }
        QCOMPARE(read, QStringList({ "1|a", "2|b", "3|NULL" }));
    }
}

void TestSQLiteRecords::readerGivesWhatTheDriverGives_data()
{
    // The column holds SQL expressions, not values: text needs its inner quotes, and the storage
    // class follows from the way it is written.
    QTest::addColumn<QString>("stored");
    QTest::newRow("whole number") << QStringLiteral("42");
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through a double
    // would change it.
    QTest::newRow("large whole number") << QStringLiteral("9007199254740993");
    QTest::newRow("negative") << QStringLiteral("-7");
    QTest::newRow("real") << QStringLiteral("19.5");
    QTest::newRow("text") << QStringLiteral("'Handwerkerrechnung Küche'");
    // The character lies beyond 16 bits: four bytes in UTF-8 and two QChars in the string, so
    // lengths differ between the two forms.
    QTest::newRow("text beyond the first plane") << QStringLiteral("'Beleg \U0001F9FE'");
    QTest::newRow("empty text") << QStringLiteral("''");
    // Must stay a text and not be turned into a number.
    QTest::newRow("number as text") << QStringLiteral("'19,5'");
    QTest::newRow("null") << QStringLiteral("NULL");
    // The leading zero byte would end a C string at once; the length has to come from SQLite.
    QTest::newRow("blob") << QStringLiteral("x'00ff41'");
    QTest::newRow("empty blob") << QStringLiteral("x''");
    QTest::newRow("upper-case uuid") << QStringLiteral("'{6F1C9B2E-4D3A-4B5C-8E7F-0A1B2C3D4E5F}'");
    // A uuid stored as a blob arrives as bytes and still has to be read as a uuid.
    QTest::newRow("uuid as blob") << QStringLiteral("CAST('{6f1c9b2e-4d3a-4b5c-8e7f-0a1b2c3d4e5f}' AS BLOB)");
    QTest::newRow("time") << QStringLiteral("'2025-03-04T05:06:07.089Z'");
    QTest::newRow("time with offset") << QStringLiteral("'2025-01-01T10:00:00.000+01:00'");
}

void TestSQLiteRecords::readerGivesWhatTheDriverGives()
{
    QFETCH(QString, stored);
    // The second column gives the value a neighbour and serves the lookup by name below.
    const QString statement = QStringLiteral("SELECT %1 AS stored, 1 AS other").arg(stored);
    QSqlQuery query(m_storage->database());
    query.setForwardOnly(true);
    QVERIFY(query.exec(statement));
    QVERIFY(query.next());
    // Runs the same statement a second time on the same connection, while the driver's query still
    // stands on its row.
    SQLiteReader reader(m_storage->database(), statement);
    QVERIFY(reader.isValid());
    QVERIFY(reader.next());
    const SQLiteRow driverRow(query);
    const SQLiteRow readerRow(reader);
    const QString name = QStringLiteral("stored");

    const QVariant expected = driverRow.value(name);
    const QVariant value = readerRow.value(name);
    // Type and null state are compared first, since two variants can count as equal although one
    // of them had to be converted.
    QCOMPARE(value.metaType(), expected.metaType());
    QCOMPARE(value.isNull(), expected.isNull());
    QCOMPARE(value, expected);
    // The statement calls this column "other"; both ways of reading must treat the upper-case name
    // alike.
    QCOMPARE(readerRow.value(QStringLiteral("OTHER")), driverRow.value(QStringLiteral("OTHER")));
    QCOMPARE(readerRow.text(name), expected.toString());
    // A null and an empty string are equal to each other in Qt. Only isNull() tells an SQL NULL
    // from a stored empty text.
    QCOMPARE(readerRow.text(name).isNull(), expected.toString().isNull());
    QCOMPARE(readerRow.uuidValue(name), SQLiteRow::uuid(expected.toString()));
    QCOMPARE(readerRow.utcTimeValue(name), SQLiteRow::utcTime(expected));
    // The row built on the driver must give the same uuid and time, so callers can use either
    // source.
    QCOMPARE(driverRow.uuidValue(name), SQLiteRow::uuid(expected.toString()));
    QCOMPARE(driverRow.utcTimeValue(name), SQLiteRow::utcTime(expected));
    // The statement has a single row, so the second step ends the reading, and the reader must
    // then report that it is done.
    QVERIFY(!reader.next());
    QVERIFY(reader.isDone());
}

QTEST_GUILESS_MAIN(TestSQLiteRecords)
#include "tst_sqliterecords.moc"
