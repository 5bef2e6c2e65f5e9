#pragma once

#include "pdfpagepictures.h"

#include <QByteArray>
#include <QDeadlineTimer>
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
// - PDF: Qt's reader (the PDF plug-in) tells each page's size; what each page is drawn from (the
//   pictures the engine decodes for it) the plug-in's helper reads, bounded as it loads the file, and
//   tells through the reader (embedded(), see PdfPictures). No PDF is parsed in this process.
// A picture whose size is not told truly must not be decoded: what it costs is not known.
class PictureHeader
{
public:
    // Whether every picture is judged (the import, which takes them all) or only the first (the
    // preview, a banner); a road that reads the pictures one by one asks its reader for the size of
    // each as it reads it where size() knows none. Count judges the first as First does, but asks
    // nothing of what a PDF page is drawn from: only how many pictures there are (the print dialog).
    enum class Scope
    {
        First,
        All,
        Count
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
        // image whose side is no number); for a PDF told page by page (PdfPictures::Page::reading).
        Hidden
    };

    // A PDF's judgement asks the PDF plug-in's helper, within the deadline of the look it is part of
    // (PdfPluginContract::setLookDeadline()); where none is given, each thing the plug-in reads for it
    // is a look of its own.
    PictureHeader(const QString& path, Scope scope, const QDeadlineTimer& look = QDeadlineTimer::Forever);
    PictureHeader(const QByteArray& bytes, Scope scope, const QDeadlineTimer& look = QDeadlineTimer::Forever);

    // Whether Qt knows the format and the header could be read; a header that should tell a size
    // and tells none is damaged and not readable.
    bool canRead() const { return m_readable; }
    QByteArray format() const { return m_format; }
    Truth truth() const { return m_truth; }
    QSize toldSize() const { return m_told; }
    QSize foundSize() const { return m_found; }
    // The page (from 1) of a PDF the PDF engine was not let go on with: loading the file went beyond
    // the bounds of memory and time the plug-in's helper draws under. 0 for any other.
    int refusedPdfPage() const { return m_refusedPdfPage; }
    // Why, as the PDF plug-in tells it: "Refused" (beyond the bounds), "Ended" (the helper ended
    // otherwise) or "Missing" (it could not be started, or the plug-in itself is not found: another
    // plug-in or none would read the PDF, Pdf::pluginFound); empty for any other.
    QString pdfRefusal() const { return m_pdfRefusal; }
    // How many pictures (pages, frames, icons) the file holds; at least 1.
    int count() const { return m_count; }
    // The page (from 1) after the last one counted that the file names but whose header cannot be read
    // (a TIFF whose chain of pages leads on to a directory that is damaged, cut short by the file's end
    // or misses what a page needs): it and whatever follows it are not counted, and no road reads them.
    // 0 where the file's pages end where it says they do.
    int unreadablePage() const { return m_unreadablePage; }
    // The size picture index is decoded at, and the format Qt's reader decodes it in; invalid where it
    // was not judged here (a picture after the first of a format Qt's reader tells, with Scope::First).
    QSize size(int index) const;
    QImage::Format imageFormat(int index) const;
    // What PDF page index is drawn from: with Scope::First the first page only, with Scope::All every
    // page (those after the first PdfPluginContract::picturesPagesAtMost, and every page where the
    // plug-in told nothing, as unknown: Overlong). Nothing and read for another format, and for a page
    // not judged (Scope::Count).
    PdfPictures::Page embedded(int index) const;

    // What the PDF engine holds for the pictures of page index while it renders the page at rendered,
    // beside the page itself: the picture it decodes, shrunk as far as the size it is drawn at allows
    // (decoded, at 32 bits a pixel), a JPEG 2000 picture decoded whole (4 bytes a sample of each
    // component) with the engine's copy of it at its own size, the mask it decodes whole, the copies
    // it draws with, and its own.
    // largest is the picture's or its mask's stored size, the larger, for telling. Empty where the page
    // embeds no picture.
    struct EngineLoad
    {
        QSize decoded;
        qint64 decodedBytes = 0;
        qint64 bytes = 0;
        QSize largest;
    };
    EngineLoad engineLoad(int index, QSize rendered) const;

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
    // What the PDF plug-in's helper told of the pages' pictures (the reader's text "Pictures").
    void judgePdf(QImageReader& reader, Scope scope);
    // Refuses a PDF as "Missing" where our PDF plug-in is not the one the image reader would take.
    bool refusedWithoutPlugin();

    bool m_readable = false;
    QByteArray m_format;
    Truth m_truth = Truth::Told;
    QSize m_told;
    QSize m_found;
    int m_count = 1;
    int m_unreadablePage = 0;
    QList<QSize> m_sizes;
    QList<QImage::Format> m_formats;
    QList<PdfPictures::Page> m_pdfPages;
    // The PDF pages judged (embedded()): those the plug-in told, then those of which nothing is known.
    int m_pdfJudged = 0;
    int m_refusedPdfPage = 0;
    QString m_pdfRefusal;
};
