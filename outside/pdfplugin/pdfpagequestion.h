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
// Every question begins with its head (Head): its kind and the limits the helper sets on itself before
// it answers, the memory it may take beyond what it held when it started and its CPU time for this
// question. The plug-in ends a helper that has not answered within the question's deadline, and reads
// no answer longer than its question can need (the answer bounds below) before it has its length.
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
    // by qpdf within a processor time (qint32, milliseconds) for all of them: the count of pages
    // (qint32), then per page its reading (PdfPictures::Page::Reading as qint32: read, damaged, hidden,
    // overlong, crowded, undrawn), the objects its resources name (qint64), and its largest picture,
    // its masked one whose mask takes most and its largest one decoded whole, each as its size (QSize),
    // bits a component, samples a pixel (0 untold), mask (qint32: none, soft, stencil), the mask's size
    // (QSize) and its last filter (QByteArray); written and read by answer/pdfpagepictures.h. The
    // plug-in takes an answer of the pages asked, within their bound, and hands it on (the reader's
    // text "Pictures").
    Pictures = 7
};

// The head of every question, before its arguments.
struct Head
{
    Kind kind = Kind::Load;
    // What the helper may take beyond what it held at its start.
    qint64 memoryBytes = 0;
    // Its CPU time for the question.
    qint64 cpuSeconds = 0;
};

inline QDataStream& operator<<(QDataStream& out, const Head& head)
{
    return out << qint32(head.kind) << head.memoryBytes << head.cpuSeconds;
}

inline QDataStream& operator>>(QDataStream& in, Head& head)
{
    qint32 kind = 0;
    in >> kind >> head.memoryBytes >> head.cpuSeconds;
    head.kind = Kind(kind);
    return in;
}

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

// What an answer may take at most, by what its question can need; a longer one is not read.
// The fields of an answer beside what it tells page by page (a flag, a count, a size), with room.
constexpr qint64 answerFieldsBytes = 64;
// The most pages of a PDF the plug-in reads: a load answer that tells more is not taken.
constexpr qint64 largestPageCount = 100000;
// A load: whether the engine loaded the PDF and each page's size in points (two doubles).
constexpr qint64 loadAnswerBytes = answerFieldsBytes + largestPageCount * 16;
// A page drawn at size: its fields, and its pixels where no memory file carries them.
constexpr qint64 pageAnswerBytes(qint64 width, qint64 height)
{
    return answerFieldsBytes + width * 4 * height;
}
// What a page's pixels take a line: 4 bytes a pixel (RGB32), every line aligned on 4 bytes already.
constexpr qint64 bytesPerLine(qint64 width)
{
    return width * 4;
}
// What the text of the pages a search finds may come to: far above a receipt's, a bank statement's.
constexpr qint64 searchAnswerBytes = qint64(64) * 1024 * 1024;
// What the helper says it holds (Close).
constexpr qint64 closeAnswerBytes = answerFieldsBytes;

// The exit code of a helper that could not apply its limits: its answers cannot be trusted to
// have been bounded.
constexpr int limitsNotSet = 3;

// The exit code of a helper that ended because it was refused memory while it answered (an engine
// that gave up on a refused allocation, the sanitizer's allocator): beyond its memory, like a page
// answered as not drawn.
constexpr int allocationRefused = 4;

} // namespace PdfPageQuestion
