/*
 * Locates a mode's recent-files list, finds which numbered entries it holds and converts entries
 * between stored and absolute paths. Both conversions go through a CP1252 YRNFileName and hand
 * back their input unchanged when that fails.
 */
#include "recentfilepaths.h"

#include "filefunctions.h"
#include "inifile.h"
#include "stringfunctions.h"
#include "yrnfilename.h"

#include <algorithm>

namespace RecentFilePaths {

QString section()
{
    return QStringLiteral("MRUFiles");
}

QString listPath(const QString& folderSymbol, const QString& mode)
{
    return FileFunctions::resolvePath(QStringLiteral("<%1>/%2.user.ini").arg(folderSymbol, mode));
}

QList<int> entryKeys(IniFile& ini)
{
    const int count = ini.getInt(section(), QStringLiteral("Count"), 0);
    QList<int> keys;
    // A negative Count is treated like a missing one: the list has no entries.
    if (count <= 0)
        return keys;
    const auto entries = ini.findSection(section());
    if (!entries)
        return keys;
    for (const auto& entry : *entries) {
        bool isNumber = false;
        const int key = entry.first.toInt(&isNumber);
        // Comparing with the number written back rejects other spellings such as "07" or "+7", so
        // each number returned leads back to its exact key.
        if (isNumber && key >= 0 && key < count && entry.first == QString::number(key))
            keys.append(key);
    }
    std::sort(keys.begin(), keys.end(), std::greater<int>());
    return keys;
}

QString absolutePath(const QString& storedPath)
{
    YRNFileName name(StringFunctions::toCp1252(storedPath));
    if (!name.makeAbsPath(true))
        return storedPath;
    return StringFunctions::fromCp1252(name.asString());
}

QString storedForm(const QString& absolutePath)
{
    YRNFileName name(StringFunctions::toCp1252(absolutePath));
    if (!name.makeRelPath())
        return absolutePath;
    return StringFunctions::fromCp1252(name.rawPath());
}

} // namespace RecentFilePaths
