#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// How the receipt manager reads the picture of a receipt's file (a scan, a photo, a PDF page through
// the PDF image plug-in): the import, the preview and the print take the same pictures. A scanner
// makes large ones: a page of A3 scanned in colour at 600 dpi has 7016 x 9921 pixels, 266 MiB in
// memory, which Qt's image reader refuses under its own limit of 128 MiB.
class ReceiptPicture
{
public:
    // The largest picture taken, as memory in MiB at the depth Qt's reader allocates (at least 32
    // bits a pixel): room for A3 at 600 dpi in 48-bit colour (532 MiB).
    static constexpr int largestMegabytes = 1024;

    // Raises the process's image-reader allocation limit to largestMegabytes (once; any thread). Every
    // road that reads a receipt's picture calls it before it opens a reader.
    static void allowLargePictures();
    // The memory a picture of size and format takes as Qt's reader measures it; -1 for no size.
    static qint64 bytesNeeded(QSize size, QImage::Format format);
    // Whether the reader's current image is larger than can be held, judged from its header alone
    // (nothing is decoded). A picture whose size the header does not tell counts as not too large.
    static bool isTooLarge(QImageReader& reader);
    // For the user: the file holds a picture of that size (the reader's current one), which is too
    // large, with the memory it would need and the most there may be.
    static QString tooLargeText(const QString& fileName, QImageReader& reader);
};
