#include "privatefolder.h"

#include <QFile>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

// Whether a folder keeps others from replacing what is in it: owned by this user or the system, and
// writable by others only where the sticky bit lets each remove only their own.
bool isSafeParent(const QByteArray& parent)
{
    struct stat status
    { };
    if (::stat(parent.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    if (status.st_uid != ::geteuid() && status.st_uid != 0)
        return false;
    return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (status.st_mode & S_ISVTX) != 0;
}

// The user's folder of state data ($XDG_STATE_HOME, else .local/state in the home of the user's
// entry), made with the folders missing on its way; empty when there is none.
QByteArray stateFolder()
{
    QByteArray state = qgetenv("XDG_STATE_HOME");
    if (state.isEmpty() || state.front() != '/') {
        QByteArray home;
        passwd entry {};
        passwd* found = nullptr;
        QByteArray buffer(16384, '\0');
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
            && entry.pw_dir)
            home = entry.pw_dir;
        // The home itself is the system's to make, not ours.
        struct stat status
        { };
        if (home.isEmpty() || home.front() != '/' || ::stat(home.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
            return QByteArray();
        state = home + "/.local/state";
    }
    return makePath(state) ? state : QByteArray();
}

// Names every failure to name a socket once in the process's lifetime, as it repeats with each socket.
void warnOnceAboutSocketName(const QString& path)
{
    static std::atomic_bool warned { false };
    if (warned.exchange(true))
        return;
    qWarning("Die Verbindung zwischen den Programmen ist nicht möglich: der Pfad %s ist zu lang für einen "
             "lokalen Socket, und das System zeigt unter /proc keine Dateideskriptoren.",
        qPrintable(path));
}

} // namespace

bool makePath(const QByteArray& path)
{
    if (path.isEmpty() || path.front() != '/')
        return false;
    for (qsizetype end = path.indexOf('/', 1);; end = path.indexOf('/', end + 1)) {
        const QByteArray step = end < 0 ? path : path.left(end);
        // Runs of separators and a separator at the end add no folder.
        if (!step.endsWith('/') && ::mkdir(step.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (end < 0)
            break;
    }
    struct stat status
    { };
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

QByteArray ownFolderIn(const QByteArray& parent, const QByteArray& name)
{
    if (parent.isEmpty() || !isSafeParent(parent))
        return QByteArray();
    const QByteArray folder = parent + '/' + name;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    return isPrivate(folder) ? folder : QByteArray();
}

QByteArray systemRuntimeFolder()
{
    return "/run/user/" + QByteArray::number(::geteuid());
}

bool isPrivate(const QByteArray& path)
{
    struct stat status
    { };
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

QByteArray runtimeFolder(const QByteArray& systemRuntime)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.front() == '/')
        return runtime;
    // Without it (su, sudo -i, cron, some remote sessions): the runtime folder the system keeps for the
    // user, which a desktop session of the user names, so that programs started either way find each
    // other; else a folder under the user's home, named after the machine. Never the shared temporary
    // folder, where another user could make the folder first and leave the user without one for good.
    if (isPrivate(systemRuntime))
        return systemRuntime;
    return ownFolderIn(stateFolder(), "finora-run-" + hostName());
}

QString folder(const QByteArray& name, const QByteArray& systemRuntime)
{
    return QFile::decodeName(ownFolderIn(runtimeFolder(systemRuntime), name));
}

QByteArray hostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0')
        return "localhost";
    QByteArray text(name);
    for (char& character : text) {
        if (!std::isalnum(static_cast<unsigned char>(character)) && character != '.' && character != '-')
            character = '_';
    }
    return text;
}

bool peerIsUser(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return false;
    struct ucred credentials
    { };
    socklen_t size = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

SocketName::SocketName(const QString& folder, const QString& fileName)
    : m_filePath(folder + QLatin1Char('/') + fileName)
{
    constexpr qsizetype room = qsizetype(sizeof(sockaddr_un::sun_path));
    if (folder.isEmpty() || fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return;
    if (QFile::encodeName(m_filePath).size() < room) {
        m_path = m_filePath;
        return;
    }
    m_folder = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        return;
    const QString throughDescriptor = QStringLiteral("/proc/self/fd/%1").arg(m_folder);
    // Only where the descriptor's entry leads to this very folder.
    struct stat opened
    { };
    struct stat shown
    { };
    const QString named = throughDescriptor + QLatin1Char('/') + fileName;
    if (::fstat(m_folder, &opened) != 0 || ::stat(QFile::encodeName(throughDescriptor).constData(), &shown) != 0
        || opened.st_dev != shown.st_dev || opened.st_ino != shown.st_ino || QFile::encodeName(named).size() >= room) {
        ::close(m_folder);
        m_folder = -1;
        warnOnceAboutSocketName(m_filePath);
        return;
    }
    m_path = named;
}

SocketName::~SocketName()
{
    if (m_folder >= 0)
        ::close(m_folder);
}

QByteArray SocketName::encodedPath() const
{
    return QFile::encodeName(m_path);
}

namespace {

// Removes what a process of the user's left at a socket's name when it ended: a socket of the user's
// own, never a link (nor where it leads), a file or another user's socket.
bool removeLeftSocket(const QByteArray& name)
{
    struct stat status
    { };
    return ::lstat(name.constData(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid()
        && ::unlink(name.constData()) == 0;
}

} // namespace

int SocketName::listen(int backlog, bool nonBlocking) const
{
    // The name's length was checked where it was made.
    const QByteArray name = encodedPath();
    if (name.isEmpty()) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const auto* named = reinterpret_cast<const sockaddr*>(&address);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    if (listener < 0)
        return -1;
    bool bound = ::bind(listener, named, sizeof address) == 0;
    if (!bound && errno == EADDRINUSE && removeLeftSocket(name))
        bound = ::bind(listener, named, sizeof address) == 0;
    // In a folder only the user may enter, and itself for the user alone.
    if (!bound || ::chmod(name.constData(), S_IRWXU) != 0 || ::listen(listener, backlog) != 0) {
        const int error = errno;
        ::close(listener);
        if (bound)
            ::unlink(name.constData());
        errno = error;
        return -1;
    }
    return listener;
}

} // namespace PrivateFolder
