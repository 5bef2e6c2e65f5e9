#pragma once

#include "pdfbytes.h"

#include <QByteArray>
#include <QList>

#include <algorithm>

// Small PDFs whose pages make a PDF engine allocate or compute far more than their bytes tell, written
// by the tests that show every road reading a PDF ends within its bounds.
namespace LyingPdf {

using PdfBytes::pdfOf;

inline QByteArray stream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Deflated as a PDF's FlateDecode takes it.
inline QByteArray deflated(const QByteArray& data)
{
    return qCompress(data, 9).mid(4);
}

// One A4 page of the content given and the resources given; more objects from 5 on.
inline QByteArray onePage(const QByteArray& content, const QByteArray& resources, const QList<QByteArray>& more = {})
{
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources " + resources + " /Contents 4 0 R >>",
        stream("/Filter /FlateDecode", deflated(content)) };
    return pdfOf(objects + more);
}

// An A4 page of one black JBIG2 square of 8 x 8, an immediate generic region coded with MMR (its data
// the square's Group 4 code): a picture some engines draw nothing of.
inline QByteArray jbigTwoMmrPage()
{
    static const char segments[] = "\0\0\0\0\x30\0\x01\0\0\0\x13"
                                   "\0\0\0\x08\0\0\0\x08\0\0\0\0\0\0\0\0\0\0\0"
                                   "\0\0\0\x01\x26\0\x01\0\0\0\x19"
                                   "\0\0\0\x08\0\0\0\x08\0\0\0\0\0\0\0\0\0\x01"
                                   "\x26\xA2\xFF\xFE\0\x20\x02";
    return onePage("q 595 0 0 842 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
        { stream("/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
                 "/Filter /JBIG2Decode",
            QByteArray(segments, sizeof segments - 1)) });
}

// A JPEG 2000 codestream of one grey tile of size, its data empty.
inline QByteArray jpx(int width, int height)
{
    QByteArray bytes;
    const auto u8 = [&bytes](int value) { bytes.append(char(value & 0xff)); };
    const auto u16 = [&u8](int value) {
        u8(value >> 8);
        u8(value);
    };
    const auto u32 = [&u16](quint32 value) {
        u16(int(value >> 16));
        u16(int(value & 0xffff));
    };
    u16(0xff4f);
    // The picture and its one tile, one component of 8 bits.
    u16(0xff51);
    u16(41);
    u16(0);
    u32(quint32(width));
    u32(quint32(height));
    u32(0);
    u32(0);
    u32(quint32(width));
    u32(quint32(height));
    u32(0);
    u32(0);
    u16(1);
    u8(7);
    u8(1);
    u8(1);
    // Coded without decomposition, reversibly.
    u16(0xff52);
    u16(12);
    u8(0);
    u8(0);
    u16(1);
    u8(0);
    u8(0);
    u8(4);
    u8(4);
    u8(0);
    u8(1);
    u16(0xff5c);
    u16(4);
    u8(0x40);
    u8(0x48);
    u16(0xff90);
    u16(10);
    u16(0);
    u32(0);
    u8(0);
    u8(1);
    u16(0xff93);
    bytes.append(QByteArray(8, '\0'));
    u16(0xffd9);
    return bytes;
}

inline QByteArray jpxPage(int toldSide, int side)
{
    return onePage("q 595 0 0 842 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
        { stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(toldSide) + " /Height "
                + QByteArray::number(toldSide) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /JPXDecode",
            jpx(side, side)) });
}

// A Type 3 font whose one glyph draws a picture of its own resources: a JPEG 2000 picture of 20000 x
// 20000 that tells 16 x 16.
inline QByteArray type3GlyphPage()
{
    return onePage("BT /F1 500 Tf 50 300 Td (a) Tj ET", "<< /Font << /F1 5 0 R >> >>",
        { "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
          "/Widths [1000] /Resources << /XObject << /Im0 7 0 R >> >> >>",
            stream("", "1000 0 d0 q 1000 0 0 1000 0 0 cm /Im0 Do Q"),
            stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /ColorSpace /DeviceGray /BitsPerComponent "
                   "8 /Filter /JPXDecode",
                jpx(20000, 20000)) });
}

// An inline picture whose dictionary never reaches its data: BI and numbers to the end.
inline QByteArray inlineWithoutDataPage()
{
    return onePage("q 595 0 0 842 0 0 cm BI " + QByteArray("1 ").repeated(20'000'000), "<< >>");
}

// A page whose content inflates to far more than any page holds.
inline QByteArray overlongContentPage()
{
    return onePage(QByteArray("0 0 m 595 842 l S ").repeated(4'000'000), "<< >>");
}

// A page drawing 10,000 small pictures, each an object of its own.
inline QByteArray tenThousandPicturesPage()
{
    QByteArray names;
    QByteArray content;
    QList<QByteArray> pictures;
    for (int index = 0; index < 10000; ++index) {
        names += "/I" + QByteArray::number(index) + " " + QByteArray::number(5 + index) + " 0 R ";
        content += "q 5 0 0 5 " + QByteArray::number(index % 100 * 5) + " " + QByteArray::number(index / 100 * 8)
            + " cm /I" + QByteArray::number(index) + " Do Q\n";
        pictures.append(stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                               "/BitsPerComponent 8",
            QByteArray(4, '\x40')));
    }
    return onePage(content, "<< /XObject << " + names + ">> >>", pictures);
}

// A4 pages, each drawing pictures small pictures of its own (each an object) in rows, then pairs of
// "q Q" (saving and restoring the graphics state): 200 pictures and 500,000 pairs make a page of heavy
// content, 10,050 pictures one whose resources name more objects than a reading of all pages takes.
inline QByteArray picturePages(int pages, int pictures, int pairs)
{
    QByteArray kids;
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "" };
    QList<QByteArray> contents;
    QList<QByteArray> smallPictures;
    // 3 .. 2 + pages: the pages; then their content; then their pictures, page by page.
    const int firstPicture = 3 + 2 * pages;
    for (int page = 0; page < pages; ++page) {
        kids += QByteArray::number(3 + page) + " 0 R ";
        QByteArray names;
        QByteArray content;
        for (int index = 0; index < pictures; ++index) {
            names += "/I" + QByteArray::number(index) + " " + QByteArray::number(firstPicture + page * pictures + index)
                + " 0 R ";
            content += "q 5 0 0 5 " + QByteArray::number(index % 100 * 5) + " " + QByteArray::number(index / 100 * 8)
                + " cm /I" + QByteArray::number(index) + " Do Q\n";
            smallPictures.append(stream("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                        "/BitsPerComponent 8",
                QByteArray(4, char(0x40 + page % 64))));
        }
        content += QByteArray("q Q\n").repeated(pairs);
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << " + names
            + ">> >> /Contents " + QByteArray::number(3 + pages + page) + " 0 R >>");
        contents.append(stream("/Filter /FlateDecode", deflated(content)));
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    return pdfOf(objects + contents + smallPictures);
}

// Many pages, each drawing the same heavy content.
inline QByteArray manyHeavyPages(int pages)
{
    QByteArray kids;
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "" };
    const int content = 3 + pages;
    for (int page = 0; page < pages; ++page) {
        kids += QByteArray::number(3 + page) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(content)
            + " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    objects.append(stream("/Filter /FlateDecode", deflated(QByteArray("0 0 m 595 842 l S ").repeated(1'500'000))));
    return pdfOf(objects);
}

// 150,000 pages stored in object streams, with a cross-reference stream.
inline QByteArray pagesInObjectStreams(int pages)
{
    constexpr int perStream = 1000;
    QByteArray bytes("%PDF-1.5\n");
    // Entries: type (1 byte), offset or object stream (4 bytes), index (2 bytes).
    QList<QByteArray> entries;
    const auto entry = [](int type, quint32 field, int index) {
        QByteArray bytes;
        bytes.append(char(type));
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((field >> shift) & 0xff));
        bytes.append(char((index >> 8) & 0xff)).append(char(index & 0xff));
        return bytes;
    };
    entries.append(entry(0, 0, 0xffff));
    // 1 catalogue, 2 page tree, 3 .. pages + 2 pages, then the object streams, then the xref stream.
    const int firstStream = pages + 3;
    const int streams = (pages + perStream - 1) / perStream;
    const int xref = firstStream + streams;
    QByteArray kids;
    kids.reserve(pages * 12);
    for (int page = 0; page < pages; ++page)
        kids += QByteArray::number(3 + page) + " 0 R ";
    QList<quint32> offsets;
    offsets.append(quint32(bytes.size()));
    bytes += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    offsets.append(quint32(bytes.size()));
    bytes += "2 0 obj\n<< /Type /Pages /Count " + QByteArray::number(pages) + " /Kids [" + kids + "] >>\nendobj\n";
    entries.append(entry(1, offsets.at(0), 0));
    entries.append(entry(1, offsets.at(1), 0));
    QList<quint32> streamOffsets;
    for (int number = 0; number < streams; ++number) {
        QByteArray header;
        QByteArray body;
        const int first = number * perStream;
        const int count = std::min(perStream, pages - first);
        for (int page = first; page < first + count; ++page) {
            header += QByteArray::number(3 + page) + " " + QByteArray::number(body.size()) + " ";
            body += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >> ";
            entries.append(entry(2, quint32(firstStream + number), page - first));
        }
        streamOffsets.append(quint32(bytes.size()));
        bytes += QByteArray::number(firstStream + number) + " 0 obj\n"
            + stream("/Type /ObjStm /N " + QByteArray::number(count) + " /First " + QByteArray::number(header.size())
                    + " /Filter /FlateDecode",
                deflated(header + body))
            + "\nendobj\n";
    }
    for (const quint32 offset : streamOffsets)
        entries.append(entry(1, offset, 0));
    const quint32 xrefOffset = quint32(bytes.size());
    entries.append(entry(1, xrefOffset, 0));
    bytes += QByteArray::number(xref) + " 0 obj\n"
        + stream("/Type /XRef /Size " + QByteArray::number(xref + 1) + " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode",
            deflated(entries.join()))
        + "\nendobj\nstartxref\n" + QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return bytes;
}

// Deflated twice, as a stream with the filters [/FlateDecode /FlateDecode] takes it: 32 MB of one
// repeated token come to a few hundred bytes.
inline QByteArray deflatedTwice(const QByteArray& data)
{
    return deflated(deflated(data));
}

// A file of A4 pages, each drawing its own content (objects numbered on from the pages).
inline QByteArray pagesDrawing(const QList<QByteArray>& contents)
{
    QByteArray kids;
    QList<QByteArray> objects { "<< /Type /Catalog /Pages 2 0 R >>", "" };
    const qsizetype pages = contents.size();
    for (qsizetype page = 0; page < pages; ++page) {
        kids += QByteArray::number(3 + page) + " 0 R ";
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << >> /Contents "
            + QByteArray::number(3 + pages + page) + " 0 R >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    for (const QByteArray& content : contents)
        objects.append(stream("/Filter [/FlateDecode /FlateDecode]", deflatedTwice(content)));
    return pdfOf(objects);
}

// A page of a few hundred bytes whose inline picture's dictionary never reaches ID: BI, then numbers to
// the end of 32 MB.
inline QByteArray inlineWithoutIdPage()
{
    return pagesDrawing({ "q 595 0 0 842 0 0 cm BI " + QByteArray("1 ").repeated(16'000'000) });
}

// Ten pages of heavy content, each its own stream: an inline picture's dictionary of 4 million numbers
// that never reaches ID.
inline QByteArray tenHeavyInlinePages()
{
    QList<QByteArray> contents;
    for (int page = 0; page < 10; ++page)
        contents.append("q 1 0 0 1 " + QByteArray::number(page) + " 0 cm BI " + QByteArray("1 ").repeated(4'000'000));
    return pagesDrawing(contents);
}

// A grey picture of 20000 x 20000 over the page, masked by another of that size; both store a few bytes.
inline QByteArray maskedPicturePage()
{
    return onePage("q 595 0 0 842 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
        { stream("/Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceGray "
                 "/BitsPerComponent 8 /SMask 6 0 R /Filter /FlateDecode",
              deflated(QByteArray(20000 * 4, '\x40'))),
            stream("/Type /XObject /Subtype /Image /Width 20000 /Height 20000 /ColorSpace /DeviceGray "
                   "/BitsPerComponent 8 /Filter /FlateDecode",
                deflated(QByteArray(20000 * 4, '\xff'))) });
}

} // namespace LyingPdf
