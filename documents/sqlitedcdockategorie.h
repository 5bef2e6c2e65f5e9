/*
 * Declares a handler for a table without columns of its own, which is why it overrides neither
 * bindOwnColumns nor readOwnColumns.
 */
#pragma once

#include "sqlitedcdocument.h"

// The record handler of table `BmDoc_Kategorie`.
class SQLiteDcDocKategorie : public SQLiteDcDocument
{
public:
    explicit SQLiteDcDocKategorie(StorageManagerSQLite* storage);

protected:
    QString insertText() const override;
    QString selectByUuidText() const override;
    QString selectAllText() const override;
    QString updateText() const override;
    QString removeText() const override;
    DcDocument* createDocument(const SQLiteRow& row) override;
};
