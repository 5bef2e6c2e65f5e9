#pragma once

#include "sqlitedcdocument.h"

class DcDocAsset;

// The record handler of table `BmDoc_Asset`.
class SQLiteDcDocAsset : public SQLiteDcDocument
{
public:
    explicit SQLiteDcDocAsset(StorageManagerSQLite* storage);

protected:
    QString insertText() const override;
    QString selectByUuidText() const override;
    QString selectAllText() const override;
    QString updateText() const override;
    QString removeText() const override;
    DcDocument* createDocument(const SQLiteRow& row) override;
    void bindOwnColumns(QSqlQuery& query, const DcDocument* document) const override;
    void readOwnColumns(const SQLiteRow& row, DcDocument* document) const override;

public:
    // The file is moved into place first; a file that cannot be moved keeps the row from being written.
    bool insert(DcDocument* document) override;
    // As insert; a removed document's file is deleted after its row was written.
    bool update(DcDocument* document) override;
    // Deletes the row and the file; true only when both went.
    bool remove(DcDocument* document) override;

private:
    // Moves the asset's waiting file into place; a file that found no room on the disk is told to
    // the storage, whose commit then names the full disk.
    bool commitFileOf(DcDocAsset* asset) const;
};
