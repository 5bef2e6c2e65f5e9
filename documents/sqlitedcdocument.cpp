/*
 * Carries documents between objects and table rows for all handlers derived from it. A derived
 * class supplies statement texts with a placeholder for the shared columns; writing expands it,
 * takes the prepared query from a cache keyed by the text, binds shared and own columns and runs
 * it. Reading goes the other way: the row fills an existing document or one from createDocument.
 * Cached queries live until releaseStatements, while each select uses a query of its own.
 */
#include "sqlitedcdocument.h"

#include "dcdocument.h"
#include "sqlitereader.h"
#include "sqliterow.h"
#include "storagemanagersqlite.h"
#include "stringfunctions.h"

#include <QSqlRecord>

namespace {

const QString& columnsPlaceholder()
{
    // The spelling has to match the handlers' statement texts exactly, or the placeholder stays in
    // the SQL.
    static const QString text = QStringLiteral("##DocInstanceColums##");
    return text;
}

QVariant timeValue(const QDateTime& time)
{
    // Every time column is written through here, in the one text form that utcTimeValue reads
    // back.
    return StringFunctions::toIsoUtcString(time);
}

} // namespace

SQLiteDcDocument::SQLiteDcDocument(StorageManagerSQLite* storage, int docType)
    : m_storage(storage)
    , m_docType(docType)
{ }

QString SQLiteDcDocument::insertStatement(const QString& statement)
{
    QString text = statement;
    // The eleven names stand in the order of the table's columns, since the insert texts name no
    // columns. "NULL,##DocInstanceColums##" thus becomes twelve values.
    return text.replace(columnsPlaceholder(),
        QStringLiteral(":uuid,:name,:docType,:deleteState,:docDate,:timestampCreated,:unread,:sync,"
                       ":needUpSync,:needDownSync,:timestampLastSync"));
}

QString SQLiteDcDocument::updateStatement(const QString& statement)
{
    QString text = statement;
    // Ten assignments: the uuid is left out because the WHERE clause finds the row by it.
    return text.replace(columnsPlaceholder(),
        QStringLiteral("name=:name,docType=:docType,deleteState=:deleteState,docDate=:docDate,"
                       "timestampCreated=:timestampCreated,unread=:unread,sync=:sync,"
                       "needUpSync=:needUpSync,needDownSync=:needDownSync,"
                       "timestampLastSync=:timestampLastSync"));
}

void SQLiteDcDocument::bindDocumentColumns(QSqlQuery& query, const DcDocument* document)
{
    query.bindValue(QStringLiteral(":uuid"), document->uuid().toString());
    query.bindValue(QStringLiteral(":name"), document->name());
    query.bindValue(QStringLiteral(":docType"), document->docType());
    query.bindValue(QStringLiteral(":deleteState"), document->deleteState());
    query.bindValue(QStringLiteral(":docDate"), timeValue(document->timestampModified()));
    query.bindValue(QStringLiteral(":timestampCreated"), timeValue(document->timestampCreated()));
    // A null is written whatever the document holds; sync and needDownSync below are constants
    // too. readDocumentColumns reads none of the three.
    query.bindValue(QStringLiteral(":unread"), QVariant(QMetaType::fromType<int>()));
    query.bindValue(QStringLiteral(":sync"), true);
    query.bindValue(QStringLiteral(":needUpSync"), document->needUpSync());
    query.bindValue(QStringLiteral(":needDownSync"), false);
    query.bindValue(QStringLiteral(":timestampLastSync"), timeValue(document->timestampLastSync()));
}

// The docType column is not read here: the object brings its type from createDocument or takes it
// in prepareRead.
void SQLiteDcDocument::readDocumentColumns(const SQLiteRow& row, DcDocument* document)
{
    document->setUuid(row.uuidValue(QStringLiteral("uuid")));
    document->setName(row.text(QStringLiteral("name")));
    document->setDeleteState(row.value(QStringLiteral("deleteState")).toInt());
    document->setTimestampModified(row.utcTimeValue(QStringLiteral("docDate")));
    document->setTimestampCreated(row.utcTimeValue(QStringLiteral("timestampCreated")));
    document->setNeedUpSync(row.value(QStringLiteral("needUpSync")).toBool());
    document->setTimestampLastSync(row.utcTimeValue(QStringLiteral("timestampLastSync")));
}

QSqlQuery* SQLiteDcDocument::prepared(const QString& statement)
{
    const auto found = m_statements.find(statement);
    if (found != m_statements.end())
        return found->second.get();
    auto query = std::make_unique<QSqlQuery>(m_storage->database());
    // A query that fails to prepare is not cached, so the next call tries again.
    if (!query->prepare(statement))
        return nullptr;
    // The cache keeps ownership; the returned pointer holds until releaseStatements.
    return m_statements.emplace(statement, std::move(query)).first->second.get();
}

void SQLiteDcDocument::releaseStatements()
{
    // Pointers handed out by prepared() are invalid after this; the next write prepares its query
    // anew.
    m_statements.clear();
}

bool SQLiteDcDocument::write(DcDocument* document, const QString& statement, bool isUpdate)
{
    QSqlQuery* query = prepared(statement);
    if (!query)
        return false;
    // The query is reused from call to call, so a hook that binds nothing leaves the values of an
    // earlier call in place.
    bindDocumentColumns(*query, document);
    bindOwnColumns(*query, document);
    if (!query->exec())
        return false;
    // The row is found by its uuid: an update that matches none has written nothing.
    return !isUpdate || query->numRowsAffected() > 0;
}

bool SQLiteDcDocument::insert(DcDocument* document)
{
    if (!document)
        return false;
    return write(document, insertStatement(insertText()), false);
}

bool SQLiteDcDocument::update(DcDocument* document)
{
    if (!document)
        return false;
    return write(document, updateStatement(updateText()), true);
}

bool SQLiteDcDocument::remove(DcDocument* document)
{
    if (!document)
        return false;
    // The delete text goes in unexpanded, as it contains no placeholder.
    QSqlQuery* query = prepared(removeText());
    if (!query)
        return false;
    query->bindValue(QStringLiteral(":uuid"), document->uuid().toString());
    // A delete that matches no row leaves the stored row, if any, where it was.
    return query->exec() && query->numRowsAffected() > 0;
}

bool SQLiteDcDocument::selectByUuid(DcDocument* document, const QString& uuid)
{
    if (!document)
        return false;
    const QString key = uuid.isEmpty() ? document->uuid().toString() : uuid;
    // Keys are compared as text, so the stored uuids have to be in lower case before the search.
    m_storage->ensureLowerCaseUuids();
    QSqlQuery query(m_storage->database());
    if (!query.prepare(selectByUuidText()))
        return false;
    query.bindValue(QStringLiteral(":uuid"), key);
    if (!query.exec() || !query.next())
        return false;
    const SQLiteRow row(query);
    // Runs first so that a document can take its type from the row before any column is read into
    // it.
    prepareRead(row, document);
    readOwnColumns(row, document);
    readDocumentColumns(row, document);
    return true;
}

QList<DcDocument*> SQLiteDcDocument::selectAll()
{
    return selectAll(nullptr);
}

QList<DcDocument*> SQLiteDcDocument::selectAll(bool* upperCaseUuids)
{
    QList<DcDocument*> documents;
    SQLiteReader reader(m_storage->database(), selectAllText());
    // Set before the reader is checked: a statement that fails must not be reported as having
    // found no upper-case uuids.
    if (upperCaseUuids)
        *upperCaseUuids = true;
    if (!reader.isValid())
        return documents;
    // One row object serves the whole loop, so upperCaseUuidSeen() below can speak for all rows
    // read.
    const SQLiteRow row(reader);
    while (reader.next()) {
        DcDocument* document = createDocument(row);
        if (!document) {
            // A refused row is tidied all the same.
            row.uuidValue(QStringLiteral("uuid"));
            continue;
        }
        // Tells the document that the setters called until the flag is cleared bring stored
        // values; both reads have to stay between the two calls.
        document->setReadingStoredValues(true);
        readOwnColumns(row, document);
        readDocumentColumns(row, document);
        document->setReadingStoredValues(false);
        documents.append(document);
    }
    if (upperCaseUuids)
        *upperCaseUuids = row.upperCaseUuidSeen() || !reader.isDone();
    return documents;
}
