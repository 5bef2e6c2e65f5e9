/*
 * Declares a handler with three columns beyond the shared ones, hence the two column hooks; what
 * one binds, the other has to read back under the same name.
 */
#pragma once

#include "sqlitedcdocument.h"

// The record handler of table `BmDoc_Steuerfall`.
class SQLiteDcDocSteuerfall : public SQLiteDcDocument
{
public:
    explicit SQLiteDcDocSteuerfall(StorageManagerSQLite* storage);

protected:
    QString insertText() const override;
    QString selectByUuidText() const override;
    QString selectAllText() const override;
    QString updateText() const override;
    QString removeText() const override;
    DcDocument* createDocument(const SQLiteRow& row) override;
    void bindOwnColumns(QSqlQuery& query, const DcDocument* document) const override;
    void readOwnColumns(const SQLiteRow& row, DcDocument* document) const override;
};
