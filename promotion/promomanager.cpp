#include "promomanager.h"

#include "capplicationinfo.h"
#include "cconfiguration.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "filepathparts.h"
#include "httpbody.h"
#include "inifile.h"
#include "promocontainer.h"
#include "webaddress.h"
#include "xmlpromohandler.h"
#include "yrnproductinfo.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int sessionTimeoutMilliseconds = 60000;
// Configurations and feeds are small; a body beyond this is no answer of the offer server.
constexpr qint64 maximumDownloadSize = 32 * 1024 * 1024;
// What the network layer may read ahead of the manager: a body beyond the limit is found and
// dropped while no more than the limit and this much of it is held.
constexpr qint64 readAheadSize = 256 * 1024;

QString promotionSection()
{
    return QStringLiteral("Promotion");
}

// A file name of the configuration must name a file directly in its folder.
bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar character : name) {
        if (character == QLatin1Char('/') || character == QLatin1Char('\\') || character == QLatin1Char(':')
            || character.unicode() < 0x20)
            return false;
    }
    return true;
}

// The folder of the shipped copies must lie inside the program folder.
bool isFolderInside(const QString& folder)
{
    if (folder.startsWith(QLatin1Char('/')) || folder.startsWith(QLatin1Char('\\'))
        || folder.contains(QLatin1Char(':')))
        return false;
    const QStringList components = folder.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return false;
    for (const QString& component : components) {
        if (component == QLatin1String("..") || component == QLatin1String("."))
            return false;
        for (const QChar character : component) {
            if (character.unicode() < 0x20)
                return false;
        }
    }
    return true;
}

// Only web addresses are fetched; any other address fails like an unknown protocol.
QUrl downloadUrl(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (WebAddress::isWebAddress(url))
        return url;
    return QUrl(QStringLiteral("refused:"));
}

// Containers once installed are never freed, so that product pointers handed to the caller stay
// valid until the process ends.
QList<PromoContainer*>& installedContainers()
{
    static auto* containers = new QList<PromoContainer*>;
    return *containers;
}

// The feed of the file as a container; null, and nothing left behind, when it does not parse.
PromoContainer* parseFeed(const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    QXmlInputSource source(&file);
    XMLPromoHandler handler;
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    const bool parsed = reader.parse(&source);
    PromoContainer* parsedContainer = handler.promotionContainer();
    if (parsed && parsedContainer != nullptr)
        return parsedContainer;
    if (parsedContainer != nullptr) {
        parsedContainer->deleteContents();
        delete parsedContainer;
    }
    return nullptr;
}

// Replaces the kept copy by the downloaded one in one step: there is always a kept copy.
void replaceKeptCopy(const QString& temporaryPath, const QString& keptPath)
{
    if (std::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(keptPath).constData()) != 0)
        QFile::remove(temporaryPath);
}

} // namespace

PromoManager& PromoManager::theInstance()
{
    static PromoManager manager;
    return manager;
}

PromoManager::PromoManager()
    : QObject(nullptr)
    , m_enabled(true)
    , m_promotionActive(false)
    , m_crossSellingActive(false)
    , m_upSellingActive(false)
    , m_kwkActive(false)
    , m_container(nullptr)
    , m_updateStarted(false)
    , m_offline(false)
    , m_downloadType(0)
    , m_networkManager(nullptr)
    , m_reply(nullptr)
    , m_bodySize(0)
    , m_timeoutTimer(nullptr)
{
    qRegisterMetaType<QNetworkReply*>();
    initPaths();
    initDownload();
}

PromoManager::~PromoManager()
{
    requestTermination();
    // At process exit no event loop is left to run a deferred deletion.
    if (QCoreApplication::instance() != nullptr)
        m_networkManager->deleteLater();
    else
        delete m_networkManager;
    m_networkManager = nullptr;
}

bool PromoManager::update()
{
    if (!m_enabled)
        return false;
    QMutexLocker locker(&m_mutex);
    if (m_updateStarted)
        return true;
    if (!download(ConfigDownload))
        return false;
    m_updateStarted = true;
    return true;
}

bool PromoManager::isOffline() const
{
    return m_offline;
}

void PromoManager::requestTermination()
{
    m_timeoutTimer->stop();
    if (m_reply == nullptr)
        return;
    // Aborting the configuration download completes it, which may start the feed download: that one
    // is aborted as well, so that nothing runs on after the caller shut us down.
    while (m_reply != nullptr) {
        QNetworkReply* running = m_reply;
        running->abort();
        if (m_reply == running) {
            m_reply = nullptr;
            running->deleteLater();
        }
    }
    m_timeoutTimer->stop();
    // At process exit there is no application left to deliver events.
    if (QCoreApplication::instance() == nullptr)
        return;
    QEventLoop loop;
    loop.processEvents();
}

void PromoManager::notifySessionEnd()
{
    const int type = m_downloadType;
    m_downloadType = 0;
    if (type == ConfigDownload) {
        if (!m_localConfigTempPath.isEmpty() && QFileInfo(m_localConfigTempPath).isFile())
            replaceKeptCopy(m_localConfigTempPath, m_localConfigPath);
        readConfig();
        if (m_promotionActive || m_crossSellingActive || m_upSellingActive || m_kwkActive)
            download(FeedDownload);
        return;
    }
    if (type == FeedDownload) {
        // A feed that does not parse never replaces a kept one.
        if (!m_localFeedTempPath.isEmpty() && QFileInfo(m_localFeedTempPath).isFile()) {
            PromoContainer* downloaded = parseFeed(m_localFeedTempPath);
            if (downloaded != nullptr) {
                downloaded->deleteContents();
                delete downloaded;
                replaceKeptCopy(m_localFeedTempPath, m_localFeedPath);
            } else {
                QFile::remove(m_localFeedTempPath);
            }
        }
        readXML();
    }
}

void PromoManager::requestFinished(QNetworkReply* finishedReply)
{
    m_timeoutTimer->stop();
    QString target;
    if (m_downloadType == ConfigDownload)
        target = m_localConfigTempPath;
    else if (m_downloadType == FeedDownload)
        target = m_localFeedTempPath;
    // The running download's body was gathered as it arrived; a reply of someone else's holds all of
    // its body. The size is checked before anything more is read or written.
    QByteArray body;
    if (finishedReply == m_reply) {
        body = m_body.join();
        m_body.clear();
        m_bodySize = 0;
    }
    const qint64 rest = finishedReply->isOpen() ? finishedReply->bytesAvailable() : 0;
    const bool tooLarge = body.size() + rest > maximumDownloadSize;
    if (tooLarge)
        body.clear();
    else if (finishedReply->isOpen())
        body += finishedReply->readAll();
    // A body cut off before its announced length counts as a failed download: it never becomes the
    // kept configuration or feed; neither does one beyond the size limit.
    if (tooLarge || finishedReply->error() != QNetworkReply::NoError
        || !HttpBody::isWhole(finishedReply->header(QNetworkRequest::ContentLengthHeader),
            finishedReply->rawHeader("Content-Encoding"), body.size())) {
        m_offline = true;
    } else if (!target.isEmpty()) {
        // Written whole or not at all: a file that could not be written out leaves no temporary copy
        // behind, so the kept one stays.
        FileFunctions::writeFile(target, body);
    }
    notifySessionEnd();
}

void PromoManager::receive(QNetworkReply* running)
{
    if (running != m_reply)
        return;
    const QVariant announced = running->header(QNetworkRequest::ContentLengthHeader);
    bool tooLarge = announced.isValid() && announced.toLongLong() > maximumDownloadSize;
    // Kept in the pieces read, so that no copy of the whole is ever made while it grows. One byte
    // beyond the limit tells enough; the rest is never read.
    while (!tooLarge && running->bytesAvailable() > 0) {
        m_body.append(running->read(std::min(running->bytesAvailable(), maximumDownloadSize + 1 - m_bodySize)));
        m_bodySize += m_body.constLast().size();
        tooLarge = m_bodySize > maximumDownloadSize;
    }
    if (!tooLarge)
        return;
    m_body.clear();
    m_bodySize = 0;
    running->abort();
}

bool PromoManager::download(DownloadType type)
{
    if (!m_enabled)
        return false;
    if (m_reply != nullptr) {
        QNetworkReply* previous = m_reply;
        m_reply = nullptr;
        previous->abort();
        previous->deleteLater();
    }
    QString text;
    if (type == ConfigDownload)
        text = m_configUrl;
    else if (type == FeedDownload)
        text = m_feedUrl;
    if (text.isEmpty())
        return false;
    m_body.clear();
    m_bodySize = 0;
    QNetworkReply* started = m_networkManager->get(QNetworkRequest(downloadUrl(text)));
    // The body is taken as it arrives and the network layer reads only a little ahead, so that a body
    // beyond the size limit, announced or not, ends the download before it fills the memory.
    started->setReadBufferSize(readAheadSize);
    connect(started, &QNetworkReply::metaDataChanged, this, [this, started] { receive(started); });
    connect(started, &QNetworkReply::readyRead, this, [this, started] { receive(started); });
    m_reply = started;
    m_downloadType = type;
    m_timeoutTimer->start();
    return true;
}

void PromoManager::initDownload()
{
    m_timeoutTimer = new QTimer(this);
    m_timeoutTimer->setObjectName(QStringLiteral("ConnectionTimeoutTimer"));
    m_timeoutTimer->setSingleShot(true);
    m_timeoutTimer->setInterval(sessionTimeoutMilliseconds);
    connect(m_timeoutTimer, &QTimer::timeout, this, &PromoManager::notifySessionEnd);
    if (m_networkManager == nullptr)
        m_networkManager = new QNetworkAccessManager;
    connect(m_networkManager, &QNetworkAccessManager::finished, this, &PromoManager::requestFinished);
}

void PromoManager::initPaths()
{
    // The library's own directory symbols know the program folder only when someone told them.
    if (DirectorySymbols::applicationDirectory().isEmpty())
        DirectorySymbols::setBaseDirectory(QCoreApplication::applicationDirPath());
    cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini"));

    cConfiguration& configuration = cConfiguration::instance();
    const QString section = promotionSection();
    m_feedName = configuration.getString(section, QStringLiteral("Feed"), QString());
    m_localUrl = configuration.getString(section, QStringLiteral("LocalURL"), QStringLiteral("Extras"));
    m_remoteUrl = configuration.getString(section, QStringLiteral("RemoteURL"), QString());
    const bool feedNameIsSafe = isPlainFileName(m_feedName);
    if (m_feedName.isEmpty() || m_remoteUrl.isEmpty() || !feedNameIsSafe)
        m_enabled = false;

    const cApplicationInfo& information = cApplicationInfo::instance();
    m_feedTempName = m_feedName + QStringLiteral(".filepart");
    if (feedNameIsSafe) {
        m_localFeedPath = information.userSettingsPath(m_feedName);
        m_localFeedTempPath = information.userSettingsPath(m_feedTempName);
    }
    m_feedUrl = m_remoteUrl + QLatin1Char('/') + m_feedName;

    m_configName = configuration.getString(section, QStringLiteral("Config"), QString());
    m_remoteConfigUrl = configuration.getString(section, QStringLiteral("RemoteConfigURL"), QString());
    m_configTempName = m_configName + QStringLiteral(".filepart");
    const bool configNameIsSafe = isPlainFileName(m_configName);
    if (configNameIsSafe) {
        m_localConfigPath = information.userSettingsPath(m_configName);
        m_localConfigTempPath = information.userSettingsPath(m_configTempName);
    }
    m_configUrl = m_remoteConfigUrl + QLatin1Char('/') + m_configName;

    if (!isFolderInside(m_localUrl))
        return;
    FilePathParts shipped(QCoreApplication::applicationDirPath());
    shipped.appendDirectory(m_localUrl);
    if (feedNameIsSafe) {
        FileFunctions::splitFileName(shipped, m_feedName);
        m_fallbackFeedPath = shipped.fullPath();
    }
    if (configNameIsSafe) {
        FileFunctions::splitFileName(shipped, m_configName);
        m_fallbackConfigPath = shipped.fullPath();
    }
}

namespace {

// No offer configuration comes near this; a larger file is not read.
constexpr qint64 maximumConfigSize = 64 * 1024;

// A flag as plain text: set unless empty, "0" or "false" (letter case aside). A value in "@" form
// ("@Variant(...)", serialised data) is no plain text and reads as not set.
bool isSet(const QString& text)
{
    QString value = text.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    if (value.isEmpty() || value.startsWith(QLatin1Char('@')))
        return false;
    return value != QLatin1String("0") && value.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

} // namespace

bool PromoManager::readConfig()
{
    // The configuration comes from the offer server: it is read as plain text by our own ini reader,
    // never by a reader that turns values back into objects.
    QString path;
    for (const QString& candidate : { m_localConfigPath, m_fallbackConfigPath }) {
        const QFileInfo information(candidate);
        if (!candidate.isEmpty() && information.isFile() && information.size() <= maximumConfigSize) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty())
        return false;
    IniFile settings(path);
    const auto readActive
        = [&settings](const QString& group) { return isSet(settings.getString(group, QStringLiteral("active"))); };
    m_promotionActive = readActive(QStringLiteral("Promotion"));
    m_crossSellingActive = readActive(QStringLiteral("CrossSelling"));
    m_upSellingActive = readActive(QStringLiteral("UpSelling"));
    m_kwkActive = readActive(QStringLiteral("KWK"));
    return true;
}

bool PromoManager::readXML()
{
    // A kept copy that does not parse gives way to the shipped one.
    for (const QString& path : { m_localFeedPath, m_fallbackFeedPath }) {
        if (path.isEmpty())
            continue;
        PromoContainer* parsed = parseFeed(path);
        if (parsed == nullptr)
            continue;
        installedContainers().append(parsed);
        m_container = parsed;
        return true;
    }
    return false;
}

QString PromoManager::currentProductVersion()
{
    const YRNProductInfo information(DirectorySymbols::applicationDirectory());
    const QString subType = information.installationValue(YRNProductInfo::subTypeKey());
    if (!subType.isEmpty())
        return subType;
    return information.productValue(YRNProductInfo::subTypeKey());
}

bool PromoManager::isHandelActive()
{
    const YRNProductInfo information(DirectorySymbols::applicationDirectory());
    QString retail = information.installationValue(YRNProductInfo::retailKey());
    if (retail.isEmpty())
        retail = information.productValue(YRNProductInfo::retailKey());
    return retail == QLatin1String("1");
}

QList<PromoProduct*> PromoManager::productList(
    int count, const QList<QString>& slotIds, int year, const QString& excludeType)
{
    if (!m_enabled)
        return {};
    QMutexLocker locker(&m_mutex);
    const PromoContainer* installed = m_container;
    if (installed == nullptr)
        return {};
    const QString version = currentProductVersion();
    QList<PromoProduct*> answer;
    for (const QString& slotId : slotIds) {
        if (slotId.startsWith(QLatin1String("kwk"))) {
            if (m_kwkActive)
                answer += installed->crossSellingProducts(count, year, version, slotId, excludeType);
        } else if (slotId.startsWith(QLatin1String("hd"))) {
            if (isHandelActive())
                answer += installed->crossSellingProducts(count, year, version, slotId, excludeType);
        } else if (slotId.startsWith(QLatin1String("promo"))) {
            if (m_promotionActive && !m_offline)
                answer += installed->promos(year, count, version, isHandelActive());
        } else {
            answer += installed->crossSellingProducts(count, year, version, slotId, excludeType);
        }
    }
    return answer;
}

bool PromoManager::isAktion(const QString& slotId) const
{
    return slotId.startsWith(QLatin1String("kwk")) || slotId.startsWith(QLatin1String("hd"))
        || slotId.startsWith(QLatin1String("ak")) || slotId.startsWith(QLatin1String("promo"));
}

bool PromoManager::containsAktion(const QList<QString>& slotIds) const
{
    return std::any_of(slotIds.cbegin(), slotIds.cend(), [this](const QString& slotId) { return isAktion(slotId); });
}
