/*
 * Stores assets as rows of `BmDoc_Asset` and keeps each asset's file in step with its row. The
 * base class runs the statements given here and calls the column hooks; insert, update and remove
 * wrap it with the file work. Writing puts the file in place before the row, while deleting takes
 * the row first and the file after. The storage creates the objects, is told when a file lacked
 * room, and may take over the removal of a file.
 */
#include "sqlitedcdocasset.h"

#include "dcdocasset.h"
#include "sqliterow.h"
#include "storagemanagersqlite.h"

SQLiteDcDocAsset::SQLiteDcDocAsset(StorageManagerSQLite* storage)
    : SQLiteDcDocument(storage, 4)
{ }

QString SQLiteDcDocAsset::insertText() const
{
    // Values are matched to columns by position: NULL, the eleven shared ones, then these four,
    // sixteen in all. Their order must stay that of the table.
    return QStringLiteral("INSERT INTO `BmDoc_Asset` VALUES ( "
                          "NULL,##DocInstanceColums##,:targetDocType,:ocrState,:internalPath,:fileSyncState ); ");
}

QString SQLiteDcDocAsset::selectByUuidText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Asset` WHERE uuid=:uuid;");
}

QString SQLiteDcDocAsset::selectAllText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Asset`");
}

QString SQLiteDcDocAsset::updateText() const
{
    return QStringLiteral("UPDATE `BmDoc_Asset` SET "
                          "##DocInstanceColums##,targetDocType=:targetDocType,ocrState=:ocrState,internalPath=:"
                          "internalPath,fileSyncState=:fileSyncState WHERE uuid=:uuid ");
}

QString SQLiteDcDocAsset::removeText() const
{
    return QStringLiteral("DELETE FROM `BmDoc_Asset` WHERE uuid=:uuid;");
}

DcDocument* SQLiteDcDocAsset::createDocument(const SQLiteRow& row)
{
    // The target type is handed over here because readOwnColumns does not restore it.
    return storage()->createAsset(row.value(QStringLiteral("targetDocType")).toInt());
}

void SQLiteDcDocAsset::bindOwnColumns(QSqlQuery& query, const DcDocument* document) const
{
    // A document of another class gives null here, and none of the own columns is bound.
    const auto* asset = qobject_cast<const DcDocAsset*>(document);
    if (!asset)
        return;
    query.bindValue(QStringLiteral(":targetDocType"), asset->targetDocType());
    query.bindValue(QStringLiteral(":ocrState"), asset->ocrState());
    query.bindValue(QStringLiteral(":internalPath"), asset->internalPath());
    query.bindValue(QStringLiteral(":fileSyncState"), asset->fileSyncState());
}

void SQLiteDcDocAsset::readOwnColumns(const SQLiteRow& row, DcDocument* document) const
{
    auto* asset = qobject_cast<DcDocAsset*>(document);
    if (!asset)
        return;
    asset->setOcrState(row.value(QStringLiteral("ocrState")).toInt());
    asset->setInternalPath(row.value(QStringLiteral("internalPath")).toString());
    asset->setFileSyncState(row.value(QStringLiteral("fileSyncState")).toInt());
}

bool SQLiteDcDocAsset::commitFileOf(DcDocAsset* asset) const
{
    // Null stands for a document that is no asset: insert and update then stop before a row is
    // touched.
    if (!asset)
        return false;
    if (asset->commitFile())
        return true;
    if (asset->fileLackedRoom())
        storage()->noteFileLackedRoom();
    return false;
}

bool SQLiteDcDocAsset::insert(DcDocument* document)
{
    auto* asset = qobject_cast<DcDocAsset*>(document);
    if (!commitFileOf(asset))
        return false;
    return SQLiteDcDocument::insert(document);
}

bool SQLiteDcDocAsset::update(DcDocument* document)
{
    auto* asset = qobject_cast<DcDocAsset*>(document);
    if (!commitFileOf(asset))
        return false;
    const bool written = SQLiteDcDocument::update(document);
    // The file goes only after the row was written as deleted, and only when the storage does not
    // take the removal over. A failed removal does not change the result, which speaks for the
    // row.
    if (written && asset->deleteState() != DcDocument::Live && !storage()->deferFileRemoval(asset))
        asset->removeFile();
    return written;
}

bool SQLiteDcDocAsset::remove(DcDocument* document)
{
    auto* asset = qobject_cast<DcDocAsset*>(document);
    if (!asset)
        return false;
    // The row goes first: if that fails, the file stays, so the remaining row still has it.
    const bool deleted = SQLiteDcDocument::remove(document);
    if (!deleted)
        return false;
    if (storage()->deferFileRemoval(asset))
        return true;
    return asset->removeFile();
}
