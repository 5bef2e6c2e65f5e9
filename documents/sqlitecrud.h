#pragma once

#include <QList>
#include <QString>

class DcDocument;

// Turns documents of one table into rows and rows into documents. Every operation reports failure
// only through its result.
class SQLiteCRUD
{
public:
    SQLiteCRUD() = default;
    SQLiteCRUD(const SQLiteCRUD&) = delete;
    SQLiteCRUD& operator=(const SQLiteCRUD&) = delete;
    virtual ~SQLiteCRUD();

    // Writes a new row for the document; true when the statement succeeded.
    virtual bool insert(DcDocument* document) = 0;
    // Reads the row of uuid (the document's own uuid when uuid is empty) into the document; false when
    // there is no such row.
    virtual bool selectByUuid(DcDocument* document, const QString& uuid) = 0;
    // A new document per row, in row order; the caller owns them. Empty when the statement failed.
    virtual QList<DcDocument*> selectAll() = 0;
    // Writes the document over its row; a missing row is no failure.
    virtual bool update(DcDocument* document) = 0;
    // Deletes the document's row.
    virtual bool remove(DcDocument* document) = 0;
};
