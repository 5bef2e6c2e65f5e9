/*
 * Finds, stores and computes the rectangle of a form picture that holds its content. Reading goes
 * through the ini file and then a built-in table. Computing renders the picture at one pixel per
 * point, searches the pixels for the content box and scales that box to layout units; the result
 * is only returned, so a caller who wants to keep it passes it to writeCropRect().
 */
#include "formularcroprects.h"

#include <QDebug>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QRectF>
#include <QSettings>

#include <cmath>

namespace {

struct FallbackRect
{
    const char* key;
    QRect rect;
};

// In units of 10 micrometres, a 1 cm crop takes 1000 off each side: 21000 x 29700 leaves 19000 x
// 27700.
const FallbackRect fallbackRects[] = {
    { "QS_QuadrateAufA4Rect", QRect(0, 0, 21000, 29700) },
    { "QS_QuadrateAufA4MitCrop1cmRect", QRect(1000, 1000, 19000, 27700) },
    { "QS_RasterA4Rect", QRect(0, 0, 21000, 29700) },
    { "QS_RasterA4MitCrop1cmRect", QRect(1000, 1000, 19000, 27700) },
    { "QS_RasterA4QuerMitCrop1cmRect", QRect(1000, 1000, 27700, 19000) },
};

// Clears the bits of the lowest byte that are set in alpha. For opaque pixels that is all of blue:
// 0xFFFFFFFF becomes 0xFFFFFF00, so opaque colours differing only in blue compare equal.
quint32 masked(QRgb color)
{
    return color & ~(color >> 24);
}

} // namespace

FormularCropRects::FormularCropRects(const QString& path)
    : path(path)
    , iniPath(path + QDir::separator() + QStringLiteral("FormularCropRects.ini"))
{ }

QString FormularCropRects::makeKey(const QString& name) const
{
    return name.toUpper() + QStringLiteral("Rect");
}

QRect FormularCropRects::readCropRect(const QString& name)
{
    const QString key = makeKey(name);
    QSettings settings(iniPath, QSettings::IniFormat);
    QRect rect = settings.value(key + QStringLiteral("Override")).toRect();
    if (rect.isNull())
        rect = settings.value(key).toRect();
    if (rect.isNull()) {
        for (const FallbackRect& fallback : fallbackRects) {
            // makeKey() turns the name into upper case while the table uses mixed case, so the
            // comparison must ignore case.
            if (key.compare(QLatin1String(fallback.key), Qt::CaseInsensitive) == 0) {
                rect = fallback.rect;
                break;
            }
        }
    }
    if (rect.isNull())
        qDebug() << QStringLiteral("CropRect for ") + key + QStringLiteral(" not found!");
    return rect;
}

void FormularCropRects::writeCropRect(const QString& name, const QRect& rect)
{
    QSettings settings(iniPath, QSettings::IniFormat);
    // Stored under the plain key: an existing override entry still wins in readCropRect().
    settings.setValue(makeKey(name), rect);
    settings.sync();
}

bool FormularCropRects::isWritable()
{
    return QSettings(iniPath, QSettings::IniFormat).isWritable();
}

QRect FormularCropRects::computeCropRect(const QString& pdfFile)
{
    QPixmap pixmap;
    if (!qiv_pdf2Pixmap(pdfFile, pixmap, 1.0, 0, QRect()) || pixmap.isNull())
        return QRect();
    QRect content;
    pixmapContentRect(pixmap, content);
    // A point is 1/72 inch, or 35.28 units of 10 micrometres, so 100 pixels become 3528 units.
    return scaleRect(content, 35.28);
}

bool qiv_pdf2Pixmap(const QString& file, QPixmap& out, double scale, int landscape, const QRect& size)
{
    QImageReader reader(file);
    if (reader.imageCount() < 1)
        return false;
    const QSize base = landscape != 0 ? QSize(842, 596) : QSize(596, 842);
    QSize target(int(std::lround(base.width() * scale)), int(std::lround(base.height() * scale)));
    // Only the dimensions of the rectangle count; it replaces both the scale and the landscape
    // choice.
    if (!size.isNull())
        target = size.size();
    reader.setBackgroundColor(Qt::white);
    reader.setScaledSize(target);
    out = QPixmap::fromImageReader(&reader, Qt::AutoColor);
    // True even if decoding failed and left a null pixmap, which is why computeCropRect() also
    // checks isNull().
    return true;
}

void pixmapContentRect(const QPixmap& pixmap, QRect& out)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    quint32 topLeftReference = masked(qRgb(255, 255, 255));
    quint32 bottomRightReference = topLeftReference;
    if (width > 0 && height > 0) {
        topLeftReference = masked(image.pixel(0, 0));
        bottomRightReference = masked(image.pixel(width - 1, height - 1));
    }
    // Zero doubles as "nothing found yet", so a hit in row or column 0 is replaced by a later one.
    // The first pass compares with the top left pixel, the second with the bottom right one.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    for (int y = 0; y <= height - 2; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x <= width - 2; ++x) {
            if (masked(line[x]) != topLeftReference) {
                if (top == 0)
                    top = y;
                if (left == 0 || x < left)
                    left = x;
                break;
            }
        }
    }
    for (int y = height - 1; y >= 1; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = width - 1; x >= 1; --x) {
            if (masked(line[x]) != bottomRightReference) {
                if (bottom == 0)
                    bottom = y;
                if (right == 0 || x > right)
                    right = x;
                break;
            }
        }
    }
    // Both corners are inclusive: left 10 and right 109 give a width of 100. A page of one colour
    // gives a 1 x 1 box at the origin, not a null rectangle.
    out = QRect(QPoint(left, top), QPoint(right, bottom));
}

QRect scaleRect(const QRect& rect, double factor)
{
    return QRectF(rect.x() * factor, rect.y() * factor, rect.width() * factor, rect.height() * factor).toRect();
}

QIV_WIN_PDFExport::QIV_WIN_PDFExport()
    : QPrinter(QPrinter::ScreenResolution)
{ }

bool QIV_WIN_PDFExport::newPage()
{
    return false;
}

bool QIV_WIN_PDFExport::setPdfDocumentInfoKeywords(const QString&, const QString&)
{
    return false;
}
