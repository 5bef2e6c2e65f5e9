#include "receiptpicture.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Sizes beyond any memory end here, so that a few of them still add up without overflow.
constexpr qint64 beyondAnyMemory = std::numeric_limits<qint64>::max() / 16;

qint64 addBytes(qint64 left, qint64 right)
{
    return std::min(beyondAnyMemory, left + right);
}

// The logical screen of a GIF file (every frame is decoded onto a picture of that size); invalid
// where the file is no GIF.
QSize gifScreen(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(10);
    if (head.size() < 10 || !head.startsWith("GIF8"))
        return {};
    const auto word = [&head](int at) { return int(uchar(head.at(at))) | int(uchar(head.at(at + 1))) << 8; };
    return QSize(word(6), word(8));
}

// The size a JPEG of size is decoded at when asked for scaled: its decoder shrinks by 2, 4 or 8
// while it decodes, as far as the asked size allows, and scales the rest afterwards.
QSize jpegDecodeSize(QSize size, QSize scaled)
{
    const int ratio
        = std::min(size.width() / std::max(1, scaled.width()), size.height() / std::max(1, scaled.height()));
    const int shrink = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
    return QSize((size.width() + shrink - 1) / shrink, (size.height() + shrink - 1) / shrink);
}

QString megabytesText(qint64 bytes)
{
    return QLocale(QLocale::German).toString((bytes + 1048575) / 1048576);
}

} // namespace

ReceiptPicture::ReceiptPicture(const QString& path, Road road, QSize drawnSize)
    : m_path(path)
    , m_road(road)
    , m_drawnSize(drawnSize)
{
    judge();
}

ReceiptPicture::~ReceiptPicture() = default;

qint64 ReceiptPicture::bytesNeeded(QSize size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0)
        return -1;
    // Qt's reader counts at least 32 bits a pixel, the depth a picture is drawn at.
    const qint64 depth = std::max(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    // At most 2^31 * 128 bits: the line fits.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    if (bytesPerLine > beyondAnyMemory / size.height())
        return beyondAnyMemory;
    return bytesPerLine * size.height();
}

qint64 ReceiptPicture::roadBytes(Road road, qint64 decodedBytes, QSize size, QSize drawnSize)
{
    const qint64 decoded = std::max<qint64>(0, decodedBytes);
    const qint64 drawn = std::max<qint64>(0, bytesNeeded(drawnSize, QImage::Format_ARGB32));
    switch (road) {
    case Road::Import: {
        // The pixmap's copy at 32 bits where the decoded format is another, and the PDF's copy of the
        // pixels while they are compressed.
        const qint64 page = std::max<qint64>(0, bytesNeeded(size, QImage::Format_ARGB32));
        return addBytes(decoded, addBytes(page, page));
    }
    case Road::Preview:
        // The picture scaled to the preview and the canvas it is centred on.
        return addBytes(decoded, addBytes(drawn, drawn));
    case Road::Print:
        // Scaled to the page, turned, scaled again.
        return addBytes(decoded, addBytes(drawn, addBytes(drawn, drawn)));
    }
    return decoded;
}

QSize ReceiptPicture::pictureSize(QImageReader& reader) const
{
    QSize size = reader.size();
    if (!size.isValid() && size.width() == -1 && size.height() == -1)
        return m_screen.isValid() ? m_screen : QSize();
    // A BMP stored top-down tells a negative height.
    size = QSize(std::abs(size.width()), std::abs(size.height()));
    if (m_screen.isValid())
        size = size.expandedTo(m_screen);
    return size;
}

QSize ReceiptPicture::decodeSize(QSize size) const
{
    if (!size.isValid() || size.isEmpty() || !m_drawnSize.isValid() || m_drawnSize.isEmpty())
        return {};
    const bool scalable = m_format == "svg" || m_format == "svgz";
    if (m_road == Road::Preview && (scalable || m_format == "jpeg" || m_format == "jpg")) {
        const QSize fitted = size.scaled(m_drawnSize, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        return fitted.width() < size.width() ? fitted : QSize();
    }
    if (m_road == Road::Print && scalable) {
        // The page may be turned to take the picture; the larger fit of both ways is drawn.
        const QSize upright = size.scaled(m_drawnSize, Qt::KeepAspectRatio);
        const QSize turned = size.scaled(m_drawnSize.transposed(), Qt::KeepAspectRatio);
        const QSize fitted = (upright.width() >= turned.width() ? upright : turned).expandedTo(QSize(1, 1));
        return fitted.width() < size.width() ? fitted : QSize();
    }
    return {};
}

void ReceiptPicture::judge()
{
    QImageReader reader(m_path);
    m_readable = reader.canRead();
    if (!m_readable)
        return;
    // Asked first: Qt's TIFF reader counts one page once the picture's format was asked for.
    m_count = std::max(1, reader.imageCount());
    m_format = reader.format();
    m_imageFormat = reader.imageFormat();
    if (m_format == "gif")
        m_screen = gifScreen(m_path);
    QSize size = pictureSize(reader);
    QSize largest;
    qint64 total = 0;
    for (int index = 0; index < m_count; ++index) {
        // A GIF's frames all take its screen; other files tell each picture's size, or keep the last.
        if (index > 0 && m_screen.isValid()) {
            total = addBytes(total, qint64(m_count - index) * std::max<qint64>(0, bytesNeeded(size, m_imageFormat)));
            break;
        }
        if (index > 0 && reader.jumpToImage(index))
            size = pictureSize(reader);
        if (!size.isValid() || size.isEmpty())
            continue;
        const qint64 bytes = bytesNeeded(size, m_imageFormat);
        if (qint64(size.width()) * size.height() > largestPixels || bytes > qint64(largestMegabytes) * 1048576) {
            m_tooLargeText = tooLargeText(size, bytes, 1);
            return;
        }
        if (!largest.isValid() || qint64(size.width()) * size.height() > qint64(largest.width()) * largest.height())
            largest = size;
        total = addBytes(total, bytes);
    }
    if (total > qint64(largestMegabytes) * 1048576)
        m_tooLargeText = tooLargeText(largest, total, m_count);
}

QString ReceiptPicture::tooLargeText(QSize size, qint64 bytes, int count) const
{
    const QString fileName = QFileInfo(m_path).fileName();
    const QString limit = QLocale(QLocale::German).toString(largestMegabytes);
    if (count > 1)
        return QStringLiteral("Die Datei \"%1\" enthält %2 Bilder von bis zu %3 × %4 Bildpunkten; das ist zu groß "
                              "(zusammen bräuchten sie %5 MB Arbeitsspeicher, möglich sind höchstens %6 MB).")
            .arg(fileName, QLocale(QLocale::German).toString(count))
            .arg(size.width())
            .arg(size.height())
            .arg(megabytesText(bytes), limit);
    const QString text = QStringLiteral("Die Datei \"%1\" enthält ein Bild von %2 × %3 Bildpunkten; das ist zu groß ")
                             .arg(fileName)
                             .arg(size.width())
                             .arg(size.height());
    if (qint64(size.width()) * size.height() > largestPixels)
        return text
            + QStringLiteral("(möglich sind höchstens %1 Millionen Bildpunkte, so viele wie eine A3-Seite mit 600 dpi "
                             "hat).")
                  .arg(largestPixels / 1'000'000);
    return text
        + QStringLiteral("(es bräuchte %1 MB Arbeitsspeicher, möglich sind höchstens %2 MB).")
              .arg(megabytesText(bytes), limit);
}

QImage ReceiptPicture::read(int index)
{
    if (!m_readable || isTooLarge() || index < 0 || index >= m_count)
        return {};
    // The share of the picture read before is given back first: the road is done with it.
    m_share = PictureBudget::Share();
    if (!m_reader || index < m_next) {
        m_reader = std::make_unique<QImageReader>(m_path);
        m_next = 0;
    }
    // A TIFF's reader stays on its page until told to jump; a reader that cannot jump (a GIF) goes on
    // to the next picture by itself and reads its way there, each picture passed taking its share.
    const bool jumped = m_count > 1 && m_reader->jumpToImage(index);
    if (!jumped && index > m_next) {
        while (m_next < index) {
            if (read(m_next).isNull() && isTooLarge())
                return {};
            m_share = PictureBudget::Share();
        }
    }
    const QSize size = pictureSize(*m_reader);
    const QImage::Format format = m_reader->imageFormat();
    const QSize scaled = decodeSize(size);
    qint64 decoded = bytesNeeded(size, format);
    if (scaled.isValid()) {
        m_reader->setScaledSize(scaled);
        decoded = m_format == "svg" || m_format == "svgz" ? bytesNeeded(scaled, QImage::Format_ARGB32)
                                                          : bytesNeeded(jpegDecodeSize(size, scaled), format);
    }
    // Unknown sizes are decoded under Qt's own limit.
    if (decoded < 0)
        decoded = 0;
    m_share = PictureBudget::take(roadBytes(m_road, decoded, size, m_drawnSize), decoded);
    QImage image = m_reader->read();
    m_next = index + 1;
    if (image.isNull()) {
        // Qt's reader refuses a picture beyond its limit: told as too large, not as no picture.
        const QSize known = pictureSize(*m_reader);
        const qint64 bytes = bytesNeeded(known, m_reader->imageFormat());
        if (bytes > qint64(QImageReader::allocationLimit()) * 1048576)
            m_tooLargeText = tooLargeText(known, bytes, 1);
    }
    return image;
}
