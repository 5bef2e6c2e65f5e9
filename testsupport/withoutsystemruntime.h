#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// The system's runtime folders of the users ("/run/user/<uid>") hidden from the calling thread and
// every thread and process it starts from then on, so that a test decides whether the user has one:
// an empty folder is mounted over "/run/user" in a mount namespace of the test's own, which ends with
// the process and changes nothing on the machine. Root (as CI runs) may make such a namespace; an
// ordinary user makes one inside a user namespace of its own where the system allows that, the user's
// and group's ids mapped to themselves. Call it on the main thread before the test starts threads.
//
// Answers an empty text where "/run/user/<uid>" is out of the way (hidden, or no folder of the user's
// anyway); else what stood in the way, for the test to skip with.
namespace WithoutSystemRuntimeDetail {

inline bool writeAll(const char* path, const QByteArray& text)
{
    const int file = ::open(path, O_WRONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    const bool written = ::write(file, text.constData(), size_t(text.size())) == ssize_t(text.size());
    return ::close(file) == 0 && written;
}

// A mount namespace inside a user namespace, the ids mapped to themselves.
inline bool unshareAsOrdinaryUser()
{
    const QByteArray user = QByteArray::number(::geteuid());
    const QByteArray group = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return false;
    return writeAll("/proc/self/setgroups", "deny") && writeAll("/proc/self/uid_map", user + ' ' + user + " 1")
        && writeAll("/proc/self/gid_map", group + ' ' + group + " 1");
}

} // namespace WithoutSystemRuntimeDetail

inline QString hideSystemRuntimeFolders()
{
    using namespace WithoutSystemRuntimeDetail;
    struct stat status
    { };
    if (::stat("/run/user", &status) != 0)
        return QString();
    const bool unshared = ::unshare(CLONE_NEWNS) == 0 || unshareAsOrdinaryUser();
    // Nothing of the test's mounts reaches the machine's namespace.
    if (unshared && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", "/run/user", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0755,size=64k") == 0)
        return QString();
    const int error = errno;
    const QByteArray own = "/run/user/" + QByteArray::number(::geteuid());
    if (::lstat(own.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return QString();
    return QStringLiteral("/run/user cannot be hidden: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}
