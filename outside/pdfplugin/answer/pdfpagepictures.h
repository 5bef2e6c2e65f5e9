#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QSize>

#include <algorithm>
#include <limits>

// What a PDF's pages are drawn from: the pictures the engine decodes for a page before it draws it, as
// the page helper reads them (with qpdf) and answers the plug-in's question "Pictures", and as the
// caller reads the answer to size the page's memory and refuse a picture larger than any it takes.
// One description for the helper that writes the answer and the reader that takes it.
namespace PdfPictures {

// A picture a page is drawn from, as the file stores it.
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
    // The samples of a pixel where its data tells them (a JPEG 2000 codestream), else 0.
    qint32 components = 0;
    Mask mask = Mask::None;
    QSize maskSize;
    // The last filter its data passes (DCTDecode for a JPEG), empty for none.
    QByteArray filter;

    bool isValid() const { return size.isValid(); }
    // Whether the engine decodes it whole at its own size, whatever the size it is drawn at: a JPEG 2000
    // picture (wholeBytes()).
    bool isDecodedWhole() const { return filter == "JPXDecode"; }

    // What its mask takes decoded: at the larger of its own and the picture's sides.
    qint64 maskBytes() const
    {
        if (mask == Mask::None)
            return 0;
        const qint64 width = std::max(size.width(), maskSize.width());
        const qint64 height = std::max(size.height(), maskSize.height());
        // At most 2^31 x 2^31: no overflow.
        const qint64 pixels = width * height;
        return mask == Mask::Soft ? pixels : (width + 7) / 8 * height;
    }

    // What the engine takes decoding it whole: each sample of each component in 4 bytes (the
    // decoder's), then the picture copied whole into the engine's own, which it draws from (at most 4
    // bytes a pixel).
    qint64 wholeBytes() const
    {
        // At most 2^62 pixels, 2^14 samples a pixel: held below overflow.
        const qint64 pixels = qint64(size.width()) * size.height();
        const qint64 pixelBytes = 4 * std::max<qint64>(1, components) + 4;
        return pixels > std::numeric_limits<qint64>::max() / pixelBytes ? std::numeric_limits<qint64>::max()
                                                                        : pixels * pixelBytes;
    }
};

// What one page is drawn from: of its pictures (those of its resources, inherited ones too, of the
// forms and tiling patterns it draws, nested, and its inline ones), the largest without a mask, the
// masked one whose mask takes most, and the one decoded whole that takes most (each bounds what the
// engine holds for the others, which it decodes one after another).
struct Page
{
    enum class Reading : qint32
    {
        Read = 0,
        // The file, the page, or a stream the page draws cannot be parsed.
        Damaged = 1,
        // A picture's side is no number, or a JPEG 2000 picture's codestream tells no size.
        Hidden = 2,
        // The page was not read to its end: its content is beyond what the reading takes, or the file's
        // reading ran out of its time before it came to the page. The engine's bounds answer for it.
        Overlong = 3,
        // The page's resources name more objects than the reading takes.
        Crowded = 4,
        // The page draws a picture of which the engine draws nothing: a JBIG2 region coded with MMR.
        Undrawn = 5
    };
    Reading reading = Reading::Read;
    Picture largest;
    Picture largestMasked;
    Picture largestWhole;
    // The objects the resources read name, nested ones included (each time they are named).
    qint64 objects = 0;

    void add(const Picture& picture)
    {
        const auto pixels = [](QSize side) { return qint64(side.width()) * side.height(); };
        if (picture.isDecodedWhole()) {
            if (!largestWhole.isValid() || picture.wholeBytes() > largestWhole.wholeBytes())
                largestWhole = picture;
            return;
        }
        if (picture.mask == Picture::Mask::None) {
            if (!largest.isValid() || pixels(picture.size) > pixels(largest.size))
                largest = picture;
            return;
        }
        if (!largestMasked.isValid() || picture.maskBytes() > largestMasked.maskBytes()
            || (picture.maskBytes() == largestMasked.maskBytes() && pixels(picture.size) > pixels(largestMasked.size)))
            largestMasked = picture;
    }

    void add(const Page& other)
    {
        // The worst reading holds: one that cannot be read before one of unknown size.
        if (other.reading != Reading::Read && (reading == Reading::Read || reading == Reading::Hidden))
            reading = other.reading;
        for (const Picture& picture : { other.largest, other.largestMasked, other.largestWhole })
            if (picture.isValid())
                add(picture);
        objects += other.objects;
    }
};

// What the answer takes at most a page: its reading, objects and three pictures, each with a filter
// name far longer than any the engine knows (a PDF's names hold at most 127 bytes).
constexpr qint64 largestPageAnswerBytes = 1024;
// What the answer for pages may take at most, the count before them included.
constexpr qint64 largestAnswerBytes(qint64 pages)
{
    return 4 + std::max<qint64>(0, pages) * largestPageAnswerBytes;
}

// The answer: the count of pages, then each page's reading, objects and three pictures.
inline void writeAnswer(QDataStream& out, const QList<Page>& pages)
{
    out << qint32(pages.size());
    for (const Page& page : pages) {
        out << qint32(page.reading) << page.objects;
        for (const Picture* picture : { &page.largest, &page.largestMasked, &page.largestWhole })
            out << picture->size << picture->bitsPerComponent << picture->components << qint32(picture->mask)
                << picture->maskSize << picture->filter;
    }
}

// The pages an answer tells; none where it is cut short. What no helper of ours writes is taken as the
// worst it could mean: a reading it does not know as Damaged, a mask it does not know as none.
inline QList<Page> readAnswer(const QByteArray& answer)
{
    QDataStream in(answer);
    qint32 count = 0;
    in >> count;
    QList<Page> pages;
    for (qint32 index = 0; index < count && in.status() == QDataStream::Ok; ++index) {
        Page page;
        qint32 reading = 0;
        in >> reading >> page.objects;
        page.reading = reading >= 0 && reading <= qint32(Page::Reading::Undrawn) ? Page::Reading(reading)
                                                                                 : Page::Reading::Damaged;
        for (Picture* picture : { &page.largest, &page.largestMasked, &page.largestWhole }) {
            qint32 mask = 0;
            in >> picture->size >> picture->bitsPerComponent >> picture->components >> mask >> picture->maskSize
                >> picture->filter;
            picture->bitsPerComponent = std::clamp(picture->bitsPerComponent, 0, 64);
            picture->components = std::clamp(picture->components, 0, 16384);
            picture->mask = mask == 1 ? Picture::Mask::Soft : mask == 2 ? Picture::Mask::Stencil : Picture::Mask::None;
        }
        pages.append(page);
    }
    if (in.status() != QDataStream::Ok)
        return {};
    return pages;
}

} // namespace PdfPictures
