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
// - PDF: Qt's reader (the PDF plug-in) tells each page's size; the pictures each page is rendered
//   from are read by qpdf, page by page (embedded(), see PdfPictures).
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
        // image whose side is no number); for a PDF told page by page (PdfPictures::reading).
        Hidden
    };

    // A picture a PDF page is drawn from, as the file stores it: the engine that renders the page
    // decodes it.
    struct EmbeddedPicture
    {
        enum class Mask
        {
            None,
            // A soft mask (SMask): the engine decodes it whole, 8 bits a pixel.
            Soft,
            // A stencil mask (Mask naming a picture): whole, 1 bit a pixel.
            Stencil
        };
        QSize size;
        int bitsPerComponent = 8;
        Mask mask = Mask::None;
        QSize maskSize;
        // The last filter its data passes (DCTDecode for a JPEG), empty for none.
        QByteArray filter;

        bool isValid() const { return size.isValid(); }
        // What its mask takes decoded: at the larger of its own and the picture's sides.
        qint64 maskBytes() const;
    };

    // What a PDF page is drawn from: the pictures of its resources (inherited ones too), of the forms
    // and tiling patterns it draws (nested) and its inline pictures; of these, the largest picture
    // without a mask and the masked one whose mask takes most (each bounds what the engine holds for
    // the others, which it decodes one after another).
    struct PdfPictures
    {
        enum class Reading
        {
            Read,
            // qpdf cannot parse the file, the page, or a stream the page draws.
            Damaged,
            // A picture's side is no number.
            Hidden,
            // The page's content, inflated, is beyond largestPdfContentBytes.
            Overlong,
            // The page's resources name more than largestPdfPageObjects objects.
            Crowded
        };
        Reading reading = Reading::Read;
        EmbeddedPicture largest;
        EmbeddedPicture largestMasked;
        // The objects the resources read name, nested ones included (each time they are named).
        qint64 objects = 0;

        void add(const PdfPictures& other);
        void add(const EmbeddedPicture& picture);
    };
    // The most a PDF page's content streams (its own, its forms' and patterns') may come to inflated
    // before the page is refused: their pictures are read from it.
    static constexpr qint64 largestPdfContentBytes = qint64(32) * 1024 * 1024;
    // The most objects a PDF page's resources (its own, its forms', patterns' and soft masks') may name
    // together before the page is refused: pictures, forms, patterns and graphics states, each read from
    // the file. Far beyond what a page of a receipt draws; the engine opens a page naming that many in a
    // fraction of a second (300,000: 6 s).
    static constexpr qint64 largestPdfPageObjects = 10000;

    PictureHeader(const QString& path, Scope scope);
    PictureHeader(const QByteArray& bytes, Scope scope);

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
    // otherwise) or "Missing" (it could not be started); empty for any other.
    QString pdfRefusal() const { return m_pdfRefusal; }
    // How many pictures (pages, frames, icons) the file holds; at least 1.
    int count() const { return m_count; }
    // The size picture index is decoded at, and the format Qt's reader decodes it in; invalid where it
    // was not judged here (a picture after the first of a format Qt's reader tells, with Scope::First).
    QSize size(int index) const;
    QImage::Format imageFormat(int index) const;
    // What PDF page index is drawn from: with Scope::First the first page only, with Scope::All every
    // page. Nothing and read for another format, and for a page not judged.
    PdfPictures embedded(int index) const;

    // What the PDF engine holds for the pictures of page index while it renders the page at rendered,
    // beside the page itself: the picture it decodes, shrunk as far as the size it is drawn at allows
    // (decoded, at 32 bits a pixel), the mask it decodes whole, the copies it draws with, and its own.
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
    void judgePdf(const uchar* data, qint64 length, Scope scope);

    bool m_readable = false;
    QByteArray m_format;
    Truth m_truth = Truth::Told;
    QSize m_told;
    QSize m_found;
    int m_count = 1;
    QList<QSize> m_sizes;
    QList<QImage::Format> m_formats;
    QList<PdfPictures> m_pdfPages;
    int m_refusedPdfPage = 0;
    QString m_pdfRefusal;
};
