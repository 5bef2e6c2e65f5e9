/*
 * Names the program's plug-in folder and moves a given folder to the front of Qt's library paths.
 */
#include "pluginfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace PluginFolders {

QString besideProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plugins"));
}

bool putFirst(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    const QString canonical = info.canonicalFilePath();
    QStringList paths = QCoreApplication::libraryPaths();
    if (!paths.isEmpty() && paths.first() == canonical)
        return true;
    // Removed first, so that it stays a single entry: A, B, C with C given becomes C, A, B.
    paths.removeAll(canonical);
    paths.prepend(canonical);
    QCoreApplication::setLibraryPaths(paths);
    return true;
}

} // namespace PluginFolders
