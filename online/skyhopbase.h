#pragma once

#include "updatesettings.h"

#include <QObject>
#include <QString>

// What the online-update object knows without the updater: whether the update settings exist,
// and the statistics of the last version check.
class SkyhopBase : public QObject
{
    Q_OBJECT

public:
    SkyhopBase(const QString& settingsPath, const QString& statisticsPath);
    ~SkyhopBase() override = default;

    // The update settings file exists (whether it loaded without error does not matter).
    virtual bool isUsable();
    int daysSinceLastCheck();
    int daysSinceUpToDateCheck();
    bool isNewVersionAvailable();

    const UpdateSettings& settings() const { return m_settings; }

    // "<COMMONSETTINGS>/statistics.ini" and "<COMPANYSETTINGS>/InternetSettings.ini" resolved.
    static QString statisticsPath();
    static QString internetSettingsPath();

signals:
    void triggerNextCheck();
    void markNextCheck();

public Q_SLOTS:
    void markForUpdate();

protected:
    UpdateSettings m_settings;
};
