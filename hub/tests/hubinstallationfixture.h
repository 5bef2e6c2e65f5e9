#pragma once

#include "csettingsstore.h"
#include "directorysymbols.h"
#include "pixmapmanager.h"
#include "taxcasefixture.h"
#include "testsandbox.h"
#include "widgetstyling.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

// The demo installation of the project ("resources/installation") in a test sandbox: the program
// folder "app" with the configuration, the mode file, colours and sizes, the directory symbols and
// the settings store opened on it, as the program's start-up does.
namespace HubInstallationFixture {

inline QString sourceFolder()
{
    return qEnvironmentVariable("FINORA_SOURCE_DIR") + QStringLiteral("/resources/installation");
}

inline QStringList installationFiles()
{
    return { QStringLiteral("VLMKonf.ini"), QStringLiteral("ModeInfos_2025.ini"), QStringLiteral("ColorDefs.ini"),
        QStringLiteral("SizeMapping.xml") };
}

// Copies the installation into "<sandbox>/app"; answers the program folder with a trailing "/".
inline QString install(const TestSandbox& sandbox)
{
    const QString program = sandbox.filePath(QStringLiteral("app/"));
    QDir().mkpath(program);
    for (const QString& file : installationFiles()) {
        QFile::remove(program + file);
        if (!QFile::copy(sourceFolder() + QLatin1Char('/') + file, program + file))
            return QString();
    }
    return program;
}

// Directory symbols and settings store over the installed program folder.
inline bool open(const QString& program)
{
    DirectorySymbols::init(program);
    DirectorySymbols::loadFromIni(program + QStringLiteral("VLMKonf.ini"), QStringLiteral("DirectorySymbols"));
    cSettingsStore::instance().setCacheEnabled(false);
    return cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini"));
}

// The installation opened as above, with its pictures in the hub's pixmap manager (number 0).
inline bool openWithPictures(const TestSandbox& sandbox)
{
    const QString program = install(sandbox);
    return !program.isEmpty() && open(program)
        && hubPixmapManager()->loadImageMapping(sourceFolder() + QStringLiteral("/media/images/images.xml"));
}

} // namespace HubInstallationFixture
