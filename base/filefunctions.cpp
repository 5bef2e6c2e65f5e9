#include "filefunctions.h"

#include "crossplatformapi.h"
#include "stringfunctions.h"
#include "yrnfilename.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace FileFunctions {

namespace {

constexpr int lastFreeNumber = 31999;

bool isSeparator(QChar character)
{
    return character == QLatin1Char('/') || character == QLatin1Char('\\');
}

QString withoutTrailingSeparator(const QString& path)
{
    if (path.size() > 1 && isSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

const QRegularExpression& invalidCharacters()
{
    static const QRegularExpression expression(QStringLiteral("[<>:\"/\\\\|?*\\r\\n]"));
    return expression;
}

struct PathAliases
{
    QMutex mutex;
    QList<QPair<QString, QString>> pairs;
};

PathAliases& pathAliases()
{
    static PathAliases aliases;
    return aliases;
}

// Creates the file only when nothing, not even a link, is at the path.
bool createExclusively(const QString& path)
{
    const int descriptor
        = ::open(toPlatformPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return false;
    ::close(descriptor);
    return true;
}

// Whether the path is the directory itself or lies below it, links resolved as far as they exist.
bool isSameOrBelow(const QString& path, const QString& directory)
{
    const auto resolved = [](const QString& text) {
        std::error_code error;
        const std::filesystem::path form = std::filesystem::weakly_canonical(
            std::filesystem::absolute(std::filesystem::path(toPlatformPath(text)), error), error);
        return error ? std::filesystem::path() : form;
    };
    const std::filesystem::path inner = resolved(path);
    const std::filesystem::path outer = resolved(directory);
    if (inner.empty() || outer.empty())
        return false;
    auto innerPart = inner.begin();
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
        if (outerPart->empty() && std::next(outerPart) == outer.end())
            break; // a trailing separator
        if (innerPart == inner.end() || *innerPart != *outerPart)
            return false;
    }
    return true;
}

namespace fs = std::filesystem;

// Whether the link at the path may be followed where another user may have made it: as the
// system's guard for links in shared folders decides, which many systems leave switched off. A
// folder where everyone may make entries but remove only their own (sticky and writable by all,
// like /tmp) holds links of other users; one of them is followed only when it belongs to the
// folder's owner. The user's own links are followed everywhere.
bool mayFollowLink(const fs::path& link)
{
    struct stat linkStatus = {};
    struct stat folderStatus = {};
    const fs::path folder = fs::absolute(link).parent_path();
    if (::lstat(link.c_str(), &linkStatus) != 0 || ::stat(folder.c_str(), &folderStatus) != 0)
        return false;
    if (linkStatus.st_uid == ::geteuid())
        return true;
    const bool shared = (folderStatus.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return !shared || linkStatus.st_uid == folderStatus.st_uid;
}

} // namespace

bool exists(const QString& path)
{
    if (path.isEmpty())
        return false;
    return QFileInfo::exists(withoutTrailingSeparator(path));
}

bool isDirectoryPath(const QString& path)
{
    if (exists(path))
        return QFileInfo(withoutTrailingSeparator(path)).isDir();
    return !path.isEmpty() && isSeparator(path.back());
}

bool isUncPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

bool isAbsolutePath(const QString& path)
{
    if (path.startsWith(QLatin1Char('/')))
        return true;
    return path.size() > 1 && (path.at(1) == QLatin1Char(':') || isUncPath(path));
}

bool fileExists(const QString& path)
{
    return YRNFileName(StringFunctions::toCp1252(path), 0).exists(false);
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

quint32 fileModificationTime(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return quint32(file.fileTime(QFileDevice::FileModificationTime).toSecsSinceEpoch());
}

qint64 fileTimeToUnixSeconds(qint64 fileTime)
{
    return (fileTime - 116444736000000000LL) / 10000000LL;
}

std::string toPlatformPath(const QString& path)
{
    return CrossPlatformApi::toNativePath(StringFunctions::toCp1252(path));
}

std::filesystem::path nativePath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString fromNativePath(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

void toBackslashes(QString& path)
{
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString absolutePath(const QString& path, int pathType)
{
    YRNFileName name(StringFunctions::toCp1252(path), pathType);
    name.makeAbsPath(false);
    return StringFunctions::fromCp1252(name.asString());
}

QString makeRelativePath(const QString& path, const QString& base)
{
    YRNFileName name;
    name.setFullPath(StringFunctions::toCp1252(path));
    if (base.isEmpty())
        name.makeAbsPath(false);
    else
        name.makeRelPath(StringFunctions::toCp1252(base));
    QString result = StringFunctions::fromCp1252(name.asString());
    result = StringFunctions::trimChar(result, QLatin1Char('/'), 1);
    return StringFunctions::trimChar(result, QLatin1Char('\\'), 1);
}

QString resolvePath(const QString& path)
{
    return QDir::cleanPath(StringFunctions::fromCp1252(YRNFileName(StringFunctions::toCp1252(path), 0).asString()));
}

QString joinPath(const QString& directory, const QString& name)
{
    return QDir::cleanPath(directory + QLatin1Char('/') + name);
}

QString currentDirectory()
{
    return QDir::currentPath();
}

void changeDrive(char /*drive*/) { }

bool makePath(const QString& directory)
{
    if (directory.isEmpty())
        return false;
    return QDir().mkpath(directory);
}

bool listDirectory(const QString& directory, const QString& pattern, QStringList& names)
{
    if (!isDirectoryPath(directory))
        return false;
    names.clear();
    for (const std::string& name :
        CrossPlatformApi::listFiles(StringFunctions::toCp1252(directory), StringFunctions::toCp1252(pattern)))
        names.append(StringFunctions::fromCp1252(name));
    return true;
}

int isWritableDirectoryTemp(const QString& directory)
{
    const QFileInfo info(directory);
    if (directory.isEmpty() || !info.isDir())
        return 0;
    QTemporaryFile file(QDir(info.absoluteFilePath()).absoluteFilePath(QStringLiteral("~testfileXXXXX.tmp")));
    return file.open() ? 3 : 1;
}

int copyDirectory(const QString& source, const QString& target, bool requireEmptyTarget)
{
    if (source.isEmpty() || !QFileInfo(source).isDir())
        return 3;
    const QDir targetDirectory(target);
    if (requireEmptyTarget && QFileInfo(target).isDir() && !targetDirectory.isEmpty())
        return 4;
    // A target in the source itself would be copied into itself again and again.
    if (isSameOrBelow(target, source))
        return 2;
    std::error_code error;
    std::filesystem::copy(std::filesystem::path(toPlatformPath(source)), std::filesystem::path(toPlatformPath(target)),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
    return error ? 2 : 0;
}

int moveDirectory(const QString& source, const QString& target, bool requireEmptyTarget)
{
    const int result = copyDirectory(source, target, requireEmptyTarget);
    if (result == 0)
        return removeDirectoryTree(source) ? 0 : 1;
    if (result == 2 && requireEmptyTarget)
        removeDirectoryTree(target);
    return result;
}

bool isProtectedFromRemoval(const QString& path)
{
    // A drive root in the Windows form ("C:\").
    if (toPlatformPath(path).size() < 4)
        return true;
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString homeCanonical = QFileInfo(home).canonicalFilePath();
    const QFileInfo info(path);
    QStringList forms { QDir::cleanPath(info.absoluteFilePath()) };
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        forms.append(canonical);
    for (const QString& form : std::as_const(forms)) {
        if (form.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() < 2)
            return true;
        if (form == home || (!homeCanonical.isEmpty() && form == homeCanonical))
            return true;
    }
    return false;
}

bool removeDirectoryTree(const QString& directory)
{
    if (directory.isEmpty() || isProtectedFromRemoval(directory))
        return false;
    std::error_code error;
    // remove_all removes a symbolic link itself and never descends into its target.
    std::filesystem::remove_all(std::filesystem::path(toPlatformPath(directory)), error);
    return !error;
}

int takeCopyNumber(QString& name)
{
    static const QRegularExpression ending(QStringLiteral(" \\((\\d*)\\)$"));
    const QRegularExpressionMatch match = ending.match(name);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    name.truncate(match.capturedStart());
    return number;
}

QString copySuffix(int number)
{
    if (number == 0)
        return {};
    return QStringLiteral(" (%1)").arg(number);
}

QString uniqueDirectoryPath(const QString& directory)
{
    if (!exists(directory))
        return directory;
    const QString cleaned = QDir::cleanPath(directory);
    QString name = QFileInfo(cleaned).fileName();
    QDir parent(cleaned);
    if (!parent.cdUp())
        return {};
    const int start = takeCopyNumber(name);
    for (int number = start + 1; number <= lastFreeNumber; ++number) {
        const QString candidate = name + copySuffix(number);
        if (!parent.exists(candidate))
            return parent.absoluteFilePath(candidate);
    }
    return {};
}

QString uniqueFilePath(const QString& path)
{
    const QString resolved = resolvePath(path);
    if (!QFileInfo::exists(resolved) && !QFileInfo(resolved).isSymLink())
        return resolved;
    const QFileInfo info(resolved);
    const QString directory = info.absolutePath();
    QString baseName = info.completeBaseName();
    const QString suffix = info.suffix();
    // Only a number behind the last "_" counts on: "mein_beleg" keeps its name. A number that
    // leaves no free counter (a date such as "Beleg_20250312") is part of the name.
    qint64 start = 1;
    static const QRegularExpression numbered(QStringLiteral("^(.+)_(\\d+)$"));
    const QRegularExpressionMatch match = numbered.match(baseName);
    if (match.hasMatch()) {
        bool isNumber = false;
        const qint64 number = match.captured(2).toLongLong(&isNumber);
        if (isNumber && number < lastFreeNumber) {
            start = number + 1;
            baseName = match.captured(1);
        }
    }
    for (qint64 number = start; number <= lastFreeNumber; ++number) {
        QString candidate = baseName + QLatin1Char('_') + QString::number(number);
        if (!suffix.isEmpty())
            candidate += QLatin1Char('.') + suffix;
        const QString candidatePath = joinPath(directory, candidate);
        if (!QFileInfo::exists(candidatePath) && !QFileInfo(candidatePath).isSymLink())
            return candidatePath;
    }
    return {};
}

QString tempFilePath(const QString& fileName)
{
    const QString name
        = fileName.isEmpty() ? QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1String(".tmp") : fileName;
    // A temporary folder that does not exist reads as empty: never fall back to the root folder.
    if (QDir::tempPath().isEmpty())
        return {};
    // Someone may create the free name between the test and the creation: then the next one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = uniqueFilePath(QDir::tempPath() + QLatin1Char('/') + name);
        if (candidate.isEmpty())
            return {};
        if (createExclusively(candidate))
            return candidate;
        if (errno != EEXIST)
            return {};
    }
    return {};
}

QString uuidTempFilePath()
{
    return QDir::tempPath() + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces)
        + QLatin1String(".tmp");
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString readTextFile(const QString& path)
{
    const QByteArray bytes = readFile(path);
    if (bytes.isEmpty())
        return {};
    return StringFunctions::fromCp1252(bytes.constData());
}

bool lacksRoomFor(const QString& directory, qint64 size)
{
    if (size <= 0)
        return false;
    QTemporaryFile probe(QDir(directory).filePath(QStringLiteral("room-XXXXXX.tmp")));
    if (!probe.open())
        return false;
    // Reserves the room without writing it.
    const int error = posix_fallocate(probe.handle(), 0, off_t(size));
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && commitSaveFile(file, bytes);
}

bool commitSaveFile(QSaveFile& file, QByteArrayView bytes)
{
    bool written = file.isOpen();
    qsizetype done = 0;
    while (written && done < bytes.size()) {
        const qint64 count = file.write(bytes.data() + done, bytes.size() - done);
        written = count > 0;
        if (written)
            done += qsizetype(count);
    }
    // Small writes wait in the file's buffer: a full disk shows only when it is written out.
    written = written && syncToDisk(file);
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool syncToDisk(QFileDevice& file)
{
    return file.flush() && file.error() == QFileDevice::NoError && ::fsync(file.handle()) == 0;
}

bool syncAndClose(QFileDevice& file)
{
    const bool synced = syncToDisk(file);
    file.close();
    return synced && file.error() == QFileDevice::NoError;
}

// A symbolic link stands for the file or folder it names, which need not exist yet, as it does for
// any program that writes to the name: the link stays, and the file it names is written. The name
// is walked part by part as the system walks it, so that a link among the folders on the way is
// judged as one at the name is, in the folder where it lies; ".." after a link leads out of the
// folder the link names, not back to the link's own folder.
QString fileToReplace(const QString& name)
{
    // A name that ends in "/" names a folder.
    if (name.isEmpty() || name.endsWith(QLatin1Char('/')))
        return QString();
    const fs::path given = nativePath(name);
    std::error_code error;
    fs::path walked = given.is_absolute() ? fs::path("/") : fs::current_path(error);
    if (error)
        return name;
    // The parts still to walk, the next one last.
    std::vector<fs::path> rest;
    const auto walkNext = [&rest](const fs::path& path) {
        const fs::path relative = path.relative_path();
        const std::vector<fs::path> parts(relative.begin(), relative.end());
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    walkNext(given);
    // As many links as the system itself follows on one name.
    int links = 0;
    while (!rest.empty()) {
        const fs::path part = rest.back();
        rest.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            walked = walked.parent_path();
            continue;
        }
        const fs::path next = walked / part;
        struct stat status = {};
        // Nothing there, or nothing to be seen: writing the file tells.
        if (::lstat(next.c_str(), &status) != 0) {
            if (links == 0)
                return name;
            fs::path unseen = next;
            for (auto later = rest.rbegin(); later != rest.rend(); ++later)
                unseen /= *later;
            return fromNativePath(unseen);
        }
        if (!S_ISLNK(status.st_mode)) {
            walked = next;
            continue;
        }
        if (++links > 40 || !mayFollowLink(next))
            return QString();
        const fs::path named = fs::read_symlink(next, error);
        if (error)
            return QString();
        if (named.is_absolute())
            walked = "/";
        walkNext(named);
    }
    // Only a regular file is replaced; a folder, a pipe, a device or a socket stays.
    struct stat status = {};
    if (::lstat(walked.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return QString();
    return links == 0 ? name : fromNativePath(walked);
}

bool writeTextFile(const QString& path, const QString& text)
{
    return writeFile(path, StringFunctions::toCp1252Bytes(text));
}

bool removeFile(const QString& path)
{
    return std::remove(toPlatformPath(path).c_str()) == 0;
}

void truncateToTail(const QString& path, qint64 limit, qint64 keep, bool mark)
{
    if (keep == 0 || keep > limit)
        keep = limit;
    const qint64 size = fileSize(path);
    if (size < limit || keep < 0)
        return;
    const std::string platformPath = toPlatformPath(path);
    std::ifstream input(platformPath, std::ios::in | std::ios::binary);
    if (!input)
        return;
    input.seekg(std::streamoff(size - keep));
    if (mark) {
        std::string skipped;
        std::getline(input, skipped);
    }
    const std::string temporaryPath = platformPath + ".tmp";
    // The copy is made afresh under the original's permissions: a stale copy, or a link that
    // someone put in its place, goes first, and the new file is created only where nothing is.
    std::remove(temporaryPath.c_str());
    struct stat original
    { };
    const mode_t mode = ::stat(platformPath.c_str(), &original) == 0 ? (original.st_mode & 0777) : 0600;
    const int descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        return;
    ::fchmod(descriptor, mode);
    bool complete = false;
    {
        // The buffer owns the descriptor and closes it.
        __gnu_cxx::stdio_filebuf<char> buffer(descriptor, std::ios::out | std::ios::binary);
        std::ostream output(&buffer);
        if (mark)
            output << "[...]" << '\n' << std::flush;
        if (input)
            copyStream(input, output);
        output.flush();
        complete = output.good() && !input.bad() && buffer.close() != nullptr;
    }
    input.close();
    // The shortened copy replaces the original in one step; a failure leaves the original.
    if (!complete || std::rename(temporaryPath.c_str(), platformPath.c_str()) != 0)
        std::remove(temporaryPath.c_str());
}

void copyStream(std::istream& input, std::ostream& output)
{
    char buffer[4096];
    while (input && !input.eof()) {
        input.read(buffer, sizeof buffer);
        const std::streamsize count = input.gcount();
        if (count <= 0)
            break;
        output.write(buffer, count);
    }
}

QString replaceInvalidChars(const QString& text, QChar replacement)
{
    QString result = text;
    result.replace(invalidCharacters(), QString(replacement));
    return result;
}

bool hasNoInvalidChars(const QString& text)
{
    return !text.contains(invalidCharacters());
}

QString sanitizeFileName(const QString& text)
{
    static const QRegularExpression characters(QStringLiteral("[/:*?\"<>\\\\|]"));
    QString result = text;
    result.replace(characters, QStringLiteral("_"));
    return result;
}

void registerPathAlias(const QString& path, const QString& alias)
{
    if (path.isEmpty() || alias.isEmpty())
        return;
    PathAliases& aliases = pathAliases();
    const QMutexLocker locker(&aliases.mutex);
    aliases.pairs.append({ path, alias });
}

QString applyPathAliases(const QString& text)
{
    PathAliases& aliases = pathAliases();
    const QMutexLocker locker(&aliases.mutex);
    QString result = text;
    for (const auto& [path, alias] : std::as_const(aliases.pairs)) {
        // Only the folder itself at the start, not a longer name that begins the same way.
        const bool atStart = result.startsWith(path)
            && (result.size() == path.size() || isSeparator(path.back()) || isSeparator(result.at(path.size())));
        if (atStart)
            result.replace(0, path.size(), alias);
    }
    return result;
}

} // namespace FileFunctions
