#include "privatefolder.h"

#include <QFile>

#include <cctype>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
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

// The folder of the given name in the parent, made if it is missing, when it isPrivate inside a parent
// that keeps others from replacing it; empty otherwise.
QByteArray ownFolderIn(const QByteArray& parent, const QByteArray& name)
{
    if (parent.isEmpty() || !isSafeParent(parent))
        return QByteArray();
    const QByteArray folder = parent + '/' + name;
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    return isPrivate(folder) ? folder : QByteArray();
}

// The user's folder of state data ($XDG_STATE_HOME, else .local/state in the home of the user's
// entry), made if it is missing; empty when there is none.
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
        if (home.isEmpty() || home.front() != '/')
            return QByteArray();
        // Made for the user alone, as the rules of the user's folders ask.
        ::mkdir((home + "/.local").constData(), 0700);
        state = home + "/.local/state";
    }
    if (::mkdir(state.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    return state;
}

} // namespace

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

} // namespace PrivateFolder
