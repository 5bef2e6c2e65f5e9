#include "pictureheader.h"

#include "pdf.h"
#include "pdfplugincontract.h"
#include "picturereading.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSet>

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(pictureReading, "finora.documents.picture", QtInfoMsg)

namespace {

// Reads the file's bytes at an offset, little- or big-endian; 0 beyond its end.
class Bytes
{
public:
    Bytes(const uchar* data, qint64 length, bool bigEndian = false)
        : m_data(data)
        , m_length(length)
        , m_bigEndian(bigEndian)
    { }

    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at <= m_length - count; }
    quint64 number(qint64 at, int size) const
    {
        if (!has(at, size))
            return 0;
        quint64 value = 0;
        for (int index = 0; index < size; ++index) {
            const quint64 byte = m_data[at + index];
            value |= m_bigEndian ? byte << (8 * (size - 1 - index)) : byte << (8 * index);
        }
        return value;
    }
    uchar byte(qint64 at) const { return has(at, 1) ? m_data[at] : 0; }
    bool startsWith(qint64 at, QByteArrayView text) const
    {
        return has(at, text.size()) && std::equal(text.begin(), text.end(), m_data + at, [](char left, uchar right) {
            return uchar(left) == right;
        });
    }
    void setBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }

private:
    const uchar* m_data;
    qint64 m_length;
    bool m_bigEndian;
};

// Sides beyond what a picture can have are held at the largest, so that the size still says "too large".
QSize sides(quint64 width, quint64 height)
{
    constexpr quint64 largest = std::numeric_limits<int>::max();
    return QSize(int(std::min(width, largest)), int(std::min(height, largest)));
}

// The format Qt's reader decodes a picture of that many bits a pixel in, as far as its memory goes.
QImage::Format formatForBits(quint64 bits)
{
    if (bits > 64)
        return QImage::Format_RGBA32FPx4;
    if (bits > 32)
        return QImage::Format_RGBA64;
    return QImage::Format_ARGB32;
}

// Where the TIFF directory at offset leads on to (the next page's directory), 0 for the last; read
// from the directory's end as libtiff reads it, for a classic TIFF or a BigTIFF in the file's byte order.
quint64 nextTiffDirectory(const uchar* data, qint64 length, quint64 offset)
{
    Bytes bytes(data, length, data && length >= 2 && data[0] == 'M');
    const bool big = bytes.number(2, 2) == 43;
    const quint64 entries = bytes.number(qint64(offset), big ? 8 : 2);
    const quint64 entrySize = big ? 20 : 12;
    if (offset > quint64(length) || entries > quint64(length) / entrySize)
        return 0;
    return bytes.number(qint64(offset + (big ? 8 : 2) + entries * entrySize), big ? 8 : 4);
}

// The size of a PNG stored at offset (its IHDR), invalid where none is there.
QSize pngSize(const Bytes& bytes, qint64 at)
{
    if (!bytes.startsWith(at, "\x89PNG\r\n\x1a\n") || !bytes.startsWith(at + 12, "IHDR"))
        return {};
    Bytes big = bytes;
    big.setBigEndian(true);
    return sides(big.number(at + 16, 4), big.number(at + 20, 4));
}

int tiffMessage(TIFF*, void*, const char* module, const char* format, va_list arguments)
{
    if (pictureReading().isDebugEnabled()) {
        std::array<char, 512> text {};
        std::vsnprintf(text.data(), text.size(), format, arguments);
        qCDebug(pictureReading, "libtiff: %s: %s", module ? module : "", text.data());
    }
    // Handled: libtiff's process-wide handlers, which Qt's TIFF plug-in leaves to the terminal, stay silent.
    return 1;
}

// What libtiff meets while Qt's TIFF plug-in decodes a page, through libtiff's process-wide handlers:
// onto the same debug channel, never the terminal.
void tiffDecodeMessage(const char* module, const char* format, va_list arguments)
{
    if (!pictureReading().isDebugEnabled())
        return;
    std::array<char, 512> text {};
    std::vsnprintf(text.data(), text.size(), format, arguments);
    qCDebug(pictureReading, "libtiff: %s: %s", module ? module : "", text.data());
}

// A TIFF's bytes as libtiff reads them: from memory, mapped whole.
struct TiffBytes
{
    const uchar* data;
    qint64 length;
    qint64 at = 0;
};

tmsize_t readTiff(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* bytes = static_cast<TiffBytes*>(handle);
    const qint64 count = std::clamp<qint64>(bytes->length - bytes->at, 0, std::max<tmsize_t>(size, 0));
    if (count > 0)
        std::memcpy(buffer, bytes->data + bytes->at, size_t(count));
    bytes->at += count;
    return tmsize_t(count);
}

tmsize_t writeTiff(thandle_t, void*, tmsize_t)
{
    return -1;
}

toff_t seekTiff(thandle_t handle, toff_t offset, int whence)
{
    auto* bytes = static_cast<TiffBytes*>(handle);
    const qint64 base = whence == SEEK_CUR ? bytes->at : whence == SEEK_END ? bytes->length : 0;
    // libtiff passes a step back as a negative number in an unsigned one.
    const qint64 step = qint64(offset);
    if (step > std::numeric_limits<qint64>::max() - base || base + step < 0)
        return toff_t(-1);
    bytes->at = base + step;
    return toff_t(bytes->at);
}

int closeTiff(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return toff_t(static_cast<TiffBytes*>(handle)->length);
}

int mapTiff(thandle_t handle, void** base, toff_t* size)
{
    const auto* bytes = static_cast<TiffBytes*>(handle);
    if (!bytes->data)
        return 0;
    *base = const_cast<uchar*>(bytes->data);
    *size = toff_t(bytes->length);
    return 1;
}

void unmapTiff(thandle_t, void*, toff_t) { }

} // namespace

PictureHeader::PictureHeader(const QString& path, Scope scope, const QDeadlineTimer& look)
{
    QImageReader reader(path);
    PdfPluginContract::setLookDeadline(reader.device(), look);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const qint64 length = file.size();
    const uchar* data = length > 0 ? file.map(0, length) : nullptr;
    QByteArray read;
    if (!data && length > 0) {
        read = file.readAll();
        data = reinterpret_cast<const uchar*>(read.constData());
    }
    judge(reader, data, data ? length : 0, scope);
}

PictureHeader::PictureHeader(const QByteArray& bytes, Scope scope, const QDeadlineTimer& look)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PdfPluginContract::setLookDeadline(&buffer, look);
    QImageReader reader(&buffer);
    judge(reader, reinterpret_cast<const uchar*>(bytes.constData()), bytes.size(), scope);
}

QSize PictureHeader::size(int index) const
{
    return index >= 0 && index < m_sizes.size() ? m_sizes.at(index) : QSize();
}

QImage::Format PictureHeader::imageFormat(int index) const
{
    return index >= 0 && index < m_formats.size() ? m_formats.at(index) : QImage::Format_Invalid;
}

QSize PictureHeader::readerSize(QImageReader& reader)
{
    const QSize size = reader.size();
    if (size.width() == 0 || size.height() == 0 || (size.width() == -1 && size.height() == -1))
        return {};
    return sides(quint64(std::abs(qint64(size.width()))), quint64(std::abs(qint64(size.height()))));
}

qint64 PictureHeader::bytesNeeded(QSize size, QImage::Format format)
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

void PictureHeader::judge(QImageReader& reader, const uchar* data, qint64 length, Scope scope)
{
    // A PDF meets no plug-in but ours: its first bytes tell it before any plug-in looks at it, and a
    // file the reader still takes for a PDF is asked about as well.
    const bool startsAsPdf = PdfPluginContract::looksLikePdf(
        QByteArrayView(reinterpret_cast<const char*>(data), std::min<qint64>(length, 8)));
    if (startsAsPdf && refusedWithoutPlugin())
        return;
    if (!reader.canRead())
        return;
    m_format = reader.format();
    if (m_format == "pdf" && !startsAsPdf && refusedWithoutPlugin())
        return;
    m_readable = true;
    if (m_format == "gif")
        judgeGif(data, length);
    else if (m_format == "tif" || m_format == "tiff")
        judgeTiff(data, length);
    else if (m_format == "bmp" || m_format == "dib")
        judgeBmp(data, length);
    else if (m_format == "ico" || m_format == "cur")
        judgeIcon(data, length, scope);
    else if (m_format == "icns")
        m_truth = Truth::Untold;
    else
        judgeByReader(reader, scope);
    // A header that should tell a size and tells none is damaged; a PDF whose loading went beyond the
    // bounds was not read far enough to tell.
    if (m_format == "pdf")
        judgePdf(reader, scope);
    if (m_truth == Truth::Told && !size(0).isValid() && !m_sizes.isEmpty() && m_refusedPdfPage == 0)
        m_readable = false;
    m_count = std::max(1, m_count);
}

void PictureHeader::judgeGif(const uchar* data, qint64 length)
{
    const Bytes bytes(data, length);
    if (!bytes.startsWith(0, "GIF8") || !bytes.has(0, 13)) {
        m_sizes = { QSize() };
        return;
    }
    const QSize screen(int(bytes.number(6, 2)), int(bytes.number(8, 2)));
    const auto colourTable = [](uchar flags) { return (flags & 0x80) ? qint64(3) << ((flags & 7) + 1) : 0; };
    const auto skipBlocks = [&bytes](qint64 at) {
        while (bytes.has(at, 1)) {
            const int size = bytes.byte(at++);
            if (size == 0)
                break;
            at += size;
        }
        return at;
    };
    qint64 at = 13 + colourTable(bytes.byte(10));
    int frames = 0;
    QSize extent;
    while (bytes.has(at, 1)) {
        const uchar block = bytes.byte(at++);
        if (block == 0x21) {
            at = skipBlocks(at + 1);
        } else if (block == 0x2c && bytes.has(at, 9)) {
            // Only the first frame decides where the screen tells no side.
            if (frames++ == 0)
                extent = QSize(int(bytes.number(at, 2) + bytes.number(at + 4, 2)),
                    int(bytes.number(at + 2, 2) + bytes.number(at + 6, 2)));
            at = skipBlocks(at + 9 + colourTable(bytes.byte(at + 8)) + 1);
        } else {
            break;
        }
    }
    m_count = std::max(1, frames);
    const QSize decoded = screen.expandedTo(extent);
    m_sizes = QList<QSize>(m_count, decoded.isEmpty() ? QSize() : decoded);
    m_formats = QList<QImage::Format>(m_count, QImage::Format_ARGB32);
}

void PictureHeader::judgeTiff(const uchar* data, qint64 length)
{
    // libtiff walks the directories as Qt's TIFF plug-in counts its pages: each read in turn until one
    // cannot be (damaged, missing what a page needs, or leading back into the chain, which libtiff
    // notices), so the pages judged are the pages the plug-in can jump to. Each page's size and samples
    // are the values libtiff holds, which the plug-in decodes at (a tag written twice counts once, as
    // libtiff reads it).
    // Every TIFF is judged before it is decoded: from then on the decode reports where the judgement does.
    static const bool routed = [] {
        TIFFSetWarningHandler(&tiffDecodeMessage);
        TIFFSetErrorHandler(&tiffDecodeMessage);
        return true;
    }();
    Q_UNUSED(routed);
    TiffBytes bytes { data, length };
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), &TIFFOpenOptionsFree);
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &tiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &tiffMessage, nullptr);
    TIFF* const tiff = TIFFClientOpenExt(
        "", "r", &bytes, &readTiff, &writeTiff, &seekTiff, &closeTiff, &tiffSize, &mapTiff, &unmapTiff, options.get());
    // The directories read, to tell a chain leading on to a page libtiff cannot read from one leading
    // back into itself.
    QSet<quint64> directories;
    quint64 next = 0;
    if (tiff) {
        do {
            directories.insert(TIFFCurrentDirOffset(tiff));
            next = nextTiffDirectory(data, length, TIFFCurrentDirOffset(tiff));
            uint32_t width = 0;
            uint32_t height = 0;
            uint16_t bitsPerSample = 1;
            uint16_t samples = 1;
            const bool sized
                = TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) && TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
            TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
            TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
            m_sizes.append(sized && width > 0 && height > 0 ? sides(width, height) : QSize());
            m_formats.append(formatForBits(quint64(bitsPerSample) * samples));
        } while (TIFFReadDirectory(tiff));
        TIFFClose(tiff);
    }
    if (m_sizes.isEmpty())
        m_sizes = { QSize() };
    m_count = int(m_sizes.size());
    // The chain names a page after the last one read that libtiff could not read (its directory is
    // damaged, cut short by the file's end, or misses what a page needs): the file's pages end there.
    if (next != 0 && !directories.contains(next))
        m_unreadablePage = m_count + 1;
}

void PictureHeader::judgeBmp(const uchar* data, qint64 length)
{
    const Bytes bytes(data, length);
    // The file header (14 bytes), then the picture's: 12 bytes with 16-bit sides, or at least 40 with
    // 32-bit sides whose height is negative for a picture stored top-down.
    const quint64 headerSize = bytes.number(14, 4);
    QSize size;
    if (headerSize == 12) {
        size = sides(bytes.number(18, 2), bytes.number(20, 2));
    } else if (headerSize >= 40 && bytes.has(14, 12)) {
        const qint64 width = qint32(bytes.number(18, 4));
        const qint64 height = qint32(bytes.number(22, 4));
        size = sides(quint64(std::abs(width)), quint64(std::abs(height)));
    }
    m_sizes = { size.isEmpty() ? QSize() : size };
    m_formats = { formatForBits(bytes.number(headerSize == 12 ? 24 : 28, 2)) };
}

void PictureHeader::judgeIcon(const uchar* data, qint64 length, Scope scope)
{
    const Bytes bytes(data, length);
    // The directory: reserved (2), type (2), count (2), then 16 bytes an icon: width and height (1
    // each, 0 for 256), ..., the picture's length (4) and where it begins (4).
    m_count = int(bytes.number(4, 2));
    const int judged = scope == Scope::All ? m_count : std::min(1, m_count);
    for (int icon = 0; icon < judged; ++icon) {
        const qint64 entry = 6 + qint64(icon) * 16;
        if (!bytes.has(entry, 16)) {
            m_sizes.append(QSize());
            continue;
        }
        const int width = bytes.byte(entry);
        const int height = bytes.byte(entry + 1);
        const QSize told(width == 0 ? 256 : width, height == 0 ? 256 : height);
        const qint64 at = qint64(bytes.number(entry + 12, 4));
        QSize found = pngSize(bytes, at);
        // A bitmap inside stores its picture and its mask one above the other: half its height.
        if (!found.isValid() && bytes.has(at, 12) && bytes.number(at, 4) >= 40)
            found = sides(quint64(std::abs(qint64(qint32(bytes.number(at + 4, 4))))),
                quint64(std::abs(qint64(qint32(bytes.number(at + 8, 4))))) / 2);
        if (found.isValid() && found != told && m_truth == Truth::Told) {
            m_truth = Truth::Contradicted;
            m_told = told;
            m_found = found;
        }
        m_sizes.append(found.isEmpty() ? QSize() : found);
        m_formats.append(QImage::Format_ARGB32);
    }
    if (m_sizes.isEmpty())
        m_sizes = { QSize() };
}

void PictureHeader::judgeByReader(QImageReader& reader, Scope scope)
{
    // Asked first: Qt's TIFF reader counts one page once the picture's format was asked for, and
    // other readers may have the same habit.
    m_count = std::max(1, reader.imageCount());
    const int judged = scope == Scope::All ? m_count : 1;
    for (int index = 0; index < judged; ++index) {
        // A reader that cannot jump to a picture tells the size of the one it is on.
        if (index > 0)
            reader.jumpToImage(index);
        m_sizes.append(readerSize(reader));
        m_formats.append(reader.imageFormat());
    }
}
