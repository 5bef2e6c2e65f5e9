#pragma once

#include "crossplatformapi.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "stringfunctions.h"
#include "testsandbox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

// The set-up that every receipt-manager test shares: a sandbox with a program folder that holds the
// configuration and a copy of the receipt manager's shipped data (colours, sizes, pictures), the
// settings store on it and "<MYDOCUMENTS>" on the sandbox's documents folder.
namespace ReceiptsTest {

inline QString sourceDir()
{
    return QString::fromLocal8Bit(qgetenv("FINORA_SOURCE_DIR"));
}

inline bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return false;
    }
    return true;
}

inline QString documentsFolder()
{
    return StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(CrossPlatformApi::documentsDirectory));
}

// The program folder of the sandbox; false when something could not be set up.
inline bool setUp(TestSandbox& sandbox)
{
    if (!sandbox.isValid() || sourceDir().isEmpty())
        return false;
    const QString program = sandbox.filePath(QStringLiteral("app"));
    const QString resources = sourceDir() + QStringLiteral("/resources");
    if (!copyTree(resources + QStringLiteral("/media"), program + QStringLiteral("/media")))
        return false;
    for (const char* name : { "BMColorDefs.ini", "SizeMappingBM.xml" }) {
        if (!QFile::copy(
                resources + QLatin1Char('/') + QLatin1String(name), program + QLatin1Char('/') + QLatin1String(name)))
            return false;
    }
    if (!sandbox.writeFile(QStringLiteral("app/VLMKonf.ini"), "[Settings]\r\n"))
        return false;
    DirectorySymbols::setBaseDirectory(program);
    cSettingsStore::instance().setCacheEnabled(false);
    if (!cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")))
        return false;
    QDir().mkpath(documentsFolder());
    DirectorySymbols::setSymbol(QStringLiteral("MYDOCUMENTS"), documentsFolder());
    return true;
}

} // namespace ReceiptsTest
