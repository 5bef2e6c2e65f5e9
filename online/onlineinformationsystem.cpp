/*
 * Keeps a local information file current from a web address and looks up sections in it that fit a
 * set of query conditions. After init has set up proxy, folders and default conditions, update
 * reads the address from the remote configuration and starts a download or, when offline, judges
 * the stored copy by its age. A finished download is stamped with the time and reported as ready;
 * a failed one falls back on the stored copy. The member m_state links these steps, and sections
 * are found only while it is Ready. With startLocal a given file takes the place of the download.
 */
#include "onlineinformationsystem.h"

#include "cconfiguration.h"
#include "crossplatformapi.h"
#include "directorysymbols.h"
#include "filefunctions.h"
#include "internetsettings.h"
#include "replycompleteness.h"
#include "stringfunctions.h"
#include "updatesettings.h"
#include "webaddress.h"
#include "yrnfilename.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>

namespace {

// Names the property that carries the target path on the reply from download to requestFinished.
const char* targetPropertyName()
{
    return "OnlineInformationSystem::fileUrlPropertyName";
}

QString timestampFormat()
{
    return QStringLiteral("dd.MM.yyyy HH:mm:ss");
}

// The plain file name of an address's path; empty when it is none that may be stored.
QString storableFileName(const QString& path)
{
    // Takes what follows the last slash: "/conf/remote.ini" gives "remote.ini", and "/conf/" gives
    // an empty name, which is refused. Backslash and colon are refused below because Windows reads
    // them as folder and drive separators.
    const QString name = path.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':')))
        return QString();
    return name;
}

// A relative path that stays below its folder.
bool isConfinedRelativePath(const QString& path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return false;
    // Cleaning resolves the inner steps before the test: "data/../sum.ini" becomes "sum.ini" and
    // passes, while "a/../../sum.ini" becomes "../sum.ini" and is refused.
    const QString clean = QDir::cleanPath(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    return clean != QLatin1String("..") && !clean.startsWith(QLatin1String("../"));
}

QString resolved(const QString& path)
{
    // YRNFileName takes CP1252 text, hence the conversion there and back. Callers treat an empty
    // result as a path that is not available.
    return StringFunctions::fromCp1252(YRNFileName(StringFunctions::toCp1252(path)).asString());
}

} // namespace

OnlineInformationSystem::OnlineInformationSystem()
{
    m_active = cConfiguration::instance().getLong(QStringLiteral("OIS"), QStringLiteral("Active"), 1) != 0;
}

OnlineInformationSystem::~OnlineInformationSystem() = default;

void OnlineInformationSystem::init()
{
    if (!m_active)
        return;
    const QString settingsPath = DirectorySymbols::applicationPath(QStringLiteral("UpdateSettings.ini"));
    // An installation without update settings has no information system, so it is switched off
    // rather than reported as an error.
    if (!QFileInfo(settingsPath).isFile()) {
        m_active = false;
        return;
    }
    // The directory symbols must be set up before the first path with a symbol such as
    // <COMPANYSETTINGS> is resolved below.
    DirectorySymbols::setSymbol(QStringLiteral("CLIENT_BASEDIR"), DirectorySymbols::applicationDirectory());
    DirectorySymbols::loadFromIni(settingsPath, QStringLiteral("ClientDirectoryDefs"));
    const QString internetSettingsPath = resolved(QStringLiteral("<COMPANYSETTINGS>/InternetSettings.ini"));
    if (!internetSettingsPath.isEmpty())
        m_manager.setProxy(InternetSettings(internetSettingsPath).proxy());
    const UpdateSettings settings(settingsPath, QString());
    m_downloadDirectory = settings.downloadDirectory().fullPath();
    m_remoteConfUrl = settings.remoteConfUrl();
    const QString name = storableFileName(m_remoteConfUrl.path());
    // Cleared first, so that a repeated init without a usable name or folder does not keep the
    // earlier path.
    m_remoteConfiguration.clear();
    if (!name.isEmpty() && !m_downloadDirectory.isEmpty())
        m_remoteConfiguration.setPath(QDir(m_downloadDirectory).filePath(name));
    addDefaultQueryItems();
}

void OnlineInformationSystem::addDefaultQueryItems()
{
    addQueryItem(QStringLiteral("OsType"), QStringLiteral("win"));
    addQueryItem(QStringLiteral("OsVersion"), QSysInfo::productVersion());
}

// True means that the configuration could be read, not that information is ready: a download is
// still running then, and a stored copy may be outdated.
bool OnlineInformationSystem::update()
{
    // A local file set by startLocal is neither downloaded nor checked for its age.
    if (m_localFile)
        return true;
    if (!readConfiguration())
        return false;
    if (isOnline())
        download(m_informationUrl, m_informationFile.fullPath());
    else
        checkValidity();
    return true;
}

bool OnlineInformationSystem::readConfiguration()
{
    const QString path = m_remoteConfiguration.fullPath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_state = NoConfiguration;
        return false;
    }
    IniFile configuration(path);
    const QUrl url(configuration.getString(QStringLiteral("OnlineInfo"), QStringLiteral("URL")));
    const QString versionInfo = configuration.getString(QStringLiteral("Update"), QStringLiteral("VersionInfo"));
    const QString name = storableFileName(url.path());
    const QString commonSettings = resolved(QStringLiteral("<COMMONSETTINGS>"));
    // The name from the address becomes the local file name, so an address without a storable name
    // is as useless as one that is no web address. Address and file are both cleared to keep an
    // earlier pair from being used further.
    if (!WebAddress::isWebAddress(url) || name.isEmpty() || commonSettings.isEmpty()) {
        m_informationUrl.clear();
        m_informationFile.clear();
        m_state = NoInformationUrl;
        return false;
    }
    m_informationUrl = url;
    m_informationFile.setPath(QDir(commonSettings).filePath(name));
    addVersionQuery(versionInfo);
    m_state = InformationUrlKnown;
    return true;
}

void OnlineInformationSystem::addVersionQuery(const QString& versionInfoName)
{
    if (m_versionAdded)
        return;
    // Set before the checks, so that a failed attempt is not repeated with each update; clearQuery
    // allows a new one.
    m_versionAdded = true;
    const QString name = storableFileName(versionInfoName);
    if (name.isEmpty() || m_downloadDirectory.isEmpty())
        return;
    // The version is found in two steps: the version info file in the download folder names a
    // checksum file, and that file, below the application folder, holds the version.
    const std::string versionInfoPath = StringFunctions::toCp1252(QDir(m_downloadDirectory).filePath(name));
    const QString verFile = StringFunctions::fromCp1252(
        CrossPlatformApi::getProfileString("VersionInfo", "VerFile", "", versionInfoPath.c_str()));
    if (!isConfinedRelativePath(verFile))
        return;
    IniFile checksum(DirectorySymbols::applicationPath(verFile));
    const QString version = checksum.getString(QStringLiteral("Checksum"), QStringLiteral("Version"));
    if (!version.isEmpty())
        addQueryItem(QStringLiteral("Version"), version);
}

void OnlineInformationSystem::download(const QUrl& url, const QString& targetPath)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeout);
    // Redirects are followed only while scheme, host and port stay the same.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = m_manager.get(request);
    reply->setProperty(targetPropertyName(), targetPath);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Stops an oversized transfer while it is running; the abort finishes the reply with an
        // error, so requestFinished treats it like any other failure.
        if (received > maximumFileSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { requestFinished(reply); });
    m_state = Downloading;
}

void OnlineInformationSystem::requestFinished(QNetworkReply* reply)
{
    // Ordered at the top to cover every return below; the deletion itself waits for the event
    // loop, so the reply can still be read here.
    reply->deleteLater();
    const QString targetPath = reply->property(targetPropertyName()).toString();
    if (reply->error() != QNetworkReply::NoError || targetPath.isEmpty()) {
        notifySessionError();
        return;
    }
    const QByteArray body = reply->readAll();
    // Writing comes last in the condition, so a body that is too large or incomplete does not
    // replace the stored copy.
    if (body.size() > maximumFileSize || !ReplyCompleteness::receivedWhole(reply, body.size())
        || !FileFunctions::writeFile(targetPath, body)) {
        notifySessionError();
        return;
    }
    notifyFileEnd();
}

void OnlineInformationSystem::notifyFileEnd()
{
    const QString path = m_informationFile.fullPath();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        m_state = NoInformationFile;
        return;
    }
    m_information.setPath(path);
    // This stamp, written into the file itself, is what checkValidity later measures the age from.
    m_information.setString(QStringLiteral("General"), QStringLiteral("Timestamp"),
        QDateTime::currentDateTime().toString(timestampFormat()));
    setReady();
}

void OnlineInformationSystem::notifySessionError()
{
    // Leaves Downloading first, because checkValidity refuses that state and a still valid copy
    // would not be used.
    m_state = InformationUrlKnown;
    checkValidity();
}

void OnlineInformationSystem::setReady()
{
    m_state = Ready;
    ++m_readyCount;
    infoReady(m_readyCount);
}

bool OnlineInformationSystem::checkValidity()
{
    // Relies on the order of the state values: those up to NoInformationUrl mean that no file is
    // known yet.
    if (m_state <= NoInformationUrl || m_state == Downloading)
        return false;
    const QString path = m_informationFile.fullPath();
    if (m_information.path() != path || !m_information.exists()) {
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            m_state = NoInformationFile;
            return false;
        }
        m_information.setPath(path);
    }
    const int age = minutesSinceTimestamp();
    // A missing or unreadable stamp gives -1, and one lying a minute or more in the future is
    // negative too; neither file is used.
    if (age < 0) {
        m_state = NoInformationFile;
        return false;
    }
    const int validHours = m_information.getInt(QStringLiteral("General"), QStringLiteral("ValidTimeH"), 24);
    // With the default of 24 hours the limit is 1440 minutes: an age of 1440 is still valid, 1441
    // is outdated. The 64-bit product cannot overflow for a large number of hours.
    if (qint64(validHours) * 60 >= age) {
        setReady();
        return true;
    }
    m_state = Outdated;
    return false;
}

int OnlineInformationSystem::minutesSinceTimestamp()
{
    const QDateTime stamp = QDateTime::fromString(
        m_information.getString(QStringLiteral("General"), QStringLiteral("Timestamp")), timestampFormat());
    if (!stamp.isValid())
        return -1;
    // The division drops fractions toward zero, so a stamp 30 seconds ahead counts as age 0 and
    // one 90 seconds ahead as -1.
    return int(stamp.secsTo(QDateTime::currentDateTime()) / 60);
}

bool OnlineInformationSystem::waitForInfo(int milliseconds)
{
    // Waits only for a running download; in any other state, Ready included, the answer is false
    // at once.
    if (m_state != Downloading)
        return false;
    QElapsedTimer timer;
    timer.start();
    while (!timer.hasExpired(milliseconds)) {
        if (m_state == Ready)
            return true;
        CrossPlatformApi::sleepMs(50);
        // The reply's signals arrive through this event loop, so without this call the state could
        // not change while waiting. Other events run here as well and may call back into the
        // program.
        QCoreApplication::processEvents();
    }
    return m_state == Ready;
}

QString OnlineInformationSystem::nextSectionName(const QString& name)
{
    // The first underscore separates the number: "tip" leads to "tip_1", "tip_1" to "tip_2", and
    // "tip_x", having no number, to "tip_1".
    const int separator = name.indexOf(QLatin1Char('_'));
    if (separator < 0)
        return name + QStringLiteral("_1");
    bool isNumber = false;
    const int number = name.mid(separator + 1).toInt(&isNumber);
    return name.left(separator) + QLatin1Char('_') + QString::number((isNumber ? number : 0) + 1);
}

bool OnlineInformationSystem::sectionMatches(const IniFile::KeyMap& section, const Condition& condition) const
{
    const auto found = section.find(condition.first);
    // A section that lacks the key or leaves it empty sets no restriction and fits any value.
    if (found == section.end() || found->second.isEmpty())
        return true;
    return (QLatin1Char(';') + found->second + QLatin1Char(';')).contains(condition.second, Qt::CaseInsensitive);
}

bool OnlineInformationSystem::sectionMatchesAll(const IniFile::KeyMap& section, const ConditionList& conditions) const
{
    for (const Condition& condition : conditions) {
        if (!sectionMatches(section, condition))
            return false;
    }
    return true;
}

bool OnlineInformationSystem::findSection(const QString& name, const ConditionList& extraConditions)
{
    if (m_state != Ready)
        return false;
    // The search goes from "tip" to "tip_1", "tip_2" and so on and ends at the first gap, so
    // sections must be numbered without one.
    QString candidate = name.toLower();
    // Every step needs a further section, so the loop ends with the file's sections.
    for (std::optional<IniFile::KeyMap> section = m_information.findSection(candidate); section;
         section = m_information.findSection(candidate)) {
        // The acceptSection call comes last and so sees only sections that meet both lists of
        // conditions; when it declines, the search goes on.
        if (sectionMatchesAll(*section, m_query) && sectionMatchesAll(*section, extraConditions)
            && acceptSection(candidate))
            return true;
        candidate = nextSectionName(candidate);
    }
    return false;
}

int OnlineInformationSystem::evaluate(const QString& name, const ConditionList& extraConditions)
{
    // The result -1 stands for no matching section, while a found one without a "Return" entry
    // gives 0.
    if (!findSection(name, extraConditions))
        return -1;
    sectionFound(name);
    return m_information.getInt(name, QStringLiteral("Return"), 0);
}

bool OnlineInformationSystem::startLocal(const QString& path)
{
    // Must come first, since it also drops the default conditions, which are added again below.
    clearQuery();
    m_informationFile.setPath(path);
    m_localFile = true;
    m_online = true;
    addDefaultQueryItems();
    notifyFileEnd();
    return m_state == Ready;
}

void OnlineInformationSystem::addQueryItem(const QString& key, const QString& value)
{
    m_query.append({ key, value });
}

void OnlineInformationSystem::clearQuery()
{
    // Leaving Ready blocks findSection until information has been reported ready again. The
    // default conditions go too, so a caller that needs them has to add them anew.
    m_state = Cleared;
    m_query.clear();
    m_versionAdded = false;
}

QString OnlineInformationSystem::infoValue(const QString& section, const QString& key, const QString& defaultValue)
{
    // Reads without looking at m_state, so an outdated file that is still set gives its values
    // too.
    return m_information.getString(section, key, defaultValue);
}
