/*
 * Carries out the platform operations with POSIX calls, the /proc file system and Qt. Text is
 * decoded from code page 1252 on the way in and encoded again on the way out, so file system calls
 * see UTF-8 names. The opening operations first check their target and then meet in
 * startThroughHandler, where an installed handler replaces the real start; message boxes and key
 * states ask for a handler in the same way and have a fallback without one. Ini access is
 * delegated to PrivateProfileFile objects created for a single call, with limits applied
 * afterwards that imitate Windows buffers.
 */
#include "crossplatformapilinux.h"

#include "capplicationinfo.h"
#include "crossplatformapi.h"
#include "privateprofilefile.h"
#include "stringfunctions.h"
#include "webaddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>

#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <thread>
#include <unistd.h>

namespace {

// The first size that is refused: a value of 65534 bytes is returned, one of 65535 bytes gives an
// empty string.
constexpr size_t profileValueLimit = 65535;
constexpr size_t profileSectionBufferSize = 32768;
// Upper bound for waitForProcessExit, which blocks its calling thread for as long as it waits.
constexpr int processWaitMilliseconds = 60000;

QString decoded(const char* text)
{
    return StringFunctions::fromCp1252(text);
}

QString decoded(const std::string& text)
{
    return StringFunctions::fromCp1252(text);
}

// The list a Windows section buffer of 32768 bytes can hold: NUL-terminated entries and a final
// NUL; an entry that does not fit whole is cut.
std::vector<std::string> cutToSectionBuffer(const std::vector<std::string>& entries)
{
    std::vector<std::string> result;
    size_t used = 0;
    // Two bytes stay reserved for the NUL of the last entry and the NUL that ends the list. A
    // single entry of 40000 bytes is therefore cut to 32766.
    const size_t capacity = profileSectionBufferSize - 2;
    for (const std::string& entry : entries) {
        // In a NUL-separated list an empty entry is the end mark, so nothing after it could be
        // read.
        if (entry.empty())
            break;
        // After an entry of exactly 32766 bytes, used is 32767 and already above capacity. The
        // inner test then keeps the unsigned subtraction from wrapping around.
        if (used + entry.size() > capacity) {
            if (used < capacity)
                result.push_back(entry.substr(0, capacity - used));
            break;
        }
        result.push_back(entry);
        used += entry.size() + 1;
    }
    return result;
}

// Windows name patterns: "*" and "?" are the wildcards, letters match without regard to case,
// and "*.*" (or "*") matches every name, also one without a dot.
bool matchesPattern(const QString& name, const QString& pattern)
{
    // These patterns need a case of their own, because the translation below takes a dot literally
    // and "*.*" would then miss a name such as "README".
    if (pattern.isEmpty() || pattern == QLatin1String("*") || pattern == QLatin1String("*.*"))
        return true;
    QString expression;
    // Translates one character at a time, so that only the two wildcards keep a special meaning:
    // "a?.ini" becomes "a.\.ini".
    for (const QChar character : pattern) {
        if (character == QLatin1Char('*'))
            expression += QLatin1String(".*");
        else if (character == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(character));
    }
    // Anchored, because the pattern must cover the whole name: "*.ini" does not match "a.ini.bak".
    // The dot option lets wildcards also match a line break, which Linux permits in file names.
    const QRegularExpression regularExpression(QRegularExpression::anchoredPattern(expression),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return regularExpression.match(name).hasMatch();
}

// A zombie counts as ended: it has finished running, yet its process id stays valid until the
// parent collects it, so kill() alone would report it as alive.
bool processHasEnded(pid_t processId)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(processId));
    // Without a readable status file, signal 0 tests for existence and sends nothing. Only ESRCH
    // proves that the process is gone; EPERM means that it exists under another user.
    if (!status.open(QIODevice::ReadOnly))
        return ::kill(processId, 0) != 0 && errno == ESRCH;
    const QByteArray line = status.readAll();
    // "pid (name) state ...": the name may hold blanks and brackets, the state follows the last ")".
    const qsizetype closing = line.lastIndexOf(')');
    // In "12 (a) b) Z 1" the last bracket is followed by a blank and then the state, hence the
    // offset of 2. A line too short for that counts as still running, so the caller goes on
    // polling.
    if (closing < 0 || closing + 2 >= line.size())
        return false;
    const char state = line.at(closing + 2);
    return state == 'Z' || state == 'X';
}

// The single exit for all starts. ShellExecute runs the target itself with its arguments and
// folder; the other kinds pass only the target to xdg-open. True from startDetached means that the
// process was launched, not that xdg-open found a program for the document.
bool startThroughHandler(const CrossPlatformApi::StartRequest& request)
{
    if (const CrossPlatformApi::StartHandler handler = CrossPlatformApi::currentStartHandler())
        return handler(request);
    if (request.kind == CrossPlatformApi::StartRequest::ShellExecute)
        return QProcess::startDetached(request.target, request.arguments, request.workingDirectory);
    return QProcess::startDetached(QStringLiteral("xdg-open"), { request.target });
}

// A local file or folder that may be handed to the desktop's opener: it exists and is no
// program (an executable file or a desktop launcher).
bool isOpenableLocalPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // Must come before the test for executability: folders normally carry the execute bit, which
    // for them means permission to enter, and would be refused as programs.
    if (info.isDir())
        return true;
    if (info.isExecutable())
        return false;
    // A launcher describes a command to run and needs no execute bit for that, so it is recognised
    // by its suffix.
    return !info.fileName().endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

} // namespace

const char* CrossPlatformApiLinux::commonApplicationDataVariable()
{
    return "FINORA_COMMON_APPDATA";
}

std::string CrossPlatformApiLinux::platformName()
{
    return "Linux";
}

// Returns 0 for a null path, a missing file, a folder or device, and an empty file alike, so 0
// says nothing about existence.
uint32_t CrossPlatformApiLinux::fileSize(const char* path)
{
    if (!path)
        return 0;
    struct stat status
    { };
    if (::stat(toNativePath(path).c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    return uint32_t(status.st_size);
}

int CrossPlatformApiLinux::localTime(std::tm* result, int64_t time)
{
    if (!result)
        return EINVAL;
    // POSIX does not require localtime_r to read the TZ setting, so tzset has to run before it.
    // The initialiser of a static local runs exactly once, even when several threads arrive
    // together.
    static const bool zoneLoaded = [] {
        ::tzset();
        return true;
    }();
    Q_UNUSED(zoneLoaded);
    const time_t value = time_t(time);
    if (!::localtime_r(&value, result))
        return errno ? errno : EINVAL;
    return 0;
}

uint32_t CrossPlatformApiLinux::rotateLeft(uint32_t value, unsigned int count)
{
    // Reduced before the cast, since std::rotl takes an int and a huge count would turn negative.
    // A count of 33 rotates by 1: 0x80000001 becomes 0x00000003.
    return std::rotl(value, int(count % 32));
}

bool CrossPlatformApiLinux::deleteFile(const std::string& path)
{
    // unlink removes a symbolic link itself rather than its target and fails on a folder, which is
    // what removeDirectory is for.
    return ::unlink(toNativePath(path).c_str()) == 0;
}

bool CrossPlatformApiLinux::removeDirectory(const std::string& path)
{
    // rmdir fails on a folder that still has entries, so the caller must empty it first.
    return ::rmdir(toNativePath(path).c_str()) == 0;
}

void CrossPlatformApiLinux::debugOutput(const char* text)
{
    if (!text)
        return;
    // toNativePath serves here as a plain conversion to UTF-8. No line break is added, so the text
    // has to bring its own.
    const std::string line = toNativePath(text);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

std::string CrossPlatformApiLinux::getProfileString(
    const char* section, const char* key, const char* defaultValue, const char* file)
{
    // The default goes in first and therefore stands when section, key or file is null. It is
    // subject to the size limit below like a stored value.
    std::string result = defaultValue ? defaultValue : "";
    if (section && key && file) {
        const PrivateProfileFile profile(decoded(file));
        profile.value(section, key, result);
    }
    // Windows reads into buffers of up to 65536 bytes and gives up on a value that fills the last one.
    if (result.size() >= profileValueLimit)
        return {};
    return result;
}

int CrossPlatformApiLinux::writeProfileString(const char* section, const char* key, const char* value, const char* file)
{
    // Only section and file are required; key and value are passed on as they come, null included.
    if (!section || !file)
        return 0;
    PrivateProfileFile profile(decoded(file));
    return profile.write(section, key, value) ? 1 : 0;
}

std::vector<std::string> CrossPlatformApiLinux::profileSectionNames(const char* file)
{
    if (!file)
        return {};
    return cutToSectionBuffer(PrivateProfileFile(decoded(file)).sectionNames());
}

std::vector<std::string> CrossPlatformApiLinux::profileSection(const char* section, const char* file)
{
    if (!section || !file)
        return {};
    std::vector<std::string> entries;
    PrivateProfileFile(decoded(file)).section(section, entries);
    return cutToSectionBuffer(entries);
}

std::vector<std::string> CrossPlatformApiLinux::listFiles(const std::string& directory, const std::string& pattern)
{
    const QDir folder(decoded(directory));
    // An empty name is refused explicitly, because QDir takes it for the current directory and
    // would list that instead.
    if (directory.empty() || !folder.exists())
        return {};
    const QString namePattern = decoded(pattern);
    // Reads the entire folder, with subfolders and hidden entries, and leaves the selection to
    // matchesPattern. The result holds bare names without the directory, in no defined order.
    const QStringList names
        = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::vector<std::string> result;
    for (const QString& name : names) {
        if (matchesPattern(name, namePattern))
            result.push_back(StringFunctions::toCp1252(name));
    }
    return result;
}

int CrossPlatformApiLinux::mulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    // Widened first, since the product of two ints can exceed an int but always fits 64 bits.
    const int64_t product = int64_t(number) * int64_t(numerator);
    // Division truncates towards zero, so the remainder decides about one more step. For 5 * 1 / 2
    // the quotient is 2 and the remainder 1; twice 1 reaches 2 and the result is 3. The direction
    // comes from the operands because a quotient of 0 has no sign: -1 * 1 / 2 gives -1.
    int64_t quotient = product / denominator;
    const int64_t remainder = product % denominator;
    // Rounded to the nearest integer, halves away from zero.
    if (remainder != 0
        && 2 * (remainder < 0 ? -remainder : remainder)
            >= (denominator < 0 ? -int64_t(denominator) : int64_t(denominator)))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    if (quotient > INT_MAX || quotient < INT_MIN)
        return -1;
    return int(quotient);
}

bool CrossPlatformApiLinux::isAppStoreEdition()
{
    return false;
}

bool CrossPlatformApiLinux::reservedFalse()
{
    return false;
}

std::string CrossPlatformApiLinux::toNativePath(const std::string& path)
{
    // Changes the encoding only; backslashes and drive letters are not translated into a Linux
    // path.
    return decoded(path).toStdString();
}

std::string CrossPlatformApiLinux::fromNativePath(const std::string& path)
{
    return StringFunctions::toCp1252(QString::fromStdString(path));
}

bool CrossPlatformApiLinux::waitForProcessExit(int64_t processId)
{
    // kill() treats 0 and negative numbers as process groups, and a number above INT_MAX would not
    // survive the conversion to pid_t.
    if (processId <= 0 || processId > INT_MAX)
        return false;
    const auto process = pid_t(processId);
    // False also covers a process that has already ended and one this user may not signal. True is
    // returned only when the process existed at the start and its end was then seen.
    if (::kill(process, 0) != 0)
        return false;
    // The steady clock keeps the deadline right when the system time is changed during the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(processWaitMilliseconds);
    while (!processHasEnded(process)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool CrossPlatformApiLinux::isKeyDown(int virtualKey)
{
    // Without a handler there is no source for key states, and each key counts as released.
    if (const CrossPlatformApi::KeyStateHandler handler = CrossPlatformApi::currentKeyStateHandler())
        return handler(virtualKey);
    return false;
}

std::string CrossPlatformApiLinux::applicationDirectory()
{
    const std::string path = moduleFileName();
    const size_t separator = path.rfind('/');
    if (separator == std::string::npos)
        return {};
    // Keeps the separator, so a file name can be appended directly: "/opt/app/prog" gives
    // "/opt/app/".
    return path.substr(0, separator + 1);
}

std::string CrossPlatformApiLinux::moduleFileName()
{
    return StringFunctions::toCp1252(cApplicationInfo::instance().applicationFilePath());
}

std::string CrossPlatformApiLinux::systemDirectory(int type)
{
    QString path;
    switch (type) {
    case CrossPlatformApi::temporaryDirectory:
        // Returns at once and keeps its trailing slash, unlike the other folders, which lose
        // theirs at the end of the method.
        return StringFunctions::toCp1252(QDir::tempPath() + QLatin1Char('/'));
    case CrossPlatformApi::localApplicationData:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    case CrossPlatformApi::commonApplicationData: {
        // The program's own variable wins, then the first folder in XDG_DATA_DIRS. The built-in
        // default applies only while that variable is unset; if it is set but empty, path stays
        // empty and the check below takes over.
        path = qEnvironmentVariable(commonApplicationDataVariable());
        if (path.isEmpty()) {
            const QStringList systemFolders
                = qEnvironmentVariable("XDG_DATA_DIRS", QStringLiteral("/usr/local/share")).split(QLatin1Char(':'));
            path = systemFolders.value(0);
        }
        // Shared data needs an existing folder that this user can write to. Otherwise the per-user
        // folder is used; the recursion ends there, since that case does not call back.
        const QFileInfo folder(path);
        if (path.isEmpty() || !folder.isDir() || !folder.isWritable())
            return systemDirectory(CrossPlatformApi::localApplicationData);
        break;
    }
    case CrossPlatformApi::documentsDirectory:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CrossPlatformApi::profileDirectory:
        path = QDir::homePath();
        break;
    default:
        return {};
    }
    // The size test preserves the root folder: "/data//" becomes "/data", while "/" stays as it
    // is.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return StringFunctions::toCp1252(path);
}

std::string CrossPlatformApiLinux::systemDirectoryName(int type)
{
    switch (type) {
    case CrossPlatformApi::temporaryDirectory:
        return StringFunctions::toCp1252(QStringLiteral("Tempor\u00e4res Verzeichnis"));
    case CrossPlatformApi::localApplicationData:
        return StringFunctions::toCp1252(QStringLiteral("Lokale Anwendungsdaten"));
    case CrossPlatformApi::commonApplicationData:
        return StringFunctions::toCp1252(QStringLiteral("Gemeinsame Anwendungsdaten"));
    case CrossPlatformApi::documentsDirectory:
        return StringFunctions::toCp1252(QStringLiteral("Dokumente"));
    case CrossPlatformApi::profileDirectory:
        return StringFunctions::toCp1252(QStringLiteral("Pers\u00f6nlicher Ordner"));
    default:
        return {};
    }
}

bool CrossPlatformApiLinux::openFile(const char* path)
{
    const QString target = decoded(path);
    if (target.isEmpty() || !QFileInfo::exists(target))
        return false;
    // The absolute path begins with a slash, so the opener cannot mistake a file name starting
    // with "-" for an option.
    return startThroughHandler(
        { CrossPlatformApi::StartRequest::OpenFile, QFileInfo(target).absoluteFilePath(), {}, {} });
}

bool CrossPlatformApiLinux::openPath(const char* path)
{
    return openFile(path);
}

bool CrossPlatformApiLinux::openDocument(const char* pathOrAddress)
{
    const QString text = decoded(pathOrAddress).trimmed();
    if (text.isEmpty())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Web addresses go to the browser; a local document must exist and must not be a program.
    // Every other scheme, which could start something, is refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // The scheme alone is not enough: the address must also pass WebAddress, and the handler
        // gets the parsed URL written out again rather than the text as typed.
        if (!WebAddress::isWebAddress(url))
            return false;
        return startThroughHandler({ CrossPlatformApi::StartRequest::OpenDocument, url.toString(), {}, {} });
    }
    // A scheme of one letter is a drive letter: "C:/a.pdf" parses with the scheme "c" and is
    // checked as a local path. Longer ones such as "mailto" are refused.
    QString localPath = text;
    if (scheme == QLatin1String("file"))
        localPath = url.toLocalFile();
    else if (scheme.size() > 1)
        return false;
    if (!isOpenableLocalPath(localPath))
        return false;
    return startThroughHandler(
        { CrossPlatformApi::StartRequest::OpenDocument, QFileInfo(localPath).absoluteFilePath(), {}, {} });
}

bool CrossPlatformApiLinux::shellExecuteWithArgs(const char* file, const char* parameters, const char* directory)
{
    QString program = decoded(file);
    if (program.isEmpty())
        return false;
    // Splits at blanks and keeps quoted parts together, so -a "b c" yields two arguments. No shell
    // is involved, hence no wildcards or variables are expanded.
    const QStringList arguments = QProcess::splitCommand(decoded(parameters));
    QFileInfo info(program);
    // Only a bare name is searched for in PATH, and only if the current folder has no such entry.
    // A failed search gives an empty name, which the next check refuses.
    if (!info.exists() && !program.contains(QLatin1Char('/'))) {
        program = QStandardPaths::findExecutable(program);
        info = QFileInfo(program);
    }
    if (!info.exists())
        return false;
    // isFile is needed as well, because a folder with its execute bit set also counts as
    // executable.
    if (info.isFile() && info.isExecutable()) {
        return startThroughHandler(
            { CrossPlatformApi::StartRequest::ShellExecute, info.absoluteFilePath(), arguments, decoded(directory) });
    }
    // A document or folder opens with its default program; it takes no parameters.
    if (!arguments.isEmpty() || !isOpenableLocalPath(info.absoluteFilePath()))
        return false;
    return startThroughHandler({ CrossPlatformApi::StartRequest::OpenFile, info.absoluteFilePath(), {}, {} });
}

int CrossPlatformApiLinux::messageBox(const char* text, const char* caption, unsigned int style, QObject* owner)
{
    // Null becomes an empty string here, so the handler and the fallback below need no null
    // checks.
    const std::string messageText = text ? text : "";
    const std::string messageCaption = caption ? caption : "";
    if (const CrossPlatformApi::MessageBoxHandler handler = CrossPlatformApi::currentMessageBoxHandler())
        return handler(messageText, messageCaption, style, owner);
    const QString line = decoded(messageCaption) + QLatin1String(": ") + decoded(messageText) + QLatin1Char('\n');
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
    // Nobody can answer: the box counts as closed without confirming.
    return CrossPlatformApi::unansweredMessageBoxAnswer(style);
}

int CrossPlatformApiLinux::daylight()
{
    ::tzset();
    // Tells whether the zone has daylight saving rules at all, not whether it is in force now. The
    // "::" is required, since the member function hides the global variable of the same name.
    return ::daylight;
}

long CrossPlatformApiLinux::timezone()
{
    ::tzset();
    // Seconds west of UTC without daylight saving, so a zone one hour east of Greenwich gives
    // -3600.
    return ::timezone;
}

bool CrossPlatformApiLinux::isDebuggerPresent()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel writes the id of the tracing process here and 0 when there is none. The label
        // is 10 characters long, hence mid(10).
        if (line.startsWith("TracerPid:"))
            return line.mid(10).trimmed().toLongLong() != 0;
    }
    return false;
}

std::string CrossPlatformApiLinux::createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

int CrossPlatformApiLinux::driveType(const char* path)
{
    const std::string text = path ? path : "";
    // Applies to anything shorter than three characters, so "/" and "/a" are reported as unknown
    // as well.
    if (text.size() < 3)
        return CrossPlatformApi::driveUnknown;
    // Drive letters and relative paths name no root directory here.
    if (text.front() != '/')
        return CrossPlatformApi::driveNoRootDirectory;
    // The mount that holds the path, found through its nearest existing folder.
    QString existing = QDir::cleanPath(decoded(text));
    // Allows asking about a file that is yet to be created: "/mnt/x/new/a.txt" climbs to "/mnt/x"
    // if "new" is missing. The path is absolute, so the loop ends at the root at the latest.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    struct statfs system
    { };
    if (::statfs(existing.toUtf8().constData(), &system) != 0)
        return CrossPlatformApi::driveNoRootDirectory;
    // The type field is signed on common Linux systems. Where it has 32 bits, 0xFF534D42 would be
    // negative and match no label without the cast. A file system that is not listed counts as a
    // fixed drive.
    switch (static_cast<unsigned long>(system.f_type)) {
    case 0x9660: // ISO 9660
    case 0x15013346: // UDF
        return CrossPlatformApi::driveCdRom;
    case 0x6969: // NFS
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x517B: // SMB
        return CrossPlatformApi::driveRemote;
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
        return CrossPlatformApi::driveRamDisk;
    default:
        return CrossPlatformApi::driveFixed;
    }
}

bool CrossPlatformApiLinux::isICloudDrivePath(const char* path)
{
    if (!path)
        return false;
    // Compares the text only, with regard to case and without touching the disk. The folder name
    // needs a separator on both sides, so a path that ends in "iCloudDrive" does not match.
    return std::strstr(path, "\\iCloudDrive\\") || std::strstr(path, "/iCloudDrive/");
}

bool CrossPlatformApiLinux::reservedTrue()
{
    return true;
}

bool CrossPlatformApiLinux::isPathAccessible(const char* path)
{
    const QString target = decoded(path);
    // False is kept for a path that was found and whose rights deny access; an empty path or a
    // failing stat gives true.
    if (target.isEmpty())
        return true;
    const QByteArray native = QFile::encodeName(target);
    struct stat status = {};
    if (::stat(native.constData(), &status) != 0)
        return true;
    // On a folder the read right allows listing and the execute right allows entering; a file
    // needs only the read right.
    const int rights = S_ISDIR(status.st_mode) ? (R_OK | X_OK) : R_OK;
    return ::access(native.constData(), rights) == 0;
}
