#pragma once

#include "sqlitelink.h"

#include <QString>

// Keeps the rows of `BmDoc_InfoLinkTable` in line with the link targets (links with an info text) a
// document holds in memory.
class SQLiteInfoLink : public SQLiteLink
{
public:
    explicit SQLiteInfoLink(QSqlDatabase* database, TransactionMode mode = OwnTransactions);

    // Deletes the stored rows of the document that its link targets no longer name, then inserts the
    // link targets not yet stored.
    bool writeLinks(DcDocument* document) override;
    // Deletes the rows of the document's current link targets, stored from either side. In the
    // caller's transaction a link this writer deleted already is not looked for again.
    bool removeLinks(DcDocument* document) override;

    // One batch each; true when every row was written or deleted. stored tells that each link was
    // read from its row: in the caller's transaction, a delete that misses a row still stored fails.
    bool insertInfoLinks(const DcInfoLinkListUuid& links);
    bool deleteInfoLinks(const DcInfoLinkListUuid& links, bool stored = false);
    // The rows naming uuid as source or target, every row for an empty text; equal rows count once.
    // ok, when given, tells whether the rows of uuid could be read (the whole table counts as read).
    DcInfoLinkListUuid select(const QString& uuid, bool* ok = nullptr);
    // Every row, as select with an empty text; upperCaseUuids as SQLiteLink::selectAll sets it.
    DcInfoLinkListUuid selectAllInfoLinks(bool* upperCaseUuids = nullptr);

private:
    // A link's two ends in either direction, with its info.
    using LinkKey = std::pair<std::pair<QUuid, QUuid>, QString>;
    static LinkKey key(const DcInfoLinkUuid& link);

    // The links removeLinks deleted in the caller's transaction and not written again since.
    QSet<LinkKey> m_deletedLinks;
};
