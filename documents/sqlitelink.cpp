/*
 * Stores plain links between documents by comparing the partners in memory with those in the table
 * and writing only the difference. Writes pass through runBatch, which binds and runs one kept
 * statement per link and decides what a failure means. That depends on the transaction mode: in a
 * transaction of its own the batch carries on, in the caller's it stops at once and also verifies
 * deletes that changed nothing. Statements and the set of deleted pairs live as long as the
 * object, so a later call builds on what earlier ones did.
 */
#include "sqlitelink.h"

#include "dcdocument.h"
#include "sqlitereader.h"
#include "sqliterow.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Null entries among the linked documents are skipped, so the result can be shorter than the
// document's own list.
QList<QUuid> linkedDocumentUuids(const DcDocument* document)
{
    QList<QUuid> uuids;
    for (const DcDocument* partner : document->linkedDocs()) {
        if (partner)
            uuids.append(partner->uuid());
    }
    return uuids;
}

// Keeps the order and any duplicates of uuids: [A, B, B, C] without [A] gives [B, B, C].
QList<QUuid> withoutUuids(const QList<QUuid>& uuids, const QList<QUuid>& other)
{
    QList<QUuid> result;
    if (other.isEmpty())
        return uuids;
    // A category can be linked to many thousand receipts: no list search per uuid.
    const QSet<QUuid> excluded(other.cbegin(), other.cend());
    for (const QUuid& uuid : uuids) {
        if (!excluded.contains(uuid))
            result.append(uuid);
    }
    return result;
}

} // namespace

SQLiteLink::SQLiteLink(QSqlDatabase* database, TransactionMode mode)
    : m_database(database)
    , m_mode(mode)
{ }

SQLiteLink::~SQLiteLink() = default;

QSqlQuery* SQLiteLink::prepared(const QString& statement)
{
    const auto found = m_statements.find(statement);
    if (found != m_statements.end())
        return found->second.get();
    // Forward-only has to be set before the statement is prepared; it spares Qt from caching rows
    // that are read just once.
    auto query = std::make_unique<QSqlQuery>(*m_database);
    query->setForwardOnly(true);
    // A statement that fails to prepare is not kept, so the next call tries it again.
    if (!query->prepare(statement))
        return nullptr;
    // The map owns the query and its address stays the same when more are added. runBatch relies
    // on this, as it holds one statement while preparing a second.
    return m_statements.emplace(statement, std::move(query)).first->second.get();
}

void SQLiteLink::beginBatch()
{
    if (m_mode == OwnTransactions)
        m_database->transaction();
}

void SQLiteLink::endBatch()
{
    if (m_mode == OwnTransactions)
        m_database->commit();
}

bool SQLiteLink::writeLinks(DcDocument* document)
{
    if (!document)
        return false;
    const QUuid uuid = document->uuid();
    const QList<QUuid> current = linkedDocumentUuids(document);
    bool readable = true;
    // Both directions are read, so a link saved from the partner's side counts as stored and is
    // not inserted a second time.
    const QList<QUuid> stored = linkedUuids(uuid, &readable);
    if (!readable && failureEndsWork())
        return false;
    if (!deleteLinks(uuid, withoutUuids(stored, current)))
        return false;
    return insertLinks(uuid, withoutUuids(current, stored));
}

bool SQLiteLink::removeLinks(DcDocument* document)
{
    if (!document)
        return false;
    return deleteLinks(document->uuid(), linkedDocumentUuids(document));
}

// The smaller uuid comes first: for A < B, both pair(A, B) and pair(B, A) give (A, B).
std::pair<QUuid, QUuid> SQLiteLink::pair(const QUuid& one, const QUuid& other)
{
    return one < other ? std::make_pair(one, other) : std::make_pair(other, one);
}

bool SQLiteLink::insertLinks(const QUuid& source, const QList<QUuid>& targets)
{
    // A pair written again must be deletable again; if it stayed in the set, a later deleteLinks
    // in this transaction would pass over its row.
    for (const QUuid& target : targets)
        m_deletedPairs.remove(pair(source, target));
    return runForEachTarget(QStringLiteral("INSERT INTO `BmDoc_LinkTable`  VALUES ( NULL ,:srcUuid,:destUuid ) "),
        QStringLiteral(":srcUuid"), source, targets);
}

bool SQLiteLink::deleteLinks(const QUuid& source, const QList<QUuid>& targets)
{
    QList<QUuid> pending = targets;
    if (failureEndsWork()) {
        // One statement deletes a pair in both directions; a partner removed in the same commit, or a
        // pair stored twice, is not looked for once more.
        pending.clear();
        for (const QUuid& target : targets) {
            if (!m_deletedPairs.contains(pair(source, target))) {
                // Entered while the list is built, so a target that occurs twice is queued once:
                // [P, P] becomes [P].
                m_deletedPairs.insert(pair(source, target));
                pending.append(target);
            }
        }
    }
    return runForEachTarget(
        QStringLiteral("DELETE FROM `BmDoc_LinkTable` WHERE (sourceUuid=:sourceUuid AND targetUuid=:destUuid) OR "
                       "(sourceUuid=:destUuid AND targetUuid=:sourceUuid)"),
        QStringLiteral(":sourceUuid"), source, pending,
        QStringLiteral("SELECT 1 FROM `BmDoc_LinkTable` NOT INDEXED WHERE (sourceUuid=:sourceUuid AND "
                       "targetUuid=:destUuid) OR (sourceUuid=:destUuid AND targetUuid=:sourceUuid) LIMIT 1"));
}

// One binder fills both the statement and storedRow, so the two must use the same placeholder
// names. The source has a name of its own because the insert calls it ":srcUuid" and the delete
// ":sourceUuid".
bool SQLiteLink::runForEachTarget(const QString& statement, const QString& sourcePlaceholder, const QUuid& source,
    const QList<QUuid>& targets, const QString& storedRow)
{
    const QString sourceText = source.toString();
    return runBatch(
        statement, targets.size(),
        [&](QSqlQuery& query, qsizetype index) {
            query.bindValue(sourcePlaceholder, sourceText);
            query.bindValue(QStringLiteral(":destUuid"), targets.at(index).toString());
        },
        storedRow);
}

bool SQLiteLink::runBatch(const QString& statement, qsizetype count,
    const std::function<void(QSqlQuery&, qsizetype)>& bind, const QString& storedRow)
{
    // Nothing to do must not open an empty transaction.
    if (count == 0)
        return true;
    beginBatch();
    bool succeeded = true;
    for (qsizetype index = 0; index < count; ++index) {
        QSqlQuery* query = prepared(statement);
        bool done = query != nullptr;
        if (done) {
            bind(*query, index);
            done = query->exec();
        }
        // Inserts pass no storedRow and skip this. For a delete, NOT INDEXED makes SQLite read the
        // table itself, so each miss can cost a full scan; the sets of deleted links keep such
        // misses rare.
        if (done && failureEndsWork() && !storedRow.isEmpty() && query->numRowsAffected() == 0) {
            // Looked for past every index: a row found now was missed by the statement.
            QSqlQuery* check = prepared(storedRow);
            done = check != nullptr;
            if (done) {
                bind(*check, index);
                // The run passes only if the look-up ran, found no row and ended without an error:
                // then the link was simply not stored. The error is read before finish() clears
                // it.
                done = check->exec() && !check->next() && !check->lastError().isValid();
                check->finish();
            }
        }
        // If the second of three runs fails in a transaction of the writer's own, the third still
        // runs, the other two are committed and the result is false. In the caller's transaction
        // the third is not tried.
        succeeded = succeeded && done;
        if (!succeeded && failureEndsWork())
            break;
    }
    endBatch();
    return succeeded;
}

DcInfoLinkListUuid SQLiteLink::selectAll(bool* upperCaseUuids)
{
    DcInfoLinkListUuid links;
    // Assume upper case until the table has been read to its end, so that the early return below
    // errs on the cautious side.
    if (upperCaseUuids)
        *upperCaseUuids = true;
    SQLiteReader reader(*m_database, QStringLiteral("SELECT * FROM `BmDoc_LinkTable`"));
    if (!reader.isValid())
        return links;
    const SQLiteRow row(reader);
    DcInfoLinkListUuid rows;
    while (reader.next()) {
        rows.append(DcInfoLinkUuid(row.uuidValue(QStringLiteral("sourceUuid")),
            row.uuidValue(QStringLiteral("targetUuid")), QString(), QString()));
    }
    if (upperCaseUuids)
        *upperCaseUuids = row.upperCaseUuidSeen() || !reader.isDone();
    links.addAll(rows);
    return links;
}

QList<QUuid> SQLiteLink::linkedUuids(const QUuid& uuid, bool* ok)
{
    QList<QUuid> uuids;
    if (ok)
        *ok = true;
    // Each statement selects the end opposite to the given uuid, so column 0 is the partner in
    // both. A pair stored in both directions therefore appears twice in the result.
    const QString statements[] = {
        QStringLiteral("SELECT targetUuid FROM `BmDoc_LinkTable` WHERE sourceUuid=:findUuid"),
        QStringLiteral("SELECT sourceUuid FROM `BmDoc_LinkTable` WHERE targetUuid=:findUuid"),
    };
    for (const QString& statement : statements) {
        QSqlQuery* query = prepared(statement);
        bool read = query != nullptr;
        if (read) {
            query->bindValue(QStringLiteral(":findUuid"), uuid.toString());
            read = query->exec();
        }
        if (read) {
            while (query->next())
                uuids.append(QUuid(query->value(0).toString()));
            // The loop also ends on a failed step, which only the error reveals; finish() would
            // clear it.
            read = !query->lastError().isValid();
            query->finish();
        }
        if (!read && ok)
            *ok = false;
        // With transactions of its own, the writer still tries the other direction, and the result
        // holds what could be read.
        if (!read && failureEndsWork())
            break;
    }
    return uuids;
}
