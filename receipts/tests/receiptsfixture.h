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

// A one-page PDF protected by a password (the standard security handler): no reader may take it.
inline QByteArray encryptedPdf()
{
    return QByteArray("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                      "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                      "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]>>endobj\n"
                      "4 0 obj<</Filter/Standard/V 1/R 2/O<0102030405060708090a0b0c0d0e0f"
                      "101112131415161718191a1b1c1d1e1f20>/U<0102030405060708090a0b0c0d0e0f"
                      "101112131415161718191a1b1c1d1e1f20>/P -4>>endobj\n"
                      "trailer<</Root 1 0 R/Encrypt 4 0 R/ID[<01><01>]/Size 5>>\n%%EOF\n");
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

using ::whenModal;

} // namespace ReceiptsFixture
