/*
 * Fills and reads the symbols of the one global file environment and builds paths from its base
 * directory. Nothing is stored here: each function converts between QString and code page 1252 and
 * passes the value on to the environment or the platform layer. The base directory has to be set
 * before a path is built from it, which is why loadInstallation runs init before it looks for its
 * ini files.
 */
#include "directorysymbols.h"

#include "crossplatformapi.h"
#include "inifile.h"
#include "stringfunctions.h"
#include "yrnfileenvironment.h"
#include "yrnfilename.h"

#include <QDir>

namespace {

YRNFileEnvironment& environment()
{
    return YRNFileName::getGlobalFileEnvironment();
}

QString systemDirectory(int type)
{
    return StringFunctions::fromCp1252(CrossPlatformApi::systemDirectory(type));
}

void showDirectoryError(const QString& text)
{
    CrossPlatformApi::messageBox(StringFunctions::toCp1252(text).c_str(),
        StringFunctions::toCp1252(QStringLiteral("Verzeichnis-Fehler")).c_str(), CrossPlatformApi::styleOk);
}

} // namespace

namespace DirectorySymbols {

void init(const QString& directory)
{
    setBaseDirectory(directory);
    initSystemSymbols();
}

void setBaseDirectory(const QString& directory)
{
    environment().setBaseDir(StringFunctions::toCp1252(directory));
    // A POSIX path has no drive: its root is the whole "drive".
    const bool hasDriveLetter = directory.size() > 1 && directory.at(1) == QLatin1Char(':');
    if (!hasDriveLetter && directory.startsWith(QLatin1Char('/')))
        setSymbol(QStringLiteral("BASEDRIVE"), QStringLiteral("/"));
    else
        setSymbol(QStringLiteral("BASEDRIVE"), directory.left(3));
}

void initSystemSymbols()
{
    setSymbol(QStringLiteral("SYS_TEMP"), systemDirectory(CrossPlatformApi::temporaryDirectory));
    setSymbol(QStringLiteral("SYS_LOCAL_APPDATA"), systemDirectory(CrossPlatformApi::localApplicationData));
    setSymbol(QStringLiteral("SYS_COMMON_APPDATA"), systemDirectory(CrossPlatformApi::commonApplicationData));
    setSymbol(QStringLiteral("SYS_MYDOCUMENTS"), systemDirectory(CrossPlatformApi::documentsDirectory));
    setSymbol(QStringLiteral("SYS_PROFILE"), systemDirectory(CrossPlatformApi::profileDirectory));
}

void setSymbol(const QString& name, const QString& value)
{
    environment().setSymbol(StringFunctions::toCp1252(name), StringFunctions::toCp1252(value));
}

QString symbol(const QString& name)
{
    return StringFunctions::fromCp1252(environment().getSymbol(StringFunctions::toCp1252(name)));
}

void loadFromIni(const QString& iniPath, const QString& section)
{
    const IniFile ini(iniPath, false);
    const std::optional<IniFile::KeyMap> keys = ini.findSection(section);
    if (!keys)
        return;
    for (const auto& [name, value] : *keys)
        setSymbol(name, value);
}

void loadInstallation(const QString& programFolder)
{
    // Comes first for two reasons: applicationPath below needs the base directory, and the ini
    // files can then replace the symbols that init has set.
    init(programFolder);
    for (const QString& file : { QStringLiteral("VLMKonf.ini"), QStringLiteral("VLMKonf.var.ini") }) {
        const QString path = applicationPath(file);
        loadFromIni(path, QStringLiteral("DirectorySymbols"));
        loadFromIni(path, QStringLiteral("DirectoryDefs"));
    }
}

QString applicationDirectory()
{
    return StringFunctions::fromCp1252(YRNFileName::addTrailingDirSeparator(environment().asString()));
}

QString applicationPath(const QString& relativePath)
{
    return applicationDirectory() + relativePath;
}

QString temporaryDirectory()
{
    return systemDirectory(CrossPlatformApi::temporaryDirectory);
}

QString helperPath(const QString& relativePath)
{
    // The directory ends with a separator, which both search texts below rely on.
    QString directory = applicationDirectory();
    const QString helper = QStringLiteral("/Contents/Helper/");
    const QString resources = QStringLiteral("/Contents/Resources/");
    const qsizetype helperIndex = directory.indexOf(helper);
    // Inside the helper folder, anything below it is cut off: "/X.app/Contents/Helper/sub/"
    // becomes "/X.app/Contents/Helper/". From the resources folder the path moves to its sibling:
    // "/X.app/Contents/Resources/" also becomes "/X.app/Contents/Helper/". Any other base
    // directory stays as it is, so the file is then expected directly in it.
    if (helperIndex >= 0)
        directory.truncate(helperIndex + helper.size());
    else if (directory.endsWith(resources))
        directory = directory.left(directory.size() - resources.size()) + helper;
    return directory + relativePath;
}

bool ensureDirectory(const QString& path, bool showErrors)
{
    const std::string expanded = YRNFileName(StringFunctions::toCp1252(path)).asString();
    // An expansion of at most one character is taken for an undefined symbol, so "/" is refused
    // too. The message shows the path as given, because the expanded one would no longer name the
    // symbol.
    if (expanded.size() <= 1) {
        if (showErrors)
            showDirectoryError(QStringLiteral("Verzeichnissymbol nicht definiert: ") + path);
        return false;
    }
    if (YRNFileName(expanded).exists(false))
        return true;
    const QString directory = StringFunctions::fromCp1252(expanded);
    QDir().mkpath(directory);
    // The file system decides, not the result of mkpath: a folder that another process has made
    // meanwhile counts as success, and a file at this path does not.
    if (QFileInfo(directory).isDir())
        return true;
    if (showErrors)
        showDirectoryError(QStringLiteral("Verzeichnis konnte nicht angelegt werden:\n") + directory);
    return false;
}

} // namespace DirectorySymbols
