#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures as a scanner makes them, for the tests of the roads that read a receipt's file (import,
// preview, print). Header only, for tests that link Qt's GUI module.
namespace ScannedPicture {

// Pages scanned at 600 dpi, in pixels: A4 needs more memory than Qt's image reader allows by default
// (128 MiB), A3 more than twice that.
inline QSize a4At600Dpi()
{
    return QSize(4961, 7016);
}

inline QSize a3At600Dpi()
{
    return QSize(7016, 9921);
}

// The colour of the scanned paper; a colour scan, so that no reader takes it for grey.
inline QColor paper()
{
    return QColor(40, 110, 170);
}

// Writes a colour JPEG of that size, the page in paper(). Takes three bytes a pixel while it writes
// (209 MB for A3); the file is small.
inline bool writeJpeg(const QString& path, QSize size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage page(size, QImage::Format_RGB888);
    if (page.isNull())
        return false;
    page.fill(paper());
    return page.save(path, "JPG", 90);
}

// Writes a small JPEG whose header claims the given size, as a damaged or enormous scan would: a
// reader learns the size without decoding anything.
inline bool writeJpegClaiming(const QString& path, QSize size)
{
    QImage small(16, 16, QImage::Format_RGB888);
    small.fill(paper());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !small.save(&buffer, "JPG"))
        return false;
    // The frame header: marker FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype frame = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (frame < 0 || frame + 9 > bytes.size() || size.width() > 0xffff || size.height() > 0xffff)
        return false;
    bytes[frame + 5] = char(size.height() >> 8);
    bytes[frame + 6] = char(size.height() & 0xff);
    bytes[frame + 7] = char(size.width() >> 8);
    bytes[frame + 8] = char(size.width() & 0xff);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace ScannedPicture
