#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <thread>

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// Tests of what a user's files, links and folders let through, as they must hold where CI runs
// them: as root, whose powers over files would let everything through.

namespace OtherUserDetail {

// Switches the calling thread's capabilities in the list on or off in its effective set (the
// permitted set keeps them); false when the system refused.
inline bool setEffective(std::initializer_list<unsigned> capabilities, bool on)
{
    __user_cap_header_struct header {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    header.pid = 0;
    __user_cap_data_struct data[2] {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const unsigned capability : capabilities) {
        const quint32 bit = 1u << (capability % 32);
        if (on)
            data[capability / 32].effective |= bit;
        else
            data[capability / 32].effective &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace OtherUserDetail

// Root reads and writes every file whatever its mode. For as long as this lives, the calling thread
// opens files as an ordinary user does: root's power over file permissions (the capabilities that
// override read, write and search permission) leaves the thread's effective set, and comes back at
// the end. An ordinary user is left as is.
class OrdinaryFileAccess
{
public:
    OrdinaryFileAccess()
    {
        if (::geteuid() == 0)
            m_dropped = OtherUserDetail::setEffective({ CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }, false);
    }
    ~OrdinaryFileAccess()
    {
        if (m_dropped)
            OtherUserDetail::setEffective({ CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }, true);
    }
    OrdinaryFileAccess(const OrdinaryFileAccess&) = delete;
    OrdinaryFileAccess& operator=(const OrdinaryFileAccess&) = delete;

    // Whether the thread now meets file permissions as an ordinary user does.
    bool isOrdinary() const { return m_dropped || ::geteuid() != 0; }

private:
    bool m_dropped = false;
};

struct OtherUser
{
    uid_t uid;
    gid_t gid;
};

// An account id that no entry of the password database names, from the given one on.
inline uid_t unusedUserId(uid_t from)
{
    while (::getpwuid(from))
        ++from;
    return from;
}

// A group id that no entry of the group database names and that is no account's main group, from
// the given one on: a group nobody is in.
inline gid_t unusedGroupId(gid_t from)
{
    for (;; ++from) {
        bool used = ::getgrgid(from) != nullptr;
        ::setpwent();
        for (const passwd* entry = ::getpwent(); entry && !used; entry = ::getpwent())
            used = entry->pw_gid == from;
        ::endpwent();
        if (!used)
            return from;
    }
}

// The first folder from the path up to the root that other accounts cannot pass (no search right for
// others), as the path itself if it is missing; empty where every one lets them through. A test that
// runs a program as another account, or gives it a folder, skips where that account cannot reach it.
inline QByteArray folderOthersCannotPass(QByteArray path)
{
    for (;;) {
        struct stat status
        { };
        if (::stat(path.constData(), &status) != 0 || (status.st_mode & S_IXOTH) == 0)
            return path;
        if (path == "/")
            return QByteArray();
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(qMax<qsizetype>(slash, 1));
    }
}

// The user that links and folders of another user belong to.
inline OtherUser otherUser()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? OtherUser { nobody->pw_uid, nobody->pw_gid } : OtherUser { 65534, 65534 };
}

// Runs the work on a thread of its own that meets files as another user (otherUser()) who can
// reach the test's folders: what it makes belongs to that user, and it may write only where that
// user may (its file-system user and group are that user's; of root's powers over files it keeps
// only the one to look into folders). The calling thread stays as it is. False, nothing run,
// where the process cannot act as another user (an ordinary user).
inline bool asOtherUser(const std::function<void()>& work)
{
    if (::geteuid() != 0)
        return false;
    bool ran = false;
    std::thread other([&] {
        const OtherUser user = otherUser();
        // The file-system identity is the thread's own; leaving root drops root's powers over files.
        ::syscall(SYS_setfsgid, user.gid);
        ::syscall(SYS_setfsuid, user.uid);
        if (::syscall(SYS_setfsuid, -1) != long(user.uid)
            || !OtherUserDetail::setEffective({ CAP_DAC_OVERRIDE, CAP_FOWNER }, false)
            || !OtherUserDetail::setEffective({ CAP_DAC_READ_SEARCH }, true))
            return;
        work();
        ran = true;
    });
    other.join();
    return ran;
}

// What another user can do to a folder of the user's that lies in a folder of that user's: the folder
// (made, then given to otherUser(), mode 0755) with a link at the name, planted by that user, to the
// target. False where the process cannot act as another user.
inline bool plantLinkInOtherUsersFolder(const QByteArray& folder, const QByteArray& name, const QByteArray& target)
{
    if (::geteuid() != 0 || ::mkdir(folder.constData(), 0755) != 0
        || ::chown(folder.constData(), otherUser().uid, otherUser().gid) != 0)
        return false;
    bool planted = false;
    const QByteArray link = folder + '/' + name;
    return asOtherUser([&] { planted = ::symlink(target.constData(), link.constData()) == 0; }) && planted;
}
