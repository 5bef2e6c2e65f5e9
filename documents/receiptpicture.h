#pragma once

#include "picturebudget.h"
#include "pictureheader.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class QFile;
class QImageReader;

// How the receipt manager reads the picture of a receipt's file (a scan, a photo, a PDF page through
// the PDF image plug-in): the import, the preview and the print take the same pictures and refuse the
// same ones. A scanner makes large ones: a page of A3 scanned in colour at 600 dpi has 7016 x 9921
// pixels, 266 MiB in memory, more than Qt's image reader takes under its own limit of 128 MiB.
//
// Each road judges what it reads, from what the header tells (PictureHeader) when the object is made,
// nothing decoded: the preview the one picture it shows; the print each page as it prints it; the
// import, where a file enters, every picture and what they come to together, in number and in pixels,
// which bounds the time the import takes and the PDF it writes (the pictures are decoded one at a
// time, never held together). A file whose header does not tell its pictures' sizes truly is refused
// on every road: what it would cost is not known. A PDF page is judged by the pictures it is rendered
// from as well (PictureHeader::embedded), where the road reads it: one whose pictures cannot be read,
// or that the engine would decode, at the size the road renders the page at, larger than one picture
// may be, is refused. Each picture is then decoded by read(), within a share of the process's PictureBudget that says
// what the road will hold while it works on it, a PDF page with what the PDF engine decodes while it
// renders it.
class ReceiptPicture
{
public:
    // What the road does with the picture: converts it to a PDF page of its own size, scales it for a
    // preview, or draws it onto a printer's page.
    enum class Road
    {
        Import,
        Preview,
        Print
    };

    // The most pixels one picture may have: A3 at 600 dpi (69.6 million) and a little more.
    static constexpr qint64 largestPixels = 72'000'000;
    // The most memory one picture may take, in MiB at the depth Qt's reader allocates (at least 32 bits
    // a pixel): room for A3 at 600 dpi in 48-bit colour (532 MiB).
    static constexpr int largestMegabytes = 1024;
    // The most pictures and the most pixels all pictures of one file may have together on the import:
    // every page becomes a page of the receipt's PDF. Room for a contract of 28 pages scanned in colour
    // at 600 dpi (34.8 million pixels a page), or of 1,000 pages at 100 dpi.
    static constexpr int largestPictureCount = 1000;
    static constexpr qint64 largestFilePixels = 1'000'000'000;

    // drawnSize is the size the road draws a picture at: the preview's size, the printer's page;
    // the import draws it at its own size and passes none. Each look (the judgement of the file with
    // the first picture read, then each picture read after it) answers within lookMilliseconds,
    // whatever it waits for: its share of the budget, the PDF plug-in's helper (asked once more where the
    // computer was too busy). Past it, the picture is told as one the computer was too busy for
    // (isFailed()). Tests shorten it where they hold a look on purpose.
    ReceiptPicture(const QString& path, Road road, QSize drawnSize = QSize(),
        int lookMilliseconds = PdfPluginContract::lookMilliseconds);
    ~ReceiptPicture();
    ReceiptPicture(const ReceiptPicture&) = delete;
    ReceiptPicture& operator=(const ReceiptPicture&) = delete;

    // Whether Qt knows the file's format and its header could be read.
    bool canRead() const { return m_header.canRead(); }
    // How many pictures (pages, frames) the file holds; at least 1.
    int pictureCount() const { return m_header.count(); }
    // The page (from 1) after the last one counted from which on the file cannot be read (a TIFF whose
    // chain of pages leads on to a directory libtiff cannot read): it and whatever follows it are on no
    // road. 0 where every page the file names is counted.
    int unreadablePage() const { return m_header.unreadablePage(); }
    // Why the file or one of its pictures is not taken, and which it concerns.
    struct Refusal
    {
        // For the user: what the file holds, why that is not taken and, on the import and the print,
        // what can be done. It names the page where the file has pages (a PDF, a file of many pictures).
        QString text;
        // The page (picture, from 1) it concerns; 0 where it concerns the whole file: what its pictures
        // come to together, a header that does not tell their sizes truly, a PDF whose pages could not
        // be loaded at all.
        int page = 0;
        // Whether the print leaves a sheet empty for it: not for the pages from unreadablePage() on,
        // of which the file tells neither the number nor the size.
        bool blankSheet = true;
        bool isEmpty() const { return text.isEmpty(); }
    };

    // Whether the file is refused (judged when the object is made), or the picture read last was: it
    // is larger than can be held, the file's pictures together are more than the import takes, or the
    // header does not tell their size truly. Also when Qt's reader refused a picture for its size
    // while read() decoded it.
    bool isRefused() const { return !m_fileRefusal.isEmpty() || !m_pictureRefusal.isEmpty(); }
    Refusal refusal() const { return m_fileRefusal.isEmpty() ? m_pictureRefusal : m_fileRefusal; }
    QString refusalText() const { return refusal().text; }
    // Whether the refusal is of a PDF page the engine could not draw within its bounds.
    bool isBeyondBound() const { return isRefused() && m_beyondBound; }
    // Whether the refusal is of a PDF page not drawn for no fault of its own: its helper ended before it
    // drew it (killed from outside) or could not be started, the computer was too busy to draw it in
    // time, or no picture came for a reason the plug-in did not tell. Asked again, the page may be
    // drawn: nothing remembers it.
    bool isFailed() const { return isRefused() && m_failed; }
    // Whether the refusal is of a PDF page that draws a picture the engine draws nothing of
    // (undrawnText()): told where a blank page would say nothing.
    bool isUndrawn() const { return isRefused() && m_undrawn; }
    // Decodes picture index at the size the road needs (a preview of a JPEG, SVG or PDF page at the
    // size it shows, a printed SVG or PDF page at most at the page's size), waiting for its share of
    // the budget first. Pictures are best read in rising order: a GIF's frames can be read no other
    // way. Null when the file or the picture is refused, or the picture cannot be read.
    QImage read(int index);

    // What a road holds while it works on one picture of size, decoded into decodedBytes and drawn at
    // drawnSize: the decoded picture and the copies the road makes of it, made once a picture decoded
    // deeper than 32 bits a pixel is brought down to 32 (read() does so in the memory it was decoded
    // in). engineBytes is what an engine that renders the picture (a PDF page) holds beside it while it
    // renders; it gives that back before the road makes its copies, so the larger of the two counts.
    static qint64 roadBytes(Road road, qint64 decodedBytes, QSize size, QSize drawnSize, qint64 engineBytes = 0);

    // The PDF engine draws a PDF's pages in the PDF plug-in's helper, a process of its own whose
    // memory, CPU time and time on the clock are bounded. A page is given half as much again as what
    // the engine is expected to hold for it, and at least this much (what it is given is part of the
    // road's share): above what an A3 page scanned at 600 dpi takes drawn at 300 dpi without
    // anything expected for its picture (140 MiB; 185 MiB in the sanitizer's build), far above what
    // a bank's statement takes, so that no real page reaches the bound.
    static constexpr qint64 pdfPageHelperBytes = qint64(224) * 1024 * 1024;
    // For the user: page (from 1) of the PDF fileName could not be drawn within the bounds; on every
    // road with what to do.
    static QString pdfBoundText(const QString& fileName, int page);
    // For the user: page (from 1) of the PDF fileName draws a picture of which the PDF engine draws
    // nothing (a JBIG2 region coded with MMR): the page would come out blank.
    static QString undrawnText(const QString& fileName, int page);
    // For the user: page (from 1) of the PDF fileName was not drawn, for the reason the PDF plug-in
    // tells ("Refused": beyond the bounds, "Ended": its helper ended, "Missing": no helper could be
    // started, "Busy": the computer was too busy; any other: no picture came), with what to do; the
    // same on every road.
    static QString pdfRefusalText(const QString& reason, const QString& fileName, int page);
    // For the user: none of the pages of the PDF fileName could be shown, imported or printed, as the
    // PDF plug-in could not load the file, for the reason it tells (as above); with what to do, the
    // same on every road.
    static QString pdfFileRefusalText(const QString& reason, const QString& fileName);
    // For the user: the file fileName holds no picture that can be read (not one, not a PDF); with page
    // (from 1), that page of it gave no picture.
    static QString unreadableText(const QString& fileName, int page = 0);
    // For the user, on the print: the file fileName cannot be read from page (from 1) on; neither that
    // page nor any after it is printed.
    static QString unreadableFromText(const QString& fileName, int page);
    // For the user, after an import that took taken pages of the file fileName but not the pages
    // unread (each from 1, in rising order), which gave no picture, nor those from unreadableFrom on
    // (unreadablePage(), 0 for none): which pages were not taken, how many were, and what to do.
    static QString pagesNotTakenText(const QString& fileName, const QList<int>& unread, int unreadableFrom, int taken);

private:
    void judge();
    // The page picture index is on, for the user: 0 for the one picture of a picture file, which has
    // no pages to tell apart.
    int pageOf(int index) const;
    // Why one picture of that size is not taken, naming page where it is not 0; empty when it is.
    QString pictureRefusal(QSize size, QImage::Format format, int page) const;
    // Why a file (page 0) or a page of a PDF whose header does not tell its pictures' sizes truly is
    // not taken.
    QString untrueText(PictureHeader::Truth truth, int page = 0) const;
    QSize decodeSize(QSize size) const;
    // The size the road renders picture index at.
    QSize renderedSize(int index) const;
    // What the PDF engine in the plug-in's helper is expected to take for PDF page index rendered at
    // rendered, from what its pictures take decoded; 0 for any other format.
    qint64 engineNeeded(int index, QSize rendered) const;
    // What the helper may take for it: half as much again, at least pdfPageHelperBytes, at most the
    // picture budget.
    qint64 engineBytes(int index, QSize rendered) const;
    // Whether the page needs more than the picture budget can give: it is refused, as a page beyond
    // the helper's bounds is.
    bool isBeyondBudget(int index, QSize rendered) const;
    // Why PDF page index, rendered at rendered, is not taken for the pictures it is drawn from: they
    // cannot be read, or the engine would decode more than one picture may take. Empty when it is
    // taken, and for any other format.
    QString pdfPageRefusal(int index, QSize rendered) const;
    // A refusal's text with what the user can do: the same on every road (the preview's notice, the
    // print's box, the import).
    static QString withAdvice(const QString& text, const QString& advice);
    // Why a PDF's helper could not be started, with what to do: one name for it on every road.
    static QString missingHelperText();
    // Why a PDF's page or the file was not read where the computer was too busy, with what to do.
    static QString busyText();
    // What to do about a PDF whose pages cannot be read as they are: print it into a new one.
    static QString reprintAdvice();
    // Brings a picture decoded deeper than 32 bits a pixel to 8 bits a channel, in its own memory.
    void toEightBitsAChannel(QImage& image) const;

    QString m_path;
    Road m_road;
    QSize m_drawnSize;
    int m_lookMilliseconds;
    // The deadline of the look now served; before m_header, whose judgement is part of the first.
    QDeadlineTimer m_look;
    // Whether a picture was read in the look the object began with, and whether one is read on the
    // way to another.
    bool m_lookUsed = false;
    bool m_passing = false;
    PictureHeader m_header;
    Refusal m_fileRefusal;
    Refusal m_pictureRefusal;
    // The file the reader reads, which tells the PDF plug-in the memory a page is given.
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QImageReader> m_reader;
    // What the road holds for the picture read last, until the next is read or the object goes.
    PictureBudget::Share m_share;
    int m_next = 0;
    bool m_beyondBound = false;
    bool m_failed = false;
    bool m_undrawn = false;
    // Takes the PDF plug-in's reason a page (from 1) was not drawn, and the reading of its pictures
    // that refused it where the helper's did: the refusal's text and kind.
    void takePdfRefusal(const QString& reason, int page, Refusal& refusal,
        PdfPictures::Page::Reading reading = PdfPictures::Page::Reading::Read);
    // Why a PDF page (from 1) whose pictures were read as reading is not taken: they cannot be read,
    // one's size cannot be told, or one is drawn as nothing. Empty for a page read, or read no further
    // than the reading's own bounds (which the engine's bounds answer).
    QString readingRefusal(PdfPictures::Page::Reading reading, int page) const;
};
