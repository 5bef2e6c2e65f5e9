#include "privatefolder.h"

#include <QFile>
#include <QList>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace PrivateFolder {

namespace {

// A descriptor that is closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int descriptor = -1)
        : m_descriptor(descriptor)
    { }
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_descriptor; }
    int release() { return std::exchange(m_descriptor, -1); }
    void reset(int descriptor = -1)
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
        m_descriptor = descriptor;
    }

private:
    int m_descriptor;
};

// What a folder is to the user, by the one rule below.
enum class Verdict
{
    Users,
    NotAFolder,
    OtherOwner,
    OthersMayWrite,
    OthersMayEnter
};

// A folder on the way to a private folder, or the private folder itself.
enum class Role
{
    Way,
    Own
};

// Where a folder was refused, and why; an empty folder where the way ended for another cause (a
// folder missing, a file on the way, an error of the system).
struct Refusal
{
    QByteArray folder;
    Verdict verdict = Verdict::Users;
};

// The user's account: its name and main group; nothing where the user has no entry.
struct Account
{
    QByteArray name;
    gid_t group = gid_t(-1);
    bool found = false;
};

Account ownAccount()
{
    passwd entry {};
    passwd* found = nullptr;
    QByteArray buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) != 0 || !found)
        return {};
    return { QByteArray(found->pw_name), found->pw_gid, true };
}

// Whether the account of the name is the user (one user may have entries of several names).
bool isUser(const char* name)
{
    passwd entry {};
    passwd* found = nullptr;
    QByteArray buffer(16384, '\0');
    return ::getpwnam_r(name, &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_uid == ::geteuid();
}

// Whether the group has the user in it and no other account: the user belongs to it (its main group,
// listed as a member, or a group this process runs with), and no other account does, neither as a
// member the group database lists nor as an account whose main group it is. So a group of the user's
// own, as Debian gives every account with a umask of 002, lets nobody else write; a group nobody is
// in (those of programs that run with a group of their own) is no group of the user's.
bool isGroupOfTheUserAlone(gid_t gid)
{
    // The account database is gone through entry by entry, and that position is the process's.
    static std::mutex reading;
    const std::lock_guard lock(reading);
    const uid_t user = ::geteuid();
    const Account account = ownAccount();
    bool belongs = ::getegid() == gid || (account.found && account.group == gid);
    if (!belongs) {
        const int count = ::getgroups(0, nullptr);
        std::vector<gid_t> groups(size_t(qMax(count, 0)));
        if (count > 0 && ::getgroups(count, groups.data()) == count)
            belongs = std::find(groups.begin(), groups.end(), gid) != groups.end();
    }

    group groupEntry {};
    group* found = nullptr;
    QByteArray buffer(16384, '\0');
    int error = 0;
    while ((error = ::getgrgid_r(gid, &groupEntry, buffer.data(), size_t(buffer.size()), &found)) == ERANGE
        && buffer.size() < (16 << 20))
        buffer.resize(buffer.size() * 2);
    if (error != 0)
        return false;
    if (found) {
        for (char** member = found->gr_mem; member && *member; ++member) {
            if (!isUser(*member))
                return false;
            belongs = true;
        }
    }

    passwd entry {};
    passwd* next = nullptr;
    QByteArray entryBuffer(16384, '\0');
    bool others = false;
    ::setpwent();
    while (::getpwent_r(&entry, entryBuffer.data(), size_t(entryBuffer.size()), &next) == 0 && next) {
        if (next->pw_gid != gid)
            continue;
        if (next->pw_uid != user) {
            others = true;
            break;
        }
        belongs = true;
    }
    ::endpwent();
    return belongs && !others;
}

// The one rule by which a folder is the user's: a folder (no link) owned by the user, or by the
// system where it lies on the way to one, that no other account can write: not others, nor a group
// with another account in it. On the way, a folder others may write is harmless where the sticky bit
// lets each remove only their own. The user's own folder keeps every other account out: none may
// enter, read or write it.
Verdict judge(const struct stat& status, Role role)
{
    if (!S_ISDIR(status.st_mode))
        return Verdict::NotAFolder;
    if (status.st_uid != ::geteuid() && (role == Role::Own || status.st_uid != 0))
        return Verdict::OtherOwner;
    if (role == Role::Own) {
        if ((status.st_mode & S_IRWXO) != 0
            || ((status.st_mode & S_IRWXG) != 0 && !isGroupOfTheUserAlone(status.st_gid)))
            return Verdict::OthersMayEnter;
        return Verdict::Users;
    }
    if ((status.st_mode & S_ISVTX) != 0)
        return Verdict::Users;
    if ((status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && !isGroupOfTheUserAlone(status.st_gid)))
        return Verdict::OthersMayWrite;
    return Verdict::Users;
}

// Opens the folder at the absolute path (O_PATH), judging every folder from the root down as a folder
// on the way to a private one: a link on the way is followed only where it is the user's or the
// system's (it lies in a folder that passed, so nobody else can change it), and the folders on its
// target's way are judged as well. Where asked, a missing folder is made (mode 0700) in the folder
// that passed above it, never through a name another account may change. -1 where a folder does not
// pass (refusal says which and why) or the way ends otherwise.
int openWay(const QByteArray& path, bool make, Refusal& refusal)
{
    if (path.isEmpty() || path.front() != '/')
        return -1;
    // What is left to walk, the next name last.
    QList<QByteArray> names = path.split('/');
    std::reverse(names.begin(), names.end());
    Descriptor folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    QByteArray shown;
    struct stat status
    { };
    if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
        return -1;
    if (const Verdict verdict = judge(status, Role::Way); verdict != Verdict::Users) {
        refusal = { "/", verdict };
        return -1;
    }
    int links = 0;
    while (!names.isEmpty()) {
        const QByteArray name = names.takeLast();
        if (name.isEmpty() || name == ".")
            continue;
        const QByteArray here
            = name == ".." ? shown.left(qMax<qsizetype>(shown.lastIndexOf('/'), 0)) : shown + '/' + name;
        Descriptor next(::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0 && errno == ENOENT && make) {
            if (::mkdirat(folder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
                return -1;
            next.reset(::openat(folder.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        }
        if (next.get() < 0 || ::fstat(next.get(), &status) != 0)
            return -1;
        if (S_ISLNK(status.st_mode)) {
            if (status.st_uid != ::geteuid() && status.st_uid != 0) {
                refusal = { here, Verdict::OtherOwner };
                return -1;
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t length = ::readlinkat(next.get(), "", target.data(), size_t(target.size()));
            if (length <= 0 || length >= target.size() || ++links > 40)
                return -1;
            target.truncate(length);
            QList<QByteArray> more = target.split('/');
            std::reverse(more.begin(), more.end());
            names += more;
            if (target.front() == '/') {
                folder.reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                shown.clear();
                if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0)
                    return -1;
                if (const Verdict verdict = judge(status, Role::Way); verdict != Verdict::Users) {
                    refusal = { "/", verdict };
                    return -1;
                }
            }
            continue;
        }
        if (const Verdict verdict = judge(status, Role::Way); verdict != Verdict::Users) {
            if (verdict != Verdict::NotAFolder)
                refusal = { here, verdict };
            return -1;
        }
        folder.reset(next.release());
        shown = here;
    }
    return folder.release();
}

// What the user is told of a folder that is not the user's alone: the folder, why nothing is put
// there, and what to do.
QString refusalText(const Refusal& refusal)
{
    const QString folder = QFile::decodeName(refusal.folder);
    switch (refusal.verdict) {
    case Verdict::OtherOwner:
        return QStringLiteral("Der Ordner \"%1\" gehört nicht Ihnen, sondern einem anderen Benutzerkonto, das ihn "
                              "ändern kann. Darin legen die Programme nichts ab. Wählen Sie einen Ordner, der Ihnen "
                              "gehört, oder bitten Sie den Verwalter des Rechners, Ihnen diesen zu übergeben.")
            .arg(folder);
    case Verdict::OthersMayWrite:
        return QStringLiteral("In den Ordner \"%1\" dürfen auch andere Benutzerkonten schreiben. Darin legen die "
                              "Programme nichts ab. Nehmen Sie den anderen das Schreibrecht (zum Beispiel mit "
                              "\"chmod go-w\") oder wählen Sie einen Ordner, den nur Sie ändern dürfen.")
            .arg(folder);
    case Verdict::OthersMayEnter:
        return QStringLiteral("Den Ordner \"%1\" dürfen auch andere Benutzerkonten öffnen. Die Programme verwenden "
                              "ihn nicht und ändern ihn nicht, denn was ein anderer darin abgelegt hat, bliebe darin. "
                              "Löschen Sie den Ordner, wenn Sie nichts darin brauchen; er wird dann neu und nur für "
                              "Sie angelegt.")
            .arg(folder);
    case Verdict::NotAFolder:
        return QStringLiteral("An der Stelle des Ordners \"%1\" steht eine Verknüpfung oder eine Datei. Die Programme "
                              "legen dort nichts ab. Entfernen Sie sie; der Ordner wird dann neu und nur für Sie "
                              "angelegt.")
            .arg(folder);
    case Verdict::Users:
        break;
    }
    return QString();
}

// Tells a refusal once in the process's lifetime on its error output (programs ask for their folders
// again and again), and gives the text to the caller that asks for it.
void tell(const Refusal& refusal, QString* told)
{
    const QString text = refusalText(refusal);
    if (told)
        *told = text;
    if (text.isEmpty())
        return;
    static std::mutex guard;
    static QSet<QByteArray> toldFolders;
    {
        const std::lock_guard lock(guard);
        if (toldFolders.contains(refusal.folder))
            return;
        toldFolders.insert(refusal.folder);
    }
    qWarning("%s", qPrintable(text));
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

bool makePath(const QByteArray& path, QString* refusal)
{
    Refusal found;
    const Descriptor folder(openWay(path, true, found));
    if (folder.get() >= 0) {
        if (refusal)
            refusal->clear();
        return true;
    }
    tell(found, refusal);
    return false;
}

QByteArray ownFolderIn(const QByteArray& parent, const QByteArray& name, QString* refusal)
{
    Refusal found;
    const Descriptor way(openWay(parent, false, found));
    if (way.get() < 0 || name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        tell(found, refusal);
        return QByteArray();
    }
    const QByteArray folder = parent + '/' + name;
    if (::mkdirat(way.get(), name.constData(), 0700) != 0 && errno != EEXIST)
        return QByteArray();
    // Never through a link at the name: that is refused as it is, as is a folder open to others.
    const Descriptor own(::openat(way.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    { };
    if (own.get() < 0 || ::fstat(own.get(), &status) != 0)
        return QByteArray();
    if (const Verdict verdict = judge(status, Role::Own); verdict != Verdict::Users) {
        tell({ folder, verdict }, refusal);
        return QByteArray();
    }
    if (refusal)
        refusal->clear();
    return folder;
}

QByteArray systemRuntimeFolder()
{
    return "/run/user/" + QByteArray::number(::geteuid());
}

bool isPrivate(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty() || name == "." || name == "..")
        return false;
    Refusal found;
    const Descriptor way(openWay(slash == 0 ? QByteArray("/") : path.left(slash), false, found));
    if (way.get() < 0)
        return false;
    struct stat status
    { };
    return ::fstatat(way.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
        && judge(status, Role::Own) == Verdict::Users;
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
