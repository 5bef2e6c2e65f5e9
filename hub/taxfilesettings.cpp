/*
 * Reads and writes two data folder settings through the shared cConfiguration instance. Setters
 * store the path exactly as given; getters convert the stored text on each call, so nothing is
 * cached here and a changed setting shows at the next read.
 */
#include "taxfilesettings.h"

#include "cconfiguration.h"
#include "filefunctions.h"

#include <QFileInfo>

namespace {

QString absoluteSettingPath(const QString& section, const QString& key)
{
    const QString value = cConfiguration::instance().getString(section, key, QString());
    return FileFunctions::makeRelativePath(value, QString());
}

} // namespace

const QString& startCenterSection()
{
    static const QString section = QStringLiteral("StartCenter");
    return section;
}

QString homeDataDir()
{
    return absoluteSettingPath(QStringLiteral("Settings"), QStringLiteral("HomeDataDir"));
}

bool setHomeDataDir(const QString& path)
{
    return cConfiguration::instance().setString(QStringLiteral("Settings"), QStringLiteral("HomeDataDir"), path);
}

QString previousYearWorkDir()
{
    // The stored value is only tested, never corrected: a folder that is missing now, or a path
    // that names a plain file, gives homeDataDir, and the setting counts again once the folder is
    // back.
    const QString value
        = cConfiguration::instance().getString(QStringLiteral("Files"), QStringLiteral("WorkDirVorjahr"), QString());
    if (!value.isEmpty()) {
        const QString path = FileFunctions::makeRelativePath(value, QString());
        if (!path.isEmpty() && QFileInfo(path).isDir())
            return path;
    }
    return homeDataDir();
}

bool setPreviousYearWorkDir(const QString& path)
{
    return cConfiguration::instance().setString(QStringLiteral("Files"), QStringLiteral("WorkDirVorjahr"), path);
}
