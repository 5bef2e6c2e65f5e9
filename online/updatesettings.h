#pragma once

#include "filepathparts.h"

#include <QColor>
#include <QString>
#include <QUrl>

// The update settings file "UpdateSettings.ini" in the program's folder, which the hub shares with
// the updater, and the statistics file in which the last version check is recorded.
class UpdateSettings
{
public:
    UpdateSettings(const QString& settingsPath, const QString& statisticsPath);
    virtual ~UpdateSettings() = default;

    bool load();
    bool setIniPathAndLoad(const QString& path);
    // The settings file exists, whatever the load gave.
    bool exists() const;
    bool isValid() const { return m_errorText.isEmpty(); }
    QString errorText() const { return m_errorText; }

    FilePathParts iniPath() const { return m_iniPath; }
    QString processMustNotRun() const { return m_processMustNotRun; }
    QString waitCloseWindow() const { return m_waitCloseWindow; }
    QString closeWindow() const { return m_closeWindow; }
    bool isClassname() const { return m_isClassname; }
    QString publicKeyFile() const { return m_publicKeyFile; }
    FilePathParts downloadDirectory() const { return m_downloadDirectory; }
    QUrl remoteConfUrl() const { return m_remoteConfUrl; }
    QString helpUrl() const { return m_helpUrl; }
    QString helpUrlText() const { return m_helpUrlText; }
    QString launchAfterUpdate() const { return m_launchAfterUpdate; }
    QString launchAfterUpdateParams() const { return m_launchAfterUpdateParams; }
    QString statisticSection() const { return m_statisticSection; }
    QString statisticsPath() const { return m_statisticsPath; }
    QString testSuffix() const { return m_testSuffix; }

    // [ApplicationColors]: "red,green,blue" in decimal; the default for anything else.
    QColor applicationColor(const QString& name, const QColor& defaultColor) const;

    // Days from [statistic section] LastCheck to today; -1 without a value, 0 for a bad date.
    int daysSinceLastCheck() const;
    // The same day count, but only while VersionStatus is 1; otherwise -1.
    int daysSinceUpToDateCheck() const;
    // VersionStatus, 9 when missing.
    int versionStatus() const;
    // LastCheck = today, VersionStatus = status.
    bool writeCheckMark(int status);
    void setStatisticsPath(const QString& path) { m_statisticsPath = path; }

private:
    int daysSince(const QString& value) const;

    QString m_errorText;
    FilePathParts m_iniPath;
    QString m_processMustNotRun;
    QString m_waitCloseWindow;
    QString m_closeWindow;
    bool m_isClassname = false;
    QString m_publicKeyFile;
    FilePathParts m_downloadDirectory;
    QUrl m_remoteConfUrl;
    QString m_helpUrl;
    QString m_helpUrlText;
    QString m_launchAfterUpdate;
    QString m_launchAfterUpdateParams;
    QString m_statisticSection = QStringLiteral("UpdateResult");
    QString m_statisticsPath;
    QString m_testSuffix;
};
