#include "pdfimagehandler.h"

#include "pdfpagepictures.h"
#include "pdfplugincontract.h"

#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A PDF larger than this is not read.
constexpr qint64 maximumFileSize = 512LL * 1024 * 1024;

// No answer the plug-in takes can take its caller past the picture budget.
static_assert(PdfPageQuestion::largestFrameBytes <= PdfPluginContract::pictureBudgetBytes);
static_assert(
    PdfPictures::largestAnswerBytes(PdfPluginContract::picturesPagesAtMost) <= PdfPageQuestion::searchAnswerBytes);

qint64 devicePropertyNumber(QIODevice* device, const char* name)
{
    if (!device)
        return 0;
    bool ok = false;
    const qint64 number = device->property(name).toLongLong(&ok);
    return ok && number > 0 ? number : 0;
}

} // namespace

PdfImageHandler::PdfImageHandler() = default;

PdfImageHandler::~PdfImageHandler() = default;

bool PdfImageHandler::canRead(QIODevice* device)
{
    if (!device || !device->isReadable())
        return false;
    return PdfPluginContract::looksLikePdf(device->peek(5));
}

QByteArray PdfImageHandler::readDocument(QIODevice* device)
{
    if (!device)
        return {};
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        return {};
    if (!device->isReadable())
        return {};
    // A file of known size is read in one piece of that size, not into a buffer of the largest size.
    if (!device->isSequential() && device->size() - device->pos() > maximumFileSize)
        return {};
    QByteArray bytes = device->isSequential() ? device->read(maximumFileSize + 1) : device->readAll();
    if (bytes.size() > maximumFileSize)
        return {};
    return bytes;
}

PageHelperProcess::Limits PdfImageHandler::loadLimits(qint64 fileBytes, const QDeadlineTimer& look)
{
    PageHelperProcess::Limits limits;
    limits.memoryBytes = loadBytes + 2 * fileBytes;
    limits.cpuSeconds = cpuSeconds;
    limits.deadlineMilliseconds = deadlineMilliseconds;
    limits.look = look;
    return limits;
}

PageHelperProcess::Limits PdfImageHandler::pageLimits(QIODevice* device, qint64 fileBytes, const QDeadlineTimer& look)
{
    PageHelperProcess::Limits limits = loadLimits(fileBytes, look);
    const qint64 asked = devicePropertyNumber(device, PdfPluginContract::pageMemoryProperty);
    limits.memoryBytes = std::min(PageHelperProcess::totalBytes, (asked > 0 ? asked : pageBytes) + 2 * fileBytes);
    return limits;
}

bool PdfImageHandler::ensureLoaded() const
{
    if (m_loadTried)
        return m_loaded;
    m_loadTried = true;
    QIODevice* const source = device();
    m_documentStart = source && source->isOpen() && !source->isSequential() ? source->pos() : 0;
    const QByteArray bytes = readDocument(source);
    if (bytes.isEmpty())
        return false;
    m_fileBytes = bytes.size();
    QList<QSizeF> sizes;
    const QDeadlineTimer look = PdfPluginContract::lookDeadline(source);
    const auto outcome = PageHelperProcess::onceMoreWhereBusy(look, [&] { return load(bytes, look, m_loaded, sizes); });
    if (outcome != PageHelperProcess::Outcome::Answered)
        refuse(0, outcome);
    m_pageSizes = sizes;
    m_loaded = m_loaded && outcome == PageHelperProcess::Outcome::Answered && !m_pageSizes.isEmpty();
    return m_loaded;
}

PageHelperProcess::Outcome PdfImageHandler::load(
    const QByteArray& bytes, const QDeadlineTimer& look, bool& loaded, QList<QSizeF>& sizes) const
{
    loaded = false;
    QByteArray answer;
    const auto outcome = m_helper.load(bytes, loadLimits(m_fileBytes, look), answer);
    if (outcome != PageHelperProcess::Outcome::Answered)
        return outcome;
    QDataStream in(answer);
    in >> loaded >> sizes;
    loaded = loaded && in.status() == QDataStream::Ok;
    return outcome;
}

PageHelperProcess::Outcome PdfImageHandler::helperHasDocument(const QDeadlineTimer& look) const
{
    if (m_helper.isRunning())
        return PageHelperProcess::Outcome::Answered;
    // The helper of a page beyond the bounds was ended: the next page is asked of a new one, which
    // loads the file again.
    QIODevice* const source = device();
    if (!source || source->isSequential() || !source->seek(m_documentStart))
        return PageHelperProcess::Outcome::Ended;
    const QByteArray bytes = readDocument(source);
    bool loaded = false;
    QList<QSizeF> sizes;
    if (bytes.isEmpty())
        return PageHelperProcess::Outcome::Ended;
    const auto outcome = load(bytes, look, loaded, sizes);
    if (outcome != PageHelperProcess::Outcome::Answered)
        return outcome;
    return loaded && sizes == m_pageSizes ? outcome : PageHelperProcess::Outcome::Ended;
}

void PdfImageHandler::refuse(int page, PageHelperProcess::Outcome outcome, qint32 reading) const
{
    m_refusedPage = page;
    m_refusalReading = reading;
    m_refusal = outcome == PageHelperProcess::Outcome::Missing ? PdfPluginContract::missingKey
        : outcome == PageHelperProcess::Outcome::Ended         ? PdfPluginContract::endedKey
        : outcome == PageHelperProcess::Outcome::Busy          ? PdfPluginContract::busyKey
                                                               : PdfPluginContract::refusedKey;
    tellDevice();
}

QString PdfImageHandler::refusalText() const
{
    return m_refusedPage >= 0 ? PdfPluginContract::refusalValue(m_refusal, m_refusedPage + 1) : QString();
}

void PdfImageHandler::tellDevice() const
{
    // Qt's image reader keeps the first text it was given: the caller reads each page's from its device.
    if (QIODevice* const source = device()) {
        source->setProperty(PdfPluginContract::refusalProperty, refusalText());
        source->setProperty(PdfPluginContract::refusalReadingProperty, m_refusedPage >= 0 ? m_refusalReading : 0);
    }
}

bool PdfImageHandler::canRead() const
{
    if (m_loadTried)
        return m_loaded && m_currentPage < m_pageSizes.size();
    if (!canRead(device()))
        return false;
    setFormat("pdf");
    return true;
}

QSize PdfImageHandler::pagePixelSize(int page) const
{
    const QSizeF points = m_pageSizes.value(page);
    double width = points.width() * dotsPerInch / 72.0;
    double height = points.height() * dotsPerInch / 72.0;
    if (!(width >= 1.0) || !(height >= 1.0))
        return {};
    const double factor = std::min(1.0, maximumSide / std::max(width, height));
    width = std::max(1.0, std::round(width * factor));
    height = std::max(1.0, std::round(height * factor));
    return QSize(int(width), int(height));
}

QSize PdfImageHandler::drawnSize(int page) const
{
    const QSize size = pagePixelSize(page);
    if (size.isEmpty() || !m_scaledSize.isValid() || m_scaledSize.isEmpty())
        return size;
    return m_scaledSize.boundedTo(QSize(maximumSide, maximumSide));
}

QByteArray PdfImageHandler::renderArguments(int page, QSize size)
{
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    stream << qint32(page) << size;
    return arguments;
}

QImage PdfImageHandler::mappedPage(int file, QSize size, qint32 bytesPerLine)
{
    if (file < 0)
        return {};
    const qint64 pixelBytes = qint64(bytesPerLine) * size.height();
    const qint64 length = pixelBytes + PdfPageQuestion::pageFileTrailerBytes;
    struct stat status
    { };
    void* mapped = MAP_FAILED;
    // The helper made the file for a page of this size: it is as long as the page and its trailer, and
    // sealed so that nothing can cut it short while it is mapped here (reading beyond its end would
    // end this process).
    const int seals = fcntl(file, F_GET_SEALS);
    if (seals >= 0 && (seals & F_SEAL_SHRINK) && fstat(file, &status) == 0 && qint64(status.st_size) == length)
        mapped = mmap(nullptr, size_t(length), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, file, 0);
    ::close(file);
    if (mapped == MAP_FAILED)
        return {};
    struct Mapping
    {
        uchar* address;
        qint64 pixelBytes;
        qint64 length;
    };
    auto* mapping = new Mapping { static_cast<uchar*>(mapped), pixelBytes, length };
    // With the page's last copy the file is let go: the helper may write a later page into it.
    const auto unmap = [](void* info) {
        auto* mapping = static_cast<Mapping*>(info);
        std::atomic_ref<quint32>(*reinterpret_cast<quint32*>(mapping->address + mapping->pixelBytes))
            .store(PdfPageQuestion::pageFileFree, std::memory_order_release);
        munmap(mapping->address, size_t(mapping->length));
        delete mapping;
    };
    QImage page(
        static_cast<uchar*>(mapped), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32, unmap, mapping);
    if (page.isNull())
        unmap(mapping);
    return page;
}

bool PdfImageHandler::read(QImage* image)
{
    if (!image || !ensureLoaded() || m_currentPage >= m_pageSizes.size())
        return false;
    const QSize size = drawnSize(m_currentPage);
    if (size.isEmpty())
        return false;
    const QDeadlineTimer look = PdfPluginContract::lookDeadline(device());
    const PageHelperProcess::Limits limits = pageLimits(device(), m_fileBytes, look);
    QByteArray answer;
    PageHelperProcess::Outcome outcome = PageHelperProcess::Outcome::Missing;
    // The page drawn ahead is taken where it is the one asked for, at the size and within the memory
    // asked; any other is dropped.
    const bool ahead = m_helper.hasPosted() && m_aheadPage == m_currentPage && m_aheadSize == size
        && m_aheadLimits.memoryBytes == limits.memoryBytes && m_aheadLimits.cpuSeconds == limits.cpuSeconds;
    const auto askNow = [&] {
        m_helper.drop();
        const auto held = helperHasDocument(look);
        if (held != PageHelperProcess::Outcome::Answered)
            return held;
        return m_helper.ask(PdfPageQuestion::Kind::Render, renderArguments(m_currentPage, size), limits,
            PdfPageQuestion::pageAnswerBytes(size.width(), size.height()), answer);
    };
    // A page drawn ahead that the computer was too busy for is asked once more, as one asked now is.
    if (ahead)
        outcome = PageHelperProcess::onceMoreWhereBusy(
            look, [&] { return m_helper.collect(limits, answer); }, askNow);
    else
        outcome = PageHelperProcess::onceMoreWhereBusy(look, askNow);
    m_aheadPage = -1;
    if (outcome != PageHelperProcess::Outcome::Answered) {
        refuse(m_currentPage, outcome);
        return false;
    }
    QDataStream in(answer);
    bool drawn = false;
    QSize pageSize;
    qint32 bytesPerLine = 0;
    in >> drawn;
    if (!drawn) {
        // The engine could not draw the page whole (it gave no picture, or was refused memory while it
        // drew), or the reading of its pictures refused it, which the helper tells. The helper ends
        // then; the next page is asked of a new one.
        qint32 reading = 0;
        in >> reading;
        m_helper.end();
        refuse(m_currentPage, PageHelperProcess::Outcome::Beyond, in.status() == QDataStream::Ok ? reading : 0);
        return false;
    }
    bool shared = false;
    in >> pageSize >> bytesPerLine >> shared;
    // The page's memory file is taken at once, so that none is left for a later page to take.
    const int file = in.status() == QDataStream::Ok && shared ? m_helper.takePixelFile() : -1;
    const qint64 offset = in.device()->pos();
    const qint64 length = qint64(bytesPerLine) * pageSize.height();
    // Only the page asked for is taken, at the size asked, its lines as long as its width asks.
    if (in.status() != QDataStream::Ok || pageSize != size
        || bytesPerLine != PdfPageQuestion::bytesPerLine(size.width())
        || answer.size() - offset != (shared ? 0 : length)) {
        if (file >= 0)
            ::close(file);
        m_helper.end();
        refuse(m_currentPage, PageHelperProcess::Outcome::Ended);
        return false;
    }
    QImage page = shared ? mappedPage(file, pageSize, bytesPerLine) : QImage(pageSize, QImage::Format_RGB32);
    if (page.isNull()) {
        refuse(m_currentPage, PageHelperProcess::Outcome::Ended);
        return false;
    }
    if (!shared) {
        const char* pixels = answer.constData() + offset;
        for (int y = 0; y < pageSize.height(); ++y)
            std::memcpy(page.scanLine(y), pixels + qint64(y) * bytesPerLine, size_t(pageSize.width()) * 4);
    }
    answer = QByteArray();
    *image = std::move(page);
    m_refusedPage = -1;
    tellDevice();
    const int read = m_currentPage++;
    // A reader that goes from page to page (the print, the import) has the next one drawn while it
    // works on this one: the helper draws it at the same size.
    if (read > 0 && read == m_lastRead + 1 && m_currentPage < m_pageSizes.size()) {
        const QSize next = drawnSize(m_currentPage);
        if (!next.isEmpty() && m_helper.isRunning()
            && m_helper.post(PdfPageQuestion::Kind::Render, renderArguments(m_currentPage, next), limits,
                PdfPageQuestion::pageAnswerBytes(next.width(), next.height()))) {
            m_aheadPage = m_currentPage;
            m_aheadSize = next;
            m_aheadLimits = limits;
        }
    }
    m_lastRead = read;
    return true;
}

int PdfImageHandler::imageCount() const
{
    if (!ensureLoaded())
        return 0;
    return int(m_pageSizes.size());
}

int PdfImageHandler::currentImageNumber() const
{
    return m_currentPage;
}

bool PdfImageHandler::jumpToImage(int imageNumber)
{
    if (!ensureLoaded() || imageNumber < 0 || imageNumber >= m_pageSizes.size())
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
    return option == Size || option == ScaledSize || option == Description;
}

QString PdfImageHandler::pictures() const
{
    if (m_picturesAsked || !ensureLoaded())
        return m_pictures;
    QIODevice* const source = device();
    const QByteArray scope
        = source ? source->property(PdfPluginContract::picturesProperty).toByteArray() : QByteArray();
    if (scope != PdfPluginContract::picturesOfFirstPage && scope != PdfPluginContract::picturesOfAllPages)
        return m_pictures;
    m_picturesAsked = true;
    // The pages asked are bounded by the plug-in's own count, whatever count the helper told; so is the
    // answer taken.
    const qint32 pages = scope == PdfPluginContract::picturesOfFirstPage
        ? 1
        : qint32(std::min<qsizetype>(m_pageSizes.size(), PdfPluginContract::picturesPagesAtMost));
    QByteArray arguments;
    {
        QDataStream stream(&arguments, QIODevice::WriteOnly);
        stream << qint32(0) << pages << qint32(picturesMilliseconds);
    }
    QByteArray answer;
    const QDeadlineTimer look = PdfPluginContract::lookDeadline(source);
    const auto outcome = PageHelperProcess::onceMoreWhereBusy(look, [&] {
        const auto held = helperHasDocument(look);
        if (held != PageHelperProcess::Outcome::Answered)
            return held;
        return m_helper.ask(PdfPageQuestion::Kind::Pictures, arguments, loadLimits(m_fileBytes, look),
            PdfPictures::largestAnswerBytes(pages), answer);
    });
    if (outcome != PageHelperProcess::Outcome::Answered) {
        refuse(0, outcome);
        return m_pictures;
    }
    // Handed on as the reader's text, made once: the caller decodes it.
    m_pictures = QString::fromLatin1(answer.toBase64());
    return m_pictures;
}

QVariant PdfImageHandler::option(ImageOption option) const
{
    if (option == ScaledSize)
        return m_scaledSize;
    if (option == Description) {
        // The pictures first, which the helper may be refused.
        const QString pictures = this->pictures();
        QStringList texts;
        if (m_refusedPage >= 0)
            texts.append(refusalText());
        if (!pictures.isEmpty())
            texts.append(PdfPluginContract::picturesKey + QStringLiteral(": ") + pictures);
        return texts.join(QStringLiteral("\n\n"));
    }
    if (option != Size || !ensureLoaded())
        return {};
    return pagePixelSize(m_currentPage);
}

void PdfImageHandler::setOption(ImageOption option, const QVariant& value)
{
    if (option == ScaledSize)
        m_scaledSize = value.toSize();
}
