#pragma once

#include "dcinfolinklistuuid.h"

#include <QList>
#include <QSqlDatabase>
#include <QUuid>

class DcDocument;

// Keeps the rows of `BmDoc_LinkTable` in line with the plain links a document holds in memory. One row
// stands for a link in both directions. Built afresh for one load or one commit.
class SQLiteLink
{
public:
    explicit SQLiteLink(QSqlDatabase* database);
    SQLiteLink(const SQLiteLink&) = delete;
    SQLiteLink& operator=(const SQLiteLink&) = delete;
    virtual ~SQLiteLink();

    // Deletes the stored links the document no longer has, then inserts the ones not yet stored.
    virtual bool writeLinks(DcDocument* document);
    // Deletes the rows of the document's current links.
    virtual bool removeLinks(DcDocument* document);

    // Inserts a row from source to each uuid; one transaction, true when every row was written.
    bool insertLinks(const QUuid& source, const QList<QUuid>& targets);
    // Deletes the rows between source and each uuid, in either direction.
    bool deleteLinks(const QUuid& source, const QList<QUuid>& targets);
    // Every row as a link without info; a pair stored in both directions counts once.
    DcInfoLinkListUuid selectAll();
    // The partners stored for uuid: targets of its rows as source, then sources of its rows as target.
    QList<QUuid> linkedUuids(const QUuid& uuid);

protected:
    QSqlDatabase* database() const { return m_database; }

private:
    QSqlDatabase* m_database = nullptr;
};
