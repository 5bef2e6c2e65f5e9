#pragma once

#include "pdfpagepictures.h"

#include <QByteArray>
#include <QList>

#include <chrono>

// The pictures a PDF's pages are drawn from, read by qpdf in the page helper: what the engine will
// decode for a page before it draws it, so that the caller can size the page's memory and refuse a
// picture larger than any it takes. Nothing of a PDF is read in the caller's process.
namespace PdfPictures {

// The most a page's content streams (its own, its forms' and patterns') are read inflated.
constexpr qint64 largestContentBytes = qint64(32) * 1024 * 1024;
// The most objects a page's resources are read naming, together: beyond them the page is Crowded.
constexpr qint64 largestPageObjects = 10000;
// The most tokens an inline picture's dictionary may have before its page is no longer read.
constexpr int largestInlineDictionary = 4096;

// Reads pages first .. first + count - 1 of the PDF in bytes, of which the engine found enginePages,
// each within the bounds above, all within time (the processor time of the reading): the pages it did
// not come to are Overlong. Every page asked is answered; all Damaged where qpdf cannot parse the file.
// Unless mmrDrawn (the engine draws a JBIG2 region coded with MMR), a page drawing such a region is
// Undrawn.
QList<Page> read(
    const QByteArray& bytes, int enginePages, int first, int count, std::chrono::milliseconds time, bool mmrDrawn);

} // namespace PdfPictures
