#pragma once

#include <QByteArray>
#include <QString>

// Where the programs of the system keep what only the user's own processes may reach: the keys and the
// lock of the shared-memory blocks, the hub's single-instance lock and socket, the inter-process
// library's registrations and sockets. Each program has a folder of its own (folder()) in the user's
// runtime folder (runtimeFolder()), and every program finds it by the same rule, so that programs
// started in the same environment find each other.
//
// Never Qt's runtime location: without $XDG_RUNTIME_DIR, Qt names a folder in the shared temporary
// folder ("runtime-<user>"), which another user can make first and so leave the user with none.
namespace PrivateFolder {

// The runtime folder the system keeps for the user: "/run/user/<uid>".
QByteArray systemRuntimeFolder();

// Whether the path is a folder (not a link) of this user that nobody else may enter. A folder of the
// user's that others may enter is refused, never closed: what another user put into it while it was
// open would still be there.
bool isPrivate(const QByteArray& path);

// The user's runtime folder: $XDG_RUNTIME_DIR where it is set (an absolute path); else the system's
// runtime folder of the user (systemRuntime, "/run/user/<uid>" but in tests) where it isPrivate; else
// "finora-run-<host name>" in the user's state folder ($XDG_STATE_HOME, else ~/.local/state), made
// if missing and private, named after the machine because a home may be shared by machines whose
// programs must not take each other's locks. Empty when there is none.
QByteArray runtimeFolder(const QByteArray& systemRuntime = systemRuntimeFolder());

// A program's folder of the given name in runtimeFolder(), made if it is missing (mode 0700); empty
// unless it isPrivate and its parent keeps others from replacing it (owned by the user or the system,
// and open to others for writing only where the sticky bit lets each remove only their own).
QString folder(const QByteArray& name, const QByteArray& systemRuntime = systemRuntimeFolder());

// The machine's name as it may stand in a file name.
QByteArray hostName();

} // namespace PrivateFolder
