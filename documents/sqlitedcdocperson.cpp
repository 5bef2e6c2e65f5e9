/*
 * Supplies the SQL and the object for rows of `BmDoc_Person`, which hold the shared document
 * columns alone; binding, running and reading are left to the base class.
 */
#include "sqlitedcdocperson.h"

#include "dcdocperson.h"

SQLiteDcDocPerson::SQLiteDcDocPerson(StorageManagerSQLite* storage)
    : SQLiteDcDocument(storage, 2)
{ }

QString SQLiteDcDocPerson::insertText() const
{
    return QStringLiteral("INSERT INTO `BmDoc_Person` VALUES ( NULL,##DocInstanceColums## ); ");
}

QString SQLiteDcDocPerson::selectByUuidText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Person` WHERE uuid=:uuid;");
}

QString SQLiteDcDocPerson::selectAllText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Person`");
}

QString SQLiteDcDocPerson::updateText() const
{
    // The placeholder becomes ten assignments; the uuid is not among them, as it finds the row.
    return QStringLiteral("UPDATE `BmDoc_Person` SET ##DocInstanceColums## WHERE uuid=:uuid ");
}

QString SQLiteDcDocPerson::removeText() const
{
    return QStringLiteral("DELETE FROM `BmDoc_Person` WHERE uuid=:uuid;");
}

DcDocument* SQLiteDcDocPerson::createDocument(const SQLiteRow& /*row*/)
{
    return new DcDocPerson;
}
