/*
 * Answers what the last version check found, working from m_settings; the day counts, the
 * new-version test and the update mark ask the virtual isUsable() first, so an override of it
 * decides for them too.
 */
#include "skyhopbase.h"

#include "stringfunctions.h"
#include "yrnfilename.h"

namespace {

QString resolvedSettingsPath(const char* path)
{
    return StringFunctions::fromCp1252(YRNFileName(path).asString());
}

} // namespace

SkyhopBase::SkyhopBase(const QString& settingsPath, const QString& statisticsPath)
    : m_settings(settingsPath, statisticsPath)
{ }

bool SkyhopBase::isUsable()
{
    return m_settings.exists();
}

int SkyhopBase::daysSinceLastCheck()
{
    // -1 tells the caller that isUsable() said no, so it must be ruled out before the result is
    // read as a number of days.
    return isUsable() ? m_settings.daysSinceLastCheck() : -1;
}

int SkyhopBase::daysSinceUpToDateCheck()
{
    return isUsable() ? m_settings.daysSinceUpToDateCheck() : -1;
}

bool SkyhopBase::isNewVersionAvailable()
{
    return isUsable() && m_settings.versionStatus() == 2;
}

void SkyhopBase::markForUpdate()
{
    if (isUsable())
        m_settings.writeCheckMark(2);
}

QString SkyhopBase::statisticsPath()
{
    return resolvedSettingsPath("<COMMONSETTINGS>/statistics.ini");
}

QString SkyhopBase::internetSettingsPath()
{
    return resolvedSettingsPath("<COMPANYSETTINGS>/InternetSettings.ini");
}
