#pragma once

#include "pdfpagepictures.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <chrono>
#include <memory>

class QPDF;

// The pictures a PDF's pages are drawn from, read by qpdf in the page helper: what the engine will
// decode for a page before it draws it, so that the caller can size the page's memory and refuse a
// picture larger than any it takes. Nothing of a PDF is read in the caller's process.
namespace PdfPictures {

// The most a page's content streams (its own, its forms' and patterns') are read inflated.
constexpr qint64 largestContentBytes = qint64(32) * 1024 * 1024;
// The most objects a page's resources are read naming, together, where all pages are read at once:
// beyond them the page is Crowded. A page read on its own before it is drawn is bounded by its time.
constexpr qint64 largestPageObjects = 10000;
// The most tokens an inline picture's dictionary may have before its page is no longer read.
constexpr int largestInlineDictionary = 4096;
// The processor time of reading one page on its own, before it is drawn.
constexpr std::chrono::milliseconds pageReadingTime(3000);
// The most objects whose readings a Memo keeps: two pages as crowded as a reading of all pages takes.
constexpr qsizetype largestRememberedObjects = 2 * largestPageObjects;

// A page as read: what it is drawn from (the answer), and what tells whether it may be drawn.
struct PageRead
{
    Page page;
    // Whether the reading came to the page's end: not cut short by its time, its memory, the objects it
    // takes or the page's content beyond what it inflates.
    bool finished = false;
    // Whether what the reading did not come to may be any picture (its time, its memory or the objects
    // it takes ran out); a page cut short only by its content bound has its pictures of its resources
    // read, and left only inline pictures, which tell their size in their dictionary.
    bool restUnknown = false;
    // Whether a picture read is one the engine may draw as nothing without a word: a JBIG2 picture (a
    // region it does not draw, or beyond its own limits) or one whose size could not be read.
    bool mayDrawNothing = false;
    // What the largest JBIG2 picture read takes decoded, one bit a pixel at its regions' size.
    qint64 jbigTwoBytes = 0;
};

// What the readings of one PDF found of the objects they read whole (pictures, forms, resource
// dictionaries, content streams), by the objects' numbers, kept from one reading of the PDF to the next:
// a later reading takes each as read instead of reading it again, without loading the object. Results
// only, at most largestRememberedObjects of them, never qpdf's parse of the file.
class Memo
{
public:
    Memo();
    ~Memo();
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;

    void clear();

    // The results by object (defined where they are read).
    struct Objects;

private:
    friend class Document;
    std::unique_ptr<Objects> m_objects;
};

// A PDF as qpdf reads it, parsed at its first reading, for as long as it lives (what qpdf read of it
// is held as long). The bytes stay the caller's, and must outlive it.
class Document
{
public:
    // Of the PDF in bytes, of which the engine found enginePages.
    Document(const QByteArray& bytes, int enginePages);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Reads pages first .. first + count - 1, each within the bounds above and at most objects objects
    // named, all within time (the processor time of the reading): the pages it did not come to are
    // Overlong. A page whose resources themselves name more than objects objects is Crowded without
    // being read into. Every page asked is answered; all Damaged where qpdf cannot parse the file.
    // Unless mmrDrawn (the engine draws a JBIG2 region coded with MMR), a page drawing such a region is
    // Undrawn. Where qpdf finds other pages than the engine, each page is answered by all of them.
    // What memo holds is taken as read, and what is read whole goes into it. The pages in known (read
    // before) are not read again where qpdf finds the engine's pages: each is answered as read with
    // nothing, for the caller to answer with what it kept.
    QList<PageRead> read(int first, int count, std::chrono::milliseconds time, bool mmrDrawn, qint64 objects,
        Memo& memo, const QSet<int>& known = {});

private:
    // Parses the file where it was not; false where it cannot be (damaged: m_damaged).
    bool parse();

    QByteArray m_bytes;
    int m_enginePages;
    std::unique_ptr<QPDF> m_pdf;
    bool m_damaged = false;
};

} // namespace PdfPictures
