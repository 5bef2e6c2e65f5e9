/*
 * Supplies the SQL and the object for rows of `BmDoc_Kategorie`, whose values are the shared
 * document columns alone. The base class expands the placeholder, binds and runs the statements.
 */
#include "sqlitedcdockategorie.h"

#include "dcdockategorie.h"

SQLiteDcDocKategorie::SQLiteDcDocKategorie(StorageManagerSQLite* storage)
    : SQLiteDcDocument(storage, 1)
{ }

QString SQLiteDcDocKategorie::insertText() const
{
    // Expanded, this gives twelve values by position: NULL and the eleven shared ones.
    return QStringLiteral("INSERT INTO `BmDoc_Kategorie`  VALUES ( NULL,##DocInstanceColums## ); ");
}

QString SQLiteDcDocKategorie::selectByUuidText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Kategorie` WHERE uuid=:uuid;");
}

QString SQLiteDcDocKategorie::selectAllText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Kategorie`");
}

QString SQLiteDcDocKategorie::updateText() const
{
    return QStringLiteral("UPDATE `BmDoc_Kategorie` SET ##DocInstanceColums## WHERE uuid=:uuid ");
}

QString SQLiteDcDocKategorie::removeText() const
{
    return QStringLiteral("DELETE FROM `BmDoc_Kategorie` WHERE uuid=:uuid;");
}

DcDocument* SQLiteDcDocKategorie::createDocument(const SQLiteRow& /*row*/)
{
    // The object passes to selectAll, which fills it and hands it to its caller.
    return new DcDocKategorie;
}
