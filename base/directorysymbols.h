#pragma once

#include <QString>

// The directory symbols of the process ("<COMMONSETTINGS>", "<SYS_TEMP>", ...). They live in the
// global file environment of the basic-services library, which expands them whenever a file name is
// turned into a path; these functions fill and read that environment, build paths in the program's
// base directory and make sure that a folder given with symbols exists.
namespace DirectorySymbols {

// setBaseDirectory, then initSystemSymbols.
void init(const QString& directory);
// Sets the environment's base directory ("<SYS_BASEDIR>") and "BASEDRIVE": the drive root of a
// drive-letter path ("D:\"), "/" for a POSIX path.
void setBaseDirectory(const QString& directory);
// "SYS_TEMP", "SYS_LOCAL_APPDATA", "SYS_COMMON_APPDATA", "SYS_MYDOCUMENTS", "SYS_PROFILE" from the
// platform layer's system directories.
void initSystemSymbols();

// Defines or replaces a symbol (name without brackets; the value may use further symbols).
void setSymbol(const QString& name, const QString& value);
QString symbol(const QString& name);

// Every key of the section becomes a symbol, its value stored unexpanded. A missing file or
// section defines nothing.
void loadFromIni(const QString& iniPath, const QString& section);
// The symbols of the installation in the program folder, as the program's start loads them: init
// with the folder, then the sections [DirectorySymbols] and [DirectoryDefs] of "VLMKonf.ini" and of
// "VLMKonf.var.ini" there, in this order (a later one replaces an earlier one of the same name).
void loadInstallation(const QString& programFolder);

// The base directory with a trailing separator.
QString applicationDirectory();
// The base directory followed directly by the relative path.
QString applicationPath(const QString& relativePath);
QString temporaryDirectory();
// A path in the "Contents/Helper" folder of an application bundle.
QString helperPath(const QString& relativePath);

// Expands the path and creates the folder with its missing parents. With showErrors, an undefined
// symbol or a folder that cannot be created is reported in a message box. Answers whether the
// folder exists afterwards.
bool ensureDirectory(const QString& path, bool showErrors);

} // namespace DirectorySymbols
