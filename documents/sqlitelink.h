#pragma once

#include "dcinfolinklistuuid.h"

#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <utility>

class DcDocument;
class QSqlQuery;

// Keeps the rows of `BmDoc_LinkTable` in line with the plain links a document holds in memory. One row
// stands for a link in both directions. Built afresh for one load or one commit; its statements are
// prepared once for its life.
class SQLiteLink
{
public:
    enum TransactionMode
    {
        // Each batch of rows is written in a transaction of its own.
        OwnTransactions,
        // The caller holds a transaction around all the writer does; the writer opens none. The first
        // statement that fails ends the writer's work, since the caller gives up the whole transaction
        // then: a file held locked by another program fails each statement only after SQLite's wait.
        CallerTransaction,
    };

    explicit SQLiteLink(QSqlDatabase* database, TransactionMode mode = OwnTransactions);
    SQLiteLink(const SQLiteLink&) = delete;
    SQLiteLink& operator=(const SQLiteLink&) = delete;
    virtual ~SQLiteLink();

    // Deletes the stored links the document no longer has, then inserts the ones not yet stored.
    virtual bool writeLinks(DcDocument* document);
    // Deletes the rows of the document's current links.
    virtual bool removeLinks(DcDocument* document);

    // Inserts a row from source to each uuid; one batch, true when every row was written.
    bool insertLinks(const QUuid& source, const QList<QUuid>& targets);
    // Deletes the rows between source and each uuid, in either direction. In the caller's transaction
    // a pair this writer deleted already is not looked for again.
    bool deleteLinks(const QUuid& source, const QList<QUuid>& targets);
    // Every row as a link without info; a pair stored in both directions counts once. upperCaseUuids
    // tells whether a row may hold a uuid in upper case (also when the table could not be read to its
    // end).
    DcInfoLinkListUuid selectAll(bool* upperCaseUuids = nullptr);
    // The partners stored for uuid: targets of its rows as source, then sources of its rows as target.
    // ok, when given, tells whether both look-ups could be read.
    QList<QUuid> linkedUuids(const QUuid& uuid, bool* ok = nullptr);

protected:
    QSqlDatabase* database() const { return m_database; }
    // The statement, prepared on first use; null when it cannot be prepared.
    QSqlQuery* prepared(const QString& statement);
    // A batch of writes: in a transaction of its own unless the caller holds one.
    void beginBatch();
    void endBatch();

    // Whether a failed statement ends the writer's work (in the caller's transaction) or the batch
    // goes on with its other rows (in a transaction of its own, committed all the same).
    bool failureEndsWork() const { return m_mode == CallerTransaction; }
    // Runs the statement count times in one batch, bind filling in the values of run i; true when
    // every run succeeded, and for no run at all. In the caller's transaction a run that changes no
    // row fails when storedRow, bound the same way, still finds one: a damaged index hid the row
    // from the statement, which then wrote nothing.
    bool runBatch(const QString& statement, qsizetype count, const std::function<void(QSqlQuery&, qsizetype)>& bind,
        const QString& storedRow = QString());
    // A link between two documents, the same in either direction.
    static std::pair<QUuid, QUuid> pair(const QUuid& one, const QUuid& other);

private:
    // Runs the statement for each target with the source bound to sourcePlaceholder and the target
    // to ":destUuid".
    bool runForEachTarget(const QString& statement, const QString& sourcePlaceholder, const QUuid& source,
        const QList<QUuid>& targets, const QString& storedRow = QString());

    QSqlDatabase* m_database = nullptr;
    TransactionMode m_mode = OwnTransactions;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    // The pairs this writer deleted in the caller's transaction and did not write again since.
    QSet<std::pair<QUuid, QUuid>> m_deletedPairs;
};
