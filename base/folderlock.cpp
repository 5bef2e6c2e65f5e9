/*
 * Opens files and folders without following a link at the name, takes a non-waiting exclusive lock
 * on the descriptor, and can compare that descriptor with what the name shows now.
 */
#include "folderlock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FolderLock {

int openLocked(int parent, const char* name, int flags, bool usersOnly, mode_t mode)
{
    const int descriptor = ::openat(parent, name, flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0)
        return -1;
    struct stat status = {};
    if ((usersOnly && (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid()))
        || ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

bool isAt(int descriptor, int parent, const char* name)
{
    struct stat opened = {};
    struct stat named = {};
    // The open descriptor keeps its inode from being reused, so equal device and inode numbers
    // mean the same file.
    return ::fstat(descriptor, &opened) == 0 && ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace FolderLock
