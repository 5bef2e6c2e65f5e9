#include "taxfilerename.h"

#include "filefunctions.h"
#include "inifile.h"
#include "modeinfos.h"
#include "recentfilepaths.h"
#include "stringfunctions.h"
#include "taxfile.h"
#include "taxfilefunctions.h"
#include "taxfilestorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringConverter>
#include <QStringList>
#include <QTextCodec>

#include <utility>

namespace {

// The folder as the file system finds it: links resolved, a folder that is gone as written.
QString resolvedFolder(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// The renamed file, named by its resolved folder and its own name: the name itself is never resolved,
// since a listed link is renamed itself and the old name is gone after the rename.
struct RenamedFile
{
    QString folder;
    QString oldName;
    QString newName;

    // Whether a list entry, as the listing reads it, named the file under its old name.
    bool isNamedBy(const QString& entry) const
    {
        const QFileInfo info(QDir::cleanPath(QFileInfo(RecentFilePaths::absolutePath(entry)).absoluteFilePath()));
        return info.fileName() == oldName && resolvedFolder(info.path()) == folder;
    }
};

// One line of a recent-files list: its bytes without the line end, the line end as it was, and the
// line decoded.
struct ListLine
{
    QByteArray bytes;
    QByteArray end;
    QString text;
};

// The numbers of the list's entries that the listing takes, read by its own reader from these lines.
QSet<QString> listedKeys(const QList<ListLine>& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const ListLine& line : lines)
        texts.append(line.text);
    IniFile list;
    list.loadFromString(texts.join(QLatin1Char('\n')));
    QSet<QString> keys;
    for (const int key : RecentFilePaths::entryKeys(list))
        keys.insert(QString::number(key));
    return keys;
}

// Puts the new name in place of the old one when the line is an entry that names the renamed file, by
// its whole value or by the value cut at its first ";" (as the listing reads it). Only the file name
// changes: symbols, plain, relative or linked folders and a ";" tail stay as written.
bool renameInLine(QString& line, QString& section, const QSet<QString>& keys, const RenamedFile& file)
{
    const IniFile::Line cut = IniFile::parseLine(line, false);
    if (cut.kind == IniFile::Line::Section)
        section = cut.name;
    if (cut.kind != IniFile::Line::Entry || section.compare(RecentFilePaths::section(), Qt::CaseInsensitive) != 0
        || !keys.contains(cut.name))
        return false;
    // The same entry with its ";" kept: the "=" that ends the key comes before any ";".
    const IniFile::Line whole = IniFile::parseLine(line, true);
    // The whole value first: a ";" may belong to a folder's name.
    for (const qsizetype valueEnd : { whole.valueEnd, cut.valueEnd }) {
        const QString value = line.mid(cut.valueStart, valueEnd - cut.valueStart);
        const qsizetype nameStart = value.lastIndexOf(QLatin1Char('/')) + 1;
        if (value.isEmpty() || QStringView(value).mid(nameStart) != file.oldName || !file.isNamedBy(value))
            continue;
        line.replace(cut.valueStart + nameStart, file.oldName.size(), file.newName);
        return true;
    }
    return false;
}

// Renames the file in every entry of the list that names it and leaves every other line as it is, byte
// for byte, with its line end (CR LF, CR or LF). The list is code page 1252, or UTF-8 when it starts
// with that byte-order mark. Written atomically; false when the list could not be rewritten.
bool renameInRecentFilesList(const QString& iniPath, const RenamedFile& file)
{
    QFile input(iniPath);
    if (!input.exists())
        return true;
    if (!input.open(QIODevice::ReadOnly) || input.size() > IniFile::maximumFileSize)
        return false;
    const QByteArray bytes = input.readAll();
    input.close();

    static const QByteArray utf8Mark("\xEF\xBB\xBF");
    const bool utf8 = bytes.startsWith(utf8Mark);
    if (!utf8 && (QStringConverter::encodingForData(bytes) || !StringFunctions::canEncodeCp1252(file.newName)))
        return false;
    QTextCodec* codec = utf8 ? QTextCodec::codecForName("UTF-8") : StringFunctions::cp1252Codec();

    QList<ListLine> lines;
    for (qsizetype position = utf8 ? utf8Mark.size() : 0; position < bytes.size();) {
        qsizetype end = position;
        while (end < bytes.size() && bytes.at(end) != '\r' && bytes.at(end) != '\n')
            ++end;
        const bool crLf = end + 1 < bytes.size() && bytes.at(end) == '\r' && bytes.at(end + 1) == '\n';
        ListLine line { bytes.mid(position, end - position), bytes.mid(end, crLf ? 2 : 1), {} };
        line.text = codec->toUnicode(line.bytes);
        lines.append(std::move(line));
        position = end + (crLf ? 2 : 1);
    }

    const QSet<QString> keys = listedKeys(lines);
    QByteArray output = utf8 ? utf8Mark : QByteArray();
    QString section;
    bool changed = false;
    for (ListLine& line : lines) {
        if (renameInLine(line.text, section, keys, file)) {
            line.bytes = codec->fromUnicode(line.text);
            changed = true;
        }
        output += line.bytes + line.end;
    }
    return !changed || FileFunctions::writeFile(iniPath, output);
}

// Renames the file in the entries of its mode's recent-files list: the tax-return program stores them
// with directory symbols, but a list may also hold plain or relative paths (written by an older version
// or by hand) or reach the file through a linked folder; each entry keeps its form.
void updateRecentFiles(const QString& oldPath, const QString& newPath, const ModeInfos* modeInfos)
{
    if (!modeInfos)
        return;
    const QString mode = modeInfos->modeForSuffix(QFileInfo(newPath).suffix());
    const QString iniPath = RecentFilePaths::listPath(QStringLiteral("USERSETTINGSDIR"), mode);
    const QFileInfo oldFile(QDir::cleanPath(oldPath));
    const RenamedFile file { resolvedFolder(oldFile.path()), oldFile.fileName(), QFileInfo(newPath).fileName() };
    if (!renameInRecentFilesList(iniPath, file))
        qWarning("Recent-files list %s not updated after a rename", qPrintable(iniPath));
}

} // namespace

TaxFileRenameResult renameTaxFileOnDisk(TaxFile* taxFile, const QString& newName, const ModeInfos* modeInfos)
{
    TaxFileRenameResult result;
    if (!taxFile || !taxFile->storage())
        return result;

    const QString stored = taxFile->filePath();
    const QFileInfo storedInfo(stored);
    const QString folder = storedInfo.path();
    const QString folderPart = folder == QStringLiteral(".") ? QString() : folder + QLatin1Char('/');
    const QString newStored = folderPart + newName + QLatin1Char('.') + storedInfo.suffix();

    const QDir storageFolder(taxFile->storage()->directoryPath());
    const QString oldAbsolute = QDir::cleanPath(storageFolder.absoluteFilePath(stored));
    result.oldPath = QFileInfo(oldAbsolute).canonicalFilePath();
    const bool sourceFound = !result.oldPath.isEmpty();
    // A file that is gone is named by the path it had.
    if (!sourceFound)
        result.oldPath = oldAbsolute;
    result.newPath = QDir::cleanPath(storageFolder.absoluteFilePath(newStored));

    // The caller hands in a plain file name; anything that would leave the file's folder is refused.
    const bool validName
        = !newName.isEmpty() && !newName.contains(QLatin1Char('/')) && !newName.contains(QLatin1Char('\\'));
    // The listed name is renamed: for a symbolic link the link, not the file it points to elsewhere.
    if (validName && sourceFound && QFile::rename(oldAbsolute, result.newPath)) {
        result.newPath = QFileInfo(result.newPath).canonicalFilePath();
        result.status = TaxFileRenameResult::RenameOk;
        taxFile->setFilePath(newStored);
        taxFile->m_name = newName;
        taxFile->setId(taxFileIdFromPath(taxFile->path(false)));
        updateRecentFiles(oldAbsolute, taxFile->path(false), modeInfos);
        // The companion keeps following the file; its own fate is not reported.
        QFile::rename(storageFolder.absoluteFilePath(stored + QStringLiteral("_Backup")),
            storageFolder.absoluteFilePath(newStored + QStringLiteral("_Backup")));
        return result;
    }

    if (validName && QFileInfo::exists(result.newPath)) {
        result.status = TaxFileRenameResult::RenameTargetExists;
        result.newPath = QFileInfo(result.newPath).canonicalFilePath();
    } else if (QFileInfo::exists(oldAbsolute)) {
        result.status = TaxFileRenameResult::RenameFailed;
    } else {
        result.status = TaxFileRenameResult::RenameSourceMissing;
    }
    return result;
}
