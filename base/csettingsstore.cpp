/*
 * Answers settings from a stack of ini files: main configuration, its optional variant, global
 * user file, mode file and mode user file, where a later one overrides an earlier one. Call init
 * first, as it fixes the folders and the first three files; setMode then adds the two files of the
 * mode. Changes go only to the two user files, so the delivered ones stay untouched. Looked-up
 * values are kept in a cache that is emptied when the set of files changes. Methods call each
 * other while holding m_mutex, so it has to be recursive.
 */
#include "csettingsstore.h"

#include "crossplatformapi.h"
#include "cusermessage.h"
#include "directorysymbols.h"
#include "stringfunctions.h"
#include "xvopaexception.h"
#include "yrnfilename.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdlib>

namespace {

const QString& settingsSection()
{
    static const QString name = QStringLiteral("Settings");
    return name;
}

// Absolute in the forms that settings files hold: a POSIX path, a drive path or a UNC path.
bool isAbsoluteSettingPath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return true;
    // Tested on the text itself, because QFileInfo on Linux would take a drive path for a relative
    // one.
    if (path.size() > 1 && path.at(1) == QLatin1Char(':'))
        return true;
    return path.startsWith(QLatin1String("\\\\"));
}

QString withTrailingSeparator(const QString& directory)
{
    // Accepts both separators, so that a folder written in Windows style does not get a second
    // one.
    if (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QLatin1Char('\\')))
        return directory;
    return directory + QLatin1Char('/');
}

// "VLMKonf.ini" gives "VLMKonf.user.ini".
QString userFileName(const QString& fileName)
{
    // Drops the folder and splits at the last dot only: "a/b.c.ini" gives "b.c.user.ini".
    const QFileInfo info(fileName);
    return info.completeBaseName() + QStringLiteral(".user.") + info.suffix();
}

} // namespace

cSettingsStore& cSettingsStore::instance()
{
    // Created on first use; the language guarantees a single construction even if several threads
    // get here together.
    static cSettingsStore store;
    return store;
}

cSettingsStore::cSettingsStore() = default;

cSettingsStore::~cSettingsStore() = default;

bool cSettingsStore::init(const QString& configFileName)
{
    QMutexLocker locker(&m_mutex);
    QString configPath;
    // An existing file given by its absolute path makes its own folder the configuration
    // directory. Anything else is looked for in the application directory, and init fails if it is
    // not there.
    if (isAbsoluteSettingPath(configFileName) && QFileInfo(configFileName).isFile()) {
        const QFileInfo info(configFileName);
        m_configFileName = info.fileName();
        m_configDirectory = withTrailingSeparator(info.absolutePath());
        configPath = info.absoluteFilePath();
    } else {
        m_configFileName = configFileName;
        m_configDirectory = DirectorySymbols::applicationDirectory();
        configPath = DirectorySymbols::applicationPath(configFileName);
        if (!QFileInfo(configPath).isFile())
            return false;
    }
    m_configuration.setPath(configPath);

    const QFileInfo configInfo(configPath);
    // The variant lies beside the main file: "VLMKonf.ini" is paired with "VLMKonf.var.ini".
    const QString variantPath = withTrailingSeparator(configInfo.path()) + configInfo.completeBaseName()
        + QStringLiteral(".var.") + configInfo.suffix();
    m_hasVariant = QFileInfo(variantPath).isFile();
    // The empty path detaches a variant that an earlier init may have set.
    m_variant.setPath(m_hasVariant ? variantPath : QString());

    // The order matters: the folder is read from m_configuration and resolved against
    // m_configDirectory, so both must be set by now, and the path of the global user file is built
    // from the result.
    loadUserSettingsDirectory();
    m_globalUser.setPath(m_userSettingsDirectory + userFileName(m_configFileName));
    m_cache.clear();
    return true;
}

// Returns the name of the mode that was active before, so that the caller can switch back later.
// If the mode's settings cannot be found, it does not return at all but ends the program.
QString cSettingsStore::setMode(const QString& modeName)
{
    QString failure;
    QString previous;
    {
        // The lock is limited to this block. It is released before the message box appears, so
        // other threads are not held up while the box waits for an answer.
        QMutexLocker locker(&m_mutex);
        // Naming the active mode again reloads nothing.
        if (modeName == m_modeName)
            return m_modeName;
        previous = m_modeName;
        // Set before loadMode, which takes the name from this member.
        m_modeName = modeName;
        try {
            loadMode();
            return previous;
        } catch (const xVopaFatalExc& fatal) {
            failure = fatal.message();
        }
    }
    // The program cannot go on without the mode's settings.
    CrossPlatformApi::messageBox(StringFunctions::toCp1252(failure).c_str(),
        StringFunctions::toCp1252(QStringLiteral("Fehler")).c_str(), CrossPlatformApi::styleWarningOk);
    std::exit(0);
}

void cSettingsStore::loadMode()
{
    QMutexLocker locker(&m_mutex);
    if (m_configFileName.isEmpty() || m_modeName.isEmpty())
        return;
    // Section "Modus" maps mode names to ini files. It is read from the main configuration
    // directly, so neither the variant nor a user file can redirect a mode.
    const QString modeFile = m_configuration.getString(QStringLiteral("Modus"), m_modeName, QString());
    // Catches a missing entry, which comes back as an empty string, and also one without a base
    // name, such as ".ini".
    if (QFileInfo(modeFile).completeBaseName().isEmpty()) {
        cRef<cUserMessage> text(new cStringMessage(QStringLiteral("Programmmodus <%s> unbekannt.")));
        xVopaFatalExc failure(text);
        failure << m_modeName;
        throw failure;
    }
    const QString modePath = absoluteInConfigDirectory(modeFile);
    // Only the file name is carried over: a mode file "modes/a.ini" gets its user file
    // "a.user.ini" directly in the user settings directory.
    const QString modeUserPath = m_userSettingsDirectory + userFileName(QFileInfo(modeFile).fileName());
    m_mode.setPath(modePath);
    m_modeUser.setPath(modeUserPath);
    // Needs the mode's paths, because the flag is looked up through all layers and reset in one of
    // the user files. The import also writes settings, so both paths are set again afterwards.
    if (defaultSettingsPending()) {
        applyDefaultSettings();
        m_mode.setPath(modePath);
        m_modeUser.setPath(modeUserPath);
    }
    m_cache.clear();
}

QString cSettingsStore::getString(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker locker(&m_mutex);
    if (!m_cacheEnabled)
        return lookup(section, key, defaultValue);
    const QString cacheName = cacheKey(section, key);
    const auto cached = m_cache.find(cacheName);
    if (cached != m_cache.end())
        return cached->second;
    const QString value = lookup(section, key, defaultValue);
    m_cache.insert_or_assign(cacheName, value);
    return value;
}

int cSettingsStore::getInt(const QString& section, const QString& key, int defaultValue)
{
    // Goes through the text form, so numbers share the layers and the cache with strings, and the
    // default makes the same round trip.
    return StringFunctions::toInt(getString(section, key, QString::number(defaultValue)));
}

bool cSettingsStore::setString(const QString& section, const QString& key, const QString& value, bool toGlobal)
{
    QMutexLocker locker(&m_mutex);
    // Picks the user file whose value will take effect. A key defined by the mode file must go to
    // the mode user file, since the mode file overrides the global one; a key known only from the
    // program defaults goes to the global file. A key found in neither stays with the mode.
    IniFile* target = &m_modeUser;
    if (toGlobal)
        target = &m_globalUser;
    else if (m_mode.hasKey(section, key))
        target = &m_modeUser;
    else if (hasProgramDefault(section, key))
        target = &m_globalUser;
    // Without a mode the mode user ini has no file: the value would be lost at exit.
    if (target == &m_modeUser && m_modeUser.path().isEmpty())
        target = &m_globalUser;

    if (!target->setString(section, key, value))
        return false;
    // Updated only once the file has accepted the value; after a failed write the cache still
    // holds the old one.
    if (m_cacheEnabled)
        m_cache.insert_or_assign(cacheKey(section, key), value);
    return true;
}

bool cSettingsStore::setInt(const QString& section, const QString& key, int value)
{
    return setString(section, key, QString::number(value), false);
}

QString cSettingsStore::lookup(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker locker(&m_mutex);
    // Each layer receives the result so far as its default, so the last file that holds the key
    // wins. With 10 in the configuration, 20 in the global user file and 30 in the mode user file
    // the result is 30; without the last entry it is 20.
    QString value = programDefault(section, key, defaultValue);
    value = m_globalUser.getString(section, key, value);
    value = m_mode.getString(section, key, value);
    return m_modeUser.getString(section, key, value);
}

QString cSettingsStore::programDefault(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker locker(&m_mutex);
    const QString value = m_configuration.getString(section, key, defaultValue);
    if (!m_hasVariant)
        return value;
    // The variant needs to hold only the keys that differ; for the others the value of the main
    // file passes through.
    return m_variant.getString(section, key, value);
}

// Leaves out the user and mode files as well as the cache, so it gives the delivered value even
// after the user has changed the setting.
int cSettingsStore::programDefaultInt(const QString& section, const QString& key, int defaultValue)
{
    QMutexLocker locker(&m_mutex);
    const int value = m_configuration.getInt(section, key, defaultValue);
    if (!m_hasVariant)
        return value;
    return m_variant.getInt(section, key, value);
}

bool cSettingsStore::hasProgramDefault(const QString& section, const QString& key) const
{
    QMutexLocker locker(&m_mutex);
    return m_configuration.hasKey(section, key) || (m_hasVariant && m_variant.hasKey(section, key));
}

bool cSettingsStore::hasModeValue(const QString& section, const QString& key) const
{
    return m_mode.hasKey(section, key);
}

bool cSettingsStore::hasGlobalUserValue(const QString& section, const QString& key) const
{
    return m_globalUser.hasKey(section, key);
}

bool cSettingsStore::hasModeUserValue(const QString& section, const QString& key) const
{
    return m_modeUser.hasKey(section, key);
}

void cSettingsStore::setCacheEnabled(bool enabled)
{
    QMutexLocker locker(&m_mutex);
    m_cacheEnabled = enabled;
    // Emptied on switching off, so that switching on again later does not bring back values from
    // before.
    if (!enabled)
        m_cache.clear();
}

void cSettingsStore::clearCache()
{
    QMutexLocker locker(&m_mutex);
    m_cache.clear();
}

QString cSettingsStore::cacheKey(const QString& section, const QString& key)
{
    // The separator keeps pairs apart that would otherwise join to the same text: "ab" and "c"
    // give "ab|c", "a" and "bc" give "a|bc".
    return section + QLatin1Char('|') + key;
}

// Copies the entries of an ini file into the global user file. It stops at the first failed write
// and returns false; entries written up to then remain.
bool cSettingsStore::importIniFile(const QString& path)
{
    QMutexLocker locker(&m_mutex);
    if (!QFileInfo::exists(path))
        return false;
    const std::string file = StringFunctions::toCp1252(path);
    bool written = true;
    for (const std::string& sectionName : CrossPlatformApi::profileSectionNames(file.c_str())) {
        const QString section = StringFunctions::fromCp1252(sectionName);
        for (const std::string& entry : CrossPlatformApi::profileSection(sectionName.c_str(), file.c_str())) {
            QString key;
            QString value;
            // An entry that cannot be divided at "=" is skipped and does not count as a failure.
            if (!StringFunctions::splitAt(StringFunctions::fromCp1252(entry), QLatin1Char('='), key, value))
                continue;
            if (!setString(section, key, value, true)) {
                written = false;
                break;
            }
        }
        if (!written)
            break;
    }
    // setString has cached the imported values, although a mode file may hold one that overrides
    // them. Emptying the cache makes the next read go through the layers again.
    m_cache.clear();
    return written;
}

bool cSettingsStore::applyDefaultSettings()
{
    QMutexLocker locker(&m_mutex);
    // The flag is reset only after a complete import, so a missing or partly imported default.ini
    // leaves the request pending for the next time a mode is loaded.
    if (!importIniFile(m_configDirectory + QStringLiteral("default.ini")))
        return false;
    setDefaultSettingsFlag(0);
    return true;
}

bool cSettingsStore::defaultSettingsPending()
{
    return getInt(settingsSection(), QStringLiteral("SetDefaultSettings"), 0) == 1;
}

bool cSettingsStore::setDefaultSettingsFlag(int value)
{
    return setInt(settingsSection(), QStringLiteral("SetDefaultSettings"), value);
}

QString cSettingsStore::configFileName() const
{
    QMutexLocker locker(&m_mutex);
    return m_configFileName;
}

QString cSettingsStore::configDirectory() const
{
    QMutexLocker locker(&m_mutex);
    return m_configDirectory;
}

QString cSettingsStore::modeName() const
{
    QMutexLocker locker(&m_mutex);
    return m_modeName;
}

QString cSettingsStore::userSettingsDirectory() const
{
    QMutexLocker locker(&m_mutex);
    return m_userSettingsDirectory;
}

QString cSettingsStore::configPath() const
{
    return m_configuration.path();
}

QString cSettingsStore::variantPath() const
{
    return m_variant.path();
}

QString cSettingsStore::modePath() const
{
    return m_mode.path();
}

QString cSettingsStore::globalUserPath() const
{
    return m_globalUser.path();
}

QString cSettingsStore::modeUserPath() const
{
    return m_modeUser.path();
}

void cSettingsStore::loadUserSettingsDirectory()
{
    // Read from the main configuration alone: the user files cannot take part, because their
    // location depends on this very value.
    const QString configured = m_configuration.getString(settingsSection(), QStringLiteral("UserSettings"), QString());
    m_userSettingsDirectory = resolveUserSettingsDirectory(configured);
}

QString cSettingsStore::resolveUserSettingsDirectory(QString directory) const
{
    // Directory symbols first; a symbol that is not defined leaves nothing usable.
    if (directory.contains(QLatin1Char('<'))) {
        // An expansion that comes back empty falls back to the configuration directory.
        const std::string expanded = YRNFileName(StringFunctions::toCp1252(directory)).asString();
        directory = expanded.empty() ? m_configDirectory : StringFunctions::fromCp1252(expanded);
    }
    // Bounded: a variable whose value names itself would expand for ever.
    for (int round = 0; round < 64 && StringFunctions::expandEnvironmentVariable(directory); ++round) { }
    // A percent sign that is still present marks a variable that could not be resolved, and
    // creating a folder of that literal name would be useless.
    if (directory.contains(QLatin1Char('%')))
        directory = m_configDirectory;
    // An empty setting resolves to the configuration directory itself, so without an entry the
    // user files lie beside the configuration.
    directory = absoluteInConfigDirectory(directory);
    // Creates the folder with its parents if necessary. If that fails, the temporary directory
    // serves, so that there is still a place to write to.
    if (!QFileInfo(directory).isDir() && !QDir().mkpath(directory))
        directory
            = StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(CrossPlatformApi::temporaryDirectory));
    return withTrailingSeparator(directory);
}

QString cSettingsStore::absoluteInConfigDirectory(const QString& path) const
{
    if (isAbsoluteSettingPath(path))
        return path;
    // "\x" on a drive configuration: the drive of the configuration directory.
    if (path.startsWith(QLatin1Char('\\'))) {
        // UNC paths with two backslashes have already been returned as absolute. With the
        // configuration in "C:/app/", "\data" becomes "C:\data"; without a drive letter the path
        // stays unchanged.
        const bool hasDrive = m_configDirectory.size() > 1 && m_configDirectory.at(1) == QLatin1Char(':');
        return hasDrive ? m_configDirectory.left(2) + path : path;
    }
    // Plain joining is enough, as init stores m_configDirectory with a trailing separator when it
    // takes it from an absolute path.
    return m_configDirectory + path;
}
