#pragma once

#include "pdfpagepictures.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QLatin1String>
#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

// What the PDF plug-in and its callers (the document core, the receipt manager, the banners) agree on
// beside the image reader's own interface, named once for both sides: the device's dynamic properties
// a caller sets and the plug-in sets, the keys of the reader's texts, the bytes a PDF begins with and
// the picture budget the plug-in's page helpers take their memory from, and how long one look may take.
namespace PdfPluginContract {

// The class of the plug-in's root object, as Qt's plug-in loader tells it (its metadata's
// "className"): a caller takes no other plug-in for a PDF.
inline constexpr char pluginClassName[] = "PDFPlugin";

// Device properties. Set by the caller: the memory (bytes) the helper may take to draw a page.
inline constexpr char pageMemoryProperty[] = "pdfPageMemory";
// Set by the caller: which pages' pictures the plug-in tells (picturesOfFirstPage or picturesOfAllPages).
inline constexpr char picturesProperty[] = "pdfPictures";
inline constexpr char picturesOfFirstPage[] = "first";
inline constexpr char picturesOfAllPages[] = "all";
// The most pages whose pictures the plug-in asks and tells at once: the first of the file's pages. A
// caller takes a page after them as one of which nothing is known (the engine's bounds answer for
// it). What the caller reads of the answer is bounded by this count of its own, whatever count of
// pages the helper tells the file has (PdfPictures::largestAnswerBytes).
inline constexpr int picturesPagesAtMost = 1000;
// Set by the caller: when the look the reader serves must have answered (a preview, a printed page, a
// picture imported, a banner), as QDeadlineTimer::deadlineNSecs() of this process's monotonic clock
// (setLookDeadline()). Whatever the plug-in does for it (waiting for memory, asking its helper, asking
// once more where the computer was too busy) ends by then; past it, the page is "Busy". Where none is
// set, each read of the plug-in (the file's load, its pictures, a page) is a look of its own, of
// lookMilliseconds.
inline constexpr char deadlineProperty[] = "pdfDeadline";
// How long one look may take: far above the few seconds a real page takes, also in the sanitizer build
// on a busy machine.
inline constexpr int lookMilliseconds = 60000;

inline void setLookDeadline(QObject* device, const QDeadlineTimer& deadline)
{
    if (device)
        device->setProperty(deadlineProperty, deadline.isForever() ? QVariant() : QVariant(deadline.deadlineNSecs()));
}

// The look's deadline the caller set on device; a new one of lookMilliseconds from now where it set none.
inline QDeadlineTimer lookDeadline(const QObject* device)
{
    bool ok = false;
    const qint64 nanoseconds = device ? device->property(deadlineProperty).toLongLong(&ok) : 0;
    if (!ok)
        return QDeadlineTimer(lookMilliseconds);
    QDeadlineTimer deadline;
    deadline.setPreciseDeadline(nanoseconds / 1'000'000'000, nanoseconds % 1'000'000'000);
    return deadline;
}

// Set by the plug-in after each page read: why it was not read ("Refused: 2"), empty where it was.
inline constexpr char refusalProperty[] = "pdfRefusal";
// Set by the plug-in beside it: the reading of the page's pictures that refused it at drawing time
// (PdfPictures::Page::Reading as a number), 0 where none did (the engine could not draw it, its helper
// ended or was missing) and where the page was read.
inline constexpr char refusalReadingProperty[] = "pdfRefusalReading";

// Keys of the reader's texts (QImageReader::text). Why a page (from 1) was not read: beyond its bounds,
// its helper ended otherwise, no helper could be started, or the computer was too busy to draw it in
// time (its helper waited for memory other pages held, was not given the processor before the deadline,
// or used up its processor time while the machine kept it from the processor or was short of memory).
inline constexpr QLatin1String refusedKey("Refused");
inline constexpr QLatin1String endedKey("Ended");
inline constexpr QLatin1String missingKey("Missing");
inline constexpr QLatin1String busyKey("Busy");
// What the pages asked (picturesProperty) are drawn from, the helper's answer in base64
// (PdfPictures::readAnswer).
inline constexpr QLatin1String picturesKey("Pictures");

// A page not read, as the plug-in tells it (its text and the device's refusalProperty): why, under one
// of the keys above, and the page (from 1). Empty (page 0) where none was refused.
struct Refusal
{
    QString reason;
    int page = 0;

    bool isEmpty() const { return page <= 0; }
};

// The value the plug-in tells a refusal with: "Refused: 2". Qt's reader splits it at ": " into its
// text's key and value, as refusalOf() does.
inline QString refusalValue(QLatin1String reason, int page)
{
    return reason + QLatin1String(": ") + QString::number(page);
}

// The refusal a value tells; empty where it tells none, or a reason no plug-in of ours writes.
inline Refusal refusalOf(QStringView value)
{
    const qsizetype colon = value.indexOf(QLatin1String(": "));
    if (colon <= 0)
        return {};
    const QStringView reason = value.left(colon);
    bool ok = false;
    const int page = value.mid(colon + 2).toInt(&ok);
    if (!ok || page <= 0)
        return {};
    for (const QLatin1String known : { refusedKey, endedKey, missingKey, busyKey })
        if (reason == known)
            return { known, page };
    return {};
}

// What a page not drawn is for its caller: Refused for what it is (remembered, and told as the
// page's fault: drawing it again would end the same), or Failed (its helper ended before it was done,
// none could be started, or the computer was too busy: it is tried again).
enum class Verdict
{
    // Nothing keeps the page from being drawn: what it costs beyond the reading's bounds, the
    // engine's bounds answer for.
    Drawable,
    Refused,
    Failed
};

// The one answer for every caller: the reason the plug-in told (empty where it told none) and the
// reading of the page's pictures (at the reading of its pages, or the one that refused it when it was
// to be drawn). A damaged page, a picture of untold size and one the engine draws nothing of are
// refused whenever they are found; a page beyond its bounds is refused; a helper lost, or one the
// computer was too busy for, fails.
inline Verdict verdictOf(QStringView reason, PdfPictures::Page::Reading reading)
{
    if (reason == endedKey || reason == missingKey || reason == busyKey)
        return Verdict::Failed;
    if (reason == refusedKey)
        return Verdict::Refused;
    using Reading = PdfPictures::Page::Reading;
    switch (reading) {
    case Reading::Damaged:
    case Reading::Hidden:
    case Reading::Undrawn:
        return Verdict::Refused;
    case Reading::Read:
    case Reading::Overlong:
    case Reading::Crowded:
        break;
    }
    return Verdict::Drawable;
}

// Whether bytes (the first five of a file, or more) begin as a PDF does.
inline bool looksLikePdf(QByteArrayView bytes)
{
    return bytes.startsWith("%PDF-");
}

// The picture budget: what the pictures of one process may take together, those it decodes itself
// and those its page helpers decode and draw (their ledger).
inline constexpr qint64 pictureBudgetBytes = qint64(768) * 1024 * 1024;

} // namespace PdfPluginContract
