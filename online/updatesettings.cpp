/*
 * Reads the updater's configuration into members and keeps the record of version checks in a
 * second ini file. Loading runs in the constructor and again on a path change; its outcome is the
 * error text, which isValid tests for emptiness. Colours and check dates are not cached: each
 * query opens its file anew. The statistics queries depend on load as well, because it sets the
 * section they read and write.
 */
#include "updatesettings.h"

#include "directorysymbols.h"
#include "inifile.h"
#include "stringfunctions.h"
#include "testsettingsexchanger.h"
#include "webaddress.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace {

const QString& skyhopSection()
{
    static const QString section = QStringLiteral("Skyhop");
    return section;
}

// Expands directory symbols such as "<DOWNLOADDIR>" by way of a cp1252 round trip. Empty stays
// empty, which load relies on to notice a missing key file.
QString resolvedFileName(const QString& value)
{
    if (value.isEmpty())
        return QString();
    return StringFunctions::fromCp1252(YRNFileName(StringFunctions::toCp1252(value)).asString());
}

// Shared by writeCheckMark and daysSince. A change here makes dates already stored unreadable, and
// daysSince then answers 0 for them.
QString dateFormat()
{
    return QStringLiteral("dd.MM.yyyy");
}

} // namespace

UpdateSettings::UpdateSettings(const QString& settingsPath, const QString& statisticsPath)
    : m_errorText(QStringLiteral("UpdateSettings noch nicht geladen"))
    , m_iniPath(settingsPath)
    , m_statisticsPath(statisticsPath)
{
    // The result is dropped here, so whoever constructs the object learns of a failure through
    // isValid and errorText.
    load();
}

bool UpdateSettings::setIniPathAndLoad(const QString& path)
{
    m_iniPath.setPath(path);
    return load();
}

bool UpdateSettings::exists() const
{
    const QString path = m_iniPath.fullPath();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The checks run in order and the first failure sets the text and ends the load. Members are not
// reset beforehand, so after a failure they may hold values from this or an earlier load.
bool UpdateSettings::load()
{
    // Fetched before any check, so testSuffix is up to date even when the load fails.
    m_testSuffix = TestsettingsExchanger().settings().updateSettingName();
    m_errorText.clear();
    const QString path = m_iniPath.fullPath();
    if (path.isEmpty()) {
        m_errorText = QStringLiteral("UpdateSettings wurde nicht angegeben");
        return false;
    }
    if (!exists()) {
        m_errorText = QStringLiteral("Die UpdateSettings wurde nicht gefunden:\n") + path;
        return false;
    }
    // Values hold ";"-separated lists.
    IniFile ini(path, true);
    const QString& section = skyhopSection();
    m_processMustNotRun = ini.getString(section, QStringLiteral("ProcessMustNotRun"));
    m_waitCloseWindow = ini.getString(section, QStringLiteral("WaitCloseWindow"));
    m_closeWindow = ini.getString(section, QStringLiteral("CloseWindow"));
    m_isClassname = ini.getInt(section, QStringLiteral("IsClassname"), 0) != 0;
    QString remoteConfUrl = ini.getString(section, QStringLiteral("RemoteConfURL"));
    // With the suffix "beta", an address ending in "conf.xml" becomes one ending in
    // "conf.xml.beta".
    if (!m_testSuffix.isEmpty())
        remoteConfUrl += QLatin1Char('.') + m_testSuffix;
    m_publicKeyFile = resolvedFileName(ini.getString(section, QStringLiteral("PublicKeyFile")));
    m_helpUrl = ini.getString(section, QStringLiteral("HelpUrl"));
    // Without a text of its own the link shows its address.
    m_helpUrlText = ini.getString(section, QStringLiteral("HelpUrlText"), m_helpUrl);
    m_launchAfterUpdate = resolvedFileName(ini.getString(section, QStringLiteral("LaunchAfterUpdate")));
    m_launchAfterUpdateParams = StringFunctions::fromCp1252(YRNFileName::getGlobalFileEnvironment().expandString(
        StringFunctions::toCp1252(ini.getString(section, QStringLiteral("LaunchAfterUpdateParams")))));
    m_statisticSection = ini.getString(section, QStringLiteral("StatisticSection"), QStringLiteral("UpdateResult"));
    const QString downloadDirectory = resolvedFileName(QStringLiteral("<DOWNLOADDIR>"));
    m_downloadDirectory.setPath(downloadDirectory);

    // A load also has a side effect on disk: it makes sure that the download folder exists.
    if (downloadDirectory.isEmpty() || !DirectorySymbols::ensureDirectory(downloadDirectory, false)) {
        m_errorText = QStringLiteral("Der Downloadordner kann nicht angelegt werden:\n") + downloadDirectory;
        return false;
    }
    if (m_publicKeyFile.isEmpty()) {
        m_errorText = QStringLiteral("Fehler in der Konfiguration(Key-Datei)");
        return false;
    }
    // Only web addresses: "http" or "https" as the whole scheme, not merely as its beginning.
    if (!WebAddress::isWebAddress(QUrl(remoteConfUrl))) {
        m_errorText = QStringLiteral("Fehler in der Konfiguration(Remotekonfigurations URL)");
        return false;
    }
    // Assigned only after the scheme check, so a rejected address never gets into this member.
    m_remoteConfUrl = QUrl(remoteConfUrl);
    // "Hub.exe;Tool.exe" becomes ";hub.exe;tool.exe;", so a lower-case search for ";tool.exe;" can
    // hit only a whole entry. An empty list stays empty instead of turning into ";;".
    if (!m_processMustNotRun.isEmpty())
        m_processMustNotRun = (QLatin1Char(';') + m_processMustNotRun + QLatin1Char(';')).toLower();
    return true;
}

QColor UpdateSettings::applicationColor(const QString& name, const QColor& defaultColor) const
{
    if (!exists())
        return defaultColor;
    IniFile ini(m_iniPath.fullPath());
    const QString value = ini.getString(QStringLiteral("ApplicationColors"), name);
    // Blanks around the numbers are allowed: "12, 34,56" gives red 12, green 34, blue 56. Two or
    // four parts give the default.
    const QStringList parts = value.split(QLatin1Char(','));
    if (value.isEmpty() || parts.size() != 3)
        return defaultColor;
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
}

int UpdateSettings::daysSince(const QString& value) const
{
    if (value.isEmpty())
        return -1;
    const QDate date = QDate::fromString(value, dateFormat());
    if (!date.isValid())
        return 0;
    // A check made yesterday gives 1, one made today 0.
    return int(date.daysTo(QDate::currentDate()));
}

int UpdateSettings::daysSinceLastCheck() const
{
    IniFile statistics(m_statisticsPath);
    return daysSince(statistics.getString(m_statisticSection, QStringLiteral("LastCheck")));
}

int UpdateSettings::daysSinceUpToDateCheck() const
{
    IniFile statistics(m_statisticsPath);
    if (statistics.getInt(m_statisticSection, QStringLiteral("VersionStatus"), 0) != 1)
        return -1;
    return daysSince(statistics.getString(m_statisticSection, QStringLiteral("LastCheck")));
}

int UpdateSettings::versionStatus() const
{
    IniFile statistics(m_statisticsPath);
    return statistics.getInt(m_statisticSection, QStringLiteral("VersionStatus"), 9);
}

bool UpdateSettings::writeCheckMark(int status)
{
    if (m_statisticsPath.isEmpty())
        return false;
    // The folder may not exist before the first check. A failure here is not reported by itself.
    QDir().mkpath(QFileInfo(m_statisticsPath).absolutePath());
    IniFile statistics(m_statisticsPath);
    const bool dateWritten = statistics.setString(
        m_statisticSection, QStringLiteral("LastCheck"), QDate::currentDate().toString(dateFormat()));
    // Both values are written before the results are combined, so a failed date does not keep the
    // status from being stored.
    const bool statusWritten = statistics.setInt(m_statisticSection, QStringLiteral("VersionStatus"), status);
    return dateWritten && statusWritten;
}
