#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

class QFileDevice;
class QSaveFile;

#include <filesystem>
#include <iosfwd>
#include <string>

// Free functions on file and directory paths held as QString. Paths may use "/" or "\"; the
// string tests also know the drive-letter ("C:\...") and UNC ("\\server\share") forms. The
// file system is reached through the 8-bit platform path (toPlatformPath). Nothing throws.
namespace FileFunctions {

// Existence, kind and times.
// False for an empty path; one trailing separator is ignored.
bool exists(const QString& path);
// For an existing path whether it is a directory; otherwise whether it ends with a separator.
bool isDirectoryPath(const QString& path);
// Starts with two backslashes or two slashes.
bool isUncPath(const QString& path);
// Starts with "/", holds a drive colon at index 1, or is a UNC path.
bool isAbsolutePath(const QString& path);
// The data manager's existence test: directory symbols are expanded.
bool fileExists(const QString& path);
qint64 fileSize(const QString& path);
// Seconds since 1970 of the last change; 0 when the file cannot be opened for reading.
quint32 fileModificationTime(const QString& path);
// A file time (100-nanosecond units since 1601-01-01) in seconds since 1970, truncated towards zero.
qint64 fileTimeToUnixSeconds(qint64 fileTime);

// Path forms.
// The 8-bit path that file-system calls take: code page 1252 converted by the platform layer
// (UTF-8 on Linux).
std::string toPlatformPath(const QString& path);
// The file system's own form of a path, as QFile encodes names, and back.
std::filesystem::path nativePath(const QString& path);
QString fromNativePath(const std::filesystem::path& path);
void toBackslashes(QString& path);
// Directory symbols expanded, a relative path completed with the base directory.
QString absolutePath(const QString& path, int pathType = 0);
// The path below the base (symbols expanded), or with an empty base the absolute path; trailing
// separators removed.
QString makeRelativePath(const QString& path, const QString& base);
// Directory symbols expanded and the path cleaned (QDir::cleanPath).
QString resolvePath(const QString& path);
QString joinPath(const QString& directory, const QString& name);
QString currentDirectory();
// Selects the current drive on systems with drive letters; nothing happens on Linux.
void changeDrive(char drive);

// Directories.
// Creates the directory and every missing parent.
bool makePath(const QString& directory);
// Whether the directory's disk has no room for a file of that size: room for it cannot be reserved
// in a file made there (no space left, the quota used up, or more than the disk or the process may
// write). False for a size of 0 or less and for a directory that takes no file at all, which is no
// matter of room. The probe file and its room are gone when the answer comes.
bool lacksRoomFor(const QString& directory, qint64 size);
// False, names untouched, when the path is no directory path; otherwise the names the platform
// layer lists for the pattern ("." and ".." never).
bool listDirectory(const QString& directory, const QString& pattern, QStringList& names);
// 0 when the directory does not exist, 3 when a test file could be created in it, 1 when not.
int isWritableDirectoryTemp(const QString& directory);
// 0 success, 2 copy error, 3 missing source, 4 target not empty although required (copyDirectory);
// moveDirectory also answers 1 when the copy stands but the source could not be removed.
// Symbolic links in the tree are copied as links, never followed.
int copyDirectory(const QString& source, const QString& target, bool requireEmptyTarget);
int moveDirectory(const QString& source, const QString& target, bool requireEmptyTarget);
// Removes the directory with everything in it; symbolic links are removed, never followed. A
// root, the home folder or a path of fewer than two components is refused (false). True also
// when the path did not exist.
bool removeDirectoryTree(const QString& directory);
// Whether a recursive deletion must refuse the path (see removeDirectoryTree).
bool isProtectedFromRemoval(const QString& path);

// Free names.
// Cuts a trailing " (n)" from the name and answers n (0 without digits or without the ending).
int takeCopyNumber(QString& name);
// " (n)", empty for 0.
QString copySuffix(int number);
// The directory itself when it does not exist, otherwise the first free "name (n)" beside it.
QString uniqueDirectoryPath(const QString& directory);
// The resolved path when it does not exist, otherwise the first free "base_n.suffix" beside it;
// a trailing "_<digits>" of the base name is counted on from.
QString uniqueFilePath(const QString& path);
// A free name in the temporary folder (the current time in milliseconds + ".tmp" for an empty
// name). The file is created empty and exclusively, so the name cannot be taken over by someone
// else's file or link.
QString tempFilePath(const QString& fileName = QString());
// The temporary folder, a random UUID in braces and ".tmp".
QString uuidTempFilePath();

// File contents.
QByteArray readFile(const QString& path);
// Code page 1252 up to the first NUL.
QString readTextFile(const QString& path);
// Replaces the file's content atomically; true when all bytes are in place. A failure (a full disk
// included) leaves the old file as it was. For the program's own files: a link at the name is
// followed unjudged; a name the user gave goes through OutputFile (outputfile.h).
bool writeFile(const QString& path, const QByteArray& bytes);
// Writes the bytes into the open file, flushes them and has the system put them on the disk, each
// step checked, and only then lets the file replace the old one; true when all bytes are in place.
// On a failure the writing is cancelled and the old file stays as it was. Every writer through a
// QSaveFile ends with it: QSaveFile::commit() overlooks a failure of its own last flush (a full
// disk) and would put a short or empty file in place.
bool commitSaveFile(QSaveFile& file, QByteArrayView bytes);
// The end of every checked write: the file's buffer written out, no error on the file, and the
// bytes on the disk (fsync). False as soon as one of them fails; the file stays open.
bool syncToDisk(QFileDevice& file);
// The end of a checked write that closes the file: syncToDisk, then the close, checked too. The
// file is closed whatever the answer.
bool syncAndClose(QFileDevice& file);
// The file that writing to a name the user gave replaces: the name itself, or the file its links
// name, which need not exist yet. A link is followed where the system's guard for links in shared
// folders would follow it (the user's own, or in a folder that is not sticky and writable by all,
// or of that folder's owner), whether that guard is switched on or not; that holds for a link among
// the folders on the way to the file as for one at the name. Empty when the name may not be
// written: such a link of another user, links in a loop, or a name that is or leads to anything
// but a file (a folder, a pipe, a device, a socket). The answer holds only as long as nobody
// changes the links: a writer puts its file in place by renaming it onto the answer, never by
// opening the answer for writing or through a writer that resolves links again (QSaveFile). The
// writers of outputfile.h are those writers, and every writer of a name the user gave uses them.
QString fileToReplace(const QString& name);
bool writeTextFile(const QString& path, const QString& text);
bool removeFile(const QString& path);
// When the file has reached the limit, keeps only its last bytes (keep; the limit for 0 or more
// than the limit); with the mark flag the kept part begins with the line "[...]" and then the
// first whole line. The original is replaced only when the shortened copy is complete.
void truncateToTail(const QString& path, qint64 limit, qint64 keep, bool mark);
void copyStream(std::istream& input, std::ostream& output);

// File names and display.
// Replaces each of < > : " / \ | ? * CR LF.
QString replaceInvalidChars(const QString& text, QChar replacement);
bool hasNoInvalidChars(const QString& text);
// The same test under the name that the hub's code uses: answers whether the name is valid, not
// an index.
inline bool indexOfInvalidChar(const QString& text)
{
    return hasNoInvalidChars(text);
}
// Replaces each of / : * ? " < > \ | by "_".
QString sanitizeFileName(const QString& text);
// Registers a display name for a folder; empty texts are ignored.
void registerPathAlias(const QString& path, const QString& alias);
// A path that starts with a registered folder shows the folder's display name instead, once per
// registration, in the order of registration.
QString applyPathAliases(const QString& text);

} // namespace FileFunctions
