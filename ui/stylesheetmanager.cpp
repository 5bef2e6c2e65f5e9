/*
 * Expands style sheets written with macros into text that Qt can parse. stylesheet() looks in the
 * cache, then among the registered texts, then in the folder, and passes the raw text to
 * processStylesheet. That fetches imports by calling stylesheet() again and sends the text between
 * them through expandMacros, where colours, pixmaps and sizes come from the other managers. The
 * cache is derived from registered texts and files; clearRenderCache empties it and tells
 * receivers to ask again.
 */
#include "stylesheetmanager.h"

#include "applicationcolorscheme.h"
#include "metricmanager.h"
#include "pixmapmanager.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QRegularExpression>
#include <QTextStream>

#include <functional>

namespace {

// The patterns of the macros. A name may hold any character but "@" and "'", so it ends at the
// first "')" and two macros on one line expand separately.
const QRegularExpression& importPattern()
{
    // The closing semicolon belongs to the match, so an import leaves no stray one behind; an
    // import without it stays as plain text.
    static const QRegularExpression pattern(QStringLiteral(R"(@import\('([^@']+)'\);)"));
    return pattern;
}

const QRegularExpression& colorPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(@qivColor\('([^@']+)'\))"));
    return pattern;
}

const QRegularExpression& pixmapPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(@qivPixmap\('([^@']+)'\))"));
    return pattern;
}

const QRegularExpression& pixelPattern()
{
    // The leading blank or colon is required, so a number right after a bracket or comma is left
    // alone, and so is a fraction such as 1.5px.
    static const QRegularExpression pattern(QStringLiteral(R"([ :]-?([0-9]+)px)"));
    return pattern;
}

const QRegularExpression& pointPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"([ :]-?([0-9]+)pt)"));
    return pattern;
}

const QRegularExpression& pixmapAndSizePattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(@qivPixmapAndSize\('([^@']+)'\))"));
    return pattern;
}

const QRegularExpression& metricPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(@qivMetricPx\('([^@']+)','([^@']+)'\))"));
    return pattern;
}

// Numbers longer than this are left as they are: their scaled value would not fit an int.
constexpr qsizetype longestScaledNumber = 9;

// One pass over the text: every match of the pattern is replaced by what the function makes of it.
QString replaceMatches(const QString& text, const QRegularExpression& pattern,
    const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    if (!matches.hasNext())
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 8);
    // The end of the last match in the source text; what lies between matches is copied from here.
    // Replacements are not searched again in the same pass.
    qsizetype copied = 0;
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result.append(QStringView(text).mid(copied, match.capturedStart() - copied));
        result.append(replacement(match));
        copied = match.capturedEnd();
    }
    result.append(QStringView(text).mid(copied));
    return result;
}

// Replaces the digits of the first capture by the scaled number, keeping the blank or colon, the
// sign and the unit.
QString scaleNumbers(const QString& text, const QRegularExpression& pattern, const std::function<int(int)>& scale)
{
    return replaceMatches(text, pattern, [&](const QRegularExpressionMatch& match) {
        const QString whole = match.captured(0);
        const QStringView digits = match.capturedView(1);
        if (digits.size() > longestScaledNumber)
            return whole;
        // For " -12px" and a scale that doubles, the offset is 2: " -" stays, 12 becomes 24 and
        // "px" follows. The scale function sees 12 without its sign.
        const qsizetype offset = match.capturedStart(1) - match.capturedStart(0);
        return whole.left(offset) + QString::number(scale(digits.toInt())) + whole.mid(offset + digits.size());
    });
}

} // namespace

StylesheetManager* StylesheetManager::instance()
{
    static StylesheetManager manager;
    return &manager;
}

StylesheetManager::StylesheetManager()
    : QObject(nullptr)
{
    connect(MetricManager::instance(), &MetricManager::scaleChanged, this, &StylesheetManager::clearRenderCache);
}

QString StylesheetManager::nameKey(const QString& name)
{
    return name.toCaseFolded();
}

QString StylesheetManager::stylesheet(const QString& name)
{
    const QString key = nameKey(name);
    const auto cached = m_cache.constFind(key);
    if (cached != m_cache.constEnd())
        return cached.value();
    // When sheet a imports b and b imports a, the second request for a ends here, before a is
    // cached; the empty return stops the recursion.
    if (m_expanding.contains(key))
        return QString();

    // A registered text hides a file of the same name. An empty text is not cached, so a missing
    // file is looked for again at the next request.
    const auto registered = m_registered.constFind(key);
    const QString raw = registered != m_registered.constEnd() ? registered.value() : readStylesheetFile(name);
    if (raw.isEmpty())
        return QString();

    // The mark must be set before processStylesheet, which can come back to this method, and is
    // lifted afterwards so that later requests can expand the name again.
    m_expanding.insert(key);
    const QString expanded = processStylesheet(raw);
    m_expanding.remove(key);
    m_cache.insert(key, expanded);
    return expanded;
}

QString StylesheetManager::readStylesheetFile(const QString& name) const
{
    if (m_folder.isEmpty() || name.isEmpty())
        return QString();
    // Imports name files of the style-sheet folder; nothing outside it is read.
    const QString path = QDir::cleanPath(m_folder + QDir::separator() + name);
    // The slash at the end keeps sibling folders out: with folder /a/css, the name ../css2/x
    // cleans to /a/css2/x, which starts with /a/css but not with /a/css/.
    const QString prefix = m_folder.endsWith(QLatin1Char('/')) ? m_folder : m_folder + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    return stream.readAll();
}

QString StylesheetManager::processStylesheet(const QString& text)
{
    // Imported sheets come in expanded; the text around them is expanded here, so nothing is
    // expanded (or scaled) twice.
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator imports = importPattern().globalMatch(text);
    // For "A@import('b');C" the result is A expanded, then the finished sheet b, then C expanded.
    while (imports.hasNext()) {
        const QRegularExpressionMatch match = imports.next();
        result.append(expandMacros(text.mid(copied, match.capturedStart() - copied)));
        result.append(stylesheet(match.captured(1)));
        copied = match.capturedEnd();
    }
    result.append(expandMacros(text.mid(copied)));
    return result;
}

QString StylesheetManager::expandMacros(const QString& text)
{
    if (text.isEmpty())
        return text;
    MetricManager* metrics = MetricManager::instance();
    ApplicationColorScheme* colors = ApplicationColorScheme::instance();

    QString result = replaceMatches(text, colorPattern(), [&](const QRegularExpressionMatch& match) {
        return ApplicationColorScheme::colorToString(colors->color(match.captured(1)));
    });
    result = replaceMatches(result, pixmapPattern(), [&](const QRegularExpressionMatch& match) {
        return QStringLiteral("url(%1)").arg(pixmapPath(match.captured(1)));
    });
    // Scaling comes before the two macros below, because they insert px numbers that these passes
    // must not scale.
    result = scaleNumbers(result, pixelPattern(), [&](int value) { return metrics->scale(value); });
    result = scaleNumbers(result, pointPattern(), [&](int value) { return metrics->scaleByZoom(value); });
    result = replaceMatches(result, pixmapAndSizePattern(), [&](const QRegularExpressionMatch& match) {
        const QString name = match.captured(1);
        QString replacement = QStringLiteral("url(%1)").arg(pixmapPath(name));
        const QSize size = pixmapSize(name);
        if (size.width() >= 1 && size.height() >= 1)
            replacement += QStringLiteral("; width: %1px; height: %2px").arg(size.width()).arg(size.height());
        return replacement;
    });
    result = replaceMatches(result, metricPattern(), [&](const QRegularExpressionMatch& match) {
        const QSize size = metrics->semanticSize(match.captured(1), true);
        const QString letters = match.captured(2).toLower();
        QString replacement;
        // For a size of 16 by 24, 'w' gives "16px", 'h' gives "24px" and both letters give "16px
        // 24px", width first in either order; without either letter the macro vanishes.
        if (letters.contains(QLatin1Char('w')))
            replacement = QString::number(size.width()) + QStringLiteral("px");
        if (letters.contains(QLatin1Char('h'))) {
            if (!replacement.isEmpty())
                replacement += QLatin1Char(' ');
            replacement += QString::number(size.height()) + QStringLiteral("px");
        }
        return replacement;
    });
    return result;
}

QString StylesheetManager::pixmapPath(const QString& name) const
{
    // The first manager with a path for the name wins, in the order of the appendMode calls; no
    // match gives an empty path and so "url()".
    for (int index : m_modes) {
        PixmapManager* manager = PixmapManager::instance(index);
        if (!manager)
            continue;
        const QString path = manager->pixmapFilePath(name);
        if (!path.isEmpty())
            return QDir::cleanPath(path);
    }
    return QString();
}

QSize StylesheetManager::pixmapSize(const QString& name) const
{
    for (int index : m_modes) {
        PixmapManager* manager = PixmapManager::instance(index);
        if (!manager)
            continue;
        const QSize size = manager->pixmapSize(name, true);
        if (size.width() >= 1 && size.height() >= 1)
            return size;
    }
    return QSize();
}

bool StylesheetManager::registerStylesheet(const QString& name, const QString& text, bool replace)
{
    const QString key = nameKey(name);
    // Without replace, an earlier text under the same folded name stays, and false tells the
    // caller so.
    if (m_registered.contains(key) && !replace)
        return false;
    m_registered.insert(key, text);
    if (replace)
        m_cache.remove(key);
    return true;
}

bool StylesheetManager::setStylesheetPath(const QString& path)
{
    const QString folder = QDir::cleanPath(path);
    // The old folder must leave the watcher before m_folder is overwritten, as the path to remove
    // is taken from it.
    if (m_watcher) {
        if (!m_folder.isEmpty())
            m_watcher->removePath(m_folder);
        if (!folder.isEmpty())
            m_watcher->addPath(folder);
    }
    m_folder = folder;
    return true;
}

void StylesheetManager::appendMode(int index)
{
    m_modes.append(index);
}

void StylesheetManager::setFileWatching(bool enabled)
{
    // Deleting the watcher also drops its connections; enabling again makes a new one for the
    // current folder.
    if (!enabled) {
        delete m_watcher;
        m_watcher = nullptr;
        return;
    }
    if (m_watcher)
        return;
    m_watcher = new QFileSystemWatcher(this);
    if (!m_folder.isEmpty())
        m_watcher->addPath(m_folder);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &StylesheetManager::clearRenderCache);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &StylesheetManager::clearRenderCache);
}

void StylesheetManager::clearRenderCache()
{
    // The cache is emptied before the signal, so a receiver that asks for its sheet in the slot
    // gets a fresh expansion; registered texts are kept.
    m_cache.clear();
    emit stylesheetChanged();
}

QStringList StylesheetManager::allStylesheets()
{
    QStringList sheets;
    // Only registered sheets are listed, in key order; sheets known only from the folder are left
    // out.
    const QStringList names = m_registered.keys();
    for (const QString& name : names)
        sheets.append(stylesheet(name));
    return sheets;
}

void StylesheetManager::merge(const StylesheetManager& other)
{
    // On a shared key this manager's own text wins over the other's.
    for (auto it = other.m_registered.constBegin(); it != other.m_registered.constEnd(); ++it) {
        if (!m_registered.contains(it.key()))
            m_registered.insert(it.key(), it.value());
    }
    for (auto it = other.m_cache.constBegin(); it != other.m_cache.constEnd(); ++it) {
        if (!m_cache.contains(it.key()))
            m_cache.insert(it.key(), it.value());
    }
}
