// What a PDF's pages are drawn from, as the PDF plug-in's helper tells it: the PDF part of
// PictureHeader. Nothing of the PDF is parsed here.
#include "pictureheader.h"

#include "pdf.h"
#include "pdfplugincontract.h"

#include <QDataStream>
#include <QIODevice>
#include <QImageReader>

#include <algorithm>

PdfPictures::Page PictureHeader::embedded(int index) const
{
    if (index >= 0 && index < m_pdfPages.size())
        return m_pdfPages.at(index);
    // A page judged after those the plug-in tells: nothing is known of it, the engine's bounds answer.
    PdfPictures::Page page;
    if (index >= 0 && index < m_pdfJudged)
        page.reading = PdfPictures::Page::Reading::Overlong;
    return page;
}

bool PictureHeader::refusedWithoutPlugin()
{
    // A PDF is read only through our plug-in, whose helper reads it outside this process within its
    // bounds. Where the image reader would take no plug-in for it, or another one (Qt's own would read
    // it here, unbounded), the program's installation is incomplete: the file is refused as one whose
    // helper is missing, before any plug-in reads more of it than its first bytes.
    if (Pdf::pluginFound())
        return false;
    m_format = "pdf";
    m_readable = true;
    m_count = 1;
    m_refusedPdfPage = 1;
    m_pdfRefusal = PdfPluginContract::missingKey;
    return true;
}

void PictureHeader::judgePdf(QImageReader& reader, Scope scope)
{
    // The plug-in asks its helper what the pages judged are drawn from when the device asks for it,
    // bounded as loading the file is; a file whose loading or reading went beyond the bounds is
    // refused, with the page it was on (the first). It tells the first pages only
    // (PdfPluginContract::picturesPagesAtMost); those after them are judged unknown (embedded()).
    m_pdfJudged = scope == Scope::All ? m_count : scope == Scope::First ? 1 : 0;
    const int told = std::min(m_pdfJudged, PdfPluginContract::picturesPagesAtMost);
    QIODevice* const device = reader.device();
    if (m_pdfJudged > 0 && device)
        device->setProperty(PdfPluginContract::picturesProperty,
            QByteArray(
                scope == Scope::All ? PdfPluginContract::picturesOfAllPages : PdfPluginContract::picturesOfFirstPage));
    // Asking the text has the plug-in ask its helper; a refusal is told on the device too.
    const QString pictures = reader.text(PdfPluginContract::picturesKey);
    const PdfPluginContract::Refusal refusal = device
        ? PdfPluginContract::refusalOf(device->property(PdfPluginContract::refusalProperty).toString())
        : PdfPluginContract::Refusal();
    m_refusedPdfPage = refusal.page;
    m_pdfRefusal = refusal.reason;
    if (m_pdfJudged == 0 || m_refusedPdfPage > 0 || !m_readable)
        return;
    m_pdfPages = PdfPictures::readAnswer(QByteArray::fromBase64(pictures.toLatin1()));
    // No answer came (no helper): nothing is known of the pages, the engine's bounds answer.
    if (m_pdfPages.size() != told)
        m_pdfPages.clear();
}

PictureHeader::EngineLoad PictureHeader::engineLoad(int index, QSize rendered) const
{
    // Measured on the engine of Qt's PDF module, rendering a page covered by one picture: a picture
    // without a mask is decoded shrunk by 2, 4 or 8 as far as the size it is drawn at allows (a JPEG
    // inside while it is decoded; others are streamed through the scaling row by row, which holds
    // less); one with a mask has its mask decoded whole at the picture's sides (a soft mask 8 bits a
    // pixel, a stencil 1 bit), and draws through about three copies at the size drawn. Beside the
    // pictures it holds 10-15 MiB of its own. A picture drawn larger than the page is cut to it.
    EngineLoad load;
    const PdfPictures::Page page = embedded(index);
    if (!rendered.isValid() || rendered.isEmpty())
        return load;
    constexpr qint64 ownBytes = qint64(16) * 1024 * 1024;
    const auto add = [](qint64 left, qint64 right) { return std::min(beyondAnyMemory, left + right); };
    const auto pixels = [](QSize size) { return qint64(size.width()) * size.height(); };
    for (const PdfPictures::Picture& picture : { page.largest, page.largestMasked }) {
        if (!picture.isValid())
            continue;
        const QSize drawn = picture.size.scaled(rendered, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const int ratio = std::min(
            picture.size.width() / std::max(1, drawn.width()), picture.size.height() / std::max(1, drawn.height()));
        const int shrink = ratio >= 8 ? 8 : ratio >= 4 ? 4 : ratio >= 2 ? 2 : 1;
        const QSize decoded(int((qint64(picture.size.width()) + shrink - 1) / shrink),
            int((qint64(picture.size.height()) + shrink - 1) / shrink));
        const qint64 decodedBytes = bytesNeeded(decoded, QImage::Format_ARGB32);
        const qint64 drawnBytes = bytesNeeded(drawn, QImage::Format_ARGB32);
        const bool masked = picture.mask != PdfPictures::Picture::Mask::None;
        const qint64 copies = masked ? add(drawnBytes, add(drawnBytes, drawnBytes)) : drawnBytes;
        const qint64 bytes = add(ownBytes, add(add(decodedBytes, picture.maskBytes()), copies));
        if (bytes > load.bytes) {
            load.decoded = decoded;
            load.decodedBytes = add(decodedBytes, picture.maskBytes());
            load.bytes = bytes;
            const QSize maskSide = picture.maskSize.expandedTo(picture.size);
            load.largest = masked && pixels(maskSide) > pixels(picture.size) ? maskSide : picture.size;
        }
    }
    // A JPEG 2000 picture is decoded whole, whatever the size it is drawn at (Picture::wholeBytes).
    const PdfPictures::Picture& whole = page.largestWhole;
    if (whole.isValid()) {
        const qint64 decodedBytes = std::min(beyondAnyMemory, whole.wholeBytes());
        const QSize drawn = whole.size.scaled(rendered, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const qint64 bytes = add(ownBytes, add(decodedBytes, bytesNeeded(drawn, QImage::Format_ARGB32)));
        if (bytes > load.bytes) {
            load.decoded = whole.size;
            load.decodedBytes = decodedBytes;
            load.bytes = bytes;
            load.largest = whole.size;
        }
    }
    return load;
}
