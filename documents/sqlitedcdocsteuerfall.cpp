/*
 * Maps DcDocSteuerfall objects to rows of `BmDoc_Steuerfall`. The base class handles the shared
 * columns and runs the statements, calling the hooks here for steuerart, steuerjahr and filePath.
 * Each of these names appears in the insert text, the update text and both hooks, which have to
 * change together.
 */
#include "sqlitedcdocsteuerfall.h"

#include "dcdocsteuerfall.h"
#include "sqliterow.h"

SQLiteDcDocSteuerfall::SQLiteDcDocSteuerfall(StorageManagerSQLite* storage)
    : SQLiteDcDocument(storage, 7)
{ }

QString SQLiteDcDocSteuerfall::insertText() const
{
    // Position decides which column a value lands in: NULL, eleven shared values, then these
    // three, fifteen in all.
    return QStringLiteral(
        "INSERT INTO `BmDoc_Steuerfall` VALUES ( NULL,##DocInstanceColums##,:steuerart,:steuerjahr,:filePath ); ");
}

QString SQLiteDcDocSteuerfall::selectByUuidText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Steuerfall` WHERE uuid=:uuid;");
}

QString SQLiteDcDocSteuerfall::selectAllText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Steuerfall`");
}

QString SQLiteDcDocSteuerfall::updateText() const
{
    return QStringLiteral(
        "UPDATE `BmDoc_Steuerfall` SET "
        "##DocInstanceColums##,steuerart=:steuerart,steuerjahr=:steuerjahr,filePath=:filePath WHERE uuid=:uuid ");
}

QString SQLiteDcDocSteuerfall::removeText() const
{
    return QStringLiteral("DELETE FROM `BmDoc_Steuerfall` WHERE uuid=:uuid;");
}

DcDocument* SQLiteDcDocSteuerfall::createDocument(const SQLiteRow& /*row*/)
{
    return new DcDocSteuerfall;
}

void SQLiteDcDocSteuerfall::bindOwnColumns(QSqlQuery& query, const DcDocument* document) const
{
    // The cast gives null for a document of another class, whose own columns then stay unbound.
    const auto* steuerfall = qobject_cast<const DcDocSteuerfall*>(document);
    if (!steuerfall)
        return;
    query.bindValue(QStringLiteral(":steuerart"), steuerfall->steuerart());
    query.bindValue(QStringLiteral(":steuerjahr"), steuerfall->steuerjahr());
    query.bindValue(QStringLiteral(":filePath"), steuerfall->filePath());
}

void SQLiteDcDocSteuerfall::readOwnColumns(const SQLiteRow& row, DcDocument* document) const
{
    auto* steuerfall = qobject_cast<DcDocSteuerfall*>(document);
    if (!steuerfall)
        return;
    // All three are taken as text, steuerjahr included; a null column reads as an empty string.
    steuerfall->setSteuerart(row.value(QStringLiteral("steuerart")).toString());
    steuerfall->setSteuerjahr(row.value(QStringLiteral("steuerjahr")).toString());
    steuerfall->setFilePath(row.value(QStringLiteral("filePath")).toString());
}
