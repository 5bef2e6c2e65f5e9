/*
 * Supplies the SQL for `BmDoc_Label`, whose rows differ by docType rather than by own columns.
 * That type decides which object the storage creates in selectAll, and selectByUuid passes it to
 * an existing label through prepareRead.
 */
#include "sqlitedcdoclabel.h"

#include "dcdoclabel.h"
#include "sqliterow.h"
#include "storagemanagersqlite.h"

SQLiteDcDocLabel::SQLiteDcDocLabel(StorageManagerSQLite* storage)
    : SQLiteDcDocument(storage, 999)
{ }

QString SQLiteDcDocLabel::insertText() const
{
    return QStringLiteral("INSERT INTO `BmDoc_Label`  VALUES ( NULL,##DocInstanceColums## ); ");
}

QString SQLiteDcDocLabel::selectByUuidText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Label` WHERE uuid=:uuid;");
}

QString SQLiteDcDocLabel::selectAllText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Label`");
}

QString SQLiteDcDocLabel::updateText() const
{
    return QStringLiteral("UPDATE `BmDoc_Label` SET ##DocInstanceColums## WHERE uuid=:uuid ");
}

QString SQLiteDcDocLabel::removeText() const
{
    return QStringLiteral("DELETE FROM `BmDoc_Label` WHERE uuid=:uuid;");
}

DcDocument* SQLiteDcDocLabel::createDocument(const SQLiteRow& row)
{
    // When the storage returns null for a type, selectAll leaves that row out of its result.
    return storage()->createLabel(row.value(QStringLiteral("docType")).toInt());
}

// Needed because readDocumentColumns does not restore docType: without this, a label read by uuid
// would keep the type it had before.
void SQLiteDcDocLabel::prepareRead(const SQLiteRow& row, DcDocument* document) const
{
    auto* label = qobject_cast<DcDocLabel*>(document);
    if (label)
        label->setDocType(row.value(QStringLiteral("docType")).toInt());
}
