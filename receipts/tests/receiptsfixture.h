#pragma once

#include "belegmanager.h"
#include "dcdocbeleg.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "modaldialog.h"
#include "receiptstestenvironment.h"
#include "storagemanagersqlite.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Helpers of the receipt-manager widget tests: a core on a real database in a sandbox folder,
// documents made through it, fixture files and the database read back with plain SQL; modal
// dialogs are answered through whenModal (modaldialog.h).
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

inline DcDocument* byName(BelegManager& core, const QString& name)
{
    for (DcDocument* document : core.docManager()->documents()) {
        if (document->name() == name && document->deleteState() == 0)
            return document;
    }
    return nullptr;
}

inline bool writeImage(const QString& path, QSize size = QSize(60, 40), const char* format = nullptr)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(200, 120, 40));
    QDir().mkpath(QFileInfo(path).absolutePath());
    return image.save(path, format);
}

inline bool writePdf(const QString& path, int pages)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        painter.drawText(100, 100, QStringLiteral("Seite %1").arg(page + 1));
    }
    return painter.end();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One value of the database, read with plain SQL on its own connection.
inline QVariant sqlValue(const QString& databaseFile, const QString& sql)
{
    QVariant result;
    const QString name = QStringLiteral("fixture-%1").arg(quintptr(&result));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                result = query.value(0);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

inline QStringList sqlColumn(const QString& databaseFile, const QString& sql)
{
    QStringList result;
    const QString name = QStringLiteral("fixture-col-%1").arg(quintptr(&result));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql)) {
                while (query.next())
                    result.append(query.value(0).toString());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

using ::whenModal;

} // namespace ReceiptsFixture
