#include "bannerdescription.h"

#include "dynamicbanner.h"
#include "pdfplugincontract.h"
#include "picturebudget.h"
#include "pictureheader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

struct BannerImage::Drawing
{
    QMutex mutex;
    QWaitCondition done;
    bool finished = false;
    QImage image;
    // Whether the page was refused, not merely undrawn.
    bool refused = false;
    // Who is told on the window's thread when the drawing is finished.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> listeners;

    // Takes the page (null: not drawn, refused or not) and tells the listeners.
    void finish(QImage page, bool pageRefused)
    {
        std::vector<std::pair<QPointer<QObject>, std::function<void()>>> told;
        {
            QMutexLocker locker(&mutex);
            image = std::move(page);
            refused = image.isNull() && pageRefused;
            finished = true;
            done.wakeAll();
            told.swap(listeners);
        }
        if (told.empty() || !QCoreApplication::instance())
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [told = std::move(told)] {
                for (const auto& [context, call] : told)
                    if (context)
                        call();
            },
            Qt::QueuedConnection);
    }
};

namespace {

// The PDFs whose page was refused in this process, by the digest of their bytes.
struct RefusedPdfs
{
    QMutex mutex;
    QSet<QByteArray> digests;
};

RefusedPdfs& refusedPdfs()
{
    static RefusedPdfs instance;
    return instance;
}

QByteArray digestOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

BannerImage::BannerImage() = default;

// A drawing still under way finishes on its own and is dropped.
BannerImage::~BannerImage() = default;

bool BannerImage::isDrawing() const
{
    if (!m_drawing)
        return false;
    QMutexLocker locker(&m_drawing->mutex);
    return !m_drawing->finished;
}

bool BannerImage::isPdf(const QByteArray& bytes)
{
    return PdfPluginContract::looksLikePdf(bytes);
}

bool BannerImage::whenDrawn(QObject* context, std::function<void()> done)
{
    if (!m_drawing || m_settled || !m_pixmap.isNull() || !context)
        return false;
    {
        QMutexLocker locker(&m_drawing->mutex);
        if (!m_drawing->finished) {
            m_drawing->listeners.emplace_back(context, std::move(done));
            return true;
        }
    }
    // Finished since the pixmap was asked for: told at once.
    QMetaObject::invokeMethod(context, std::move(done), Qt::QueuedConnection);
    return true;
}

bool BannerImage::wasRefused(const QByteArray& bytes)
{
    if (!isPdf(bytes))
        return false;
    const QByteArray digest = digestOf(bytes);
    RefusedPdfs& refused = refusedPdfs();
    QMutexLocker locker(&refused.mutex);
    return refused.digests.contains(digest);
}

QImage BannerImage::decodeOnce(const QByteArray& bytes, bool* refused)
{
    bool unused = false;
    bool& pageRefused = refused ? *refused : unused;
    if (!isPdf(bytes))
        return decode(bytes, &pageRefused);
    if (wasRefused(bytes)) {
        pageRefused = true;
        return {};
    }
    QImage image = decode(bytes, &pageRefused);
    // Only a refusal is remembered: a helper that ended or could not be started, or a damaged file,
    // is tried again.
    if (image.isNull() && pageRefused) {
        RefusedPdfs& remembered = refusedPdfs();
        QMutexLocker locker(&remembered.mutex);
        remembered.digests.insert(digestOf(bytes));
    }
    return image;
}

QThreadPool* BannerImage::drawingThread()
{
    // Made on the window's thread; ended with the application object, which waits for its drawing.
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
    }
    return pool;
}

QPixmap BannerImage::pixmap()
{
    return pixmap(windowWaitMilliseconds);
}

QPixmap BannerImage::pixmap(int waitMilliseconds)
{
    if (!m_pixmap.isNull() || m_settled || localPath.isEmpty())
        return m_pixmap;
    if (!m_drawing) {
        QFile file(localPath);
        if (!file.open(QIODevice::ReadOnly) || file.size() > largestFileBytes)
            return m_pixmap;
        const QByteArray bytes = file.readAll();
        if (!isPdf(bytes)) {
            m_pixmap = QPixmap::fromImage(decode(bytes));
            return m_pixmap;
        }
        // A PDF whose page was refused before answers at once: nothing is drawn.
        if (wasRefused(bytes)) {
            m_settled = true;
            return m_pixmap;
        }
        auto drawing = std::make_shared<Drawing>();
        m_drawing = drawing;
        drawingThread()->start([drawing, bytes] {
            bool refused = false;
            QImage page = decodeOnce(bytes, &refused);
            drawing->finish(std::move(page), refused);
        });
    }
    QImage image;
    bool refused = false;
    {
        QMutexLocker locker(&m_drawing->mutex);
        const QDeadlineTimer deadline(std::max(waitMilliseconds, 0));
        while (!m_drawing->finished)
            if (!m_drawing->done.wait(&m_drawing->mutex, deadline))
                return m_pixmap;
        image = m_drawing->image;
        refused = m_drawing->refused;
    }
    if (image.isNull() && !refused) {
        // Not drawn this time (the helper ended or could not be started, the file could not be read):
        // the next request draws it anew. Not this one, which may be answering the end of this drawing.
        m_drawing.reset();
        return m_pixmap;
    }
    // A page refused stays undrawn: drawing it again would cost the same.
    m_settled = true;
    m_pixmap = QPixmap::fromImage(image);
    return m_pixmap;
}

qint64 BannerImage::largestPictureBytes()
{
    return qint64(PictureBudget::defaultReaderMegabytes()) * 1024 * 1024;
}

QImage BannerImage::decode(const QByteArray& bytes, bool* refused)
{
    // No picture, telling whether it was refused for what it is.
    const auto none = [refused](bool refusal) {
        if (refused)
            *refused = refusal;
        return QImage();
    };
    // Judged as a receipt's picture is: one whose header does not tell its size truly is not decoded.
    // A PDF's judgement and its page are one look, with one deadline for whatever the plug-in asks.
    const QDeadlineTimer look(PdfPluginContract::lookMilliseconds);
    const PictureHeader header(bytes, PictureHeader::Scope::First, look);
    if (!header.canRead())
        return none(false);
    // A PDF or a page not drawn is remembered exactly where a receipt's road refuses it for what it is
    // (PdfPluginContract::verdictOf); where its helper was lost, or the computer was too busy, it is
    // drawn again at the next request.
    const auto pdfNone = [&none](const QString& reason, PdfPictures::Page::Reading reading) {
        return none(PdfPluginContract::verdictOf(reason, reading) == PdfPluginContract::Verdict::Refused);
    };
    if (header.refusedPdfPage() > 0)
        return pdfNone(header.pdfRefusal(), PdfPictures::Page::Reading::Read);
    if (header.truth() != PictureHeader::Truth::Told)
        return none(true);
    qint64 needed = PictureHeader::bytesNeeded(header.size(0), header.imageFormat(0));
    if (needed < 0)
        return none(false);
    if (header.format() == "pdf") {
        // The page is rendered at the size its header tells, beside what the engine holds for it.
        // A page the reading stopped at its own bounds is left to the engine's, in the plug-in's helper.
        const PdfPictures::Page::Reading reading = header.embedded(0).reading;
        if (PdfPluginContract::verdictOf(QString(), reading) != PdfPluginContract::Verdict::Drawable)
            return pdfNone(QString(), reading);
        needed = std::min(PictureHeader::beyondAnyMemory, needed + header.engineLoad(0, header.size(0)).bytes);
    }
    if (needed > largestPictureBytes())
        return none(true);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    PdfPluginContract::setLookDeadline(&buffer, look);
    QImageReader reader(&buffer, header.format());
    // The reader's own format may be deeper than the header's judgement counted.
    if (PictureHeader::bytesNeeded(header.size(0), reader.imageFormat()) > largestPictureBytes())
        return none(true);
    QImage image = reader.read();
    // A PDF's page the plug-in's helper did not draw ("Refused: 1" on the device, beside the reading
    // that refused it): judged as above.
    if (image.isNull()) {
        if (header.format() != "pdf")
            return none(false);
        const PdfPluginContract::Refusal refusal
            = PdfPluginContract::refusalOf(buffer.property(PdfPluginContract::refusalProperty).toString());
        return pdfNone(refusal.reason,
            PdfPictures::Page::Reading(buffer.property(PdfPluginContract::refusalReadingProperty).toInt()));
    }
    if (refused)
        *refused = false;
    return image;
}

BannerCondition::BannerCondition(BannerDescription* owner, int kind, int trueRelevance, int falseRelevance)
    : m_owner(owner)
    , m_kind(kind)
    , m_trueRelevance(trueRelevance)
    , m_falseRelevance(falseRelevance)
{ }

BannerCondition::~BannerCondition() = default;

BannerConditionDateRange::BannerConditionDateRange(
    BannerDescription* owner, int trueRelevance, int falseRelevance, const QDate& from, const QDate& until)
    : BannerCondition(owner, DateRange, trueRelevance, falseRelevance)
    , m_from(from)
    , m_until(until)
{ }

bool BannerConditionDateRange::evaluate() const
{
    const QDate today = QDate::currentDate();
    return (m_from.isNull() || today >= m_from) && (m_until.isNull() || today <= m_until);
}

BannerConditionMetaInfo::BannerConditionMetaInfo(BannerDescription* owner, int trueRelevance, int falseRelevance,
    const QString& key, const QString& value, int matchType)
    : BannerCondition(owner, MetaInfo, trueRelevance, falseRelevance)
    , m_key(key)
    , m_value(value)
    , m_matchType(matchType)
{ }

bool BannerConditionMetaInfo::evaluate() const
{
    if (!m_owner || !m_owner->owner)
        return false;
    const QString value = m_owner->owner->metaInfo(m_key);
    if (value.isEmpty())
        return false;
    switch (m_matchType) {
    case OneOf:
        return m_value.split(QLatin1Char(','), Qt::KeepEmptyParts).contains(value, Qt::CaseInsensitive);
    case Equal:
        return value == m_value;
    case GreaterThan:
        return value.toLongLong() > m_value.toLongLong();
    case LessThan:
        return value.toLongLong() < m_value.toLongLong();
    default:
        return false;
    }
}

BannerConditionDisabledByUser::BannerConditionDisabledByUser(BannerDescription* owner)
    : BannerCondition(owner, DisabledByUser, 0, 100)
{ }

BannerDescription::BannerDescription(DynamicBanner* owner, const QString& id)
    : owner(owner)
    , id(id)
{ }

BannerDescription::~BannerDescription() = default;

int BannerDescription::type() const
{
    if (image)
        return 2;
    return text.isEmpty() ? 0 : 1;
}

unsigned int BannerDescription::relevance() const
{
    constexpr quint64 largest = std::numeric_limits<unsigned int>::max();
    quint64 value = quint64(std::max(startRelevance, 0));
    for (const auto& condition : conditions) {
        const quint64 factor = quint64(std::max(condition->relevance(), 0));
        // Both are below 2^32, so the product fits into 64 bits.
        const double scaled = std::ceil(double(value * factor) / 100.0);
        value = scaled >= double(largest) ? largest : quint64(scaled);
    }
    return static_cast<unsigned int>(value);
}

std::unique_ptr<BannerDescription> BannerDescription::clone() const
{
    auto copy = std::make_unique<BannerDescription>(nullptr, id);
    copy->backgroundColor = backgroundColor;
    copy->foregroundColor = foregroundColor;
    copy->text = text;
    if (image) {
        copy->image = std::make_unique<BannerImage>();
        copy->image->imageUrl = image->imageUrl;
        copy->image->actionUrl = image->actionUrl;
        copy->image->localPath = image->localPath;
        copy->image->m_pixmap = image->m_pixmap;
        copy->image->m_drawing = image->m_drawing;
    }
    return copy;
}
