#include "sqliteinfolink.h"

#include "dcdocument.h"

#include <QSqlQuery>

namespace {

DcInfoLinkListUuid documentInfoLinks(const DcDocument* document)
{
    return DcInfoLinkListUuid(document->uuid(), document->allLinkTargets());
}

} // namespace

SQLiteInfoLink::SQLiteInfoLink(QSqlDatabase* database)
    : SQLiteLink(database)
{ }

bool SQLiteInfoLink::writeLinks(DcDocument* document)
{
    if (!document)
        return false;
    const DcInfoLinkListUuid current = documentInfoLinks(document);
    const DcInfoLinkListUuid stored = select(document->uuid().toString());
    if (!deleteInfoLinks(stored.without(current)))
        return false;
    return insertInfoLinks(current.without(stored));
}

bool SQLiteInfoLink::removeLinks(DcDocument* document)
{
    if (!document)
        return false;
    // A link may be stored from the partner's side; those rows go as well, since the partner loses
    // its side of the link together with this document.
    const DcInfoLinkListUuid links = documentInfoLinks(document);
    DcInfoLinkListUuid reversed;
    for (const DcInfoLinkUuid& link : links)
        reversed.append(DcInfoLinkUuid(link.targetUuid(), link.sourceUuid(), link.info(), link.displayInfo()));
    const bool forward = deleteInfoLinks(links);
    return deleteInfoLinks(reversed) && forward;
}

bool SQLiteInfoLink::insertInfoLinks(const DcInfoLinkListUuid& links)
{
    if (links.isEmpty())
        return true;
    database()->transaction();
    bool succeeded = true;
    for (const DcInfoLinkUuid& link : links) {
        QSqlQuery query(*database());
        bool done = query.prepare(QStringLiteral(
            "INSERT INTO `BmDoc_InfoLinkTable`  VALUES ( NULL ,:srcUuid,:destUuid,:info,:displayInfo ) "));
        if (done) {
            query.bindValue(QStringLiteral(":srcUuid"), link.sourceUuid().toString());
            query.bindValue(QStringLiteral(":destUuid"), link.targetUuid().toString());
            query.bindValue(QStringLiteral(":info"), link.info());
            query.bindValue(QStringLiteral(":displayInfo"), link.displayInfo());
            done = query.exec();
        }
        succeeded = succeeded && done;
    }
    database()->commit();
    return succeeded;
}

bool SQLiteInfoLink::deleteInfoLinks(const DcInfoLinkListUuid& links)
{
    if (links.isEmpty())
        return true;
    database()->transaction();
    bool succeeded = true;
    for (const DcInfoLinkUuid& link : links) {
        QSqlQuery query(*database());
        bool done = query.prepare(QStringLiteral("DELETE FROM `BmDoc_InfoLinkTable` WHERE (sourceUuid=:sourceUuid AND "
                                                 "targetUuid=:destUuid AND info=:info)"));
        if (done) {
            query.bindValue(QStringLiteral(":sourceUuid"), link.sourceUuid().toString());
            query.bindValue(QStringLiteral(":destUuid"), link.targetUuid().toString());
            query.bindValue(QStringLiteral(":info"), link.info());
            done = query.exec();
        }
        succeeded = succeeded && done;
    }
    database()->commit();
    return succeeded;
}

DcInfoLinkListUuid SQLiteInfoLink::select(const QString& uuid)
{
    DcInfoLinkListUuid links;
    QString statement = QStringLiteral("SELECT * FROM `BmDoc_InfoLinkTable`");
    if (!uuid.isEmpty())
        statement += QStringLiteral(" WHERE sourceUuid=:findUuid OR targetUuid=:findUuid");
    QSqlQuery query(*database());
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        return links;
    if (!uuid.isEmpty())
        query.bindValue(QStringLiteral(":findUuid"), uuid);
    if (!query.exec())
        return links;
    while (query.next()) {
        links.add(DcInfoLinkUuid(query.value(QStringLiteral("sourceUuid")).toString(),
            query.value(QStringLiteral("targetUuid")).toString(), query.value(QStringLiteral("info")).toString(),
            query.value(QStringLiteral("displayInfo")).toString()));
    }
    return links;
}
