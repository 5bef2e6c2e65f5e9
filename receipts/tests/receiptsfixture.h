#pragma once

#include "belegmanager.h"
#include "dcdocbeleg.h"
#include "dcdocmanager.h"
#include "dcdocument.h"
#include "modaldialog.h"
#include "receiptdocuments.h"
#include "receiptstestenvironment.h"
#include "storagemanagersqlite.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// Helpers of the receipt-manager widget tests: fixture files. The core, its documents and the database
// read back with plain SQL come from receiptdocuments.h, the modal-window watcher from modaldialog.h
// (both in testsupport).
namespace ReceiptsFixture {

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

using ::whenModal;

} // namespace ReceiptsFixture
