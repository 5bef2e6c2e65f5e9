/*
 * Finds one version entry by resolving a placeholder path and then querying the ini file found
 * there.
 */
#include "vifversion.h"

#include "filefunctions.h"
#include "inifile.h"

QString readVifVersion()
{
    const QString path = FileFunctions::resolvePath(QStringLiteral("<SYS_BASEDIR>/vlm.vif"));
    if (path.isEmpty())
        return QString();
    IniFile file(path, false);
    return file.getString(QStringLiteral("Checksum"), QStringLiteral("Version"), QString());
}
