#pragma once

#include "caseinsensitiveless.h"
#include "chandle.h"

#include <QRecursiveMutex>
#include <QSet>
#include <QString>

#include <map>

class cConfiguration;

// Receives the changes of the sections it registered for. An observer unregisters itself when it is
// destroyed, so the registry never calls one that is gone.
class cConfigurationObserver
{
public:
    virtual ~cConfigurationObserver();
    // Section and key in upper case.
    virtual void configurationChanged(const QString& section, const QString& key) = 0;
};

// The process-wide registry of typed settings (long and QString) by section and key. Every read
// goes to the settings store and every write goes through it; the registry adds one shared value
// cell per setting, which reads refresh and writes update, and tells the observers of a section
// when a write changes a value.
//
// Every operation holds the registry's lock. Observers are called with that lock held, on the
// thread that wrote the value. Read handles given out share cells whose counts are not atomic:
// keep each handle on one thread.
class cConfiguration
{
public:
    static cConfiguration& instance();
    virtual ~cConfiguration();
    cConfiguration(const cConfiguration&) = delete;
    cConfiguration& operator=(const cConfiguration&) = delete;

    long getLong(const QString& section, const QString& key, long defaultValue);
    QString getString(const QString& section, const QString& key, const QString& defaultValue);
    // Refresh the cell from the store and answer a handle that shares it.
    cReadHandle<long> longHandle(const QString& section, const QString& key, long defaultValue);
    cReadHandle<QString> stringHandle(const QString& section, const QString& key, const QString& defaultValue);

    // Write through the store, then update the cell and notify when the value changed. False, and
    // nothing updated or notified, when the store could not write.
    bool setLong(const QString& section, const QString& key, long value);
    bool setString(const QString& section, const QString& key, const QString& value);

    void registerObserver(cConfigurationObserver* observer, const QString& section);
    void unregisterObserver(cConfigurationObserver* observer, const QString& section);
    void notifyChanged(const QString& section, const QString& key);

    // One-time take-over of older settings: the keys that the list file names are copied from the
    // source file when they have a value there.
    bool takeOverGlobalSettings(const QString& sourceFile, const QString& listFile);
    bool takeOverUserSettings(const QString& sourceFile, const QString& listFile);
    bool importSettingsFile(const QString& sourceFile, const QString& listFile);
    bool globalTakeOverPending();
    bool userTakeOverPending();
    static bool fileExists(const QString& path);

private:
    friend class cConfigurationObserver;
    template<typename T>
    using CellMap = std::map<QString, std::map<QString, cHandle<T>, CaseInsensitiveLess>, CaseInsensitiveLess>;

    cConfiguration();
    static cConfiguration* existingInstance();
    void forgetObserver(cConfigurationObserver* observer);
    bool takeOver(const QString& section, const QString& key, const QString& sourceFile, const QString& listFile);
    template<typename T> cHandle<T>& cell(CellMap<T>& cells, const QString& section, const QString& key);
    template<typename T> bool updateCell(CellMap<T>& cells, const QString& section, const QString& key, const T& value);

    mutable QRecursiveMutex m_mutex;
    std::map<QString, QSet<cConfigurationObserver*>> m_observers;
    CellMap<long> m_longs;
    CellMap<QString> m_strings;
};
