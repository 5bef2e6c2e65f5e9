/*
 * Turns picture names into cached, scaled pixmaps and icons. Mapping files fill a table from name
 * to file, size and position, and each adds a loader for its folder. A request goes through
 * imageInfo to loadPixmap, which asks the loaders in turn and keeps the result. Load the mappings
 * before asking for pictures, since a failed search is remembered until clearCache runs. The cache
 * owns the pixmaps, so pointers from pixmap() end with clearCache, which also runs when the metric
 * scale changes.
 */
#include "pixmapmanager.h"

#include "filefunctions.h"
#include "filepathparts.h"
#include "metricmanager.h"
#include "pixmaploaderfile.h"
#include "xmlfunctions.h"

#include <QAbstractButton>
#include <QDir>
#include <QDomDocument>
#include <QImage>

namespace {

// A decimal attribute: its number when present and non-empty (0 for text that is no number),
// otherwise the default.
int numberAttribute(const QDomElement& element, const QString& name, int missing)
{
    const QString text = element.attribute(name);
    if (text.isEmpty())
        return missing;
    return text.toInt();
}

int roundAwayFromZero(double value)
{
    // The cast cuts towards zero, so the half is added away from it first: 22.5 becomes 23 and
    // -1.5 becomes -2.
    return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5);
}

} // namespace

QList<PixmapManager*>& PixmapManager::managers()
{
    static QList<PixmapManager*> list;
    return list;
}

PixmapManager* PixmapManager::createInstance(int index)
{
    if (index < 0)
        return nullptr;
    QList<PixmapManager*>& list = managers();
    // createInstance(2) on an empty list makes three slots; 0 and 1 stay null, and instance()
    // returns null for them.
    if (list.size() < index + 1)
        list.resize(index + 1, nullptr);
    // A slot left empty by a higher index created first is filled too.
    if (!list.at(index))
        list[index] = new PixmapManager();
    return list.at(index);
}

PixmapManager* PixmapManager::instance(int index)
{
    const QList<PixmapManager*>& list = managers();
    if (index < 0 || index >= list.size())
        return nullptr;
    return list.at(index);
}

// Pointers from instance() are invalid afterwards. Null slots do no harm to qDeleteAll.
void PixmapManager::destroyAll()
{
    QList<PixmapManager*>& list = managers();
    qDeleteAll(list);
    list.clear();
}

PixmapManager::PixmapManager()
    : QObject(nullptr)
{
    connect(MetricManager::instance(), &MetricManager::scaleChanged, this, &PixmapManager::clearCache);
}

PixmapManager::~PixmapManager() = default;

QString PixmapManager::nameKey(const QString& name)
{
    return name.toCaseFolded();
}

bool PixmapManager::loadImageMapping(const QString& xmlPath)
{
    const QString folder = readImageMapping(xmlPath);
    if (folder.isEmpty())
        return false;
    // The order of this list is the search order: if two folders hold the same file name, the one
    // added first wins.
    m_loaders.push_back(std::make_unique<PixmapLoaderFile>(folder));
    return true;
}

QString PixmapManager::readImageMapping(const QString& xmlPath)
{
    QDomDocument document;
    QString error;
    if (!FileFunctions::loadXmlDocument(xmlPath, document, error))
        return QString();
    const QDomElement root = document.firstChildElement(QStringLiteral("ImageMapping"));
    // No name has been stored up to here, so an unreadable file or another root element leaves the
    // table unchanged.
    if (root.isNull())
        return QString();

    const QString folder = FileFunctions::makeRelativePath(FileFunctions::withTrailingSeparator(FilePathParts(xmlPath))
            + QDir::separator() + root.attribute(QStringLiteral("folder")),
        QString());

    MetricManager* metrics = MetricManager::instance();
    for (QDomElement image = root.firstChildElement(QStringLiteral("Image")); !image.isNull();
         image = image.nextSiblingElement(QStringLiteral("Image"))) {
        const QString name = image.attribute(QStringLiteral("name"));
        ImageInfo entry;
        entry.file = image.attribute(QStringLiteral("file"));
        // The file attribute goes first, then pixmap, then name: name "ok" with pixmap "tick"
        // gives "tick.png".
        if (entry.file.isEmpty()) {
            const QString pixmapName = image.attribute(QStringLiteral("pixmap"));
            entry.file = (pixmapName.isEmpty() ? name : pixmapName) + QStringLiteral(".png");
        }
        entry.size = metrics->semanticSize(image.attribute(QStringLiteral("size")), false);
        // Width and height count just when there is no valid semantic size. An absent one becomes
        // -1 and makes the whole QSize invalid, so width 16 alone sets no size.
        if (!entry.size.isValid()) {
            entry.size = QSize(numberAttribute(image, QStringLiteral("width"), -1),
                numberAttribute(image, QStringLiteral("height"), -1));
        }
        entry.position
            = QPoint(numberAttribute(image, QStringLiteral("x"), 0), numberAttribute(image, QStringLiteral("y"), 0));
        m_names.insert(nameKey(name), entry);
    }
    return folder;
}

ImageInfo PixmapManager::imageInfo(const QString& name)
{
    const QString key = nameKey(name);
    const auto found = m_names.constFind(key);
    if (found != m_names.constEnd())
        return found.value();

    // An unmapped name becomes its own file name: "ok" gives "ok.png", while "ok.PNG" stays. It is
    // stored under the folded key, so the first spelling asked for decides the file name.
    ImageInfo entry;
    entry.file = name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".png");
    m_names.insert(key, entry);
    return entry;
}

// Never returns null: a picture not found yields an empty pixmap, which is why callers dereference
// the result unchecked.
const QPixmap* PixmapManager::loadPixmap(const ImageInfo& entry, bool scaled)
{
    MetricManager* metrics = MetricManager::instance();
    QSize target = scaled ? metrics->scale(entry.size) : entry.size;
    // The target size is part of the key, so "ok.png_16x16" and "ok.png_32x32" are separate
    // pixmaps.
    const QString key = nameKey(entry.file + QStringLiteral("_%1x%2").arg(target.width()).arg(target.height()));
    const auto cached = m_cache.find(key);
    if (cached != m_cache.end())
        return cached->second.get();

    std::unique_ptr<QPixmap> pixmap;
    for (const auto& loader : m_loaders) {
        pixmap = loader->load(entry);
        if (pixmap)
            break;
    }
    if (!pixmap) {
        // A missing image is cached too, so the folders are not searched again.
        pixmap = std::make_unique<QPixmap>();
    } else {
        if (!target.isValid() && scaled)
            target = metrics->scale(pixmap->size());
        // The target is a frame, not the final size: a 100 x 50 picture in 32 x 32 becomes 32 x
        // 16.
        if (target.isValid())
            *pixmap = pixmap->scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const QPixmap* result = pixmap.get();
    // The move hands over ownership but leaves the pixmap at its address, so result stays valid.
    m_cache[key] = std::move(pixmap);
    return result;
}

const QPixmap* PixmapManager::pixmap(const QString& name, bool scaled)
{
    return loadPixmap(imageInfo(name), scaled);
}

QSize PixmapManager::pixmapSize(const QString& name, bool scaled)
{
    // This is the size from the table, not that of the loaded picture.
    const QSize size = imageInfo(name).size;
    return scaled ? MetricManager::instance()->scale(size) : size;
}

QPoint PixmapManager::pixmapPosition(const QString& name, bool scaled)
{
    const QPoint position = imageInfo(name).position;
    return scaled ? MetricManager::instance()->scale(position) : position;
}

QString PixmapManager::pixmapFilePath(const QString& name)
{
    const ImageInfo entry = imageInfo(name);
    for (const auto& loader : m_loaders) {
        const QString path = loader->filePath(entry);
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void PixmapManager::addVariant(QIcon& icon, const QString& name, bool scaled, QIcon::Mode mode, QIcon::State state)
{
    const QPixmap* variant = pixmap(name, scaled);
    // Missing variants are left out so that QIcon can substitute one that is present.
    if (!variant->isNull())
        icon.addPixmap(*variant, mode, state);
}

QIcon PixmapManager::icon(const QString& name, bool scaled)
{
    QIcon result;
    addVariant(result, name, scaled, QIcon::Normal, QIcon::Off);
    addVariant(result, name + QStringLiteral("-d"), scaled, QIcon::Disabled, QIcon::Off);
    addVariant(result, name + QStringLiteral("-h"), scaled, QIcon::Active, QIcon::Off);
    // The "-a" picture fills three slots: selected in both states, and normal when checked.
    const QString selected = name + QStringLiteral("-a");
    addVariant(result, selected, scaled, QIcon::Selected, QIcon::Off);
    addVariant(result, selected, scaled, QIcon::Selected, QIcon::On);
    addVariant(result, selected, scaled, QIcon::Normal, QIcon::On);
    return result;
}

QIcon PixmapManager::checkableIcon(const QString& name, bool scaled)
{
    QIcon result;
    addVariant(result, name, scaled, QIcon::Normal, QIcon::Off);
    addVariant(result, name + QStringLiteral("-d"), scaled, QIcon::Disabled, QIcon::Off);
    addVariant(result, name + QStringLiteral("-h"), scaled, QIcon::Active, QIcon::Off);
    addVariant(result, name + QStringLiteral("-a"), scaled, QIcon::Selected, QIcon::Off);
    // Checked pictures have their own set, from "-c" to "-c-a", where icon() reuses "-a".
    const QString checked = name + QStringLiteral("-c");
    addVariant(result, checked, scaled, QIcon::Normal, QIcon::On);
    addVariant(result, checked + QStringLiteral("-d"), scaled, QIcon::Disabled, QIcon::On);
    addVariant(result, checked + QStringLiteral("-h"), scaled, QIcon::Active, QIcon::On);
    addVariant(result, checked + QStringLiteral("-a"), scaled, QIcon::Selected, QIcon::On);
    return result;
}

QIcon PixmapManager::sizedIcon(const QString& name)
{
    QIcon result;
    for (int side : { 16, 32, 48, 256, 512, 768, 1024 }) {
        const QPixmap* variant = pixmap(QStringLiteral("%1-%2").arg(name).arg(side), false);
        // Just exact squares are taken: "app-48" with a 40 x 48 picture is skipped, as is a
        // missing one, whose width is 0.
        if (variant->width() == side && variant->height() == side)
            result.addPixmap(*variant, QIcon::Normal, QIcon::Off);
    }
    return result;
}

HighDpiPixmap PixmapManager::highDpiPixmap(const QString& name, bool scaled)
{
    const double ratio = MetricManager::instance()->devicePixelRatio();
    ImageInfo entry = imageInfo(name);
    // entry is a copy, so the table keeps its size. At ratio 1.5, 15 x 15 becomes 23 x 23, and an
    // unset -1 x -1 becomes -2 x -2, which is still invalid.
    entry.size = QSize(roundAwayFromZero(entry.size.width() * ratio), roundAwayFromZero(entry.size.height() * ratio));
    HighDpiPixmap result(*loadPixmap(entry, scaled));
    result.setDevicePixelRatio(ratio);
    return result;
}

void PixmapManager::setButtonIcon(QAbstractButton* button, const QString& name, bool scaled)
{
    if (!button)
        return;
    const QPixmap* image = pixmap(name, scaled);
    // Taken from the loaded picture, which can be smaller than its mapped size because the aspect
    // ratio is kept.
    button->setIconSize(image->size());
    button->setIcon(QIcon(*image));
}

QPixmap PixmapManager::filledPixmap(const QColor& color, int side)
{
    QPixmap result(side, side);
    result.fill(color);
    return result;
}

QPixmap PixmapManager::colorized(const QPixmap& source, const QColor& color)
{
    // ARGB32 holds each pixel as one QRgb whose colours are not multiplied by alpha, as the cast
    // and qRgba below need. Just the alpha of the source survives: a pixel with alpha 128 tinted
    // red becomes 255, 0, 0, 128. The alpha of color is ignored.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(line[x]));
    }
    return QPixmap::fromImage(image, Qt::AutoColor);
}

// Names and loaders stay, so pictures are read again on demand, including those not found before.
void PixmapManager::clearCache()
{
    m_cache.clear();
}
