// A bare installation for benchmarks whose code reads the program's settings: a program folder with
// an empty "VLMKonf.ini", made the base folder of the directory symbols and the settings.
#pragma once

#include "csettingsstore.h"
#include "directorysymbols.h"

#include <QDir>
#include <QFile>
#include <QString>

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

} // namespace BenchInstallation
