#include "sqlitelink.h"

#include "dcdocument.h"

#include <QSqlQuery>

namespace {

QList<QUuid> linkedDocumentUuids(const DcDocument* document)
{
    QList<QUuid> uuids;
    for (const DcDocument* partner : document->linkedDocs()) {
        if (partner)
            uuids.append(partner->uuid());
    }
    return uuids;
}

QList<QUuid> withoutUuids(const QList<QUuid>& uuids, const QList<QUuid>& other)
{
    QList<QUuid> result;
    for (const QUuid& uuid : uuids) {
        if (!other.contains(uuid))
            result.append(uuid);
    }
    return result;
}

} // namespace

SQLiteLink::SQLiteLink(QSqlDatabase* database)
    : m_database(database)
{ }

SQLiteLink::~SQLiteLink() = default;

bool SQLiteLink::writeLinks(DcDocument* document)
{
    if (!document)
        return false;
    const QUuid uuid = document->uuid();
    const QList<QUuid> current = linkedDocumentUuids(document);
    const QList<QUuid> stored = linkedUuids(uuid);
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

bool SQLiteLink::insertLinks(const QUuid& source, const QList<QUuid>& targets)
{
    if (targets.isEmpty())
        return true;
    m_database->transaction();
    bool succeeded = true;
    for (const QUuid& target : targets) {
        QSqlQuery query(*m_database);
        bool done
            = query.prepare(QStringLiteral("INSERT INTO `BmDoc_LinkTable`  VALUES ( NULL ,:srcUuid,:destUuid ) "));
        if (done) {
            query.bindValue(QStringLiteral(":srcUuid"), source.toString());
            query.bindValue(QStringLiteral(":destUuid"), target.toString());
            done = query.exec();
        }
        succeeded = succeeded && done;
    }
    m_database->commit();
    return succeeded;
}

bool SQLiteLink::deleteLinks(const QUuid& source, const QList<QUuid>& targets)
{
    if (targets.isEmpty())
        return true;
    m_database->transaction();
    bool succeeded = true;
    for (const QUuid& target : targets) {
        QSqlQuery query(*m_database);
        bool done = query.prepare(
            QStringLiteral("DELETE FROM `BmDoc_LinkTable` WHERE (sourceUuid=:sourceUuid AND targetUuid=:destUuid) OR "
                           "(sourceUuid=:destUuid AND targetUuid=:sourceUuid)"));
        if (done) {
            query.bindValue(QStringLiteral(":sourceUuid"), source.toString());
            query.bindValue(QStringLiteral(":destUuid"), target.toString());
            done = query.exec();
        }
        succeeded = succeeded && done;
    }
    m_database->commit();
    return succeeded;
}

DcInfoLinkListUuid SQLiteLink::selectAll()
{
    DcInfoLinkListUuid links;
    QSqlQuery query(*m_database);
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT * FROM `BmDoc_LinkTable`")) || !query.exec())
        return links;
    while (query.next()) {
        links.add(DcInfoLinkUuid(query.value(QStringLiteral("sourceUuid")).toString(),
            query.value(QStringLiteral("targetUuid")).toString(), QString(), QString()));
    }
    return links;
}

QList<QUuid> SQLiteLink::linkedUuids(const QUuid& uuid)
{
    QList<QUuid> uuids;
    const QString statements[] = {
        QStringLiteral("SELECT targetUuid FROM `BmDoc_LinkTable` WHERE sourceUuid=:findUuid"),
        QStringLiteral("SELECT sourceUuid FROM `BmDoc_LinkTable` WHERE targetUuid=:findUuid"),
    };
    for (const QString& statement : statements) {
        QSqlQuery query(*m_database);
        query.setForwardOnly(true);
        if (!query.prepare(statement))
            continue;
        query.bindValue(QStringLiteral(":findUuid"), uuid.toString());
        if (!query.exec())
            continue;
        while (query.next())
            uuids.append(QUuid(query.value(0).toString()));
    }
    return uuids;
}
