#pragma once

#include <QString>
#include <QStringList>

// Tests that read the source tree at run time (picture and colour names used in code and style
// sheets, object names in style sheets) find it and its files here.
namespace SourceTree {

// The source folder: FINORA_SOURCE_DIR from the test environment, else the folder above testsupport/.
QString root();

// The file's text as UTF-8; empty when it cannot be read.
QString readText(const QString& path);

enum class Depth
{
    ThisFolder,
    Subfolders
};

// The files below the folder whose names match one of the patterns; with skipTests, none from a tests/ folder.
QStringList filesBelow(const QString& folder, const QStringList& patterns, Depth depth, bool skipTests = false);

} // namespace SourceTree
