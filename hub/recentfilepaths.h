#pragma once

#include <QList>
#include <QString>

class IniFile;

// The recent-files lists of the product modes: section [MRUFiles] of "<mode>.user.ini" with "Count" and
// the keys "0" to Count - 1, each a path in its stored form, which may hold directory symbols.
namespace RecentFilePaths {

QString section();
// The list file of a mode under the settings folder symbol given ("SETTINGSDIR" or "USERSETTINGSDIR").
QString listPath(const QString& folderSymbol, const QString& mode);
// The numbers of the entries below Count that the list holds, highest first. Only keys present are
// returned, so a nonsense Count costs nothing.
QList<int> entryKeys(IniFile& ini);
// A stored entry made absolute (directory symbols expanded); unchanged when it cannot be converted.
QString absolutePath(const QString& storedPath);
// An absolute path in its stored form: the longest matching directory symbol in place of its folder.
QString storedForm(const QString& absolutePath);

} // namespace RecentFilePaths
