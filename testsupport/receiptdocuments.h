#pragma once

#include "belegmanager.h"
#include "dcdocbeleg.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "sqlitefile.h"
#include "storagemanagersqlite.h"

#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// For tests that link the receipt manager (its tests and the hub's): a core on a real database in a
// folder, documents made through it and values of the database read with plain SQL. Header only:
// the test support library itself links no part of the receipt manager.
namespace ReceiptsFixture {

inline std::unique_ptr<BelegManager> openCore(const QString& folder)
{
    QDir().mkpath(folder);
    auto core = std::make_unique<BelegManager>();
    int code = -1;
    StorageManagerSQLite* storage = BelegManager::createStorage(folder, code);
    if (!storage || core->openDatabase(storage) != 0)
        return nullptr;
    return core;
}

inline DcDocBeleg* addReceipt(BelegManager& core, const QString& name, double amount = 0.0, QDate date = QDate())
{
    auto* receipt = static_cast<DcDocBeleg*>(core.docManager()->createDocument(DcDocument::DocTypeBeleg));
    receipt->initNew();
    receipt->setName(name);
    receipt->setAmount(amount);
    receipt->setBelegDate(date);
    core.docManager()->addDocument(receipt);
    return receipt;
}

inline DcDocument* addDocument(BelegManager& core, int docType, const QString& name)
{
    DcDocument* document = core.docManager()->createDocument(docType);
    document->initNew();
    document->setName(name);
    core.docManager()->addDocument(document);
    return document;
}

// One value of the database, read with plain SQL on its own connection.
inline QVariant sqlValue(const QString& databaseFile, const QString& sql)
{
    return readSqliteFile(databaseFile, [&sql](const QSqlDatabase& database) {
        QSqlQuery query(database);
        return query.exec(sql) && query.next() ? query.value(0) : QVariant();
    });
}

// The first column of every row, read the same way.
inline QStringList sqlColumn(const QString& databaseFile, const QString& sql)
{
    return readSqliteFile(databaseFile, [&sql](const QSqlDatabase& database) {
        QStringList column;
        QSqlQuery query(database);
        if (query.exec(sql)) {
            while (query.next())
                column.append(query.value(0).toString());
        }
        return column;
    });
}

} // namespace ReceiptsFixture
