#pragma once

#include <sys/types.h>

// The lock that marks a folder as in use by a process that is alive: an flock held through a
// descriptor of the folder itself or of a file in it. The system lets go of it when the process ends,
// however it ends, so whoever takes it afterwards may remove what that process left; a process id
// would prove nothing (ids are reused). The descriptors are closed on exec: a program started meanwhile
// holds nothing. The run folders beside a user's output (outputfile.h) and the test sandbox's runtime
// folders are locked this way.
namespace FolderLock {

// Opens what is at the name in the parent (the descriptor of a folder, or AT_FDCWD) with the flags
// given, never through a link, and takes its lock when no one else holds it. Answers the descriptor
// that holds the lock; -1 when nothing could be opened at the name, or another descriptor holds the
// lock. With usersOnly also -1 when what is there is not the user's: looked at before the lock is
// taken, so that another user's folder or file is never in the way of the one it belongs to. The mode
// is that of a file the flags create.
int openLocked(int parent, const char* name, int flags, bool usersOnly = false, mode_t mode = 0600);

// Whether the locked descriptor is still what is at the name in the parent: another folder or a link
// put there meanwhile is not.
bool isAt(int descriptor, int parent, const char* name);

} // namespace FolderLock
