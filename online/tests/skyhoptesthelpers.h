#pragma once

#include "csettingsstore.h"
#include "directorysymbols.h"
#include "testsandbox.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The updater stand-in built beside the tests, copied as "Skyhop.exe" into a sandboxed program folder.
namespace SkyhopTest {

inline QString standInPath()
{
    return QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../programs/skyhop_standin"))
        .absoluteFilePath();
}

// Program folder "program" with the updater and its settings, "common" for the statistics and
// "logs" for the error log; answers false when something could not be made.
inline bool prepareProgramFolder(const TestSandbox& sandbox)
{
    if (!sandbox.makeDirectory(QStringLiteral("program")) || !sandbox.makeDirectory(QStringLiteral("common"))
        || !sandbox.makeDirectory(QStringLiteral("logs")))
        return false;
    DirectorySymbols::setBaseDirectory(sandbox.filePath(QStringLiteral("program")));
    YRNFileEnvironment& environment = YRNFileName::getGlobalFileEnvironment();
    environment.setSymbol("COMMONSETTINGS", sandbox.filePath(QStringLiteral("common")).toStdString());
    environment.setSymbol("COMPANYSETTINGS", sandbox.filePath(QStringLiteral("common")).toStdString());
    environment.setSymbol("COMMONLOGFILES", sandbox.filePath(QStringLiteral("logs")).toStdString());
    environment.setSymbol("DOWNLOADDIR", sandbox.filePath(QStringLiteral("download")).toStdString());
    const QString updater = sandbox.filePath(QStringLiteral("program/Skyhop.exe"));
    QFile::remove(updater);
    if (!QFile::copy(standInPath(), updater))
        return false;
    return sandbox.writeFile(QStringLiteral("program/UpdateSettings.ini"),
        "[Skyhop]\r\nRemoteConfURL=https://updates.example.invalid/r.ini\r\nPublicKeyFile=/k\r\n");
}

// A configuration of its own in the sandbox, so that [Start] VersionCheckEvery can be written.
inline bool initConfiguration(const TestSandbox& sandbox)
{
    DirectorySymbols::setBaseDirectory(sandbox.filePath(QStringLiteral("configuration")));
    if (!sandbox.writeFile(QStringLiteral("configuration/VLMKonf.ini"), "[Start]\r\nVersionCheckEvery=0\r\n"))
        return false;
    cSettingsStore::instance().setCacheEnabled(false);
    return cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini"));
}

inline void setExitCode(int code)
{
    qputenv("FINORA_STANDIN_EXIT_CODE", QByteArray::number(code));
}

inline void setSleep(int milliseconds)
{
    qputenv("FINORA_STANDIN_SLEEP_MS", QByteArray::number(milliseconds));
}

} // namespace SkyhopTest
