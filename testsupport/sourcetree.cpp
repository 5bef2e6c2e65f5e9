/*
 * Finds the source folder and reads or lists files from disk anew on each call, keeping nothing
 * between calls.
 */
#include "sourcetree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace SourceTree {

QString root()
{
    const QString fromEnvironment = qEnvironmentVariable("FINORA_SOURCE_DIR");
    // A variable that is set but empty counts as unset.
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // This file lies in testsupport/ of the source tree.
    return QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral(".."));
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList filesBelow(const QString& folder, const QStringList& patterns, Depth depth, bool skipTests)
{
    QStringList files;
    QDirIterator it(folder, patterns, QDir::Files,
        depth == Depth::Subfolders ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        const QString path = it.next();
        // The whole path is tested, not just the part below the folder: listing "x/tests" itself
        // with skipTests gives nothing, since "x/tests/a.cpp" contains "/tests/".
        if (skipTests && path.contains(QStringLiteral("/tests/")))
            continue;
        files.append(path);
    }
    return files;
}

} // namespace SourceTree
