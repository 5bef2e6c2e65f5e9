#pragma once

#include "pagehelperprocess.h"
#include "pdfplugincontract.h"

#include <QImageIOHandler>
#include <QList>
#include <QSizeF>

// Reads a PDF as a sequence of images, one per page, rendered at 150 dots per inch. Pages whose
// picture would be larger than 8000 pixels on a side are rendered smaller.
//
// The PDF engine loads and draws the pages in the page helper (PageHelperProcess), never in this
// process, one helper serving a handler's questions. Each question is bounded in memory, CPU time and
// time on the clock, and none goes beyond the deadline of the look the reader serves, which the caller
// may set on the device (the dynamic property "pdfDeadline", PdfPluginContract::setLookDeadline()):
// whatever the handler asks for a look (the load, what the pages are drawn from, a page, each asked once
// more where the computer was too busy) has answered by then. Where the caller sets none, each of
// these reads is a look of its own (PdfPluginContract::lookMilliseconds). A reader that reads page after page has the
// next page drawn ahead, at the same size, while it works on the one it read; a page drawn ahead beyond its bounds is
// told when it is read, like any other. The caller may set the memory of a page on the device it gives the reader, as
// the dynamic property "pdfPageMemory" (bytes the helper may take to draw a page); the default holds
// otherwise. A page is read only when the engine drew it whole. One it could not is not read, and the
// handler's text names it (QImageReader::text(), from 1) under the key that tells why: "Refused" (beyond
// its bounds on its own: the memory, refused to the engine while it drew, or the CPU time, used up in
// the helper's own computing), "Busy" (the computer was too busy: the question waited for memory other
// pages held as long as its deadline, the helper did not answer before the deadline, or its CPU time
// went to the system's work for it; asked once more, with a new helper, where the look leaves time), "Ended" (the
// helper ended otherwise: killed from outside, or it failed) or "Missing" (the helper could not be started). Qt's
// reader keeps the first text it reads, so the refusal of the page read last
// ("Refused: 2"; empty where it was read) is also the device's dynamic property "pdfRefusal".
// Where the device's property "pdfPictures" is "first" or "all", the handler's text "Pictures" tells
// what the first or every page is drawn from (every page up to PdfPluginContract::picturesPagesAtMost),
// as the helper read it (PdfPageQuestion::Kind::Pictures, its answer in base64), within the bounds of
// loading the file; a file whose reading went beyond them is refused (page 1). The names of these properties and texts:
// pdfplugincontract.h. No answer of the helper is read beyond what its question can need, by what the plug-in asked and
// knows, never by a count the helper told: a page's pixels only at the size and line length asked
// ("Ended" otherwise), the pictures of the pages asked (at most picturesPagesAtMost), a load of at most
// PdfPageQuestion::largestPageCount pages; a longer answer is refused as beyond the bounds ("Refused").
class PdfImageHandler : public QImageIOHandler
{
public:
    PdfImageHandler();
    ~PdfImageHandler() override;

    bool canRead() const override;
    bool read(QImage* image) override;
    int imageCount() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    void setOption(ImageOption option, const QVariant& value) override;

    // True when the device's next bytes look like a PDF file.
    static bool canRead(QIODevice* device);
    // The whole PDF of the device, read from its current position (it need not be open); empty when
    // there is none or it is larger than the plug-in reads.
    static QByteArray readDocument(QIODevice* device);
    // Limits of the questions asked about the device: loading a PDF of fileBytes, drawing one page; for
    // the look whose deadline is look (PdfPluginContract::lookDeadline()).
    static PageHelperProcess::Limits loadLimits(qint64 fileBytes, const QDeadlineTimer& look);
    static PageHelperProcess::Limits pageLimits(QIODevice* device, qint64 fileBytes, const QDeadlineTimer& look);

    static constexpr int dotsPerInch = 150;
    static constexpr int maximumSide = 8000;
    // What the helper may take to load a PDF beyond the file (which it holds twice) and to draw a
    // page where the caller sets nothing: far above what a scanner's or a bank's PDF takes (an A3
    // page scanned at 600 dpi is drawn at 300 dpi in less than 200 MiB, twice that in the sanitizer
    // build).
    static constexpr qint64 loadBytes = qint64(256) * 1024 * 1024;
    static constexpr qint64 pageBytes = qint64(512) * 1024 * 1024;
    // The CPU time of one question, and how long the caller waits for it at most: far above the few
    // seconds a real page takes, also in the sanitizer build on a busy machine; never beyond the look's
    // deadline.
    static constexpr int cpuSeconds = 10;
    static constexpr int deadlineMilliseconds = PdfPluginContract::lookMilliseconds;
    // The processor time the helper reads a file's pictures in, for all pages asked together: a page it
    // did not come to is left to the bounds of drawing it.
    static constexpr int picturesMilliseconds = 3000;

private:
    bool ensureLoaded() const;
    // The helper's answer of what the pages are drawn from, as the device's "pdfPictures" asks, in
    // base64; empty where it asks nothing or no answer came.
    QString pictures() const;
    // Why the page told was not read ("Refused: 2"), empty where none was refused.
    QString refusalText() const;
    // Asks the helper to load the PDF; loaded and sizes as it answers.
    PageHelperProcess::Outcome load(
        const QByteArray& bytes, const QDeadlineTimer& look, bool& loaded, QList<QSizeF>& sizes) const;
    // Whether the helper holds the PDF (Answered): a new one after a page beyond the bounds loads it
    // again.
    PageHelperProcess::Outcome helperHasDocument(const QDeadlineTimer& look) const;
    // Page (from 0) is not read, for outcome; told by the handler's text and the device's properties,
    // with the reading of its pictures that refused it where the helper told one.
    void refuse(int page, PageHelperProcess::Outcome outcome, qint32 reading = 0) const;
    void tellDevice() const;
    QSize pagePixelSize(int page) const;
    // The size page is drawn at: its own, or the scaled size set.
    QSize drawnSize(int page) const;
    static QByteArray renderArguments(int page, QSize size);
    // The page in the memory file the helper sent, mapped (unmapped with the image's last copy);
    // null where it cannot be. Takes the file.
    static QImage mappedPage(int file, QSize size, qint32 bytesPerLine);

    mutable PageHelperProcess m_helper;
    mutable bool m_loadTried = false;
    mutable bool m_loaded = false;
    mutable QList<QSizeF> m_pageSizes;
    mutable qint64 m_fileBytes = 0;
    mutable qint64 m_documentStart = 0;
    mutable bool m_picturesAsked = false;
    mutable QString m_pictures;
    // The page (from 0) not read, -1 none, and why ("Refused", "Ended", "Missing").
    mutable int m_refusedPage = -1;
    mutable QLatin1String m_refusal;
    // The reading of its pictures that refused it (PdfPictures::Page::Reading), 0 none.
    mutable qint32 m_refusalReading = 0;
    int m_currentPage = 0;
    // The page read last (from 0), -1 none.
    int m_lastRead = -1;
    // The page the helper draws ahead, -1 none, with its size and limits.
    int m_aheadPage = -1;
    QSize m_aheadSize;
    PageHelperProcess::Limits m_aheadLimits;
    QSize m_scaledSize;
};
