#pragma once

#include "sqlitecrud.h"

#include <QSqlQuery>

#include <map>
#include <memory>

class SQLiteRow;
class StorageManagerSQLite;

// The record handler of one document table. The statements come from the subclass; the twelve columns
// that every document table begins with are bound and read here. Every value goes through a bound
// placeholder.
class SQLiteDcDocument : public SQLiteCRUD
{
public:
    SQLiteDcDocument(StorageManagerSQLite* storage, int docType);

    bool insert(DcDocument* document) override;
    bool selectByUuid(DcDocument* document, const QString& uuid) override;
    QList<DcDocument*> selectAll() override;
    // As selectAll; upperCaseUuids tells whether a row's uuid may be stored in upper case (also when
    // the table could not be read to its end).
    QList<DcDocument*> selectAll(bool* upperCaseUuids);
    bool update(DcDocument* document) override;
    bool remove(DcDocument* document) override;

    int docType() const { return m_docType; }
    // Drops the statements prepared so far; the storage calls it before its connection closes.
    void releaseStatements();

    // The statement with the common columns put in place of "##DocInstanceColums##".
    static QString insertStatement(const QString& statement);
    static QString updateStatement(const QString& statement);
    // Binds the common placeholders from the document.
    static void bindDocumentColumns(QSqlQuery& query, const DcDocument* document);
    // Reads the common columns of the query's current row into the document. The setters that report
    // a change run first, so that the stored modification time and needUpSync win.
    static void readDocumentColumns(const SQLiteRow& row, DcDocument* document);

protected:
    virtual QString insertText() const = 0;
    virtual QString selectByUuidText() const = 0;
    virtual QString selectAllText() const = 0;
    virtual QString updateText() const = 0;
    virtual QString removeText() const = 0;
    // A new document for the current row; the caller owns it. Null refuses the row.
    virtual DcDocument* createDocument(const SQLiteRow& row) = 0;
    // The table's own columns.
    virtual void bindOwnColumns(QSqlQuery& /*query*/, const DcDocument* /*document*/) const { }
    virtual void readOwnColumns(const SQLiteRow& /*row*/, DcDocument* /*document*/) const { }
    // Called with the current row before a select by uuid reads it.
    virtual void prepareRead(const SQLiteRow& /*row*/, DcDocument* /*document*/) const { }
    // Insert or update of the prepared statement with all placeholders bound. An update that changes
    // no row has not written the document and fails.
    bool write(DcDocument* document, const QString& statement, bool isUpdate);
    // The statement, prepared on first use and kept; null when it cannot be prepared.
    QSqlQuery* prepared(const QString& statement);

    StorageManagerSQLite* storage() const { return m_storage; }

private:
    StorageManagerSQLite* m_storage = nullptr;
    int m_docType = 0;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
};
