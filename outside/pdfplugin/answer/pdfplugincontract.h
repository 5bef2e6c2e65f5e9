#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>
#include <QtGlobal>

// What the PDF plug-in and its callers (the document core, the receipt manager, the banners) agree on
// beside the image reader's own interface, named once for both sides: the device's dynamic properties
// a caller sets and the plug-in sets, the keys of the reader's texts, the bytes a PDF begins with and
// the picture budget the plug-in's page helpers take their memory from.
namespace PdfPluginContract {

// Device properties. Set by the caller: the memory (bytes) the helper may take to draw a page.
inline constexpr char pageMemoryProperty[] = "pdfPageMemory";
// Set by the caller: which pages' pictures the plug-in tells (picturesOfFirstPage or picturesOfAllPages).
inline constexpr char picturesProperty[] = "pdfPictures";
inline constexpr char picturesOfFirstPage[] = "first";
inline constexpr char picturesOfAllPages[] = "all";
// Set by the plug-in after each page read: why it was not read ("Refused: 2"), empty where it was.
inline constexpr char refusalProperty[] = "pdfRefusal";
// Set by the plug-in beside it: the reading of the page's pictures that refused it at drawing time
// (PdfPictures::Page::Reading as a number), 0 where none did (the engine could not draw it, its helper
// ended or was missing) and where the page was read.
inline constexpr char refusalReadingProperty[] = "pdfRefusalReading";

// Keys of the reader's texts (QImageReader::text). Why a page (from 1) was not read: beyond its bounds,
// its helper ended otherwise, or no helper could be started.
inline constexpr QLatin1String refusedKey("Refused");
inline constexpr QLatin1String endedKey("Ended");
inline constexpr QLatin1String missingKey("Missing");
// What the pages asked (picturesProperty) are drawn from, the helper's answer in base64
// (PdfPictures::readAnswer).
inline constexpr QLatin1String picturesKey("Pictures");

// Whether bytes (the first five of a file, or more) begin as a PDF does.
inline bool looksLikePdf(QByteArrayView bytes)
{
    return bytes.startsWith("%PDF-");
}

// The picture budget: what the pictures of one process may take together, those it decodes itself
// and those its page helpers decode and draw (their ledger).
inline constexpr qint64 pictureBudgetBytes = qint64(768) * 1024 * 1024;

} // namespace PdfPluginContract
