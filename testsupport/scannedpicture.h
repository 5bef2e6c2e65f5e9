#pragma once

#include "pdfbytes.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRect>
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

// The small files below declare large pictures in their headers, one for each format the receipt
// manager reads; what follows the header is too short to decode, except where said.

namespace Detail {

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline void putLittle(QByteArray& bytes, quint32 value, int size)
{
    for (int index = 0; index < size; ++index)
        bytes.append(char((value >> (8 * index)) & 0xff));
}

inline quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void putBig(QByteArray& bytes, quint32 value)
{
    for (int index = 3; index >= 0; --index)
        bytes.append(char((value >> (8 * index)) & 0xff));
}

} // namespace Detail

// The bytes of a small PNG whose header declares size; with deep, 16 bits a channel (48-bit colour).
inline QByteArray pngClaiming(QSize size, bool deep = false)
{
    QImage small(4, 4, deep ? QImage::Format_RGBX64 : QImage::Format_RGB32);
    small.fill(paper());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !small.save(&buffer, "PNG"))
        return {};
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), ...; its CRC at 29.
    for (int index = 0; index < 4; ++index) {
        bytes[16 + index] = char((quint32(size.width()) >> (24 - 8 * index)) & 0xff);
        bytes[20 + index] = char((quint32(size.height()) >> (24 - 8 * index)) & 0xff);
    }
    const quint32 crc = Detail::crc32(bytes.mid(12, 17));
    for (int index = 0; index < 4; ++index)
        bytes[29 + index] = char((crc >> (24 - 8 * index)) & 0xff);
    return bytes;
}

inline bool writePngClaiming(const QString& path, QSize size, bool deep = false)
{
    const QByteArray bytes = pngClaiming(size, deep);
    return !bytes.isEmpty() && Detail::writeBytes(path, bytes);
}

namespace Detail {

// The bytes of a PNG of size whose rows are all row (filter byte included), of colour type and depth as
// header's last five bytes say; small however large it is: its rows are compressed, not held.
inline QByteArray pngOfRows(QSize size, const QByteArray& headerTail, const QByteArray& row)
{
    const auto chunk = [](QByteArray& bytes, const QByteArray& type, const QByteArray& data) {
        putBig(bytes, quint32(data.size()));
        bytes.append(type + data);
        putBig(bytes, crc32(type + data));
    };
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    putBig(header, quint32(size.width()));
    putBig(header, quint32(size.height()));
    header.append(headerTail);
    chunk(bytes, "IHDR", header);
    // qCompress puts the length in front of the zlib stream.
    chunk(bytes, "IDAT", qCompress(row.repeated(size.height()), 9).mid(4));
    chunk(bytes, "IEND", {});
    return bytes;
}

} // namespace Detail

// The bytes of a PNG of size in black grey that decodes (8 bits a pixel).
inline QByteArray greyPng(QSize size)
{
    return Detail::pngOfRows(size, QByteArray("\x08\x00\x00\x00\x00", 5), QByteArray(size.width() + 1, '\0'));
}

// A PNG of size in 16-bit grey with an alpha channel, opaque mid grey, as a scanner that keeps every bit
// writes it: Qt decodes it at 64 bits a pixel. Holds its raw rows while it writes (4 bytes a pixel).
inline bool writeDeepGreyPngWithAlpha(const QString& path, QSize size)
{
    QByteArray row(1, '\0');
    row.append(QByteArray("\x80\x80\xff\xff", 4).repeated(size.width()));
    return Detail::writeBytes(path, Detail::pngOfRows(size, QByteArray("\x10\x04\x00\x00\x00", 5), row));
}

// One directory of a TIFF written by hand: its entries as written, in order, each a tag, a type and one
// value; and the directory it leads to next (-1: none).
struct TiffDirectory
{
    struct Entry
    {
        quint32 tag;
        quint32 type;
        quint32 value;
    };
    QList<Entry> entries;
    int next = -1;
};

// The entries of an uncompressed grey page of size (8 bits a pixel, 16 with deep) whose one strip holds
// 16 bytes.
inline QList<TiffDirectory::Entry> greyTiffPage(QSize size, bool deep = false)
{
    return { { 256, 4, quint32(size.width()) }, { 257, 4, quint32(size.height()) }, { 258, 3, deep ? 16u : 8u },
        { 259, 3, 1 }, { 262, 3, 1 }, { 273, 4, 0 }, { 277, 3, 1 }, { 278, 4, quint32(size.height()) },
        { 279, 4, 16 } };
}

// The bytes of a little-endian TIFF of the directories, the first first; every StripOffsets entry (273)
// of value 0 points at the one strip behind them, 16 bytes of mid grey (another value is written as
// it is).
inline QByteArray tiffOfDirectories(const QList<TiffDirectory>& directories)
{
    QList<quint32> offsets;
    quint32 at = 8;
    for (const TiffDirectory& directory : directories) {
        offsets.append(at);
        at += quint32(2 + directory.entries.size() * 12 + 4);
    }
    QByteArray bytes("II*\0", 4);
    Detail::putLittle(bytes, 8, 4);
    for (const TiffDirectory& directory : directories) {
        Detail::putLittle(bytes, quint32(directory.entries.size()), 2);
        for (const TiffDirectory::Entry& entry : directory.entries) {
            Detail::putLittle(bytes, entry.tag, 2);
            Detail::putLittle(bytes, entry.type, 2);
            Detail::putLittle(bytes, 1, 4);
            Detail::putLittle(bytes, entry.tag == 273 && entry.value == 0 ? at : entry.value, 4);
        }
        Detail::putLittle(bytes, directory.next < 0 ? 0 : offsets.at(directory.next), 4);
    }
    bytes.append(QByteArray(16, '\x80'));
    return bytes;
}

inline bool writeTiff(const QString& path, const QList<TiffDirectory>& directories)
{
    return Detail::writeBytes(path, tiffOfDirectories(directories));
}

// The entries of a grey page of 4 x 4 whose strip lies a mebibyte on, beyond the end of the small
// files written here.
inline QList<TiffDirectory::Entry> greyTiffPageBeyondEnd()
{
    QList<TiffDirectory::Entry> page = greyTiffPage(QSize(4, 4));
    // StripOffsets, the sixth entry.
    page[5].value = 1u << 20;
    return page;
}

// How the second page of twoPageTiffCutShort cannot be read.
enum class TiffCut
{
    // Its directory is whole, its strip lies beyond the end of the file.
    StripBeyondEnd,
    // The file ends within its directory.
    InDirectory,
    // Its directory names no strips.
    Stripless
};

// The bytes of a TIFF of two grey pages of 4 x 4 whose first page reads whole and whose second cannot
// be read, as cut says.
inline QByteArray twoPageTiffCutShort(TiffCut cut)
{
    const QList<TiffDirectory::Entry> page = greyTiffPage(QSize(4, 4));
    QList<TiffDirectory::Entry> second = page;
    if (cut == TiffCut::StripBeyondEnd) {
        second = greyTiffPageBeyondEnd();
    } else if (cut == TiffCut::Stripless) {
        second.removeAt(5);
    } else {
        // The first page with its strip, then the second page's directory, written after it and cut
        // short within its entries; the first directory's last four bytes lead to it.
        QByteArray bytes = tiffOfDirectories({ { page, -1 } });
        const qsizetype next = 8 + 2 + page.size() * 12;
        const quint32 at = quint32(bytes.size());
        for (int index = 0; index < 4; ++index)
            bytes[next + index] = char((at >> (8 * index)) & 0xff);
        return bytes + tiffOfDirectories({ { page, -1 } }).mid(8, 40);
    }
    return tiffOfDirectories({ { page, 1 }, { second, -1 } });
}

// A TIFF of one uncompressed grey page of each size (8 bits a pixel, 16 with deep).
inline bool writeTiffClaiming(const QString& path, const QList<QSize>& pages, bool deep = false)
{
    QList<TiffDirectory> directories;
    for (qsizetype page = 0; page < pages.size(); ++page)
        directories.append({ greyTiffPage(pages.at(page), deep), page + 1 < pages.size() ? int(page) + 1 : -1 });
    return writeTiff(path, directories);
}

// A BMP stored top-down, as its negative height says: 24 bits a pixel.
inline bool writeTopDownBmpClaiming(const QString& path, QSize size)
{
    QByteArray bytes("BM");
    Detail::putLittle(bytes, 54 + 64, 4);
    Detail::putLittle(bytes, 0, 4);
    Detail::putLittle(bytes, 54, 4);
    Detail::putLittle(bytes, 40, 4);
    Detail::putLittle(bytes, quint32(size.width()), 4);
    Detail::putLittle(bytes, quint32(-size.height()), 4);
    Detail::putLittle(bytes, 1, 2);
    Detail::putLittle(bytes, 24, 2);
    for (int field = 0; field < 6; ++field)
        Detail::putLittle(bytes, field == 2 || field == 3 ? 2835 : 0, 4);
    bytes.append(QByteArray(64, '\x40'));
    return Detail::writeBytes(path, bytes);
}

// A GIF of frames frames on a logical screen of size, each at the place and of the size place says (one
// pixel of it stored); it decodes.
inline bool writeGif(const QString& path, QSize screen, int frames, QRect place = QRect(0, 0, 1, 1))
{
    QByteArray bytes("GIF89a");
    Detail::putLittle(bytes, quint32(screen.width()), 2);
    Detail::putLittle(bytes, quint32(screen.height()), 2);
    // A global colour table of two colours: blue and white.
    bytes.append(QByteArray("\x80\x00\x00\x28\x6e\xaa\xff\xff\xff", 9));
    for (int frame = 0; frame < frames; ++frame) {
        bytes.append(QByteArray("\x21\xf9\x04\x00\x01\x00\x00\x00", 8));
        bytes.append('\x2c');
        for (const int side : { place.x(), place.y(), place.width(), place.height() })
            Detail::putLittle(bytes, quint32(side), 2);
        bytes.append('\0');
        bytes.append(QByteArray("\x02\x02\x44\x01\x00", 5));
    }
    bytes.append(';');
    return Detail::writeBytes(path, bytes);
}

// An SVG that declares size and draws a blue square.
inline bool writeSvg(const QString& path, QSize size)
{
    const QByteArray bytes = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                                            "<rect width=\"%1\" height=\"%2\" fill=\"#286eaa\"/></svg>")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .toUtf8();
    return Detail::writeBytes(path, bytes);
}

// An icon file whose directory tells 256 x 256 for each of count icons, each holding a PNG whose
// header declares inner: the picture decoded is the PNG's, whatever the directory says.
inline bool writeIcoLying(const QString& path, QSize inner, int count)
{
    const QByteArray png = pngClaiming(inner);
    QByteArray bytes;
    Detail::putLittle(bytes, 0, 2);
    Detail::putLittle(bytes, 1, 2);
    Detail::putLittle(bytes, quint32(count), 2);
    for (int icon = 0; icon < count; ++icon) {
        // 0 x 0 stands for 256 x 256; no palette; one plane of 32 bits.
        bytes.append(QByteArray(4, '\0'));
        Detail::putLittle(bytes, 1, 2);
        Detail::putLittle(bytes, 32, 2);
        Detail::putLittle(bytes, quint32(png.size()), 4);
        Detail::putLittle(bytes, quint32(6 + count * 16 + icon * png.size()), 4);
    }
    for (int icon = 0; icon < count; ++icon)
        bytes.append(png);
    return Detail::writeBytes(path, bytes);
}

// The bytes of an ICNS icon file holding the PNG png as its 1024 x 1024 icon; nothing in front of the
// PNG tells its size.
inline QByteArray icns(const QByteArray& png)
{
    QByteArray entry("ic10");
    Detail::putBig(entry, quint32(8 + png.size()));
    entry.append(png);
    QByteArray bytes("icns");
    Detail::putBig(bytes, quint32(8 + entry.size()));
    return bytes + entry;
}

// A PDF of pages A4 pages in paper(), as any PDF writer makes it (a stored receipt).
inline bool writePdf(const QString& path, int pages)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            return false;
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), paper());
    }
    return painter.end();
}

// The bytes of a PDF of one A4 page that draws one grey picture over the whole page, whose dictionary
// names its subtype and its sides as written: numbers, or references such as "6 0 R" to the objects
// in more, numbered from 6 on. The picture's rows stored are far fewer than it declares.
inline QByteArray pdfWithPicture(const QByteArray& width, const QByteArray& height, const QList<QByteArray>& more = {},
    const QByteArray& subtype = "/Image")
{
    const QByteArray content("q 595 0 0 842 0 0 cm /Im0 Do Q");
    const QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /Im0 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /XObject /Subtype " + subtype + " /Width " + width + " /Height " + height
            + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length 16 >>\nstream\n" + QByteArray(16, '\x80')
            + "\nendstream",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream" };
    return PdfBytes::pdfOf(objects + more, "1.4");
}

inline bool writePdfWithPicture(const QString& path, const QByteArray& width, const QByteArray& height,
    const QList<QByteArray>& more = {}, const QByteArray& subtype = "/Image")
{
    return Detail::writeBytes(path, pdfWithPicture(width, height, more, subtype));
}

// A colour scan of pages pages of size as a scanner writes it: a TIFF of RGB pages, compressed (each
// page's one strip, stored once and named by every page).
inline bool writeTiffScan(const QString& path, QSize size, int pages)
{
    QByteArray row;
    for (int x = 0; x < size.width(); ++x)
        row.append(char(paper().red())).append(char(paper().green())).append(char(paper().blue()));
    const QByteArray strip = qCompress(row.repeated(size.height()), 6).mid(4);
    const int entries = 10;
    const int directorySize = 2 + entries * 12 + 4;
    const quint32 bitsAt = 8 + quint32(pages) * directorySize;
    const quint32 data = bitsAt + 6;
    QByteArray bytes("II*\0", 4);
    Detail::putLittle(bytes, 8, 4);
    for (int page = 0; page < pages; ++page) {
        Detail::putLittle(bytes, entries, 2);
        const auto entry = [&bytes](int tag, int type, quint32 count, quint32 value) {
            Detail::putLittle(bytes, quint32(tag), 2);
            Detail::putLittle(bytes, quint32(type), 2);
            Detail::putLittle(bytes, count, 4);
            Detail::putLittle(bytes, value, 4);
        };
        entry(256, 4, 1, quint32(size.width()));
        entry(257, 4, 1, quint32(size.height()));
        entry(258, 3, 3, bitsAt);
        // Deflate, RGB.
        entry(259, 3, 1, 8);
        entry(262, 3, 1, 2);
        entry(273, 4, 1, data);
        entry(277, 3, 1, 3);
        entry(278, 4, 1, quint32(size.height()));
        entry(279, 4, 1, quint32(strip.size()));
        entry(284, 3, 1, 1);
        Detail::putLittle(bytes, page == pages - 1 ? 0 : quint32(8 + (page + 1) * directorySize), 4);
    }
    for (int sample = 0; sample < 3; ++sample)
        Detail::putLittle(bytes, 8, 2);
    return Detail::writeBytes(path, bytes + strip);
}

} // namespace ScannedPicture
