#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <limits>

class QImageReader;

// What the header of a picture file tells truly about its pictures, nothing decoded: how many there
// are and the size each is decoded at. It is the one judgement before any picture is decoded, for a
// receipt's file on every road and for a banner's picture.
//
// Most formats tell the size their reader allocates in the header, and Qt's reader is asked for it.
// The others are read here:
// - GIF: Qt decodes every frame onto the logical screen, cutting a frame that reaches beyond it; a side
//   the screen does not tell is the first frame's reach. Judged on each side at the larger of the
//   screen and the first frame's reach, as decoding a frame takes the time of all its pixels. Its
//   frames are counted by walking the file's blocks, none decoded.
// - TIFF: libtiff, which Qt's TIFF plug-in decodes with, walks its pages once in order, as the plug-in
//   counts them; each page's size is the one libtiff reads from its directory.
// - BMP: the absolute height of a picture stored top-down, also where Qt's reader takes none.
// - ICO and CUR: the directory tells a size, but the picture stored inside (a PNG or a bitmap) is
//   decoded at its own; a file whose directory tells another size than its picture contradicts itself
//   (Truth::Contradicted) and is not taken.
// - ICNS: its icons are decoded at the size of the picture inside, which nothing in front tells.
// - PDF: Qt's reader (the PDF plug-in) tells each page's size; the pictures the pages are rendered
//   from are read from their image dictionaries, which stand in the file as plain text (a stream is
//   never stored inside another object, and encryption leaves dictionaries as they are).
// A picture whose size is not told truly must not be decoded: what it costs is not known.
class PictureHeader
{
public:
    // Whether every picture is judged (the import, which takes them all) or only the first (the
    // preview, a banner); a road that reads the pictures one by one asks its reader for the size of
    // each as it reads it where size() knows none.
    enum class Scope
    {
        First,
        All
    };

    // Whether the sizes are told truly.
    enum class Truth
    {
        Told,
        // The format tells no size before its pictures are decoded (ICNS).
        Untold,
        // The header tells one size and the picture inside is another (toldSize(), foundSize()).
        Contradicted,
        // A picture the file holds names its size where it cannot be read before the picture is (a PDF
        // image whose sides stand in a compressed object, or in none).
        Hidden
    };

    PictureHeader(const QString& path, Scope scope);
    PictureHeader(const QByteArray& bytes, Scope scope);

    // Whether Qt knows the format and the header could be read; a header that should tell a size
    // and tells none is damaged and not readable.
    bool canRead() const { return m_readable; }
    QByteArray format() const { return m_format; }
    Truth truth() const { return m_truth; }
    QSize toldSize() const { return m_told; }
    QSize foundSize() const { return m_found; }
    // How many pictures (pages, frames, icons) the file holds; at least 1.
    int count() const { return m_count; }
    // The size picture index is decoded at, and the format Qt's reader decodes it in; invalid where it
    // was not judged here (a picture after the first of a format Qt's reader tells, with Scope::First).
    QSize size(int index) const;
    QImage::Format imageFormat(int index) const;
    // The largest picture the pages are rendered from where the format embeds pictures of their own
    // (a PDF's images), at the size stored; the engine that renders a page decodes it. Invalid where
    // the file embeds none. Judged over the whole file, whatever the scope: it bounds every page.
    QSize embeddedSize() const { return m_embedded; }
    // Whether an embedded picture is drawn through a mask of its own (a PDF image with a soft mask).
    bool embeddedMasked() const { return m_embeddedMasked; }

    // The size Qt's reader tells for its current picture; sides of a top-down BMP made positive.
    // Invalid where it tells none.
    static QSize readerSize(QImageReader& reader);
    // The memory a picture of size and format takes as Qt's reader measures it, at least 32 bits a
    // pixel; -1 for no size. Computed without overflow: sizes beyond any memory saturate.
    static qint64 bytesNeeded(QSize size, QImage::Format format);
    // Sizes beyond any memory end here, so that a few of them still add up without overflow.
    static constexpr qint64 beyondAnyMemory = std::numeric_limits<qint64>::max() / 16;

private:
    void judge(QImageReader& reader, const uchar* data, qint64 length, Scope scope);
    void judgeGif(const uchar* data, qint64 length);
    void judgeTiff(const uchar* data, qint64 length);
    void judgeBmp(const uchar* data, qint64 length);
    void judgeIcon(const uchar* data, qint64 length, Scope scope);
    void judgeByReader(QImageReader& reader, Scope scope);
    void judgePdfImages(const uchar* data, qint64 length);

    bool m_readable = false;
    QByteArray m_format;
    Truth m_truth = Truth::Told;
    QSize m_told;
    QSize m_found;
    int m_count = 1;
    QList<QSize> m_sizes;
    QList<QImage::Format> m_formats;
    QSize m_embedded;
    bool m_embeddedMasked = false;
};
