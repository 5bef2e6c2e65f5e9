#include "imageprinter.h"

#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QTransform>

#include <algorithm>
#include <cmath>

ImagePrinter::ImagePrinter(QPrinter* printer)
    : m_printer(printer)
{
    if (m_printer)
        m_painter.begin(m_printer);
}

ImagePrinter::~ImagePrinter()
{
    if (m_painter.isActive())
        m_painter.end();
}

bool ImagePrinter::printFile(const QString& path, bool firstFile, bool usePrintRange)
{
    if (!firstFile && m_printer)
        m_printer->newPage();
    m_usePrintRange = usePrintRange;
    return printImages(path);
}

QStringList ImagePrinter::refusedPictures() const
{
    QStringList texts;
    for (const ReceiptPicture::Refusal& refusal : m_refused)
        texts.append(refusal.text);
    return texts;
}

QRect ImagePrinter::centeredRect(QSize size, QRect area)
{
    const QPoint centre = area.center();
    const int left = centre.x() - int(std::lround(size.width() * 0.5));
    const int top = centre.y() - int(std::lround(size.height() * 0.5));
    return QRect(QPoint(left, top), size);
}

QRect ImagePrinter::placeImage(QImage& image, const QRect& pageRect)
{
    const QSize pageSize = pageRect.size();
    if (image.isNull())
        return centeredRect(QSize(0, 0), pageRect);
    const QTransform quarterTurn = QTransform().rotate(-90);
    if (image.width() <= pageSize.width())
        image = image.scaled(pageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.width() <= pageSize.height() && image.height() <= pageSize.width()) {
        image = image.transformed(quarterTurn, Qt::FastTransformation);
        return centeredRect(image.size(), pageRect);
    }
    const double pageRatio = double(pageSize.width()) / double(pageSize.height());
    const double imageRatio = double(image.width()) / double(image.height());
    if ((imageRatio - 1.0) * (pageRatio - 1.0) < 0.0)
        image = image.transformed(quarterTurn, Qt::FastTransformation);
    image = image.scaled(pageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (std::abs(pageRatio - imageRatio) < 0.05 && std::abs(image.width() - pageSize.width()) < 200)
        return pageRect;
    return centeredRect(image.size(), pageRect);
}

bool ImagePrinter::printImages(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    const QRect page = m_printer ? m_printer->pageLayout().fullRectPixels(m_printer->resolution()) : QRect();
    // A file whose pictures cannot be judged prints one empty page; each other page is judged as it is
    // printed, and one beyond what can be held leaves its own page empty.
    ReceiptPicture picture(path, ReceiptPicture::Road::Print, page.size());
    if (picture.isRefused())
        m_refused.append(picture.refusal());
    const int pages = picture.isRefused() ? 1 : picture.pictureCount();
    const bool pageRange = m_printer && m_printer->printRange() == QPrinter::PageRange;
    const int fromPage = m_printer ? m_printer->fromPage() : 0;
    const int toPage = m_printer ? m_printer->toPage() : 0;
    bool firstPass = true;
    for (int n = 0; n < pages; ++n) {
        emit progress(pages, n);
        if (m_usePrintRange) {
            if (firstPass && pageRange)
                n = fromPage > 0 ? fromPage - 1 : 0;
            firstPass = false;
            if (pageRange && toPage <= n)
                break;
            // A range that begins after the file's last page prints nothing, not an empty sheet.
            if (n >= pages)
                break;
        }
        QImage image = picture.read(n);
        if (image.isNull()) {
            // Each page refused is named by its own number, also where its reason is another page's (a
            // frame passed on the way to it); one that gave no picture without a reason is told too.
            ReceiptPicture::Refusal refusal = picture.isRefused()
                ? picture.refusal()
                : ReceiptPicture::Refusal {
                      ReceiptPicture::unreadableText(QFileInfo(path).fileName(), pages > 1 ? n + 1 : 0), n + 1
                  };
            if (pages > 1 && refusal.page != n + 1) {
                refusal.text += QStringLiteral(" Das betrifft Seite %1.").arg(n + 1);
                refusal.page = n + 1;
            }
            const bool told = std::any_of(m_refused.cbegin(), m_refused.cend(),
                [&refusal](const ReceiptPicture::Refusal& earlier) { return earlier.text == refusal.text; });
            if (!told)
                m_refused.append(refusal);
        }
        const QRect target = placeImage(image, page);
        if (m_painter.isActive() && !image.isNull())
            m_painter.drawImage(target, image);
        const bool lastOfRange = m_usePrintRange && pageRange && n >= toPage - 1;
        if (n < pages - 1 && !lastOfRange && m_printer)
            m_printer->newPage();
    }
    // Pages the file names but that cannot be read at all get no sheet: neither their number nor their
    // size is known. Told where the print reaches the file's last page read.
    const int unreadable = picture.isRefused() ? 0 : picture.unreadablePage();
    if (unreadable > 0 && !(m_usePrintRange && pageRange && toPage < pages))
        m_refused.append(
            { ReceiptPicture::unreadableFromText(QFileInfo(path).fileName(), unreadable), unreadable, false });
    return true;
}
