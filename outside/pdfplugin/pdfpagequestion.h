#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QtGlobal>

// What the plug-in asks its page helper (finora-pdfpage) and how the helper answers, over the
// helper's standard input and output. Each question and each answer is one frame: its length (8
// bytes, big-endian) and its body, written with QDataStream. The plug-in and the helper are built
// together; the frames need no version.
//
// Every question carries the limits the helper sets on itself before it answers: the memory it may
// take beyond what it held when it started, and its CPU time for this question. The plug-in ends a
// helper that has not answered within the question's deadline.
namespace PdfPageQuestion {

enum class Kind : qint32
{
    // The PDF's length (qint64), then its bytes as they are, to the end of the question: answered by
    // whether the engine loads it and the size of every page in points.
    Load = 1,
    // A page drawn at a size: answered by its size and line length and its pixels (RGB32, on white
    // paper), in a memory file sent over the socket the plug-in gave the helper ("--pixels <socket>")
    // or, without one, after the answer. A page not drawn is answered false, then (qint32) the reading
    // of its pictures that refused it (as in Pictures), 0 where the engine could not draw it.
    Render = 2,
    // Every match of a regular expression in the text of every page.
    FindExpression = 3,
    // Every text equal to a text (case ignored) with the rectangle of its first occurrence.
    FindText = 4,
    // Every word of every page with its rectangle.
    FindWords = 5,
    // Answered by the private memory the helper has in use, so that the plug-in can tell whether the
    // helper may wait for the next reader: with the PDF kept (argument true), for a next Load of the
    // same bytes, which then needs no loading, or let go (false).
    Close = 6,
    // What pages first (qint32) .. first + count (qint32) - 1 of the PDF loaded are drawn from, read
    // by qpdf within a processor time (qint32, milliseconds) for all of them: per page its reading
    // (qint32: read, damaged, hidden, overlong, crowded), the objects its resources name (qint64), and
    // its largest picture, its masked one whose mask takes most and its largest one decoded whole,
    // each as its size (QSize), bits a component, samples a pixel (0 untold), mask (qint32: none, soft,
    // stencil; qint32 each), the mask's size (QSize) and its last filter (QByteArray); all after the
    // count of pages (qint32). The plug-in hands the answer on as it is (the reader's text "Pictures").
    Pictures = 7
};

// A page's memory file holds its pixels and after them pageFileTrailerBytes, whose first four bytes
// (read and written as one std::atomic_ref<quint32>) the plug-in sets to pageFileFree when the last
// copy of the page it made of the file is gone. The helper writes a later page of the same size into a
// file it sent before only once it reads pageFileFree there, and sets it back before it writes: a file
// both sides touched already costs no fresh memory.
constexpr qint64 pageFileTrailerBytes = 64;
constexpr quint32 pageFileFree = 1;

// The largest frame either side sends: a PDF the plug-in reads (512 MiB) or a page of 8000 x 8000
// pixels, with room for the rest.
constexpr qint64 largestFrameBytes = qint64(600) * 1024 * 1024;

// The exit code of a helper that could not apply its limits: its answers cannot be trusted to
// have been bounded.
constexpr int limitsNotSet = 3;

// The exit code of a helper that ended because it was refused memory while it answered (an engine
// that gave up on a refused allocation, the sanitizer's allocator): beyond its memory, like a page
// answered as not drawn.
constexpr int allocationRefused = 4;

} // namespace PdfPageQuestion
