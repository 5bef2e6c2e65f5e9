#pragma once

#include "picturebudget.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QImageReader;

// How the receipt manager reads the picture of a receipt's file (a scan, a photo, a PDF page through
// the PDF image plug-in): the import, the preview and the print take the same pictures and refuse the
// same ones. A scanner makes large ones: a page of A3 scanned in colour at 600 dpi has 7016 x 9921
// pixels, 266 MiB in memory, more than Qt's image reader takes under its own limit of 128 MiB.
//
// The file is judged from what its header tells when the object is made, nothing decoded: the size of
// each picture (the logical screen of a GIF, whose frames are decoded onto it; the absolute height of
// a top-down BMP) and how many there are. Each picture is then decoded by read(), within a share of
// the process's PictureBudget that says what the road will hold while it works on the picture.
class ReceiptPicture
{
public:
    // What the road does with the picture: converts it to a PDF page of its own size, scales it for a
    // preview, or draws it onto a printer's page.
    enum class Road
    {
        Import,
        Preview,
        Print
    };

    // The most pixels one picture may have: A3 at 600 dpi (69.6 million) and a little more.
    static constexpr qint64 largestPixels = 72'000'000;
    // The most memory all pictures of one file may take together, in MiB at the depth Qt's reader
    // allocates (at least 32 bits a pixel): room for A3 at 600 dpi in 48-bit colour (532 MiB).
    static constexpr int largestMegabytes = 1024;

    // drawnSize is the size the road draws a picture at: the preview's size, the printer's page;
    // the import draws it at its own size and passes none.
    ReceiptPicture(const QString& path, Road road, QSize drawnSize = QSize());
    ~ReceiptPicture();
    ReceiptPicture(const ReceiptPicture&) = delete;
    ReceiptPicture& operator=(const ReceiptPicture&) = delete;

    // Whether Qt knows the file's format.
    bool canRead() const { return m_readable; }
    // How many pictures (pages, frames) the file holds; at least 1.
    int pictureCount() const { return m_count; }
    // Whether the file's pictures are larger than can be held; judged from the header when the object
    // is made, and again when Qt's reader refuses a picture for its size while read() decodes it.
    bool isTooLarge() const { return !m_tooLargeText.isEmpty(); }
    // For the user: the file holds a picture (or pictures) of that size, which is too large, and why.
    QString tooLargeText() const { return m_tooLargeText; }
    // Decodes picture index at the size the road needs (a preview of a JPEG or SVG at the size it
    // shows, a printed SVG at the page's size), waiting for its share of the budget first. Pictures
    // are best read in rising order: a GIF's frames can be read no other way. Null when the file is
    // too large or the picture cannot be read.
    QImage read(int index);

    // The memory a picture of size and format takes as Qt's reader measures it, at least 32 bits a
    // pixel; -1 for no size. Computed without overflow: sizes beyond any memory saturate.
    static qint64 bytesNeeded(QSize size, QImage::Format format);
    // What a road holds while it works on one picture of size, decoded into decodedBytes and drawn at
    // drawnSize: the decoded picture and the copies the road makes of it.
    static qint64 roadBytes(Road road, qint64 decodedBytes, QSize size, QSize drawnSize);

private:
    void judge();
    QSize pictureSize(QImageReader& reader) const;
    QSize decodeSize(QSize size) const;
    QString tooLargeText(QSize size, qint64 bytes, int count) const;

    QString m_path;
    Road m_road;
    QSize m_drawnSize;
    bool m_readable = false;
    int m_count = 1;
    QByteArray m_format;
    QImage::Format m_imageFormat = QImage::Format_Invalid;
    // The logical screen of a GIF, which every frame is decoded onto.
    QSize m_screen;
    QString m_tooLargeText;
    std::unique_ptr<QImageReader> m_reader;
    // What the road holds for the picture read last, until the next is read or the object goes.
    PictureBudget::Share m_share;
    int m_next = 0;
};
