#pragma once

#include "lyingpdf.h"
#include "scannedpicture.h"
#include "testsandbox.h"

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdlib>

// The scan that the tests of the PDF helper's bounds (tst_pdfbound.cpp, tst_pdfbusy.cpp) draw on every
// road, the pages they put it on, how they tell it drawn right, and how they store a file to read:
// one home for both programs. Header only; the programs link Qt's GUI module.
namespace PdfBoundPages {

using LyingPdf::onePage;
using LyingPdf::stream;

// The colours of the scan below: a light gradient of paper from top to bottom, a dark block in the
// middle.
inline const QColor scanPaperTop(240, 240, 232);
inline const QColor scanPaperBottom(208, 216, 240);
inline const QColor scanBlock(32, 48, 128);

// The scan: an A4 page at 600 dpi, the paper's gradient with the dark block.
inline QImage scanImage()
{
    QImage scan(ScannedPicture::a4At600Dpi(), QImage::Format_RGB888);
    QPainter painter(&scan);
    QLinearGradient paper(0, 0, 0, scan.height());
    paper.setColorAt(0, scanPaperTop);
    paper.setColorAt(1, scanPaperBottom);
    painter.fillRect(scan.rect(), paper);
    painter.fillRect(QRect(1500, 3000, 2000, 1000), scanBlock);
    painter.end();
    return scan;
}

// The scan as a scanner writes it in JPEG 2000, compressed by opj_compress (a codestream); empty where
// it cannot be made. Its decoder takes about 4 bytes a sample, far more than the scan's few hundred KB
// tell.
inline QByteArray jpegTwoThousandScan(const QString& folder)
{
    const QString raw = folder + QStringLiteral("/scan.ppm");
    const QString coded = folder + QStringLiteral("/scan.j2k");
    if (!scanImage().save(raw, "PPM"))
        return {};
    QProcess compress;
    compress.start(QStringLiteral("opj_compress"),
        { QStringLiteral("-i"), raw, QStringLiteral("-o"), coded, QStringLiteral("-r"), QStringLiteral("200") });
    const bool made = compress.waitForFinished(300'000) && compress.exitCode() == 0;
    QFile::remove(raw);
    QFile file(coded);
    return made && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The scan as the one picture of an A4 page, its data filtered by filter (with its parameters) and of
// colour space and depth as said.
inline QByteArray scanPage(
    const QByteArray& data, const QByteArray& filter, const QByteArray& colours = "/DeviceRGB", int depth = 8)
{
    const QSize size = ScannedPicture::a4At600Dpi();
    return onePage("q 595 0 0 842 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 5 0 R >> >>",
        { stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(size.width()) + " /Height "
                + QByteArray::number(size.height()) + " /ColorSpace " + colours + " /BitsPerComponent "
                + QByteArray::number(depth) + " /Filter " + filter,
            data) });
}

// The scan as the picture of a Type 3 font's glyph, over the whole page.
inline QByteArray scanInGlyphPage(const QByteArray& codestream)
{
    const QSize size = ScannedPicture::a4At600Dpi();
    return onePage("BT /F1 1 Tf 595 0 0 842 0 0 Tm (a) Tj ET", "<< /Font << /F1 5 0 R >> >>",
        { "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
          "/CharProcs << /a 6 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 "
          "/Widths [1000] /Resources << /XObject << /Im0 7 0 R >> >> >>",
            stream("", "1000 0 d0 q 1000 0 0 1000 0 0 cm /Im0 Do Q"),
            stream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(size.width()) + " /Height "
                    + QByteArray::number(size.height())
                    + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode",
                codestream) });
}

// Whether colour is the expected one, as a scan drawn and scaled leaves it.
inline bool near(const QColor& colour, const QColor& expected)
{
    return std::abs(colour.red() - expected.red()) <= 24 && std::abs(colour.green() - expected.green()) <= 24
        && std::abs(colour.blue() - expected.blue()) <= 24;
}

// The bytes written into the sandbox under the name given; its path, empty where it could not be
// written.
inline QString writeInSandbox(const TestSandbox& sandbox, const QByteArray& bytes, const QString& name)
{
    const QString path = sandbox.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace PdfBoundPages
