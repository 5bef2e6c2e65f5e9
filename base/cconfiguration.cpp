/*
 * Serves typed settings by passing reads and writes to the settings store while keeping one shared
 * value cell per section and key. A read refreshes the cell and hands out its value or a handle on
 * it. A write goes to the store, then to the cell, then to the section's observers if the cell's
 * value changed. The one-time take-overs send values from an older ini file down the same write
 * path. One recursive lock guards cells and observers, so these methods can call each other and an
 * observer can call back in on the same thread.
 */
#include "cconfiguration.h"

#include "csettingsstore.h"
#include "inifile.h"

#include <QFile>
#include <QMutexLocker>

#include <atomic>

namespace {

// Holds the registry's address only between its constructor and its destructor. Unlike instance(),
// asking here does not create the registry.
std::atomic<cConfiguration*>& livingInstance()
{
    static std::atomic<cConfiguration*> registry = nullptr;
    return registry;
}

} // namespace

cConfigurationObserver::~cConfigurationObserver()
{
    // An observer that outlives the registry at program end, or that is destroyed before a
    // registry was made, gets null here and has nothing to unregister from.
    if (cConfiguration* registry = cConfiguration::existingInstance())
        registry->forgetObserver(this);
}

cConfiguration& cConfiguration::instance()
{
    static cConfiguration registry;
    return registry;
}

cConfiguration::cConfiguration()
{
    livingInstance() = this;
}

cConfiguration::~cConfiguration()
{
    livingInstance() = nullptr;
}

cConfiguration* cConfiguration::existingInstance()
{
    return livingInstance();
}

template<typename T> cHandle<T>& cConfiguration::cell(CellMap<T>& cells, const QString& section, const QString& key)
{
    // operator[] creates a missing section or key, so the answer is always a real cell, new ones
    // holding 0 or the empty string. Names are matched without regard to case: "Settings" and
    // "SETTINGS" reach the same cell. The reference stays valid while other entries are inserted,
    // as std::map does not move its nodes.
    return cells[section][key];
}

long cConfiguration::getLong(const QString& section, const QString& key, long defaultValue)
{
    QMutexLocker locker(&m_mutex);
    // longHandle takes the lock a second time; this works only because the mutex is recursive.
    return longHandle(section, key, defaultValue).value();
}

QString cConfiguration::getString(const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker locker(&m_mutex);
    return stringHandle(section, key, defaultValue).value();
}

cReadHandle<long> cConfiguration::longHandle(const QString& section, const QString& key, long defaultValue)
{
    QMutexLocker locker(&m_mutex);
    cHandle<long>& handle = cell(m_longs, section, key);
    // The refresh is seen at once through every handle that shares this cell, but it tells no
    // observer; that is left to the setters.
    handle.setValue(cSettingsStore::instance().getInt(section, key, int(defaultValue)));
    return cReadHandle<long>(handle);
}

cReadHandle<QString> cConfiguration::stringHandle(
    const QString& section, const QString& key, const QString& defaultValue)
{
    QMutexLocker locker(&m_mutex);
    cHandle<QString>& handle = cell(m_strings, section, key);
    handle.setValue(cSettingsStore::instance().getString(section, key, defaultValue));
    return cReadHandle<QString>(handle);
}

template<typename T>
bool cConfiguration::updateCell(CellMap<T>& cells, const QString& section, const QString& key, const T& value)
{
    if (section.isEmpty())
        return true;
    // With an empty key the section's cells of this value type are dropped as a whole, and no
    // observer is told.
    if (key.isEmpty()) {
        // Handles given out keep their cells; those simply no longer change.
        cells.erase(section);
        return true;
    }
    cHandle<T>& handle = cell(cells, section, key);
    // Taken before the write, because handle refers to the cell itself and would already show the
    // new value afterwards. With 3 in the cell, writing 3 again is silent and writing 5 notifies.
    const T previous = handle.value();
    handle.setValue(value);
    if (previous != value)
        notifyChanged(section, key);
    return true;
}

bool cConfiguration::setLong(const QString& section, const QString& key, long value)
{
    QMutexLocker locker(&m_mutex);
    if (!cSettingsStore::instance().setInt(section, key, int(value)))
        return false;
    return updateCell(m_longs, section, key, value);
}

bool cConfiguration::setString(const QString& section, const QString& key, const QString& value)
{
    QMutexLocker locker(&m_mutex);
    if (!cSettingsStore::instance().setString(section, key, value))
        return false;
    return updateCell(m_strings, section, key, value);
}

void cConfiguration::registerObserver(cConfigurationObserver* observer, const QString& section)
{
    if (!observer)
        return;
    QMutexLocker locker(&m_mutex);
    // This map compares names exactly, unlike the cell maps, so sections are stored and looked up
    // in upper case. The set keeps an observer that registers twice from being called twice.
    m_observers[section.toUpper()].insert(observer);
}

void cConfiguration::unregisterObserver(cConfigurationObserver* observer, const QString& section)
{
    QMutexLocker locker(&m_mutex);
    const auto entry = m_observers.find(section.toUpper());
    if (entry != m_observers.end())
        entry->second.remove(observer);
}

void cConfiguration::forgetObserver(cConfigurationObserver* observer)
{
    QMutexLocker locker(&m_mutex);
    // An observer may stand under several sections and keeps no list of them, so every set is
    // searched.
    for (auto& entry : m_observers)
        entry.second.remove(observer);
}

void cConfiguration::notifyChanged(const QString& section, const QString& key)
{
    QMutexLocker locker(&m_mutex);
    const QString upperSection = section.toUpper();
    const QString upperKey = key.toUpper();
    const auto entry = m_observers.find(upperSection);
    if (entry == m_observers.end())
        return;
    // An observer may unregister (itself or another) while it is being told: walk a copy, and skip
    // the ones that are no longer registered when their turn comes.
    const QSet<cConfigurationObserver*> observers = entry->second;
    for (cConfigurationObserver* observer : observers) {
        // The check compares pointer values only, so an observer destroyed during an earlier call
        // is skipped without being touched.
        const auto current = m_observers.find(upperSection);
        if (current == m_observers.end() || !current->second.contains(observer))
            continue;
        observer->configurationChanged(upperSection, upperKey);
    }
}

bool cConfiguration::globalTakeOverPending()
{
    return getLong(QStringLiteral("Settings"), QStringLiteral("GlobalSettingsTakeOver"), 0) == 0;
}

bool cConfiguration::userTakeOverPending()
{
    return getLong(QStringLiteral("ModusTakeOver"), QStringLiteral("UserSettingsTakeOver"), 0) == 0;
}

bool cConfiguration::takeOverGlobalSettings(const QString& sourceFile, const QString& listFile)
{
    return takeOver(QStringLiteral("Settings"), QStringLiteral("GlobalSettingsTakeOver"), sourceFile, listFile);
}

bool cConfiguration::takeOverUserSettings(const QString& sourceFile, const QString& listFile)
{
    return takeOver(QStringLiteral("ModusTakeOver"), QStringLiteral("UserSettingsTakeOver"), sourceFile, listFile);
}

bool cConfiguration::takeOver(
    const QString& section, const QString& key, const QString& sourceFile, const QString& listFile)
{
    QMutexLocker locker(&m_mutex);
    // The lock is held from this check to the writing of the flag, so two threads cannot both
    // import. The flag is written last: an import that fails halfway stays pending, and the next
    // attempt writes the values already copied once more.
    if (getLong(section, key, 0) != 0 || !fileExists(sourceFile))
        return false;
    if (!importSettingsFile(sourceFile, listFile))
        return false;
    return setLong(section, key, 1);
}

bool cConfiguration::importSettingsFile(const QString& sourceFile, const QString& listFile)
{
    QMutexLocker locker(&m_mutex);
    // Both files are read as the ini files this program writes: code page 1252, values whole as
    // they stand (a value such as "a, b" stays one value).
    const IniFile source(sourceFile);
    const IniFile list(listFile);
    for (const QString& section : list.sectionNames()) {
        if (section.isEmpty())
            continue;
        const std::optional<IniFile::KeyMap> keys = list.findSection(section);
        if (!keys)
            continue;
        for (const auto& entry : *keys) {
            const std::optional<IniFile::KeyMap> sourceKeys = source.findSection(section);
            if (!sourceKeys)
                break;
            const auto sourceEntry = sourceKeys->find(entry.first);
            // An empty source value is passed over, so it does not wipe out the setting in the
            // store.
            if (sourceEntry == sourceKeys->end() || sourceEntry->second.isEmpty())
                continue;
            // Going through setString tells the observers of each value that changes. The first
            // failed write ends the import; values copied before it stay.
            if (!setString(section, entry.first, sourceEntry->second))
                return false;
        }
    }
    return true;
}

bool cConfiguration::fileExists(const QString& path)
{
    return QFile::exists(path);
}
