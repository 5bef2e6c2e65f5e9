#pragma once

#include "caseinsensitiveless.h"
#include "inifile.h"

#include <QRecursiveMutex>
#include <QString>

#include <map>

// The process-wide store through which every setting is read and written. It stacks five ini
// documents; a read takes the value of the highest layer that holds a non-empty one:
//
//     mode user ini  >  mode ini  >  global user ini  >  configuration variant  >  configuration
//
// Writes go into one of the two user inis, so the shipped configuration is never changed:
// a key that only the mode ini holds goes to the mode user ini; a key that the configuration
// ships, and every write while no mode is selected, goes to the global user ini.
// An optional cache keeps read results by section and key.
//
// Every operation holds the store's lock, so settings may be read and written from any thread.
class cSettingsStore
{
public:
    static cSettingsStore& instance();

    // A store of its own, for tools and tests; the program uses instance().
    cSettingsStore();
    ~cSettingsStore();
    cSettingsStore(const cSettingsStore&) = delete;
    cSettingsStore& operator=(const cSettingsStore&) = delete;

    // Opens the configuration (a relative name lies in the program's base directory), its variant
    // "<name>.var.<suffix>" when present, and the global user ini "<name>.user.<suffix>" in the
    // user-settings directory. False when the configuration does not exist.
    bool init(const QString& configFileName);

    // Switches to the mode and answers the previous mode name. A mode that the configuration does
    // not define is fatal: the message is shown and the process ends.
    QString setMode(const QString& modeName);
    // Opens the mode ini and the mode user ini of the current mode; raises xVopaFatalExc when the
    // configuration does not define the mode.
    void loadMode();

    QString getString(const QString& section, const QString& key, const QString& defaultValue = QString());
    // The value as the C library's atoi reads it: a text without leading digits gives 0.
    int getInt(const QString& section, const QString& key, int defaultValue = 0);
    // False when the target file could not be written (or the text was refused).
    bool setString(const QString& section, const QString& key, const QString& value, bool toGlobal = false);
    bool setInt(const QString& section, const QString& key, int value);

    // The layered read without the cache.
    QString lookup(const QString& section, const QString& key, const QString& defaultValue);
    // Configuration, overridden by the variant.
    QString programDefault(const QString& section, const QString& key, const QString& defaultValue);
    int programDefaultInt(const QString& section, const QString& key, int defaultValue);

    // Whether a layer holds the key (an empty value counts); nothing is reloaded.
    bool hasProgramDefault(const QString& section, const QString& key) const;
    bool hasModeValue(const QString& section, const QString& key) const;
    bool hasGlobalUserValue(const QString& section, const QString& key) const;
    bool hasModeUserValue(const QString& section, const QString& key) const;

    void setCacheEnabled(bool enabled);
    void clearCache();
    static QString cacheKey(const QString& section, const QString& key);

    // Writes every entry of the ini file into the global user ini. False when there is no such file
    // or a write failed.
    bool importIniFile(const QString& path);
    // Imports "default.ini" of the configuration directory and then resets "SetDefaultSettings".
    bool applyDefaultSettings();
    bool defaultSettingsPending();
    bool setDefaultSettingsFlag(int value);

    QString configFileName() const;
    QString configDirectory() const;
    QString modeName() const;
    QString userSettingsDirectory() const;
    QString configPath() const;
    QString variantPath() const;
    QString modePath() const;
    QString globalUserPath() const;
    QString modeUserPath() const;

private:
    void loadUserSettingsDirectory();
    QString resolveUserSettingsDirectory(QString directory) const;
    QString absoluteInConfigDirectory(const QString& path) const;

    mutable QRecursiveMutex m_mutex;
    std::map<QString, QString, CaseInsensitiveLess> m_cache;
    bool m_cacheEnabled = true;
    bool m_hasVariant = false;
    IniFile m_configuration;
    IniFile m_variant;
    IniFile m_mode;
    IniFile m_globalUser;
    IniFile m_modeUser;
    QString m_configFileName;
    QString m_configDirectory;
    QString m_modeName;
    QString m_userSettingsDirectory;
};
