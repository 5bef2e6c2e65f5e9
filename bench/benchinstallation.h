// A bare installation for benchmarks whose code reads the program's settings: a program folder with
// an empty "VLMKonf.ini", made the base folder of the directory symbols and the settings.
#pragma once

#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace BenchInstallation {

inline bool setUp(const QString& programFolder)
{
    QFile configuration(programFolder + QStringLiteral("/VLMKonf.ini"));
    if (!QDir().mkpath(programFolder) || !configuration.open(QIODevice::WriteOnly))
        return false;
    configuration.write("[Settings]\r\n");
    configuration.close();
    DirectorySymbols::setBaseDirectory(programFolder);
    cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini"));
    return true;
}

// A benchmark has nobody to answer a message box, and one that asks has left the road it measures:
// the box goes to the standard error stream and the run ends as failed, instead of waiting for an
// answer or going on with the refusing one.
inline void failOnMessageBox()
{
    CrossPlatformApi::setMessageBoxHandler(
        [](const std::string& text, const std::string& caption, unsigned int, QObject*) -> int {
            std::fprintf(stderr, "unexpected message box \"%s\": %s\n", CrossPlatformApi::cp1252ToUtf8(caption).c_str(),
                CrossPlatformApi::cp1252ToUtf8(text).c_str());
            std::fflush(stdout);
            std::_Exit(3);
        });
}

} // namespace BenchInstallation
