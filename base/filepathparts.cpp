/*
 * Takes a path apart into drive, directory, base name and suffix and puts it together again. A new
 * path is stored as given and split() derives the parts from it, while a setter changes one part
 * and rebuild() writes the text anew from the parts. split() asks the file system, so the same
 * text can come apart differently once the file or folder exists. The free functions at the end
 * build on these parts to find free names and to probe, remove or shorten paths.
 */
#include "filepathparts.h"

#include "crossplatformapi.h"
#include "filefunctions.h"
#include "stringfunctions.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace {

// Highest number tried by uniqueVariant() and uniqueCopyPath(); when every name up to it is taken,
// both answer empty.
constexpr int lastFreeNumber = 31999;

bool isSeparator(QChar character)
{
    return character == QLatin1Char('/') || character == QLatin1Char('\\');
}

QString trimTrailingSeparators(QString text)
{
    while (!text.isEmpty() && isSeparator(text.back()))
        text.chop(1);
    return text;
}

} // namespace

FilePathParts::FilePathParts(const QString& path)
    : m_fullPath(path)
{
    split();
}

void FilePathParts::setPath(const QString& path)
{
    m_fullPath = path;
    split();
}

void FilePathParts::clear()
{
    m_fullPath.clear();
    m_drive.clear();
    m_directory.clear();
    m_baseName.clear();
    m_suffix.clear();
}

QString FilePathParts::fullPath() const
{
    return m_fullPath;
}

QString FilePathParts::drive(bool withColon) const
{
    if (m_drive.isEmpty())
        return {};
    return withColon ? m_drive + QLatin1Char(':') : m_drive;
}

QString FilePathParts::directory() const
{
    return m_directory;
}

QString FilePathParts::baseName() const
{
    return m_baseName;
}

QString FilePathParts::suffix(bool withDot) const
{
    if (m_suffix.isEmpty())
        return {};
    return withDot ? QLatin1Char('.') + m_suffix : m_suffix;
}

QString FilePathParts::fileName() const
{
    return m_baseName + suffix(true);
}

QChar FilePathParts::separator() const
{
    if (!m_drive.isEmpty() || m_directory.contains(QLatin1Char('\\')))
        return QLatin1Char('\\');
    return QLatin1Char('/');
}

void FilePathParts::setDrive(const QString& drive)
{
    m_drive = drive;
    rebuild();
}

void FilePathParts::setBaseName(const QString& baseName)
{
    m_baseName = baseName;
    rebuild();
}

void FilePathParts::setSuffix(const QString& suffix)
{
    m_suffix = suffix;
    rebuild();
}

// The folder goes between the directory and the file name: appending "b" to "/a/x.txt" gives
// "/a/b/x.txt".
void FilePathParts::appendDirectory(const QString& subdirectory)
{
    const QChar separatorCharacter = separator();
    QString part = subdirectory;
    part.replace(QLatin1Char('/'), separatorCharacter);
    part.replace(QLatin1Char('\\'), separatorCharacter);
    part = StringFunctions::trimChar(part, separatorCharacter, 2);
    if (m_directory.isEmpty() || !isSeparator(m_directory.back()))
        m_directory += separatorCharacter;
    m_directory += part;
    rebuild();
}

// Starts from the directory, so a file name plays no part: "/home/user/" and the file
// "/home/user/x.txt" both give "/home/", with the trailing separator kept.
FilePathParts FilePathParts::parentDirectory() const
{
    const QString text = trimTrailingSeparators(FileFunctions::withTrailingSeparator(*this));
    qsizetype last = text.size() - 1;
    while (last >= 0 && !isSeparator(text.at(last)))
        --last;
    // The root is never answered: "C:\" in the Windows form, "/" otherwise.
    const qsizetype firstAllowed = separator() == QLatin1Char('/') ? 1 : 4;
    if (last < firstAllowed)
        return {};
    return FilePathParts(text.left(last + 1));
}

// The number is added to the name as it stands, so a taken "a_1.txt" leads to "a_1_1.txt". With
// force the path's own name is passed over even when free. A numbered name held by a link counts
// as taken, even when the link's target is missing.
FilePathParts FilePathParts::uniqueVariant(bool force) const
{
    if (!force && !FileFunctions::exists(m_fullPath))
        return *this;
    for (int number = 1; number <= lastFreeNumber; ++number) {
        FilePathParts variant = *this;
        variant.setBaseName(m_baseName + QLatin1Char('_') + QString::number(number));
        if (!FileFunctions::exists(variant.fullPath()) && !QFileInfo(variant.fullPath()).isSymLink())
            return variant;
    }
    return {};
}

bool FilePathParts::makeAbsolute(const FilePathParts& base)
{
    if (FileFunctions::isUncPath(m_fullPath))
        return true;
    // Must follow the UNC test, since a UNC path can start with a backslash too. "\data\x.txt"
    // with a base on drive D becomes "D:\data\x.txt".
    if (m_fullPath.startsWith(QLatin1Char('\\'))) {
        setDrive(base.drive(false));
        return true;
    }
    if (FileFunctions::isAbsolutePath(m_fullPath))
        return true;
    setPath(FileFunctions::withTrailingSeparator(base) + m_fullPath);
    return true;
}

// newName is filled in even when the folder cannot be created; the object itself changes only on
// success.
bool FilePathParts::createUniqueSubdirectory(const QString& prefix, QString& newName)
{
    newName = prefix + StringFunctions::fromCp1252(CrossPlatformApi::createUuidString());
    // The trailing separator makes split() take the whole text as a directory, even when it does
    // not exist yet.
    FilePathParts subdirectory(FileFunctions::withTrailingSeparator(*this));
    subdirectory.appendDirectory(newName);
    if (!FileFunctions::makePath(subdirectory.fullPath()))
        return false;
    *this = subdirectory;
    return true;
}

bool FilePathParts::operator==(const FilePathParts& other) const
{
    return StringFunctions::compareNoCase(m_fullPath, other.m_fullPath) == 0;
}

void FilePathParts::split()
{
    // Both separators count when the path is taken apart.
    QString normalised = m_fullPath;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(normalised);
    const bool directoryPath = FileFunctions::isDirectoryPath(m_fullPath);
    // An existing file gets its absolute directory, though m_fullPath stays as given until a
    // setter rebuilds it: "a.txt" in "/work" has the directory "/work" when it exists and "." when
    // it does not.
    m_directory = !FileFunctions::exists(m_fullPath) || directoryPath ? info.path() : info.absolutePath();
    m_baseName = info.completeBaseName();
    m_suffix = info.suffix();
    // A POSIX absolute path has no drive: a colon in it belongs to a folder name.
    const bool posixAbsolute = m_fullPath.startsWith(QLatin1Char('/')) && !FileFunctions::isUncPath(m_fullPath);
    const bool windowsForm = m_fullPath.contains(QLatin1Char('\\')) || FileFunctions::isUncPath(m_fullPath)
        || (!posixAbsolute && m_directory.indexOf(QLatin1Char(':')) >= 1);
    const QChar separatorCharacter = windowsForm ? QLatin1Char('\\') : QLatin1Char('/');
    if (windowsForm)
        m_directory.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // An existing folder written without a trailing separator comes out of QFileInfo as a file
    // name: "/tmp/foo" gives "/tmp" and "foo", joined here to the directory "/tmp/foo".
    // "/tmp/foo/" arrives in that form already.
    if (directoryPath && (!m_baseName.isEmpty() || !m_suffix.isEmpty())) {
        if (m_directory.isEmpty() || !isSeparator(m_directory.back()))
            m_directory += separatorCharacter;
        m_directory += m_baseName + suffix(true);
        m_baseName.clear();
        m_suffix.clear();
    }
    m_drive.clear();
    const qsizetype colon = posixAbsolute ? -1 : m_directory.indexOf(QLatin1Char(':'));
    if (colon >= 1) {
        m_drive = m_directory.left(colon);
        m_directory = m_directory.mid(colon + 1);
    }
}

void FilePathParts::rebuild()
{
    m_fullPath = drive(true) + m_directory;
    if (m_baseName.isEmpty() && m_suffix.isEmpty())
        return;
    if (m_fullPath.isEmpty() || !isSeparator(m_fullPath.back()))
        m_fullPath += separator();
    m_fullPath += m_baseName + suffix(true);
}

namespace FileFunctions {

QString withTrailingSeparator(const FilePathParts& parts)
{
    QString result = isUncPath(parts.fullPath()) ? QString() : parts.drive(true);
    result += parts.directory();
    if (result.isEmpty() || !isSeparator(result.back()))
        result += parts.separator();
    return result;
}

// Takes over the last component only, cut at its last dot: "out/a.tar.gz" gives "a.tar" and "gz".
// The drive and directory of the parts stay.
void splitFileName(FilePathParts& parts, const QString& fileName)
{
    const QFileInfo info(fileName);
    parts.setBaseName(info.completeBaseName());
    parts.setSuffix(info.suffix());
}

void changeCurrentDirectory(const FilePathParts& parts)
{
    if (isUncPath(parts.fullPath()))
        return;
    // directory() does not contain the drive, so the drive has to be selected before chdir. A
    // failing chdir is not reported to the caller.
    if (!parts.drive(false).isEmpty()) {
        changeDrive(parts.drive(false).at(0).toLatin1());
    } else if (!parts.directory().startsWith(QLatin1Char('/'))) {
        // A relative path names no place to go.
        return;
    }
    if (::chdir(toPlatformPath(parts.directory()).c_str()) != 0)
        return;
}

bool isWritableDirectory(const QString& directory)
{
    const FilePathParts candidate = FilePathParts(directory + QLatin1String("/~testfile.tmp")).uniqueVariant(false);
    if (candidate.fullPath().isEmpty())
        return false;
    QFile file(candidate.fullPath());
    // Created here and now, never an existing file or link of that name.
    if (!file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
        return false;
    file.close();
    file.remove();
    return true;
}

QString uniqueCopyPath(const QString& path)
{
    FilePathParts parts(path);
    if (!exists(parts.fullPath()))
        return path;
    QString baseName = parts.baseName();
    // A taken "a (2).txt" is counted on to "a (3).txt"; lower numbers are not tried, even when
    // free.
    const int start = takeCopyNumber(baseName);
    for (int number = start + 1; number <= lastFreeNumber; ++number) {
        parts.setBaseName(baseName + copySuffix(number));
        if (!exists(parts.fullPath()))
            return parts.fullPath();
    }
    return {};
}

bool removeDirectoryRecursive(const FilePathParts& parts)
{
    const QString directory = withTrailingSeparator(parts);
    // The length test turns away "/" and "C:\", which stay below four characters with their
    // separator.
    if (directory.size() < 4 || isProtectedFromRemoval(parts.fullPath()))
        return false;
    // With a trailing separator the system would look through a link at its target, and the link
    // test below would miss it.
    const QFileInfo info(trimTrailingSeparators(parts.fullPath()));
    // A link is removed itself; what it points to stays.
    if (info.isSymLink())
        return CrossPlatformApi::deleteFile(StringFunctions::toCp1252(trimTrailingSeparators(parts.fullPath())));
    // A plain file, or a missing path without a trailing separator, is answered with true and
    // nothing is deleted.
    if (!isDirectoryPath(parts.fullPath()))
        return true;
    const std::string platformDirectory = StringFunctions::toCp1252(directory);
    for (const std::string& name : CrossPlatformApi::listFiles(platformDirectory, "*.*")) {
        const QString entryPath = directory + StringFunctions::fromCp1252(name);
        const QFileInfo entry(entryPath);
        if (entry.isDir() && !entry.isSymLink())
            removeDirectoryRecursive(FilePathParts(entryPath));
        else
            CrossPlatformApi::deleteFile(platformDirectory + name);
    }
    // Results for the single entries are not collected; the answer is that of this last removal
    // alone.
    return CrossPlatformApi::removeDirectory(platformDirectory);
}

QString shortenPath(const FilePathParts& parts, int maximumLength)
{
    const QString text = applyPathAliases(parts.fullPath());
    if (maximumLength <= 0 || text.size() <= maximumLength)
        return text;
    QString start = QLatin1String("...");
    if (!parts.drive(false).isEmpty())
        start = parts.drive(true) + QLatin1Char('\\') + start;
    // The start counts towards the limit: with 20 for "C:\data\reports\summary.txt" and no alias,
    // "C:\..." takes 6 and the last 14 characters make it "C:\...ts\summary.txt". Without room for
    // a tail the start stands alone, even when it is longer than the limit.
    const qsizetype tailLength = maximumLength - start.size();
    if (tailLength <= 0)
        return start;
    return start + text.right(tailLength);
}

} // namespace FileFunctions
