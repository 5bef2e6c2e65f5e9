#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QSize>

#include <chrono>

// The pictures a PDF's pages are drawn from, read by qpdf in the page helper: what the engine will
// decode for a page before it draws it, so that the caller can size the page's memory and refuse a
// picture larger than any it takes. Nothing of a PDF is read in the caller's process.
namespace PdfPictures {

// A picture as the file stores it.
struct Picture
{
    enum class Mask : qint32
    {
        None = 0,
        // A soft mask (SMask): the engine decodes it whole, 8 bits a pixel.
        Soft = 1,
        // A stencil mask (Mask naming a picture): whole, 1 bit a pixel.
        Stencil = 2
    };
    QSize size;
    qint32 bitsPerComponent = 8;
    // The samples of a pixel: what a JPEG 2000 codestream tells, 0 where nothing tells it.
    qint32 components = 0;
    Mask mask = Mask::None;
    QSize maskSize;
    // The last filter its data passes (DCTDecode for a JPEG), empty for none.
    QByteArray filter;

    bool isValid() const { return size.isValid(); }
    // Whether the engine decodes it whole, whatever the size it is drawn at (JPEG 2000).
    bool isDecodedWhole() const { return filter == "JPXDecode"; }
    qint64 maskBytes() const;
    // What it takes decoded whole: JPEG 2000 at 4 bytes a sample.
    qint64 wholeBytes() const;
};

// What one page is drawn from.
struct Page
{
    enum class Reading : qint32
    {
        Read = 0,
        // The file, the page, or a stream the page draws cannot be parsed.
        Damaged = 1,
        // A picture's side is no number.
        Hidden = 2,
        // The page was not read to its end: its content is beyond what the reading takes, or the file's
        // reading ran out of its time before it came to the page. The engine's bounds answer for it.
        Overlong = 3,
        // The page's resources name more than largestPageObjects objects.
        Crowded = 4
    };
    Reading reading = Reading::Read;
    // The largest picture without a mask, the masked one whose mask takes most, and the one decoded
    // whole that takes most (each bounds what the engine holds for the others, which it decodes one
    // after another).
    Picture largest;
    Picture largestMasked;
    Picture largestWhole;
    // The objects the resources read name, nested ones included (each time they are named).
    qint64 objects = 0;

    void add(const Page& other);
    void add(const Picture& picture);
};

// The most a page's content streams (its own, its forms' and patterns') are read inflated.
constexpr qint64 largestContentBytes = qint64(32) * 1024 * 1024;
// The most objects a page's resources are read naming, together: beyond them the page is Crowded.
constexpr qint64 largestPageObjects = 10000;
// The most tokens an inline picture's dictionary may have before its page is no longer read.
constexpr int largestInlineDictionary = 4096;

// Reads pages first .. first + count - 1 of the PDF in bytes, of which the engine found enginePages,
// each within the bounds above, all within time (the processor time of the reading): the pages it did
// not come to are Overlong. Every page asked is answered; all Damaged where qpdf cannot parse the file.
QList<Page> read(const QByteArray& bytes, int enginePages, int first, int count, std::chrono::milliseconds time);

// The answer as it goes to the plug-in and on to the caller (the reader's text "Pictures").
void write(QDataStream& out, const QList<Page>& pages);

} // namespace PdfPictures
