#pragma once

#include <QString>

// Where the running program lives: the executable's full path and its directory, taken once from
// the system, the sibling report tool, and whether this is an app-store edition.
class cApplicationInfo
{
public:
    static cApplicationInfo& instance();
    virtual ~cApplicationInfo();

    cApplicationInfo(const cApplicationInfo&) = delete;
    cApplicationInfo& operator=(const cApplicationInfo&) = delete;

    // Empty when the system gives no path.
    QString applicationFilePath() const;
    // The executable's directory with its trailing separator; empty without a path.
    QString applicationDir() const;
    // The executable's directory, made full through the basic-services file names, ending with
    // one separator.
    QString applicationDirPath() const;
    bool isAppStoreVersion() const;
    QString operatingSystemName() const;
    QString tallyscopeFileName() const;
    // The report tool's path in the program's base directory.
    QString tallyscopePath() const;
    QString userSettingsDirectory() const;
    // The user settings directory followed directly by the relative path (no separator inserted).
    QString userSettingsPath(const QString& relativePath) const;

private:
    cApplicationInfo();

    QString m_applicationFilePath;
    QString m_applicationDir;
};
