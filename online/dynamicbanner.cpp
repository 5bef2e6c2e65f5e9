/*
 * Loads a JSON list of banners from a web address or a local file, fetches their pictures into a
 * cache directory and ranks the entries by relevance. startFromConfiguration() has to run before
 * update(), which leads through download, storing, parsing and pictures to endLoading() and its
 * active() signal. Replies and callbacks arrive later, so they carry the m_generation they were
 * started under and are dropped once it has moved on. m_pendingImages counts the pictures still
 * awaited. File writes run one after another on a shared thread, while m_states holds the user's
 * counts and choices in memory.
 */
#include "dynamicbanner.h"

#include "applicationcolorscheme.h"
#include "cconfiguration.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "internetsettings.h"
#include "replycompleteness.h"
#include "webaddress.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace {

// These properties travel on the reply itself, so requestFinished() can tell what a reply was for
// without a table of running requests.
const char* const localPathProperty = "DynamicBanner::Property_LocalPath";
const char* const descriptionProperty = "DynamicBanner::propertyIsBannerDescription";
const char* const bannerIdProperty = "DynamicBanner::BannerID";
const char* const generationProperty = "DynamicBanner::Generation";

QString bannerSection()
{
    return QStringLiteral("DynamicBanner");
}

// An id becomes part of a cache file name and the section name in the state file, hence the short
// list of characters. An empty id passes all_of(), so parseEntry() tests for that first.
bool isValidId(const QString& id)
{
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789#-_.");
    return std::all_of(id.cbegin(), id.cend(), [](QChar character) { return allowed.contains(character); });
}

// An integer JSON value within the int range, else the fallback.
int integerOf(const QJsonValue& value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    // JSON numbers arrive as doubles: 7.0 gives 7, while 7.5 or 3000000000 gives the fallback. The
    // range is tested before the cast because converting an out-of-range double to int is
    // undefined.
    const double number = value.toDouble();
    if (number != std::floor(number) || number < double(std::numeric_limits<int>::min())
        || number > double(std::numeric_limits<int>::max()))
        return fallback;
    return int(number);
}

// A relevance factor: missing gives the default, not an integer 0, negative 0.
int factorOf(const QJsonObject& object, const QString& key, int missing)
{
    // With a default of 100, a missing key gives 100, but a value of "50" in quotes, 2.5 or -5
    // gives 0.
    if (!object.contains(key))
        return missing;
    return std::max(integerOf(object.value(key), 0), 0);
}

// "dd.MM.yyyy" with two-digit day and month; a null date for anything else.
QDate parseDay(const QString& text)
{
    if (text.size() != 10 || text.at(2) != QLatin1Char('.') || text.at(5) != QLatin1Char('.'))
        return {};
    // Each digit is tested because toInt() would also take a sign or blanks, so "+1.02.2024" would
    // otherwise pass as a day.
    for (int index : { 0, 1, 3, 4, 6, 7, 8, 9 }) {
        if (text.at(index) < QLatin1Char('0') || text.at(index) > QLatin1Char('9'))
            return {};
    }
    // The digits can still name a day that does not exist, such as 31.02.2024, which also ends as
    // a null date.
    const QDate day(text.mid(6, 4).toInt(), text.mid(3, 2).toInt(), text.left(2).toInt());
    return day.isValid() ? day : QDate();
}

// The thread of fileWriter(), null until it is first asked for.
QPointer<QThreadPool>& writingThread()
{
    // The application object owns the pool. The QPointer turns null when the pool is deleted, so
    // waitForWrites() does not touch a dead one.
    static QPointer<QThreadPool> pool;
    return pool;
}

} // namespace

DynamicBanner::DynamicBanner()
{
    // The same key is given to "operatingsystem" conditions in parseConditions(). A setMetaInfo()
    // call with this key replaces the value.
    m_metaInfo.insert(QStringLiteral("_operatingsystem"), QStringLiteral("win"));
    connect(&m_network, &QNetworkAccessManager::finished, this, &DynamicBanner::requestFinished);
}

DynamicBanner::~DynamicBanner()
{
    // Replies aborted now belong to no load.
    ++m_generation;
    abortRunningReplies();
    // Every change goes to the disk before the list is gone; what would follow a write is dropped.
    waitForWrites();
}

QThreadPool* DynamicBanner::fileWriter()
{
    // Made on the window's thread; ended with the application object, which waits for its writes.
    QPointer<QThreadPool>& pool = writingThread();
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        // A single thread keeps the writes in the order they were asked for. resetBannerStates()
        // and clearCachedFile() need that order when they remove a file after earlier writes.
        pool->setMaxThreadCount(1);
    }
    return pool;
}

void DynamicBanner::waitForWrites()
{
    // Asks for the pool without creating one just to wait on it. The pool is shared, so this also
    // waits for writes of other lists.
    if (QThreadPool* pool = writingThread())
        pool->waitForDone();
}

// Writes on the pool's thread and reports back through the event loop of this object's thread, so
// done never runs inside this call. A new load may start in between, which is why the callers
// compare the generation in their callback.
void DynamicBanner::writeBeside(const QString& path, const QByteArray& bytes, std::function<void(bool)> done)
{
    fileWriter()->start([this, path, bytes, done = std::move(done)] {
        const bool written = FileFunctions::writeFile(path, bytes);
        // The list waits for its writes before it is destroyed; destroyed, it drops what follows them.
        QMetaObject::invokeMethod(
            this, [done, written] { done(written); }, Qt::QueuedConnection);
    });
}

// Must run before update(). The result is also true when neither URL nor file is configured; the
// status is then Inactive, so true alone does not mean that banners can be loaded.
bool DynamicBanner::startFromConfiguration()
{
    cConfiguration& configuration = cConfiguration::instance();
    const QString url = configuration.getString(bannerSection(), QStringLiteral("URL"), QString());
    const QString file = configuration.getString(bannerSection(), QStringLiteral("File"), QString());
    if (url.isEmpty() && file.isEmpty()) {
        m_status = Inactive;
        m_lastError = QStringLiteral("Banner inaktiv");
        return true;
    }

    InternetSettings internetSettings(
        FileFunctions::absolutePath(QStringLiteral("<COMPANYSETTINGS>/InternetSettings.ini")));
    if (internetSettings.m_useProxy)
        m_network.setProxy(internetSettings.proxy());

    // Read after every write asked for before, by this list or another one.
    waitForWrites();
    // The file object is shared with the queued jobs, which may outlive this list. m_states is a
    // separate copy in memory, so counts can be read without waiting for the writing thread.
    m_stateFile
        = std::make_shared<IniFile>(FileFunctions::absolutePath(QStringLiteral("<COMMONSETTINGS>/BannerStates.ini")));
    m_states.loadFromString(m_stateFile->toString());

    const QString cachePath = FileFunctions::absolutePath(QStringLiteral("<COMMONSETTINGS>/BannerCache"));
    m_cacheDirectory = QDir(cachePath);
    if (!DirectorySymbols::ensureDirectory(cachePath, false)) {
        m_status = CacheError;
        m_lastError = QStringLiteral("Cache konnte nicht angelegt werden");
        return false;
    }

    // Kept even when a URL is configured: descriptionStored() falls back to it when the download
    // fails.
    m_localDescriptionFile = file.isEmpty() ? QString() : FileFunctions::absolutePath(file);
    m_descriptionUrl = QUrl(url);
    // For a URL ending in /ads/list.json the name handed to safeFileName() is "_list.json"; a URL
    // without a file name still gives "_". With a URL the path is therefore never empty, and the
    // configuration error below is left for a local path that resolves to nothing.
    if (url.isEmpty())
        m_descriptionPath = m_localDescriptionFile;
    else
        m_descriptionPath = m_cacheDirectory.absoluteFilePath(
            safeFileName(QStringLiteral("_") + m_descriptionUrl.fileName(QUrl::FullyDecoded)));

    if (!m_descriptionPath.isEmpty()) {
        m_status = Ready;
        return true;
    }
    m_status = ConfigurationError;
    m_lastError = QStringLiteral("Fehler in der Konfiguration");
    return false;
}

void DynamicBanner::setMetaInfo(const QString& key, const QString& value)
{
    m_metaInfo.insert(key, value);
}

QString DynamicBanner::safeFileName(const QString& name)
{
    QString safe = FileFunctions::sanitizeFileName(name);
    // The result is joined to the cache directory, so pairs of dots are replaced wherever they
    // stand: "a...b" becomes "a__.b".
    safe.replace(QStringLiteral(".."), QStringLiteral("__"));
    safe.remove(QChar(0));
    // An empty name or a single dot would address the cache directory itself instead of a file in
    // it.
    if (safe.isEmpty() || safe == QLatin1String("."))
        safe = QStringLiteral("_");
    return safe;
}

// Starts a load and cancels the one before it. With a URL, true only means that the download has
// begun. With a local file the description is parsed before this returns, and active() may already
// have been emitted by then.
bool DynamicBanner::update()
{
    // Relies on the order of the status values: a status below Ready refuses the load.
    if (m_status < Ready)
        return false;
    // A new load: whatever an earlier one still expects is no longer wanted.
    ++m_generation;
    abortRunningReplies();
    m_pendingImages = 0;
    m_lastError.clear();
    // descriptionStored() clears the URL after a failed download, so later updates take the local
    // branch.
    if (m_descriptionUrl.isValid() && !m_descriptionUrl.isEmpty())
        return startDescriptionDownload();
    return loadDescription();
}

QNetworkReply* DynamicBanner::get(const QUrl& url)
{
    QNetworkRequest request(url);
    QNetworkReply* reply = m_network.get(request);
    // requestFinished() compares this stamp with the current generation. The callers add their own
    // properties to the returned reply before the event loop runs again, so these are in place
    // when the reply finishes.
    reply->setProperty(generationProperty, m_generation);
    m_replies.append(reply);
    return reply;
}

void DynamicBanner::abortRunningReplies()
{
    // The list is emptied before the loop because abort() makes the reply finish, and
    // requestFinished() then removes entries from m_replies. Iterating over the member itself
    // would change it under the loop.
    const QList<QPointer<QNetworkReply>> replies = std::exchange(m_replies, {});
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply && reply->isRunning())
            reply->abort();
    }
}

bool DynamicBanner::startDescriptionDownload()
{
    m_status = DownloadingDescription;
    QNetworkReply* reply = get(m_descriptionUrl);
    reply->setProperty(localPathProperty, m_descriptionPath);
    reply->setProperty(descriptionProperty, true);
    return true;
}

void DynamicBanner::requestFinished(QNetworkReply* reply)
{
    // The reply is still emitting its signal here, so it is deleted later. This stands before the
    // generation check so that outdated replies are released too.
    reply->deleteLater();
    m_replies.removeAll(reply);
    // A reply of an earlier load must not touch the status or the count of pending pictures, which
    // now belong to the newer load.
    if (reply->property(generationProperty).toULongLong() != m_generation)
        return;
    // Only the description's reply has this property set; for a picture it is missing and reads as
    // false.
    if (!reply->property(descriptionProperty).toBool()) {
        imageReplyFinished(reply);
        return;
    }
    m_status = DescriptionReceived;
    QByteArray body;
    // On a network error the body stays empty, so errors and empty answers take the same path to
    // the local description.
    if (reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    // Written whole or not at all, so a cut transfer never stands as the description.
    if (body.isEmpty() || !ReplyCompleteness::receivedWhole(reply, body.size())) {
        descriptionStored(false);
        return;
    }
    // Another update() may begin while the write is queued. The generation is remembered here so
    // that the older description does not start parsing within the newer load.
    const quint64 generation = m_generation;
    writeBeside(reply->property(localPathProperty).toString(), body, [this, generation](bool written) {
        if (generation == m_generation)
            descriptionStored(written);
    });
}

// Continues the load after the download, whether it succeeded or not. Without a configured local
// file the fallback path is empty, and loadDescription() ends with DescriptionNotFound.
void DynamicBanner::descriptionStored(bool written)
{
    if (!written) {
        // The local description stands in, now and for every later update.
        m_descriptionUrl.clear();
        m_descriptionPath = m_localDescriptionFile;
    }
    m_status = DescriptionAvailable;
    loadDescription();
}

// Reads and parses the file at m_descriptionPath, whether downloaded or local. When it returns
// false, no picture download has been started.
bool DynamicBanner::loadDescription()
{
    QFile file(m_descriptionPath);
    if (m_descriptionPath.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        m_status = DescriptionNotFound;
        m_lastError = QStringLiteral("BannerDescriptionNotFound");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    m_status = Parsing;
    if (!parseDescription(bytes))
        return false;
    startImageDownloads();
    // Nothing is pending when there are no pictures or the cache already has them all. Otherwise
    // the last imageStored() or cachedPdfDrawn() ends the load.
    if (m_pendingImages == 0)
        endLoading();
    else
        m_status = DownloadingImages;
    return true;
}

// Rebuilds m_banners, so pointers handed out earlier by banner() or candidates() are invalid
// afterwards. Rejected entries do not stop the loop: their messages are collected in m_lastError.
// One rejected entry is enough to make the result false.
bool DynamicBanner::parseDescription(const QByteArray& bytes)
{
    m_banners.clear();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        m_lastError = QStringLiteral("json parser: %1 (%2)\n").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    // The version must be the JSON number 1; the text "1" is refused as well.
    if (!version.isDouble() || version.toDouble() != 1.0) {
        m_lastError = QStringLiteral("json: Unbekannte Versionsnummer");
        return false;
    }
    // The value 1 ranks by relevance alone, 2 also takes the use count into account; candidates()
    // reads it. A missing, empty or non-text strategy keeps 1, while an unknown name refuses the
    // description.
    m_strategy = 1;
    const QJsonValue strategy = root.value(QStringLiteral("strategy"));
    if (strategy.isString()) {
        const QString name = strategy.toString();
        if (name == QLatin1String("weighted")) {
            m_strategy = 2;
        } else if (!name.isEmpty() && name != QLatin1String("most-relevant")) {
            m_lastError = QStringLiteral("json: Unbekannte strategy");
            return false;
        }
    }
    bool ok = false;
    // The value is read as text: "30" gives 30. Anything that does not yield a number of at least
    // 1, a JSON number included, gives 1.
    m_minimumRelevance = root.value(QStringLiteral("min_relevance")).toString().toInt(&ok, 10);
    if (!ok || m_minimumRelevance < 1)
        m_minimumRelevance = 1;
    m_randomShare = 0.0;
    if (root.contains(QStringLiteral("randomize"))) {
        const QJsonValue randomize = root.value(QStringLiteral("randomize"));
        double percent = 0.0;
        // A whole number such as 25 becomes a share of 0.25. A fraction like 12.5 or a text leaves
        // 0, so the order is not randomized; only whole numbers outside 0 to 100 refuse the
        // description.
        if (randomize.isDouble() && randomize.toDouble() == std::floor(randomize.toDouble()))
            percent = randomize.toDouble();
        if (percent < 0.0 || percent > 100.0) {
            m_lastError = QStringLiteral("json: randomize muss zwischen 0 und 100 liegen");
            return false;
        }
        m_randomShare = percent / 100.0;
    }

    int errors = 0;
    const QJsonArray entries = root.value(QStringLiteral("banner_descriptions")).toArray();
    QSet<QString> ids;
    ids.reserve(entries.size());
    for (const QJsonValue& value : entries) {
        QString error;
        std::unique_ptr<BannerDescription> banner = parseEntry(value.toObject(), error);
        // The first entry with an id is kept and later ones are rejected, since counts, cache
        // names and lookups go by the id.
        if (banner && ids.contains(banner->id))
            error = QStringLiteral("banner_descriptions: doppelte id");
        // parseEntry() sets an error whenever it returns null, so past this check the banner can
        // be used without another test.
        if (!error.isEmpty()) {
            m_lastError += error + QStringLiteral("\r\n");
            ++errors;
            continue;
        }
        ids.insert(banner->id);
        m_banners.push_back(std::move(banner));
    }
    return errors == 0;
}

// Builds one banner or returns null with the reason in error; a half-built banner is released on
// the way out. The conditions receive the banner's raw pointer, which stays valid when the
// unique_ptr is moved into m_banners, because the object itself does not move.
std::unique_ptr<BannerDescription> DynamicBanner::parseEntry(const QJsonObject& object, QString& error)
{
    const QString id = object.value(QStringLiteral("id")).toString();
    if (id.isEmpty()) {
        error = QStringLiteral("json error: id fehlt");
        return nullptr;
    }
    if (!isValidId(id)) {
        error = QStringLiteral("json error: id hat unerlaubte Zeichen");
        return nullptr;
    }
    const QString prefix = QStringLiteral("Fehler bei Item (%1): ").arg(id);
    auto banner = std::make_unique<BannerDescription>(this, id);
    banner->startRelevance = factorOf(object, QStringLiteral("relevance"), 100);
    banner->text = object.value(QStringLiteral("text")).toString();

    const QColor background
        = ApplicationColorScheme::parseHexColor(object.value(QStringLiteral("color_bg")).toString(), QColor());
    // Both colours are required, even for an entry that consists of a picture only.
    if (!background.isValid()) {
        error = prefix + QStringLiteral("color_bg fehlt oder falsch");
        return nullptr;
    }
    banner->backgroundColor = background;
    const QColor foreground
        = ApplicationColorScheme::parseHexColor(object.value(QStringLiteral("color_fg")).toString(), QColor());
    if (!foreground.isValid()) {
        error = prefix + QStringLiteral("color_fg fehlt oder falsch");
        return nullptr;
    }
    banner->foregroundColor = foreground;

    const QJsonObject image = object.value(QStringLiteral("image")).toObject();
    // A missing or empty image object means a text banner. As soon as it has any member, a valid
    // image_url is required.
    if (!image.isEmpty()) {
        const QUrl imageUrl(image.value(QStringLiteral("image_url")).toString(), QUrl::StrictMode);
        // Only web addresses: a "file:" address would read local files into the cache.
        if (!WebAddress::isWebAddress(imageUrl)) {
            error = prefix + QStringLiteral("image: image_url fehlt");
            return nullptr;
        }
        const QString actionText = image.value(QStringLiteral("action_url")).toString();
        // The action address is optional: an empty text is accepted and leaves an empty URL in the
        // image.
        const QUrl actionUrl(actionText, QUrl::StrictMode);
        // A click opens the address with the desktop's handler: web pages only, never programs.
        if (!actionText.isEmpty() && !WebAddress::isWebAddress(actionUrl)) {
            error = prefix + QStringLiteral("image: action_url ungültig");
            return nullptr;
        }
        banner->image = std::make_unique<BannerImage>();
        banner->image->imageUrl = imageUrl;
        banner->image->actionUrl = actionUrl;
        // The id in front keeps pictures of the same name apart: banners "a1" and "b2" that both
        // use logo.png ask for "a1_logo.png" and "b2_logo.png".
        banner->image->localPath = m_cacheDirectory.absoluteFilePath(
            safeFileName(id + QStringLiteral("_") + imageUrl.fileName(QUrl::FullyDecoded)));
    }
    if (!banner->image && banner->text.isEmpty()) {
        error = prefix + QStringLiteral("weder text noch image angegeben");
        return nullptr;
    }
    if (!parseConditions(banner.get(), object, error)) {
        error = prefix + error;
        return nullptr;
    }
    // A missing entry counts as enabled, and a stored value other than 1 as disabled. This carries
    // the user's choice over to a newly parsed list; setBannerEnabled() adjusts a list that is
    // already loaded.
    if (m_states.getInt(id, QStringLiteral("Enabled"), 1) != 1)
        banner->conditions.push_back(std::make_unique<ConditionDisabledByUser>(banner.get()));
    return banner;
}

// Stops at the first faulty condition. The error is set without the banner's id, which
// parseEntry() puts in front. No conditions at all is valid and gives true.
bool DynamicBanner::parseConditions(BannerDescription* banner, const QJsonObject& object, QString& error)
{
    const QJsonArray conditions = object.value(QStringLiteral("conditions")).toArray();
    for (const QJsonValue& value : conditions) {
        const QJsonObject condition = value.toObject();
        const QString type = condition.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("daterange") && type != QLatin1String("operatingsystem")
            && type != QLatin1String("metainfo")) {
            error = QStringLiteral("condition: unbekannter type");
            return false;
        }
        // Without explicit factors a condition gets 100 for true and 0 for false.
        const int trueRelevance = factorOf(condition, QStringLiteral("true_relevance"), 100);
        const int falseRelevance = factorOf(condition, QStringLiteral("false_relevance"), 0);
        if (type == QLatin1String("daterange")) {
            QDate from;
            QDate until;
            // A date that is present but malformed is an error, whereas a missing one is passed on
            // as a null date. One of the two is enough.
            if (condition.contains(QStringLiteral("date_from"))) {
                from = parseDay(condition.value(QStringLiteral("date_from")).toString());
                if (!from.isValid()) {
                    error = QStringLiteral("condition daterange: date_from ungültig (tt.mm.jjjj)");
                    return false;
                }
            }
            if (condition.contains(QStringLiteral("date_until"))) {
                until = parseDay(condition.value(QStringLiteral("date_until")).toString());
                if (!until.isValid()) {
                    error = QStringLiteral("condition daterange: date_until ungültig (tt.mm.jjjj)");
                    return false;
                }
            }
            if (from.isNull() && until.isNull()) {
                error = QStringLiteral("condition daterange: weder date_from noch date_until angegeben");
                return false;
            }
            banner->conditions.push_back(
                std::make_unique<ConditionDateRange>(banner, trueRelevance, falseRelevance, from, until));
        } else if (type == QLatin1String("operatingsystem")) {
            const QString systems = condition.value(QStringLiteral("operatingsystems")).toString();
            if (systems.isEmpty()) {
                error = QStringLiteral("condition operatingsystem: operatingsystems ist leer");
                return false;
            }
            // An operating system condition is a meta info condition with a fixed key, compared
            // with the value set in the constructor.
            banner->conditions.push_back(std::make_unique<ConditionMetaInfo>(banner, trueRelevance, falseRelevance,
                QStringLiteral("_operatingsystem"), systems, ConditionMetaInfo::OneOf));
        } else {
            const QString key = condition.value(QStringLiteral("key")).toString();
            if (key.isEmpty()) {
                error = QStringLiteral("condition metainfo: key nicht angegeben");
                return false;
            }
            const QString text = condition.value(QStringLiteral("value")).toString();
            if (text.isEmpty()) {
                error = QStringLiteral("condition metainfo: value nicht angegeben");
                return false;
            }
            static const QStringList matchTypes { QStringLiteral("one-of"), QStringLiteral("equal"),
                QStringLiteral("greater-than"), QStringLiteral("less-than") };
            // The position in the list plus one is the match type: "one-of" gives 1 and
            // "less-than" gives 4. An unknown name has index -1 and gives 0, the error below.
            // Reordering the list would change the numbers given to ConditionMetaInfo.
            const int matchType = int(matchTypes.indexOf(condition.value(QStringLiteral("match_type")).toString())) + 1;
            if (matchType == 0) {
                error = QStringLiteral("condition metainfo: match_type nicht angegeben");
                return false;
            }
            banner->conditions.push_back(
                std::make_unique<ConditionMetaInfo>(banner, trueRelevance, falseRelevance, key, text, matchType));
        }
    }
    return true;
}

void DynamicBanner::startImageDownloads()
{
    m_pendingImages = 0;
    for (const auto& banner : m_banners) {
        // A PDF in the cache is drawn beside the window, which does not wait for it here: whether its
        // page loads is known when it is drawn, and only a page that was refused is fetched again.
        if (!banner->image || !banner->image->pixmap(0).isNull())
            continue;
        // Counted before the picture is awaited or fetched. The count goes down again in
        // cachedPdfDrawn() or, when a download is needed, in imageStored().
        ++m_pendingImages;
        const quint64 generation = m_generation;
        // The callback gets the id and not a pointer, because the banner may have been removed or
        // replaced by the time the page is drawn.
        const QString id = banner->id;
        // A false result means there is no drawing to wait for, so the picture is downloaded at
        // once.
        if (!banner->image->whenDrawn(this, [this, generation, id] { cachedPdfDrawn(generation, id); }))
            startImageDownload(*banner);
    }
}

void DynamicBanner::cachedPdfDrawn(quint64 generation, const QString& id)
{
    // m_banners and the pending count belong to a newer load by now.
    if (generation != m_generation)
        return;
    BannerDescription* drawn = banner(id);
    // A page not drawn for another reason (its helper ended or could not be started) is drawn anew
    // when it is next asked for: the picture in the cache is kept.
    if (drawn && drawn->image && drawn->image->pixmap(0).isNull() && drawn->image->isRefused()) {
        // Returns without lowering the count: the picture stays pending until its download reaches
        // imageStored().
        startImageDownload(*drawn);
        return;
    }
    if (--m_pendingImages <= 0)
        endLoading();
}

void DynamicBanner::startImageDownload(const BannerDescription& banner)
{
    QNetworkReply* reply = get(banner.image->imageUrl);
    reply->setProperty(localPathProperty, banner.image->localPath);
    reply->setProperty(bannerIdProperty, banner.id);
    // A banner is a small picture: a longer download is stopped, and fails.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > BannerImage::largestFileBytes || total > BannerImage::largestFileBytes)
            reply->abort();
    });
}

// Checks a downloaded picture in steps: network error, completeness and size, then whether it
// decodes. Each failure goes to imageStored() with false, so the pending count still goes down and
// the load can end.
void DynamicBanner::imageReplyFinished(QNetworkReply* reply)
{
    const QString id = reply->property(bannerIdProperty).toString();
    const QString localPath = reply->property(localPathProperty).toString();
    if (reply->error() != QNetworkReply::NoError) {
        imageStored(id, localPath, false);
        return;
    }
    const QByteArray body = reply->readAll();
    // Only a whole picture goes into the cache; anything else counts as a failed download.
    if (!ReplyCompleteness::receivedWhole(reply, body.size()) || body.size() > BannerImage::largestFileBytes) {
        imageStored(id, localPath, false);
        return;
    }
    const quint64 generation = m_generation;
    // A picture that decodes is stored in the cache, and the load goes on once it is written.
    const auto store = [this, generation, id, localPath, body] {
        writeBeside(localPath, body, [this, generation, id, localPath](bool written) {
            if (generation == m_generation)
                imageStored(id, localPath, written);
        });
    };
    // Other formats are decoded right here; only a PDF takes the way over the drawing thread.
    if (!BannerImage::isPdf(body)) {
        if (BannerImage::decode(body).isNull())
            imageStored(id, localPath, false);
        else
            store();
        return;
    }
    // A PDF's page is drawn by the PDF plug-in's helper, which may take seconds before it is done or
    // ended: the check runs beside the window, which is served meanwhile.
    const QPointer<DynamicBanner> self(this);
    BannerImage::drawingThread()->start([self, generation, id, localPath, body, store] {
        const bool decoded = !BannerImage::decodeOnce(body).isNull();
        // Posted to the application object because the list may no longer exist. There self is
        // tested before store() runs, which itself uses the list.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, id, localPath, decoded, store] {
                // The generation is compared again, since update() may have run while the page was
                // being drawn.
                if (!self || self->m_generation != generation)
                    return;
                if (decoded)
                    store();
                else
                    self->imageStored(id, localPath, false);
            },
            Qt::QueuedConnection);
    });
}

// Settles one pending picture, and the last one ends the load. It must only be called for the
// current generation, because it lowers the shared count.
void DynamicBanner::imageStored(const QString& id, const QString& localPath, bool stored)
{
    if (!stored) {
        m_lastError += QStringLiteral("Fehler beim Download (%1): %2\n").arg(id, localPath);
        auto found
            = std::find_if(m_banners.begin(), m_banners.end(), [&id](const auto& banner) { return banner->id == id; });
        if (found != m_banners.end()) {
            (*found)->image.reset();
            // Without its picture a banner with text goes on as a text banner; one without text
            // has nothing left to show and is removed.
            if ((*found)->text.isEmpty())
                m_banners.erase(found);
        }
    }
    if (--m_pendingImages <= 0)
        endLoading();
}

void DynamicBanner::endLoading()
{
    m_pendingImages = 0;
    m_status = Finished;
    // The number covers the loaded banners, including those whose relevance is too low for
    // candidates().
    Q_EMIT active(int(m_banners.size()));
}

// The list keeps ownership. The pointer is valid until the next parse or until a failed picture
// removes the entry; an unknown id gives null.
BannerDescription* DynamicBanner::banner(const QString& id) const
{
    for (const auto& banner : m_banners) {
        if (banner->id == id)
            return banner.get();
    }
    return nullptr;
}

// Chooses the banners that reach the minimum and sorts them by weight, highest first. A minimum of
// 0 stands for the description's own min_relevance. The weights are stored in the banners, where
// debugString() shows them.
QList<BannerDescription*> DynamicBanner::candidates(int minimum)
{
    const unsigned int threshold = unsigned(minimum == 0 ? m_minimumRelevance : minimum);
    QList<BannerDescription*> chosen;
    for (const auto& banner : m_banners) {
        const unsigned int relevance = banner->relevance();
        if (relevance < threshold)
            continue;
        // With the weighted strategy, a relevance of 100 and three uses give 100 / 4 = 25, so
        // banners shown often fall behind. The added 1 keeps an unused banner at its full
        // relevance.
        banner->weight = m_strategy == 2 ? relevance / (useCount(banner->id) + 1.0) : double(relevance);
        chosen.append(banner.get());
    }
    if (m_randomShare > 0.0) {
        double largest = 0.0;
        for (const auto& banner : m_banners)
            largest = std::max(largest, banner->weight);
        // The clock is the seed, so each call draws anew and two calls may give different orders
        // when randomize is set.
        const auto ticks
            = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count()
            / 100;
        std::mt19937 generator(static_cast<std::uint32_t>(ticks));
        for (const auto& banner : m_banners) {
            const std::uint32_t first = generator();
            const std::uint32_t second = generator();
            // Joins 32 bits of the second number with the upper 21 bits of the first into a 53-bit
            // integer and divides it by 2 to the power of 53. The draw is at least 0 and always
            // below 1.
            const double draw = (double(second) * 2097152.0 + double(first >> 11)) / 9007199254740992.0;
            // With a share of 0.25, a weight of 80, a largest weight of 100 and a draw of 0.6 this
            // gives 60 + 15 = 75. At a share of 1 the draw alone decides.
            banner->weight = (1.0 - m_randomShare) * banner->weight + draw * largest * m_randomShare;
        }
    }
    // The sort is stable, so banners of equal weight keep the order they have in the description.
    std::stable_sort(chosen.begin(), chosen.end(),
        [](const BannerDescription* left, const BannerDescription* right) { return left->weight > right->weight; });
    return chosen;
}

// Null when no banner reaches the minimum. It goes through candidates(), so the weights are
// calculated anew on each call.
BannerDescription* DynamicBanner::bestBanner(int minimum)
{
    const QList<BannerDescription*> chosen = candidates(minimum);
    return chosen.isEmpty() ? nullptr : chosen.first();
}

QString DynamicBanner::candidateIds()
{
    QStringList ids;
    // This is a draw of its own: with randomize set, the first id need not be the banner that
    // bestBanner() returned.
    for (const BannerDescription* banner : candidates(0))
        ids.append(banner->id);
    return ids.join(QLatin1Char(','));
}

bool DynamicBanner::increaseCount(const QString& id, const QString& key)
{
    // The file may hold any number: the count stops at the largest one instead of turning negative.
    const int count = m_states.getInt(id, key, 0);
    return storeState(id, key, count < std::numeric_limits<int>::max() ? count + 1 : count);
}

bool DynamicBanner::storeState(const QString& id, const QString& key, int value)
{
    // Without a path the document only keeps the value.
    if (!m_states.setInt(id, key, value))
        return false;
    // The value in memory is already changed; the file follows on the writing thread, and the
    // result says nothing about that write. The job holds its own reference to the file object, so
    // it does not depend on this list.
    if (m_stateFile)
        fileWriter()->start([file = m_stateFile, id, key, value] { file->setInt(id, key, value); });
    return true;
}

// Under the weighted strategy each counted use lowers the banner's weight in the next candidates()
// call.
bool DynamicBanner::increaseUseCount(const QString& id)
{
    return increaseCount(id, QStringLiteral("UseCount"));
}

bool DynamicBanner::increaseInteractionCount(const QString& id)
{
    return increaseCount(id, QStringLiteral("InteractionCount"));
}

int DynamicBanner::useCount(const QString& id)
{
    return m_states.getInt(id, QStringLiteral("UseCount"), 0);
}

int DynamicBanner::interactionCount(const QString& id)
{
    return m_states.getInt(id, QStringLiteral("InteractionCount"), 0);
}

void DynamicBanner::setBannerEnabled(const QString& id, bool enabled)
{
    // Stored before the lookup, so the choice is kept even for an id that is not loaded;
    // parseEntry() applies it when the banner appears.
    storeState(id, QStringLiteral("Enabled"), enabled ? 1 : 0);
    BannerDescription* entry = banner(id);
    if (!entry)
        return;
    auto& conditions = entry->conditions;
    // A banner has at most one such condition: it is added only when none is found. Changing it
    // here lets the loaded list follow the choice without being parsed again.
    auto disabled = std::find_if(conditions.begin(), conditions.end(),
        [](const auto& condition) { return condition->kind() == BannerCondition::DisabledByUser; });
    if (enabled && disabled != conditions.end())
        conditions.erase(disabled);
    else if (!enabled && disabled == conditions.end())
        conditions.push_back(std::make_unique<ConditionDisabledByUser>(entry));
}

void DynamicBanner::resetBannerStates()
{
    if (!m_stateFile)
        return;
    // Counts and choices are gone from memory at once, while the file is removed later on the
    // writing thread.
    m_states.clear();
    // After the writes asked for before, which would otherwise bring the file back.
    fileWriter()->start([file = m_stateFile] {
        // The file object is kept and not replaced, because jobs queued later share it through
        // m_stateFile.
        const QString path = file->path();
        FileFunctions::removeFile(path);
        file->setPath(path);
    });
}

// Removes the stored description and the banner states; the pictures in the cache stay. After a
// failed download the URL is empty, so no description file is removed.
void DynamicBanner::clearCachedFile()
{
    // The downloaded description only; the configured local file is the operator's.
    // Removed after the writes asked for before, one of which may be storing it.
    if (!m_descriptionUrl.isEmpty() && !m_descriptionPath.isEmpty() && m_descriptionPath != m_localDescriptionFile)
        fileWriter()->start([path = m_descriptionPath] { FileFunctions::removeFile(path); });
    resetBannerStates();
}

// Relevance and use count are read at the time of the call, whereas the weight is the one left by
// the last candidates() call.
QString DynamicBanner::debugString()
{
    QString text;
    if (!m_lastError.isEmpty())
        text += QStringLiteral("LastError\n%1\n\n").arg(m_lastError);
    for (const auto& banner : m_banners) {
        text += QStringLiteral("ID = %1\n  Relevance = %2\n  Weight = %3\n  UseCount = %4\n\n")
                    .arg(banner->id)
                    .arg(banner->relevance())
                    .arg(QString::number(banner->weight, 'g', QLocale::FloatingPointShortest))
                    .arg(useCount(banner->id));
    }
    return text;
}
