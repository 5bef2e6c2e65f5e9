#pragma once

#include "csettingsstore.h"
#include "directorysymbols.h"
#include "pixmapmanager.h"
#include "taxcasefixture.h"
#include "testsandbox.h"
#include "widgetstyling.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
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

// Copies a program file to the target (its folder made, an older copy replaced) and makes the copy
// executable.
inline bool copyProgram(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    QFile::remove(to);
    return QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The program file copied as "FinoraCenter" into the program folder: the installed one, or without the
// configuration the bare folder "<sandbox>/app/". The program looks for its configuration beside its
// own file, so it runs from such a copy. Answers the program folder, empty when something failed.
inline QString installProgram(const TestSandbox& sandbox, bool withConfiguration, const QString& programFile)
{
    const QString program = withConfiguration ? install(sandbox) : sandbox.filePath(QStringLiteral("app/"));
    if (program.isEmpty() || !QDir().mkpath(program))
        return QString();
    return copyProgram(programFile, program + QStringLiteral("FinoraCenter")) ? program : QString();
}

// The runtime folder for a copy of the program: the sandbox's own, which only its owner may use, as a
// runtime folder must be, and whose socket paths stay short; empty when the sandbox has none.
inline QString makeRuntimeFolder(const TestSandbox& sandbox)
{
    return sandbox.runtimePath();
}

// The environment for a copy of the program: the offscreen platform for "offscreen", otherwise the
// window system of the display (an empty one: none at all); the runtime folder as XDG_RUNTIME_DIR.
// On a display the program runs without Qt's GL integration: nothing it shows needs GL, and the
// machine's GL driver (whichever it has, if any) stays out of the test.
inline QProcessEnvironment programEnvironment(const QString& display, const QString& runtime)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (display == QLatin1String("offscreen")) {
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    } else {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("DISPLAY"));
        if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    }
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

} // namespace HubInstallationFixture
