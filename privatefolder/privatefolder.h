#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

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

// What makes a folder the user's, one rule for every folder of the user's the programs keep things in
// (the state folder and the runtime folder, the receipt manager's temporary folder, the credentials'
// folder), as systems the user trusts read it for the user's keys and the folders above them: a folder
// (no link) owned by the user, or by the system where it lies on the way to one, that no other account
// can write: not others, nor a group with another account in it (listed as a member, or an account
// whose main group it is), nor another user or such a group that the folder's access list (POSIX ACL)
// names; a group the user alone is in, as every account's own group with a umask of 002, lets nobody
// else write. Where the account or group database or a folder's access list cannot be read whole,
// another account may write (the refusal says what could not be read). On the way, a folder others
// may write is harmless where the sticky bit lets each remove only their own. Every folder from the
// user's folder up to the root is judged, the folders on the way of a link too, so that nobody else
// can replace the folder or a folder above it.
// One call reads the account database at most once and a group's entry at most once, however many
// folders it judges.
// A folder the rule refuses is told once in the process's lifetime on its error output, in German: the
// folder, why, and what to do; where the caller asks, that text is also given to it (empty where the
// folder could not be had for another cause: a file in the way, a folder missing, an error).

// Whether the path is the user's own folder (not a link) that no other account may enter, on a way the
// rule lets pass. A folder of the user's that others may enter is refused, never closed: what another
// user put into it while it was open would still be there.
bool isPrivate(const QByteArray& path);

// Makes the folder and every missing folder on its way to it, each with mode 0700, as the rules of the
// user's folders ask; true when the folder is there and it and every folder above it keep others from
// replacing it. Nothing is made in a folder the rule refuses, nor behind a link there. A relative path
// is refused.
bool makePath(const QByteArray& path, QString* refusal = nullptr);

// The folder of the given name in the parent, made if it is missing (mode 0700); empty unless it
// isPrivate and the parent keeps others from replacing it, the whole way up. A link at the name is
// refused, never followed.
QByteArray ownFolderIn(const QByteArray& parent, const QByteArray& name, QString* refusal = nullptr);

// The folder at the absolute path, made with every folder missing on its way (makePath of its parent,
// then ownFolderIn); empty where either is refused or cannot be had.
QByteArray makeOwnFolder(const QByteArray& path, QString* refusal = nullptr);

// The user's runtime folder: $XDG_RUNTIME_DIR where it is set (an absolute path); else the system's
// runtime folder of the user (systemRuntime, "/run/user/<uid>" but in tests) where it isPrivate; else
// "finora-run-<host name>" in the user's state folder ($XDG_STATE_HOME, else ~/.local/state, made with
// the folders missing on its way), made if missing and private, named after the machine because a home
// may be shared by machines whose programs must not take each other's locks. Empty when there is none.
QByteArray runtimeFolder(const QByteArray& systemRuntime = systemRuntimeFolder());

// A program's folder of the given name in runtimeFolder() (ownFolderIn); empty where there is none.
QString folder(const QByteArray& name, const QByteArray& systemRuntime = systemRuntimeFolder());

// The machine's name as it may stand in a file name.
QByteArray hostName();

// Whether the process at the other end of the connected local socket runs as this user: the one check
// that each end of a connection between the programs makes of the other (for a listening socket, the
// user it listened as; for a connecting one, the user it connected as).
bool peerIsUser(qintptr socketDescriptor);

// The name under which a local socket in a folder is bound or reached. A socket's address holds at
// most 107 bytes of path, and a long home or host name makes a private folder's path longer than that.
// Where the path fits, the name is the path; else the folder is opened and the socket named through
// this process's descriptor of it ("/proc/self/fd/<n>/<file>"), which stays short and names that very
// folder however long its path is, for as long as this object lives: keep it while the socket is bound,
// connected or removed through the name. Naming through the descriptor needs no working folder of
// the process, which another thread may change at any time.
class SocketName
{
public:
    SocketName(const QString& folder, const QString& fileName);
    ~SocketName();
    SocketName(const SocketName&) = delete;
    SocketName& operator=(const SocketName&) = delete;

    // Empty where the socket cannot be named: the folder cannot be opened, or the system shows no
    // descriptors under /proc.
    QString path() const { return m_path; }
    QByteArray encodedPath() const;
    // The socket's own path, as files are named.
    QString filePath() const { return m_filePath; }

    // A stream socket bound at the name, for the user alone (mode 0700), and listening; its descriptor
    // (close-on-exec, non-blocking where asked), or -1 with errno set. The name is the caller's own (a
    // lock it holds, its process id in the name): a socket found there was left by a process that has
    // ended, and gives way where it is the user's own socket; anything else at the name (a link, a
    // file, another user's socket) is left as it is, and nothing listens. Whoever connects is let in;
    // count only those that peerIsUser.
    int listen(int backlog, bool nonBlocking = false) const;

private:
    int m_folder = -1;
    QString m_path;
    QString m_filePath;
};

} // namespace PrivateFolder
