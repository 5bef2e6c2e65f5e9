/*
 * Turns the difference between the links a document holds in memory and the rows stored for it
 * into batches of deletes and inserts. Writing reads the stored rows first and touches only those
 * that differ; removing works from the links in memory alone. Both paths end in the base class's
 * runBatch, which supplies the transaction, the kept statements and the check of a delete that
 * changed nothing. In the caller's transaction the removing and inserting methods share a set of
 * links already deleted, so the order in which documents are removed and written on one object
 * matters.
 */
#include "sqliteinfolink.h"

#include "dcdocument.h"
#include "sqlitereader.h"
#include "sqliterow.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

DcInfoLinkListUuid documentInfoLinks(const DcDocument* document)
{
    return DcInfoLinkListUuid(document->uuid(), document->allLinkTargets());
}

// The values of a statement that names one row by its two ends and its info.
void bindLink(QSqlQuery& query, const DcInfoLinkUuid& link)
{
    // These placeholder names are shared by each delete and the look-up that checks it, so a
    // statement passed with this binder must use all three. A name that occurs twice in the text
    // is bound once.
    query.bindValue(QStringLiteral(":sourceUuid"), link.sourceUuid().toString());
    query.bindValue(QStringLiteral(":destUuid"), link.targetUuid().toString());
    query.bindValue(QStringLiteral(":info"), link.info());
}

} // namespace

SQLiteInfoLink::SQLiteInfoLink(QSqlDatabase* database, TransactionMode mode)
    : SQLiteLink(database, mode)
{ }

bool SQLiteInfoLink::writeLinks(DcDocument* document)
{
    if (!document)
        return false;
    // With stored links A and B and current links B and C, A is deleted, C is inserted and the row
    // of B stays untouched.
    const DcInfoLinkListUuid current = documentInfoLinks(document);
    bool readable = true;
    const DcInfoLinkListUuid stored = select(document->uuid().toString(), &readable);
    // With transactions of its own, the writer goes on with whatever rows could be read.
    if (!readable && failureEndsWork())
        return false;
    // These rows were just read: a delete that finds none of them has not reached the file.
    if (!deleteInfoLinks(stored.without(current), true))
        return false;
    return insertInfoLinks(current.without(stored));
}

bool SQLiteInfoLink::removeLinks(DcDocument* document)
{
    if (!document)
        return false;
    // A link may be stored from the partner's side; those rows go as well, since the partner loses
    // its side of the link together with this document. One statement deletes both directions: a
    // link is stored in one of them, so a statement per direction would find nothing in the other
    // and look for the row past the index in vain.
    const DcInfoLinkListUuid links = documentInfoLinks(document);
    // Say documents A and B share a link and are both removed in one commit. Removing A deletes
    // the row and notes the key; removing B meets the same key and leaves the link out. Without
    // that, the second delete would change no row and runBatch would scan the whole table for it.
    DcInfoLinkListUuid pending;
    for (const DcInfoLinkUuid& link : links) {
        if (failureEndsWork()) {
            // A partner removed in the same commit deleted the rows of this link already.
            if (m_deletedLinks.contains(key(link)))
                continue;
            // Noted before the delete has run: if that delete fails, the caller gives up the
            // transaction and the note no longer matters.
            m_deletedLinks.insert(key(link));
        }
        pending.append(link);
    }
    return runBatch(
        QStringLiteral("DELETE FROM `BmDoc_InfoLinkTable` WHERE info=:info AND ((sourceUuid=:sourceUuid AND "
                       "targetUuid=:destUuid) OR (sourceUuid=:destUuid AND targetUuid=:sourceUuid))"),
        pending.size(), [&pending](QSqlQuery& query, qsizetype index) { bindLink(query, pending.at(index)); },
        QStringLiteral("SELECT 1 FROM `BmDoc_InfoLinkTable` NOT INDEXED WHERE info=:info AND ((sourceUuid=:sourceUuid "
                       "AND targetUuid=:destUuid) OR (sourceUuid=:destUuid AND targetUuid=:sourceUuid)) LIMIT 1"));
}

// The ends are put in a fixed order, so a link from A to B and one from B to A with the same info
// give one key, while another info gives another. The display text is left out, as the deletes
// don't compare it either.
SQLiteInfoLink::LinkKey SQLiteInfoLink::key(const DcInfoLinkUuid& link)
{
    return { pair(link.sourceUuid(), link.targetUuid()), link.info() };
}

bool SQLiteInfoLink::insertInfoLinks(const DcInfoLinkListUuid& links)
{
    // Forget the earlier deletion, or a later removeLinks in the same transaction would skip this
    // link and leave its new row behind.
    for (const DcInfoLinkUuid& link : links)
        m_deletedLinks.remove(key(link));
    // The values go in by position, so they depend on the column order of the table; the first
    // column is given NULL.
    return runBatch(
        QStringLiteral("INSERT INTO `BmDoc_InfoLinkTable`  VALUES ( NULL ,:srcUuid,:destUuid,:info,:displayInfo ) "),
        links.size(), [&links](QSqlQuery& query, qsizetype index) {
            const DcInfoLinkUuid& link = links.at(index);
            query.bindValue(QStringLiteral(":srcUuid"), link.sourceUuid().toString());
            query.bindValue(QStringLiteral(":destUuid"), link.targetUuid().toString());
            query.bindValue(QStringLiteral(":info"), link.info());
            query.bindValue(QStringLiteral(":displayInfo"), link.displayInfo());
        });
}

// Matches a row only in the direction the link names, unlike removeLinks. Without stored, the
// look-up text is empty, which switches off the check in runBatch, and a link that has no row
// counts as deleted.
bool SQLiteInfoLink::deleteInfoLinks(const DcInfoLinkListUuid& links, bool stored)
{
    return runBatch(
        QStringLiteral("DELETE FROM `BmDoc_InfoLinkTable` WHERE (sourceUuid=:sourceUuid AND "
                       "targetUuid=:destUuid AND info=:info)"),
        links.size(), [&links](QSqlQuery& query, qsizetype index) { bindLink(query, links.at(index)); },
        stored ? QStringLiteral("SELECT 1 FROM `BmDoc_InfoLinkTable` NOT INDEXED WHERE (sourceUuid=:sourceUuid AND "
                                "targetUuid=:destUuid AND info=:info) LIMIT 1")
               : QString());
}

DcInfoLinkListUuid SQLiteInfoLink::selectAllInfoLinks(bool* upperCaseUuids)
{
    DcInfoLinkListUuid links;
    // Set before anything is read, so that the early return for an unreadable table reports the
    // cautious answer.
    if (upperCaseUuids)
        *upperCaseUuids = true;
    SQLiteReader reader(*database(), QStringLiteral("SELECT * FROM `BmDoc_InfoLinkTable`"));
    if (!reader.isValid())
        return links;
    const SQLiteRow row(reader);
    DcInfoLinkListUuid rows;
    while (reader.next()) {
        rows.append(
            DcInfoLinkUuid(row.uuidValue(QStringLiteral("sourceUuid")), row.uuidValue(QStringLiteral("targetUuid")),
                row.text(QStringLiteral("info")), row.text(QStringLiteral("displayInfo"))));
    }
    if (upperCaseUuids)
        *upperCaseUuids = row.upperCaseUuidSeen() || !reader.isDone();
    links.addAll(rows);
    return links;
}

DcInfoLinkListUuid SQLiteInfoLink::select(const QString& uuid, bool* ok)
{
    if (ok)
        *ok = true;
    if (uuid.isEmpty())
        return selectAllInfoLinks();
    // From here on every early return means the rows were not read, so failure is the preset and
    // only a complete read replaces it.
    if (ok)
        *ok = false;
    DcInfoLinkListUuid links;
    QSqlQuery* query = prepared(
        QStringLiteral("SELECT * FROM `BmDoc_InfoLinkTable` WHERE sourceUuid=:findUuid OR targetUuid=:findUuid"));
    if (!query)
        return links;
    query->bindValue(QStringLiteral(":findUuid"), uuid);
    if (!query->exec())
        return links;
    // The positions are looked up once for the result, not by name for each row.
    const QSqlRecord columns = query->record();
    const int source = columns.indexOf(QStringLiteral("sourceUuid"));
    const int target = columns.indexOf(QStringLiteral("targetUuid"));
    const int info = columns.indexOf(QStringLiteral("info"));
    const int displayInfo = columns.indexOf(QStringLiteral("displayInfo"));
    DcInfoLinkListUuid rows;
    while (query->next()) {
        rows.append(DcInfoLinkUuid(SQLiteRow::uuid(query->value(source).toString()),
            SQLiteRow::uuid(query->value(target).toString()), query->value(info).toString(),
            query->value(displayInfo).toString()));
    }
    // next() returns false at the end and on an error alike; only the error tells them apart. It
    // has to be read before finish(), which clears it.
    if (ok)
        *ok = !query->lastError().isValid();
    // The statement is kept for reuse, so it is reset here; otherwise it could stay open on the
    // table while the following writes run.
    query->finish();
    links.addAll(rows);
    return links;
}
