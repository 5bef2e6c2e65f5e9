#include "pdfimagehandler.h"

#include <QBuffer>
#include <QIODevice>
#include <QImage>
#include <QPdfDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// A PDF larger than this is not read.
constexpr qint64 maximumFileSize = 512LL * 1024 * 1024;

// Pages without a background are transparent; paper is white. Blended in place in one pass over the
// rendered page, without a second picture.
QImage onWhitePaper(QImage page)
{
    if (page.format() != QImage::Format_ARGB32_Premultiplied)
        page.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int width = page.width();
    for (int y = 0; y < page.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = pixels[x];
            const int paper = 255 - qAlpha(pixel);
            if (paper != 0)
                pixels[x] = qRgb(qRed(pixel) + paper, qGreen(pixel) + paper, qBlue(pixel) + paper);
        }
    }
    page.reinterpretAsFormat(QImage::Format_RGB32);
    return page;
}

} // namespace

PdfImageHandler::PdfImageHandler() = default;

PdfImageHandler::~PdfImageHandler() = default;

bool PdfImageHandler::canRead(QIODevice* device)
{
    if (!device || !device->isReadable())
        return false;
    return device->peek(5) == "%PDF-";
}

bool PdfImageHandler::loadDocument(QIODevice* device, QPdfDocument& document)
{
    if (!device)
        return false;
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return false;
    if (!device->isReadable())
        return false;
    // A file of known size is read in one piece of that size, not into a buffer of the largest size.
    if (!device->isSequential() && device->size() - device->pos() > maximumFileSize)
        return false;
    const QByteArray bytes = device->isSequential() ? device->read(maximumFileSize + 1) : device->readAll();
    if (bytes.isEmpty() || bytes.size() > maximumFileSize)
        return false;
    // The document reads from its device for as long as it is open, so the buffer belongs to it.
    auto* buffer = new QBuffer(&document);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    document.load(buffer);
    return document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0;
}

bool PdfImageHandler::ensureLoaded() const
{
    if (m_loadTried)
        return m_document != nullptr;
    m_loadTried = true;
    auto document = std::make_unique<QPdfDocument>();
    if (!loadDocument(device(), *document))
        return false;
    m_document = std::move(document);
    return true;
}

bool PdfImageHandler::canRead() const
{
    if (m_loadTried)
        return m_document && m_currentPage < m_document->pageCount();
    if (!canRead(device()))
        return false;
    setFormat("pdf");
    return true;
}

QSize PdfImageHandler::pagePixelSize(int page) const
{
    const QSizeF points = m_document->pagePointSize(page);
    double width = points.width() * dotsPerInch / 72.0;
    double height = points.height() * dotsPerInch / 72.0;
    if (!(width >= 1.0) || !(height >= 1.0))
        return {};
    const double factor = std::min(1.0, maximumSide / std::max(width, height));
    width = std::max(1.0, std::round(width * factor));
    height = std::max(1.0, std::round(height * factor));
    return QSize(int(width), int(height));
}

bool PdfImageHandler::read(QImage* image)
{
    if (!image || !ensureLoaded() || m_currentPage >= m_document->pageCount())
        return false;
    QSize size = pagePixelSize(m_currentPage);
    if (size.isEmpty())
        return false;
    if (m_scaledSize.isValid() && !m_scaledSize.isEmpty())
        size = m_scaledSize.boundedTo(QSize(maximumSide, maximumSide));
    QImage page = m_document->render(m_currentPage, size);
    if (page.isNull())
        return false;
    *image = onWhitePaper(std::move(page));
    ++m_currentPage;
    return true;
}

int PdfImageHandler::imageCount() const
{
    if (!ensureLoaded())
        return 0;
    return m_document->pageCount();
}

int PdfImageHandler::currentImageNumber() const
{
    return m_currentPage;
}

bool PdfImageHandler::jumpToImage(int imageNumber)
{
    if (!ensureLoaded() || imageNumber < 0 || imageNumber >= m_document->pageCount())
        return false;
    m_currentPage = imageNumber;
    return true;
}

bool PdfImageHandler::jumpToNextImage()
{
    return jumpToImage(m_currentPage + 1);
}

bool PdfImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize;
}

QVariant PdfImageHandler::option(ImageOption option) const
{
    if (option == ScaledSize)
        return m_scaledSize;
    if (option != Size || !ensureLoaded())
        return {};
    return pagePixelSize(m_currentPage);
}

void PdfImageHandler::setOption(ImageOption option, const QVariant& value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}
