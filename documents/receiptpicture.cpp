#include "receiptpicture.h"

#include <QImageReader>

#include <algorithm>

void ReceiptPicture::allowLargePictures()
{
    // The limit is one number for the whole process; it is set once, before the first large read.
    static const bool raised = [] {
        if (QImageReader::allocationLimit() < largestMegabytes)
            QImageReader::setAllocationLimit(largestMegabytes);
        return true;
    }();
    Q_UNUSED(raised);
}

qint64 ReceiptPicture::bytesNeeded(QSize size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0)
        return -1;
    // Qt's reader counts at least 32 bits a pixel, the depth a picture is drawn at.
    const qint64 depth = std::max(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    return bytesPerLine * size.height();
}

bool ReceiptPicture::isTooLarge(QImageReader& reader)
{
    const qint64 bytes = bytesNeeded(reader.size(), reader.imageFormat());
    return bytes > qint64(largestMegabytes) * 1024 * 1024;
}

QString ReceiptPicture::tooLargeText(const QString& fileName, QImageReader& reader)
{
    const QSize size = reader.size();
    const qint64 megabytes = (bytesNeeded(size, reader.imageFormat()) + 1048575) / 1048576;
    return QStringLiteral("Die Datei \"%1\" enthält ein Bild von %2 × %3 Bildpunkten; das ist zu groß (es bräuchte "
                          "%4 MB Arbeitsspeicher, möglich sind höchstens %5 MB).")
        .arg(fileName)
        .arg(size.width())
        .arg(size.height())
        .arg(megabytes)
        .arg(largestMegabytes);
}
