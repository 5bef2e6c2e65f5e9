// ctest-labels: widget
#include "childprocesses.h"
#include "imageprinter.h"
#include "lyingpdf.h"
#include "pdfboundpages.h"
#include "pdfconverter.h"
#include "pdfplugincontract.h"
#include "picturebudget.h"
#include "previewgeneratorimage.h"
#include "receiptpicture.h"
#include "scannedpicture.h"
#include "testsandbox.h"
#include "textpdf.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include <tiffio.h>

// PDFs whose pages make the PDF engine allocate or compute far more than their few bytes tell: every
// road that reads a PDF (the preview, the print, the import) ends after the bounds of the plug-in's
// helper, whose memory stays within the picture budget, and tells a page it could not draw. Harmless
// PDFs are drawn as before. That a busy computer is no fault of a page is tested by tst_pdfbusy.cpp,
// a program of its own that runs beside this one; the scan and the pages both read are in
// pdfboundpages.h.
namespace {

using namespace LyingPdf;
using namespace PdfBoundPages;

// A page drawing 60 forms that share one resource dictionary of 200 small pictures.
QByteArray formsOverSharedPictures()
{
    QByteArray names;
    QByteArray formContent;
    QList<QByteArray> more;
    // 5: the shared resources, 6 .. 205: the pictures, 206 .. 265: the forms.
    for (int index = 0; index < 200; ++index) {
        names += "/P" + QByteArray::number(index) + " " + QByteArray::number(6 + index) + " 0 R ";
        formContent += "q 2 0 0 2 " + QByteArray::number(index % 20 * 2) + " " + QByteArray::number(index / 20 * 2)
            + " cm /P" + QByteArray::number(index) + " Do Q ";
    }
    more.append("<< /XObject << " + names + ">> >>");
    for (int index = 0; index < 200; ++index)
        more.append(stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
            QByteArray(64, char(0x30 + index % 100))));
    QByteArray forms;
    QByteArray content;
    for (int index = 0; index < 60; ++index) {
        forms += "/F" + QByteArray::number(index) + " " + QByteArray::number(206 + index) + " 0 R ";
        content += "q 1 0 0 1 " + QByteArray::number(index % 10 * 55) + " " + QByteArray::number(index / 10 * 120)
            + " cm /F" + QByteArray::number(index) + " Do Q\n";
        more.append(stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources 5 0 R", formContent));
    }
    return onePage(content, "<< /XObject << " + forms + ">> >>", more);
}

// A scanner's A4 page: one JPEG over the whole page, at 300 dpi.
QByteArray scannedA4()
{
    QImage scan(2480, 3508, QImage::Format_RGB32);
    scan.fill(ScannedPicture::paper());
    QByteArray bytes;
    QBuffer output(&bytes);
    output.open(QIODevice::WriteOnly);
    QPdfWriter writer(&output);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawImage(QRect(QPoint(0, 0), scan.size()), scan);
    painter.end();
    return bytes;
}

// The largest memory any helper started so far held, in bytes.
qint64 largestHelperBytes()
{
    return ChildProcesses::largestBytes();
}

// The processor time this process and its helpers (ended or waiting for the next reader) have taken so
// far, in milliseconds.
qint64 processorMilliseconds()
{
    rusage own {};
    getrusage(RUSAGE_SELF, &own);
    return (qint64(own.ru_utime.tv_sec) + own.ru_stime.tv_sec) * 1000
        + (qint64(own.ru_utime.tv_usec) + own.ru_stime.tv_usec) / 1000 + ChildProcesses::processorMilliseconds();
}

int pdfPages(const QString& path)
{
    QPdfDocument document;
    document.load(path);
    return document.pageCount();
}

const QString boundText = QStringLiteral("braucht mehr Arbeitsspeicher oder Zeit, als eine");

// The scan in JPEG, as most scanners write a colour page.
QByteArray jpegScanPage()
{
    QByteArray bytes;
    QBuffer output(&bytes);
    if (!output.open(QIODevice::WriteOnly) || !scanImage().save(&output, "JPG", 90))
        return {};
    return scanPage(bytes, "/DCTDecode");
}

// The scan's samples deflated, as a scanner writes a page without loss.
QByteArray flateScanPage()
{
    const QImage scan = scanImage();
    const qsizetype row = qsizetype(scan.width()) * 3;
    QByteArray samples;
    samples.reserve(row * scan.height());
    for (int y = 0; y < scan.height(); ++y)
        samples.append(reinterpret_cast<const char*>(scan.constScanLine(y)), row);
    return scanPage(deflated(samples), "/FlateDecode");
}

// The scan in black and white, as a scanner writes a page of text: one bit a pixel, the dark block black
// on white paper, coded in CCITT Group 4 by libtiff (one strip, taken out of the TIFF written). Empty
// where it cannot be made.
QByteArray groupFourScan(const QString& folder)
{
    const QImage grey = scanImage().convertToFormat(QImage::Format_Grayscale8);
    const QString path = folder + QStringLiteral("/scan.tif");
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(grey.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(grey.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(grey.height()));
    QByteArray bits((grey.width() + 7) / 8, '\0');
    bool written = true;
    for (int y = 0; y < grey.height() && written; ++y) {
        bits.fill('\0');
        const uchar* line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            if (line[x] < 128)
                bits[x / 8] = char(bits.at(x / 8) | (0x80 >> (x % 8)));
        written = TIFFWriteScanline(tiff, bits.data(), quint32(y), 0) == 1;
    }
    TIFFClose(tiff);
    tiff = written ? TIFFOpen(QFile::encodeName(path).constData(), "r") : nullptr;
    if (!tiff)
        return {};
    QByteArray strip;
    if (TIFFNumberOfStrips(tiff) == 1) {
        strip.resize(qsizetype(TIFFRawStripSize(tiff, 0)));
        if (strip.isEmpty() || TIFFReadRawStrip(tiff, 0, strip.data(), strip.size()) != strip.size())
            strip.clear();
    }
    TIFFClose(tiff);
    QFile::remove(path);
    return strip;
}

// The black and white scan filtered as CCITT Group 4. Empty where it cannot be made.
QByteArray ccittScanPage(const QString& folder)
{
    const QByteArray strip = groupFourScan(folder);
    const QSize size = ScannedPicture::a4At600Dpi();
    if (strip.isEmpty())
        return {};
    return scanPage(strip,
        "/CCITTFaxDecode /DecodeParms << /K -1 /Columns " + QByteArray::number(size.width()) + " /Rows "
            + QByteArray::number(size.height()) + " >>",
        "/DeviceGray", 1);
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A JBIG2 segment as a PDF embeds it: its header (its number, its type, no segment it refers to, page 1,
// its data's length), then its data.
QByteArray jbigTwoSegment(quint32 number, char type, const QByteArray& data)
{
    return bigEndian(number) + type + '\0' + '\1' + bigEndian(quint32(data.size())) + data;
}

// The segments of one JBIG2 page (no end of page or file): the page's information (no resolution, white
// paper, no stripes) and one immediate generic region over the whole of it, drawn with OR, of the flags
// and data given, both of the size coded; after the segments before, numbered from first.
QByteArray jbigTwoSegments(const QByteArray& region, QSize coded, const QByteArray& before = {}, quint32 first = 0)
{
    const QByteArray area = bigEndian(quint32(coded.width())) + bigEndian(quint32(coded.height()));
    return before + jbigTwoSegment(first, 48, area + bigEndian(0) + bigEndian(0) + '\0' + QByteArray(2, '\0'))
        + jbigTwoSegment(first + 1, 38, area + bigEndian(0) + bigEndian(0) + '\0' + region);
}

// A JBIG2 picture of the data given, filtered as said, whose dictionary tells the size told.
QByteArray jbigTwoPicture(const QByteArray& data, QSize told, const QByteArray& filter = "/JBIG2Decode")
{
    return stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(told.width()) + " /Height "
            + QByteArray::number(told.height()) + " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter " + filter,
        data);
}

// An A4 page drawing the picture given (object 5) over the whole of it.
QByteArray pageOfPicture(const QByteArray& picture)
{
    return onePage("q 595 0 0 842 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>", { picture });
}

// A page of one JBIG2 picture: the region given over the page, of the size coded; the picture's
// dictionary tells the size told.
QByteArray jbigTwoPage(const QByteArray& region, QSize coded = ScannedPicture::a4At600Dpi(), QSize told = QSize())
{
    return pageOfPicture(jbigTwoPicture(jbigTwoSegments(region, coded), told.isValid() ? told : coded));
}

// The same JBIG2 picture stored behind a Flate filter, as PDF writers deflate every stream.
QByteArray jbigTwoBehindFlatePage(
    const QByteArray& region, QSize coded = ScannedPicture::a4At600Dpi(), QSize told = QSize())
{
    return pageOfPicture(jbigTwoPicture(
        deflated(jbigTwoSegments(region, coded)), told.isValid() ? told : coded, "[/FlateDecode /JBIG2Decode]"));
}

// The same JBIG2 picture after 70 KB of other segments: a comment (an extension its decoder passes).
QByteArray jbigTwoLatePage(const QByteArray& region, QSize coded = ScannedPicture::a4At600Dpi(), QSize told = QSize())
{
    const QByteArray comment = jbigTwoSegment(0, 62, bigEndian(0x20000000) + QByteArray(70'000, '\0'));
    return pageOfPicture(jbigTwoPicture(jbigTwoSegments(region, coded, comment, 1), told.isValid() ? told : coded));
}

// An A4 page whose resources name objects small pictures (each an object of its own) before the picture
// given, which it draws over the whole of it.
QByteArray crowdedPage(int objects, const QByteArray& picture)
{
    QByteArray names;
    QList<QByteArray> more;
    for (int index = 0; index < objects; ++index) {
        names += "/I" + QByteArray::number(index) + " " + QByteArray::number(5 + index) + " 0 R ";
        more.append(stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                           "/BitsPerComponent 8",
            QByteArray(4, '\x40')));
    }
    more.append(picture);
    // The picture is named last in the dictionary's order.
    return onePage("q 5 0 0 5 0 0 cm /I0 Do Q q 595 0 0 842 0 0 cm /Z Do Q",
        "<< /XObject << " + names + "/Z " + QByteArray::number(5 + objects) + " 0 R >> >>", more);
}

// Zeros as a stream with the filter FlateDecode holds them (zlib), written block by block instead of
// compressed: blocks of fixed codes, each copying 258 bytes at distance 1 8,190 times (2,113,020 bytes)
// and ending on a byte; the first writes the zero they copy. About 2 MB of zeros a block.
QByteArray deflatedZeros(int blocks)
{
    constexpr int copies = 8190;
    QByteArray bytes("\x78\x01", 2);
    quint32 bits = 0;
    int count = 0;
    // Fields go in from their lowest bit, Huffman codes from their highest.
    const auto field = [&](quint32 value, int length) {
        bits |= value << count;
        count += length;
        for (; count >= 8; count -= 8, bits >>= 8)
            bytes.append(char(bits & 0xff));
    };
    const auto code = [&](quint32 value, int length) {
        quint32 reversed = 0;
        for (int bit = 0; bit < length; ++bit)
            reversed |= ((value >> bit) & 1) << (length - 1 - bit);
        field(reversed, length);
    };
    const auto block = [&](bool first) {
        field(0, 1);
        field(1, 2);
        if (first)
            code(0x30, 8);
        for (int copy = 0; copy < copies; ++copy) {
            code(0xC5, 8);
            code(0, 5);
        }
        code(0, 7);
    };
    block(true);
    const qsizetype start = bytes.size();
    block(false);
    const QByteArray repeated = bytes.mid(start);
    for (int more = 2; more < blocks; ++more)
        bytes += repeated;
    // The last block, stored and empty; the sum of the zeros (one each to the second half).
    bytes += QByteArray("\x01\x00\x00\xff\xff", 5);
    const quint64 zeros = 1 + quint64(blocks) * copies * 258;
    bytes += bigEndian(quint32(zeros % 65521) << 16 | 1);
    return bytes;
}

// An A4 page drawing the picture given over the whole of it, whose resources name before it a JBIG2
// picture it does not draw, of 4 GB of zeros (empty segments) inflated from a few KB: its reading ends
// with its time before it comes to the picture drawn.
QByteArray afterPictureReadInPart(const QByteArray& picture)
{
    return onePage("q 595 0 0 842 0 0 cm /Z Do Q", "<< /XObject << /A 5 0 R /Z 6 0 R >> >>",
        { jbigTwoPicture(deflated(deflatedZeros(2000)), QSize(16, 16), "[/FlateDecode /FlateDecode /JBIG2Decode]"),
            picture });
}

// A file of pages whose resources name a form of heavy content (20 MB of numbers) that they do not
// draw, which a reading of what the pages are drawn from reads; then a page drawing the picture given
// over the whole of it.
QByteArray lateAfterHeavyPages(int heavyPages, const QByteArray& picture)
{
    const int pages = heavyPages + 1;
    QByteArray kids;
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "" };
    // 3 .. 2 + pages: the pages; then the heavy pages' content, the last page's, the forms, the picture.
    const int heavyContent = 3 + pages;
    const int firstForm = heavyContent + 2;
    const int pictureObject = firstForm + heavyPages;
    for (int page = 0; page < pages; ++page) {
        kids += QByteArray::number(3 + page) + " 0 R ";
        const bool last = page == heavyPages;
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << "
            + (last ? "/Im0 " + QByteArray::number(pictureObject) : "/F " + QByteArray::number(firstForm + page))
            + " 0 R >> >> /Contents " + QByteArray::number(last ? heavyContent + 1 : heavyContent) + " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects.append(stream("", "0 0 1 rg 10 10 20 20 re f"));
    objects.append(stream("", "q 595 0 0 842 0 0 cm /Im0 Do Q"));
    const QByteArray heavy = deflatedTwice(QByteArray("1 ").repeated(10'000'000));
    for (int page = 0; page < heavyPages; ++page)
        objects.append(
            stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter [/FlateDecode /FlateDecode]", heavy));
    objects.append(picture);
    return pdfOf(objects);
}

// JBIG2's arithmetic coder (the MQ coder) as an encoder: each decision coded in its context, whose
// state it keeps.
class ArithmeticCoder
{
public:
    void encode(int context, int bit)
    {
        const State& state = states[m_index[context]];
        m_interval -= state.probability;
        if (bit == m_likely[context]) {
            if (m_interval & 0x8000) {
                m_code += state.probability;
                return;
            }
            if (m_interval < state.probability)
                m_interval = state.probability;
            else
                m_code += state.probability;
            m_index[context] = state.nextLikely;
        } else {
            if (m_interval < state.probability)
                m_code += state.probability;
            else
                m_interval = state.probability;
            if (state.swap)
                m_likely[context] = quint8(1 - m_likely[context]);
            m_index[context] = state.nextUnlikely;
        }
        renormalise();
    }

    // The coded bytes, with the marker that ends them.
    QByteArray finish()
    {
        const quint32 top = m_code + m_interval;
        m_code |= 0xFFFF;
        if (m_code >= top)
            m_code -= 0x8000;
        m_code <<= m_count;
        putByte();
        m_code <<= m_count;
        putByte();
        if (m_byte != 0xFF)
            release();
        m_bytes.append(char(0xFF)).append(char(0xAC));
        return m_bytes;
    }

private:
    struct State
    {
        quint16 probability;
        quint8 nextLikely;
        quint8 nextUnlikely;
        bool swap;
    };
    static constexpr State states[47] = { { 0x5601, 1, 1, true }, { 0x3401, 2, 6, false }, { 0x1801, 3, 9, false },
        { 0x0AC1, 4, 12, false }, { 0x0521, 5, 29, false }, { 0x0221, 38, 33, false }, { 0x5601, 7, 6, true },
        { 0x5401, 8, 14, false }, { 0x4801, 9, 14, false }, { 0x3801, 10, 14, false }, { 0x3001, 11, 17, false },
        { 0x2401, 12, 18, false }, { 0x1C01, 13, 20, false }, { 0x1601, 29, 21, false }, { 0x5601, 15, 14, true },
        { 0x5401, 16, 14, false }, { 0x5101, 17, 15, false }, { 0x4801, 18, 16, false }, { 0x3801, 19, 17, false },
        { 0x3401, 20, 18, false }, { 0x3001, 21, 19, false }, { 0x2801, 22, 19, false }, { 0x2401, 23, 20, false },
        { 0x2201, 24, 21, false }, { 0x1C01, 25, 22, false }, { 0x1801, 26, 23, false }, { 0x1601, 27, 24, false },
        { 0x1401, 28, 25, false }, { 0x1201, 29, 26, false }, { 0x1101, 30, 27, false }, { 0x0AC1, 31, 28, false },
        { 0x09C1, 32, 29, false }, { 0x08A1, 33, 30, false }, { 0x0521, 34, 31, false }, { 0x0441, 35, 32, false },
        { 0x02A1, 36, 33, false }, { 0x0221, 37, 34, false }, { 0x0141, 38, 35, false }, { 0x0111, 39, 36, false },
        { 0x0085, 40, 37, false }, { 0x0049, 41, 38, false }, { 0x0025, 42, 39, false }, { 0x0015, 43, 40, false },
        { 0x0009, 44, 41, false }, { 0x0005, 45, 42, false }, { 0x0001, 45, 43, false }, { 0x5601, 46, 46, false } };

    // The byte held back for a carry goes out; the first, before the data, is none.
    void release()
    {
        if (m_byte >= 0)
            m_bytes.append(char(m_byte));
    }

    void putByte()
    {
        if (m_byte != 0xFF && m_code >= 0x8000000) {
            ++m_byte;
            if (m_byte == 0xFF)
                m_code &= 0x7FFFFFF;
        }
        release();
        if (m_byte == 0xFF) {
            m_byte = int(m_code >> 20) & 0xFF;
            m_code &= 0xFFFFF;
            m_count = 7;
        } else {
            m_byte = int(m_code >> 19) & 0xFF;
            m_code &= 0x7FFFF;
            m_count = 8;
        }
    }

    void renormalise()
    {
        do {
            m_interval <<= 1;
            m_code <<= 1;
            if (--m_count == 0)
                putByte();
        } while (!(m_interval & 0x8000));
    }

    std::vector<quint8> m_index = std::vector<quint8>(65536);
    std::vector<quint8> m_likely = std::vector<quint8>(65536);
    quint32 m_interval = 0x8000;
    quint32 m_code = 0;
    int m_count = 12;
    int m_byte = -1;
    QByteArray m_bytes;
};

// A generic region of the size given coded with JBIG2's arithmetic coder, as scanners write it
// without loss: its flags (template 0, a line like the one above coded by one decision), the movable
// pixels where they stand by default, its data. line(y) holds the line's pixels, one byte each, 1 for
// black; a line at the same place as the one above is like it.
QByteArray arithmeticRegion(QSize size, const std::function<const uchar*(int)>& line)
{
    const int width = size.width();
    const int height = size.height();
    const auto black = [&line, width, height](
                           int x, int y) { return x >= 0 && y >= 0 && x < width && y < height ? int(line(y)[x]) : 0; };
    ArithmeticCoder coder;
    bool likeAbove = false;
    for (int y = 0; y < height; ++y) {
        const uchar* pixels = line(y);
        const uchar* above = y > 0 ? line(y - 1) : nullptr;
        const bool same = pixels == above
            || (above ? std::memcmp(pixels, above, size_t(width)) == 0
                      : std::all_of(pixels, pixels + width, [](uchar pixel) { return pixel == 0; }));
        coder.encode(0x9B25, int(same != likeAbove));
        likeAbove = same;
        if (same)
            continue;
        for (int x = 0; x < width; ++x) {
            // The sixteen pixels of template 0 around x, the four movable ones where they stand by default.
            const int context = black(x - 1, y) | black(x - 2, y) << 1 | black(x - 3, y) << 2 | black(x - 4, y) << 3
                | black(x + 3, y - 1) << 4 | black(x + 2, y - 1) << 5 | black(x + 1, y - 1) << 6 | black(x, y - 1) << 7
                | black(x - 1, y - 1) << 8 | black(x - 2, y - 1) << 9 | black(x - 3, y - 1) << 10
                | black(x + 2, y - 2) << 11 | black(x + 1, y - 2) << 12 | black(x, y - 2) << 13
                | black(x - 1, y - 2) << 14 | black(x - 2, y - 2) << 15;
            coder.encode(context, black(x, y));
        }
    }
    return "\x08" + QByteArray("\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE", 8) + coder.finish();
}

// The black and white scan as JBIG2, as scanners write a page of text without loss.
QByteArray jbigTwoScanPage()
{
    // One byte a pixel, 1 where the scan is dark.
    QImage bits = scanImage().convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y) {
        uchar* line = bits.scanLine(y);
        for (int x = 0; x < bits.width(); ++x)
            line[x] = line[x] < 128 ? 1 : 0;
    }
    return jbigTwoPage(arithmeticRegion(bits.size(), [&bits](int y) { return bits.constScanLine(y); }));
}

// An A4 page whose resources name a small JBIG2 picture it does not draw, and whose content runs past
// what a reading inflates (33 MiB of blanks) before it draws a black inline picture of untold width over
// the page: the reading stops at the content's bound having met a JBIG2 picture, and the engine draws
// nothing of the inline one.
QByteArray pastTheContentBoundPage()
{
    const QByteArray black(8, '\1');
    const QByteArray region
        = arithmeticRegion(QSize(8, 8), [&black](int) { return reinterpret_cast<const uchar*>(black.constData()); });
    return onePage(QByteArray(33 * 1024 * 1024, ' ') + "q 595 0 0 842 0 0 cm BI /W /Wide /H 1 /BPC 8 /CS /G ID "
            + QByteArray(1, '\0') + " EI Q",
        "<< /XObject << /J 5 0 R >> >>", { jbigTwoPicture(jbigTwoSegments(region, QSize(8, 8)), QSize(8, 8)) });
}

// A black JBIG2 picture whose dictionary tells 16 x 16 and whose region is 100000 x 100000: a few hundred
// bytes the decoder takes 1.25 GB for; written by the page writer given (jbigTwoPage() and the like).
QByteArray jbigTwoLyingPage(const std::function<QByteArray(const QByteArray&, QSize, QSize)>& page = jbigTwoPage)
{
    const QSize coded(100'000, 100'000);
    const QByteArray black(coded.width(), '\1');
    return page(arithmeticRegion(coded, [&black](int) { return reinterpret_cast<const uchar*>(black.constData()); }),
        coded, QSize(16, 16));
}

// The black and white scan as JBIG2 coded with MMR: the same region, its data the scan's Group 4 data
// (which JBIG2 takes as it stands), given as region ("\x01" and that data); a picture of A4 over a page,
// filtered as said.
QByteArray jbigTwoMmrScanPicture(const QByteArray& region, const QByteArray& filter = "/JBIG2Decode")
{
    const QByteArray segments = jbigTwoSegments(region, ScannedPicture::a4At600Dpi());
    return jbigTwoPicture(
        filter == "/JBIG2Decode" ? segments : deflated(segments), ScannedPicture::a4At600Dpi(), filter);
}

// Three A4 pages: the first and the third draw a Type 3 glyph whose picture is far larger than it tells,
// the second a red square.
QByteArray twoHeavyGlyphPages()
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>" };
    for (const int content : { 6, 7, 6 })
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 8 0 R >> >> "
                       "/Contents "
            + QByteArray::number(content) + " 0 R >>");
    objects.append(stream("", "BT /F1 500 Tf 50 300 Td (a) Tj ET"));
    objects.append(stream("", "1 0 0 rg 100 400 200 200 re f"));
    objects.append("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
                   "/CharProcs << /a 9 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
                   "/Widths [1000] /Resources << /XObject << /Im0 10 0 R >> >> >>");
    objects.append(stream("", "1000 0 d0 q 1000 0 0 1000 0 0 cm /Im0 Do Q"));
    objects.append(stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray "
                          "/BitsPerComponent 8 /Filter /JPXDecode",
        jpx(20000, 20000)));
    return pdfOf(objects);
}

// A picture whose width is a name, not a number.
QByteArray pictureOfNoWidth()
{
    return stream("/Type /XObject /Subtype /Image /Width /Wide /Height 16 /ColorSpace /DeviceGray /BitsPerComponent 8",
        QByteArray(256, '\x40'));
}

// A text a road tells of a page (from 1) of the file named.
using PageText = std::function<QString(const QString& fileName, int page)>;

// What the roads tell of a page drawing a picture whose size cannot be told before it is read.
QString unknownSizeText(const QString& fileName, int page)
{
    return QStringLiteral("Die Datei \"%1\" enthält auf Seite %2 ein Bild, dessen Größe sich vor dem Lesen nicht "
                          "feststellen lässt.")
        .arg(fileName)
        .arg(page);
}

// A page of the PDF at path (from 0) drawn small, in this process.
QImage pageOf(const QString& path, int index = 0)
{
    QPdfDocument document;
    document.load(path);
    if (document.pageCount() <= index)
        return {};
    QImage page = document.render(index, QSize(298, 421));
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, page);
    painter.end();
    return paper;
}

} // namespace

class TestPdfBound : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void aLyingPdfEndsOnEveryRoad_data();
    void aLyingPdfEndsOnEveryRoad();
    void aHarmlessPdfIsDrawnOnEveryRoad_data();
    void aHarmlessPdfIsDrawnOnEveryRoad();
    void aPageIsDrawnWholeOrToldOnEveryRoad_data();
    void aPageIsDrawnWholeOrToldOnEveryRoad();
    void eachRefusedPageOfAPrintIsNamed_data();
    void eachRefusedPageOfAPrintIsNamed();

private:
    // The longest a road may wait, a guard against a hang only: the helper's deadline of a minute for
    // each question the road asks and one more for starting the helpers and taking their answers, in
    // the sanitizers' build times its factor. On a busy machine the clock tells the machine's load;
    // what a road costs is told by the processor time it takes.
    static qint64 roadMilliseconds(int questions);
    // What a road may cost, in processor time of this process and its helpers together: a road ends
    // within 20 seconds on a quiet core (in the sanitizers' build times its factor).
    static qint64 roadProcessorMilliseconds();

    std::unique_ptr<TestSandbox> m_sandbox;
    // The JPEG 2000 scan's codestream, made once.
    QByteArray m_scan;
};

void TestPdfBound::initTestCase()
{
    QCoreApplication::addLibraryPath(QStringLiteral(FINORA_PLUGIN_DIR));
}

void TestPdfBound::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
}

void TestPdfBound::cleanup()
{
    m_sandbox.reset();
}

qint64 TestPdfBound::roadMilliseconds(int questions)
{
    return (qint64(questions) + 1) * 60'000 * FINORA_TEST_TIME_FACTOR;
}

qint64 TestPdfBound::roadProcessorMilliseconds()
{
    return qint64(20'000) * FINORA_TEST_TIME_FACTOR;
}

void TestPdfBound::aLyingPdfEndsOnEveryRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("JPEG 2000 of 20000 x 20000 telling 16 x 16") << jpxPage(16, 20000);
    QTest::newRow("JPEG 2000 of 10000 x 10000 telling so") << jpxPage(10000, 10000);
    QTest::newRow("a Type 3 glyph drawing a picture") << type3GlyphPage();
    QTest::newRow("an inline picture's dictionary without data") << inlineWithoutDataPage();
    QTest::newRow("content inflating beyond any page") << overlongContentPage();
    QTest::newRow("10,000 small pictures") << tenThousandPicturesPage();
    QTest::newRow("ten heavy pages") << manyHeavyPages(10);
    QTest::newRow("150,000 pages in object streams") << pagesInObjectStreams(150'000);
}

// Each road either draws the page within the bounds or tells it could not; none waits longer than the
// helper's deadlines, and no helper holds more than the picture budget.
void TestPdfBound::aLyingPdfEndsOnEveryRoad()
{
    QFETCH(QByteArray, bytes);
    const QString stored = writeInSandbox(*m_sandbox, bytes, QStringLiteral("Beleg.pdf"));
    QVERIFY(!stored.isEmpty());
    const auto heldWithin = [] {
        QVERIFY2(largestHelperBytes() <= PictureBudget::totalBytes,
            qPrintable(QString::number(largestHelperBytes() / 1048576)));
    };
    QElapsedTimer clock;
    qint64 processorBefore = 0;
    const auto costWithin = [&processorBefore](const char* road) {
        const qint64 cost = processorMilliseconds() - processorBefore;
        qInfo("%s: %lld ms of processor time", road, cost);
        QVERIFY2(cost <= roadProcessorMilliseconds(), qPrintable(QStringLiteral("%1: %2 ms").arg(road).arg(cost)));
    };

    // The preview of the stored PDF: made, or refused with why.
    clock.start();
    processorBefore = processorMilliseconds();
    {
        ReceiptPicture picture(stored, ReceiptPicture::Road::Preview, QSize(300, 424));
        const QImage shown = picture.read(0);
        QVERIFY(!shown.isNull() || !picture.canRead() || picture.isRefused());
        // Whatever refused it, the notice says why: the page beyond its bounds, named, with what to do,
        // the file beyond them while it was loaded, or the picture the helper found too large, with its
        // size.
        if (picture.isRefused()) {
            const QString text = picture.refusalText();
            QVERIFY2(text == ReceiptPicture::pdfBoundText(QStringLiteral("Beleg.pdf"), 1)
                    || text
                        == ReceiptPicture::pdfFileRefusalText(
                            PdfPluginContract::refusedKey, QStringLiteral("Beleg.pdf"))
                    || (text.startsWith(QStringLiteral("Die Datei \"Beleg.pdf\" enthält ein Bild von "))
                        && text.contains(QStringLiteral("das ist zu groß"))),
                qPrintable(text));
        }
    }
    QVERIFY2(clock.elapsed() < roadMilliseconds(2), qPrintable(QString::number(clock.elapsed())));
    costWithin("the preview");
    heldWithin();

    // The print of its first pages at 150 dpi.
    clock.restart();
    processorBefore = processorMilliseconds();
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(1, 3);
    QStringList told;
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(stored, true, true));
        told = job.refusedPictures();
    }
    // Every page the print box names is named with what to do, or the file beyond the bounds while it
    // was loaded, or the picture found too large with its size and what to do.
    for (const QString& text : told) {
        const bool pageBeyond
            = (text.contains(QStringLiteral("Seite"))
                  || text
                      == ReceiptPicture::pdfFileRefusalText(PdfPluginContract::refusedKey, QStringLiteral("Beleg.pdf")))
            && text.contains(QStringLiteral("Drucken Sie die Datei"));
        const bool pictureTooLarge = text.contains(QStringLiteral("enthält ein Bild von"))
            && text.contains(QStringLiteral("Scannen Sie den Beleg mit einer geringeren Auflösung"));
        QVERIFY2(text.contains(QStringLiteral("\"Beleg.pdf\"")) && (pageBeyond || pictureTooLarge), qPrintable(text));
    }
    QVERIFY2(clock.elapsed() < roadMilliseconds(4), qPrintable(QString::number(clock.elapsed())));
    costWithin("the print");
    heldWithin();

    // The import, of a single ".pdf" (checked and taken whole) and of a ".PDF" (drawn page by page).
    for (const QString& name : { QStringLiteral("Beleg.pdf"), QStringLiteral("Import.PDF") }) {
        const QString path = name == QLatin1String("Beleg.pdf") ? stored : writeInSandbox(*m_sandbox, bytes, name);
        clock.restart();
        processorBefore = processorMilliseconds();
        PdfConverter converter;
        const QString made = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
        QVERIFY(!made.isEmpty() || !converter.failureText().isEmpty());
        QFile::remove(m_sandbox->filePath(QStringLiteral("import.pdf")));
        // The page-by-page import is bounded per page; a file of many heavy pages takes a while.
        QVERIFY2(clock.elapsed() < roadMilliseconds(name == QLatin1String("Beleg.pdf") ? 1 : 12),
            qPrintable(QString::number(clock.elapsed())));
        costWithin(name == QLatin1String("Beleg.pdf") ? "the import of a single .pdf" : "the import page by page");
        heldWithin();
    }
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

void TestPdfBound::aHarmlessPdfIsDrawnOnEveryRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("pages");
    QTest::newRow("a scanner's A4 page") << scannedA4() << 1;
    QTest::newRow("a statement of 130 pages") << TextPdf::statement(130) << 130;
    QTest::newRow("60 forms over one dictionary of 200 pictures") << formsOverSharedPictures() << 1;
}

void TestPdfBound::aHarmlessPdfIsDrawnOnEveryRoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, pages);
    const QString stored = writeInSandbox(*m_sandbox, bytes, QStringLiteral("Beleg.pdf"));
    QVERIFY(!stored.isEmpty());

    const QString preview = m_sandbox->filePath(QStringLiteral("preview.png"));
    PreviewGeneratorImage generator(
        QStringLiteral("{1}"), DcPreviewManager::PreviewLarge, QSize(300, 424), stored, preview);
    QVERIFY(generator.generate());
    QVERIFY(QFileInfo::exists(preview));

    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(stored, true, false));
        QCOMPARE(job.refusedPictures(), QStringList());
    }
    QCOMPARE(pdfPages(m_sandbox->filePath(QStringLiteral("druck.pdf"))), pages);

    for (const QString& name : { QStringLiteral("Beleg.pdf"), QStringLiteral("Import.PDF") }) {
        const QString path = name == QLatin1String("Beleg.pdf") ? stored : writeInSandbox(*m_sandbox, bytes, name);
        PdfConverter converter;
        const QString made = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
        QVERIFY2(!made.isEmpty(), qPrintable(converter.failureText()));
        QCOMPARE(pdfPages(made), pages);
        QFile::remove(made);
    }
    QVERIFY(largestHelperBytes() <= PictureBudget::totalBytes);
    QCOMPARE(PictureBudget::bytesInUse(), 0);
}

// Every page is either drawn right (a scan's pixels as scanned) or not drawn and told, with its page;
// none comes out white without a word, and each road ends within its bounds. A page the engine could
// not draw whole (refused memory while it drew, it leaves the picture out) is told as one beyond its
// bounds, the same in both builds.
void TestPdfBound::aPageIsDrawnWholeOrToldOnEveryRoad_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The colour at the middle of a page drawn; invalid where anything drawn is right.
    QTest::addColumn<QColor>("middle");
    // The colour of the paper at the top of a page drawn; invalid where not told.
    QTest::addColumn<QColor>("paper");
    // Whether every road must draw the page: a harmless scanner page is never refused.
    QTest::addColumn<bool>("harmless");
    // The page that tells (from 1); the preview shows the first.
    QTest::addColumn<int>("page");
    // What a page not drawn is told with on every road (the text for a file and page), wherever the
    // helper found why, at the reading of all pages or when it was to draw the page; null where any
    // refusal that names the page will do.
    QTest::addColumn<PageText>("told");
    const TestSandbox folder;
    if (m_scan.isEmpty())
        m_scan = jpegTwoThousandScan(folder.filePath(QString()));
    QVERIFY2(!m_scan.isEmpty(), "opj_compress (libopenjp2-tools, which scripts/setup installs) made no scan");
    const QByteArray ccitt = ccittScanPage(folder.filePath(QString()));
    QVERIFY2(!ccitt.isEmpty(), "libtiff wrote no Group 4 scan");
    const QByteArray jbigTwo = jbigTwoScanPage();
    const QByteArray mmr = "\x01" + groupFourScan(folder.filePath(QString()));
    QVERIFY2(mmr.size() > 1, "libtiff wrote no Group 4 scan");
    // A harmless scan of A4 at 600 dpi in each compression scanners write.
    QTest::newRow("a JPEG 2000 scan of A4 at 600 dpi")
        << scanPage(m_scan, "/JPXDecode") << scanBlock << scanPaperTop << true << 1 << PageText();
    QTest::newRow("a JPEG 2000 scan of A4 at 600 dpi behind Flate")
        << scanPage(deflated(m_scan), "[/FlateDecode /JPXDecode]") << scanBlock << scanPaperTop << true << 1
        << PageText();
    QTest::newRow("a JPEG scan of A4 at 600 dpi")
        << jpegScanPage() << scanBlock << scanPaperTop << true << 1 << PageText();
    QTest::newRow("a deflated scan of A4 at 600 dpi")
        << flateScanPage() << scanBlock << scanPaperTop << true << 1 << PageText();
    QTest::newRow("a CCITT Group 4 scan of A4 at 600 dpi")
        << ccitt << QColor(Qt::black) << QColor(Qt::white) << true << 1 << PageText();
    QTest::newRow("a JBIG2 scan of A4 at 600 dpi")
        << jbigTwo << QColor(Qt::black) << QColor(Qt::white) << true << 1 << PageText();
    // Drawn right, or told where the engine draws nothing of a region coded with MMR: wherever the
    // region stands.
    QTest::newRow("a JBIG2 scan coded with MMR") << jbigTwoPage(mmr) << QColor(Qt::black) << QColor(Qt::white) << false
                                                 << 1 << PageText(ReceiptPicture::undrawnText);
    QTest::newRow("a JBIG2 scan coded with MMR behind Flate")
        << jbigTwoBehindFlatePage(mmr) << QColor(Qt::black) << QColor(Qt::white) << false << 1
        << PageText(ReceiptPicture::undrawnText);
    QTest::newRow("a JBIG2 scan coded with MMR after 64 KB of other segments") << jbigTwoLatePage(
        mmr) << QColor(Qt::black) << QColor(Qt::white) << false << 1 << PageText(ReceiptPicture::undrawnText);
    QTest::newRow("a JBIG2 scan coded with MMR on a page naming 10,000 more objects")
        << crowdedPage(10'000, jbigTwoMmrScanPicture(mmr)) << QColor(Qt::black) << QColor() << false << 1
        << PageText(ReceiptPicture::undrawnText);
    // Pages whose pictures cannot be read whole even on their own: not within the page's memory (150,000
    // objects, which qpdf takes as unreadable ones where it is refused memory), not within the time of
    // a page (a picture the page does not draw, 4 GB decoded, before the one it draws).
    QTest::newRow("a JBIG2 scan coded with MMR on a page naming 150,000 more objects")
        << crowdedPage(150'000, jbigTwoMmrScanPicture(mmr, "[/FlateDecode /JBIG2Decode]")) << QColor(Qt::black)
        << QColor() << false << 1 << PageText();
    QTest::newRow("a JBIG2 scan coded with MMR after a picture read only in part")
        << afterPictureReadInPart(jbigTwoMmrScanPicture(mmr)) << QColor(Qt::black) << QColor(Qt::white) << false << 1
        << PageText();
    QTest::newRow("a JBIG2 scan coded with MMR on the ninth page after heavy pages")
        << lateAfterHeavyPages(8, jbigTwoMmrScanPicture(mmr)) << QColor(Qt::black) << QColor(Qt::white) << false << 9
        << PageText(ReceiptPicture::undrawnText);
    QTest::newRow("a picture whose width is no number on a page naming 10,000 more objects")
        << crowdedPage(10'000, pictureOfNoWidth()) << QColor() << QColor() << false << 1 << PageText(unknownSizeText);
    QTest::newRow("a picture of untold size past the content's bound on a page naming a JBIG2 picture")
        << pastTheContentBoundPage() << QColor(Qt::black) << QColor() << false << 1 << PageText();
    QTest::newRow("a colour Type 3 glyph picture")
        << scanInGlyphPage(m_scan) << scanBlock << scanPaperTop << false << 1 << PageText();
    QTest::newRow("a lying JPX") << jpxPage(16, 20000) << QColor() << QColor() << false << 1 << PageText();
    QTest::newRow("a lying JBIG2 picture")
        << jbigTwoLyingPage() << QColor(Qt::black) << QColor() << false << 1 << PageText();
    QTest::newRow("a lying JBIG2 picture behind Flate")
        << jbigTwoLyingPage(jbigTwoBehindFlatePage) << QColor(Qt::black) << QColor() << false << 1 << PageText();
    QTest::newRow("a lying JBIG2 picture late in its data")
        << jbigTwoLyingPage(jbigTwoLatePage) << QColor(Qt::black) << QColor() << false << 1 << PageText();
    QTest::newRow("a masked picture of 20000 x 20000")
        << maskedPicturePage() << QColor() << QColor() << false << 1 << PageText();
}

void TestPdfBound::aPageIsDrawnWholeOrToldOnEveryRoad()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QColor, middle);
    QFETCH(QColor, paper);
    QFETCH(bool, harmless);
    QFETCH(int, page);
    QFETCH(PageText, told);
    const QString stored = writeInSandbox(*m_sandbox, bytes, QStringLiteral("Beleg.pdf"));
    QVERIFY(!stored.isEmpty());
    // What each road that refuses the page tells of it, the file named as the preview's: one text.
    QMap<QString, QString> texts;
    qint64 processorBefore = 0;
    const auto costWithin = [&processorBefore](const char* road) {
        const qint64 cost = processorMilliseconds() - processorBefore;
        qInfo("%s: %lld ms of processor time", road, cost);
        QVERIFY2(cost <= roadProcessorMilliseconds(), qPrintable(QStringLiteral("%1: %2 ms").arg(road).arg(cost)));
    };
    const auto drawnRight = [&middle, &paper](const QImage& page, const char* road) {
        QVERIFY2(!page.isNull(), road);
        if (middle.isValid()) {
            const QColor found = page.pixelColor(page.width() / 2, page.height() / 2);
            QVERIFY2(near(found, middle), qPrintable(QStringLiteral("%1: %2").arg(road, found.name())));
        }
        // The paper of the scan at the top.
        if (paper.isValid()) {
            const QColor top = page.pixelColor(page.width() / 2, page.height() / 20);
            QVERIFY2(near(top, paper), qPrintable(QStringLiteral("%1: %2 at the top").arg(road, top.name())));
        }
    };

    // The preview: the page drawn right, or a refusal that names it.
    processorBefore = processorMilliseconds();
    {
        ReceiptPicture picture(stored, ReceiptPicture::Road::Preview, QSize(300, 424));
        QVERIFY(picture.canRead());
        const QImage shown = picture.read(0);
        qInfo("the preview: %s", shown.isNull() ? qPrintable(picture.refusalText()) : "drawn");
        QVERIFY2(!harmless || !shown.isNull(), qPrintable(picture.refusalText()));
        if (shown.isNull()) {
            QVERIFY(picture.isRefused());
            QVERIFY2(
                picture.refusalText().contains(QStringLiteral("\"Beleg.pdf\"")), qPrintable(picture.refusalText()));
            QVERIFY2(!picture.refusalText().contains(boundText)
                    || picture.refusalText().contains(QStringLiteral("Die Seite 1 der Datei"))
                    || picture.refusalText().contains(
                        QStringLiteral("Die Datei \"Beleg.pdf\" lässt sich nicht öffnen")),
                qPrintable(picture.refusalText()));
            QVERIFY2(!told || page != 1 || picture.refusalText().startsWith(told(QStringLiteral("Beleg.pdf"), 1)),
                qPrintable(picture.refusalText()));
            QCOMPARE(picture.isUndrawn(),
                picture.refusalText().startsWith(ReceiptPicture::undrawnText(QStringLiteral("Beleg.pdf"), 1)));
            if (page == 1)
                texts.insert(QStringLiteral("the preview's notice"),
                    PreviewGeneratorImage::layNotice(picture.refusalText(), QSize(300, 424))
                        .lines.join(QLatin1Char(' ')));
        } else if (page == 1) {
            drawnRight(shown, "the preview");
        }
    }
    costWithin("the preview");

    // The print: the page printed right, or named in the box.
    processorBefore = processorMilliseconds();
    const QString printed = m_sandbox->filePath(QStringLiteral("druck.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printed);
    QStringList refused;
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(stored, true, false));
        refused = job.refusedPictures();
    }
    costWithin("the print");
    qInfo("the print: %s", refused.isEmpty() ? "printed" : qPrintable(refused.join(QLatin1Char(' '))));
    QVERIFY2(!harmless || refused.isEmpty(), qPrintable(refused.join(QLatin1Char(' '))));
    // The page printed right, or told with its number; no other page told without the file's name.
    const QRegularExpression itsPage(QStringLiteral("Seite %1\\b").arg(page));
    bool pageTold = false;
    for (const QString& text : std::as_const(refused)) {
        QVERIFY2(text.contains(QStringLiteral("\"Beleg.pdf\"")), qPrintable(text));
        const bool itsText = (page == 1 && refused.size() == 1) || text.contains(itsPage);
        QVERIFY2(!told || !itsText || text.startsWith(told(QStringLiteral("Beleg.pdf"), page)), qPrintable(text));
        if (itsText)
            texts.insert(QStringLiteral("the print box"), text);
        pageTold = pageTold || itsText;
    }
    if (!pageTold)
        drawnRight(pageOf(printed, page - 1), "the print");

    // The import page by page: the page taken right, or refused and told.
    const QString path = writeInSandbox(*m_sandbox, bytes, QStringLiteral("Import.PDF"));
    processorBefore = processorMilliseconds();
    PdfConverter converter;
    const QString made = converter.makePdf({ path }, m_sandbox->filePath(QStringLiteral("import.pdf")));
    costWithin("the import");
    qInfo("the import: %s", made.isEmpty() ? qPrintable(converter.failureText()) : "taken");
    QVERIFY2(!harmless || !made.isEmpty(), qPrintable(converter.failureText()));
    if (made.isEmpty()) {
        QVERIFY2(
            converter.failureText().contains(QStringLiteral("\"Import.PDF\"")), qPrintable(converter.failureText()));
        QVERIFY2(!told || converter.failureText().contains(told(QStringLiteral("Import.PDF"), page)),
            qPrintable(converter.failureText()));
        // The import's text after its heading, where it is of the page.
        const QString text = converter.failureText().section(QLatin1Char('\n'), 1);
        if ((page == 1 && !text.contains(QRegularExpression(QStringLiteral("Seite [02-9]")))) || text.contains(itsPage))
            texts.insert(QStringLiteral("the import"),
                QString(text).replace(QStringLiteral("Import.PDF"), QStringLiteral("Beleg.pdf")));
    } else
        drawnRight(pageOf(made, page - 1), "the import");
    QCOMPARE(PictureBudget::bytesInUse(), 0);
    for (auto told = texts.cbegin(); told != texts.cend(); ++told)
        QVERIFY2(told.value() == texts.first(),
            qPrintable(
                QStringLiteral("%1: %2\n%3: %4").arg(texts.firstKey(), texts.first(), told.key(), told.value())));
}

// A print of a file whose first and third pages cannot be taken names both, each by its own number;
// a page between them that gives no picture is named too.
void TestPdfBound::eachRefusedPageOfAPrintIsNamed_data()
{
    QTest::addColumn<QString>("name");
    // Written into the file named name.
    QTest::addColumn<std::function<bool(const QString&)>>("write");
    // What the second page is told with; empty where it is printed.
    QTest::addColumn<QString>("second");
    QTest::newRow("PDF pages the engine cannot draw") << QStringLiteral(
        "Beleg.pdf") << std::function<bool(const QString&)>([](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(twoHeavyGlyphPages()) > 0;
    }) << QString();
    // Refused for the same reason, in the same words; the page between them claims its pixels only.
    QTest::newRow("TIFF pages too large to hold") << QStringLiteral(
        "Beleg.tif") << std::function<bool(const QString&)>([](const QString& path) {
        return ScannedPicture::writeTiffClaiming(path, { QSize(20000, 20000), QSize(100, 100), QSize(20000, 20000) });
    }) << ReceiptPicture::unreadableText(QStringLiteral("Beleg.tif"), 2);
}

void TestPdfBound::eachRefusedPageOfAPrintIsNamed()
{
    QFETCH(QString, name);
    QFETCH(std::function<bool(const QString&)>, write);
    QFETCH(QString, second);
    const QString stored = m_sandbox->filePath(name);
    QVERIFY(write(stored));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setResolution(150);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_sandbox->filePath(QStringLiteral("druck.pdf")));
    QStringList told;
    {
        ImagePrinter job(&printer);
        QVERIFY(job.printFile(stored, true, false));
        told = job.refusedPictures();
    }
    if (!second.isEmpty())
        QCOMPARE(told.size() > 1 ? told.takeAt(1) : QString(), second);
    QCOMPARE(told.size(), 2);
    const QRegularExpression first(QStringLiteral("Seite 1\\b"));
    const QRegularExpression third(QStringLiteral("Seite 3\\b"));
    QVERIFY2(told.at(0).contains(first) && !told.at(0).contains(third), qPrintable(told.at(0)));
    QVERIFY2(told.at(1).contains(third) && !told.at(1).contains(first), qPrintable(told.at(1)));
}

QTEST_MAIN(TestPdfBound)
#include "tst_pdfbound.moc"
