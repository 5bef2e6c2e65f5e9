/*
 * Maps DcDocBeleg objects to rows of `BmDoc_Beleg`. The base class fills the shared columns and
 * runs the statements; the two column hooks here carry the six own columns between object and row.
 * A new own column has to be added to the insert text, the update text and both hooks alike.
 */
#include "sqlitedcdocbeleg.h"

#include "dcdocbeleg.h"
#include "sqliterow.h"

SQLiteDcDocBeleg::SQLiteDcDocBeleg(StorageManagerSQLite* storage)
    : SQLiteDcDocument(storage, 3)
{ }

QString SQLiteDcDocBeleg::insertText() const
{
    // There is no column list, so position decides: NULL, eleven shared values, then these six,
    // eighteen in all.
    return QStringLiteral("INSERT INTO `BmDoc_Beleg` VALUES ( "
                          "NULL,##DocInstanceColums##,:number,:amount,:netto,:vat,:comment,:belegDate ); ");
}

QString SQLiteDcDocBeleg::selectByUuidText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Beleg` WHERE uuid=:uuid;");
}

QString SQLiteDcDocBeleg::selectAllText() const
{
    return QStringLiteral("SELECT * FROM `BmDoc_Beleg`");
}

QString SQLiteDcDocBeleg::updateText() const
{
    // The uuid is only searched for, not set; bindDocumentColumns binds :uuid for the WHERE
    // clause.
    return QStringLiteral("UPDATE `BmDoc_Beleg` SET "
                          "##DocInstanceColums##,number=:number,amount=:amount,netto=:netto,vat=:vat,comment=:comment,"
                          "belegDate=:belegDate WHERE uuid=:uuid ");
}

QString SQLiteDcDocBeleg::removeText() const
{
    return QStringLiteral("DELETE FROM `BmDoc_Beleg` WHERE uuid=:uuid;");
}

DcDocument* SQLiteDcDocBeleg::createDocument(const SQLiteRow& /*row*/)
{
    return new DcDocBeleg;
}

void SQLiteDcDocBeleg::bindOwnColumns(QSqlQuery& query, const DcDocument* document) const
{
    const auto* beleg = qobject_cast<const DcDocBeleg*>(document);
    if (!beleg)
        return;
    query.bindValue(QStringLiteral(":number"), beleg->number());
    query.bindValue(QStringLiteral(":amount"), beleg->amount());
    query.bindValue(QStringLiteral(":netto"), beleg->netto());
    query.bindValue(QStringLiteral(":vat"), beleg->vat());
    query.bindValue(QStringLiteral(":comment"), beleg->comment());
    // An invalid date is stored as a null of string type, not as an empty text, and readOwnColumns
    // turns that null back into an invalid QDate. A valid one is stored as ISO text, for example
    // 2024-03-05.
    const QDate date = beleg->belegDate();
    query.bindValue(QStringLiteral(":belegDate"),
        date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant(QMetaType::fromType<QString>()));
}

void SQLiteDcDocBeleg::readOwnColumns(const SQLiteRow& row, DcDocument* document) const
{
    auto* beleg = qobject_cast<DcDocBeleg*>(document);
    if (!beleg)
        return;
    beleg->setNumber(row.text(QStringLiteral("number")));
    // A null number converts to 0, so a missing amount cannot be told from a stored zero after
    // reading.
    beleg->setAmount(row.value(QStringLiteral("amount")).toDouble());
    beleg->setNetto(row.value(QStringLiteral("netto")).toBool());
    beleg->setVat(row.value(QStringLiteral("vat")).toDouble());
    beleg->setComment(row.text(QStringLiteral("comment")));
    const QVariant date = row.value(QStringLiteral("belegDate"));
    beleg->setBelegDate(date.isNull() ? QDate() : SQLiteRow::isoDate(date.toString()));
}
