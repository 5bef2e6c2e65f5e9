#pragma once

#include "sqlitedcdocument.h"

// The record handler of table `BmDoc_Label`.
class SQLiteDcDocLabel : public SQLiteDcDocument
{
public:
    explicit SQLiteDcDocLabel(StorageManagerSQLite* storage);

protected:
    QString insertText() const override;
    QString selectByUuidText() const override;
    QString selectAllText() const override;
    QString updateText() const override;
    QString removeText() const override;
    DcDocument* createDocument(const SQLiteRow& row) override;
    // The label takes the row's docType before it is read.
    void prepareRead(const SQLiteRow& row, DcDocument* document) const override;
};
