#include "privatefolder.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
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
    OthersMayEnter,
    // As the two above, through the users and groups the folder's access list names.
    ListedMayWrite,
    ListedMayEnter,
    // Whether another account may write (on the way) or enter (the private folder) cannot be told: the
    // account or group database, or the folder's access list, could not be read whole.
    AccountsUnread,
    ListUnread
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
    Role role = Role::Way;
};

// The buffer an entry of the account or group database is read into first, and the longest entry that
// is read; a longer one counts as unreadable.
constexpr qsizetype firstBuffer = 16384;
constexpr qsizetype longestEntry = qsizetype(16) << 20;

// Asks a reentrant reader of the account or group database (given a buffer and its size) with a
// buffer that grows while the entry does not fit (ERANGE), from firstBuffer on; the reader's answer,
// ERANGE where not even the longest entry fits.
template<typename Reader> int readGrowing(QByteArray& buffer, const Reader& read)
{
    if (buffer.size() < firstBuffer)
        buffer.resize(firstBuffer);
    int error = 0;
    while ((error = read(buffer.data(), size_t(buffer.size()))) == ERANGE && buffer.size() < longestEntry)
        buffer.resize(buffer.size() * 2);
    return error;
}

// The user's account: its main group and home; not found where the user has no entry, not read where
// the database answered an error.
struct Account
{
    gid_t group = gid_t(-1);
    QByteArray home;
    bool found = false;
    bool read = true;
};

Account ownAccount()
{
    passwd entry {};
    passwd* found = nullptr;
    QByteArray buffer;
    const int error = readGrowing(buffer,
        [&entry, &found](char* data, size_t size) { return ::getpwuid_r(::geteuid(), &entry, data, size, &found); });
    if (error != 0 || !found)
        return { gid_t(-1), QByteArray(), false, error == 0 };
    return { found->pw_gid, QByteArray(found->pw_dir ? found->pw_dir : ""), true, true };
}

// Whether the account of the name is the user (one user may have entries of several names); nothing
// where the database answered an error.
std::optional<bool> isUser(const char* name)
{
    passwd entry {};
    passwd* found = nullptr;
    QByteArray buffer;
    const int error = readGrowing(buffer,
        [name, &entry, &found](char* data, size_t size) { return ::getpwnam_r(name, &entry, data, size, &found); });
    if (error != 0)
        return std::nullopt;
    return found && found->pw_uid == ::geteuid();
}

// The main groups of every account, read in one walk through the account database: the user's
// entries' and the other accounts'. Not whole where the walk ended before the database did (an
// error, an entry too long to read): then any group may be another account's.
struct MainGroups
{
    QSet<gid_t> users;
    QSet<gid_t> others;
    bool whole = false;
};

MainGroups readMainGroups()
{
    // The account database is gone through entry by entry, and that position is the process's.
    static std::mutex reading;
    const std::lock_guard lock(reading);
    const uid_t user = ::geteuid();
    MainGroups groups;
    passwd entry {};
    passwd* next = nullptr;
    QByteArray buffer;
    int error = 0;
    const auto readNext = [&entry, &next](char* data, size_t size) { return ::getpwent_r(&entry, data, size, &next); };
    ::setpwent();
    // An entry that does not fit is read again into the grown buffer: the reader keeps its place.
    while ((error = readGrowing(buffer, readNext)) == 0 && next)
        (next->pw_uid == user ? groups.users : groups.others).insert(next->pw_gid);
    ::endpwent();
    groups.whole = error == ENOENT || (error == 0 && !next);
    return groups;
}

// Who is in a group besides the user, as far as the databases tell.
enum class Members
{
    TheUserAlone,
    Others,
    // The account or group database could not be read whole: another account may be in it.
    Unread
};

// What the account and group databases say of the groups that one question to the rule meets (every
// folder of a way, of one call): read where a folder first needs them and kept for the rest of the
// question, so that a way of several group-writable folders walks the account database once. Never
// kept beyond the question: an account may join a group at any time.
class Groups
{
public:
    // Whether the group has the user in it and no other account: the user belongs to it (its main
    // group, listed as a member, or a group this process runs with), and no other account does,
    // neither as a member the group database lists nor as an account whose main group it is. So a
    // group of the user's own, as Debian gives every account with a umask of 002, lets nobody else
    // write; a group nobody is in (those of programs that run with a group of their own) is no group
    // of the user's. Where a database cannot be read whole (and no other account is known to be in
    // the group), that is the answer: another account may be in it.
    Members membersOf(gid_t gid)
    {
        const auto known = m_answers.constFind(gid);
        if (known != m_answers.cend())
            return known.value();
        const Members members = readMembers(gid);
        m_answers.insert(gid, members);
        return members;
    }

private:
    Members readMembers(gid_t gid)
    {
        if (!m_account)
            m_account = ownAccount();
        bool belongs = ::getegid() == gid || (m_account->found && m_account->group == gid);
        if (!belongs) {
            const int count = ::getgroups(0, nullptr);
            std::vector<gid_t> groups(size_t(qMax(count, 0)));
            if (count > 0 && ::getgroups(count, groups.data()) == count)
                belongs = std::find(groups.begin(), groups.end(), gid) != groups.end();
        }

        group entry {};
        group* found = nullptr;
        QByteArray buffer;
        const auto read
            = [gid, &entry, &found](char* data, size_t size) { return ::getgrgid_r(gid, &entry, data, size, &found); };
        if (readGrowing(buffer, read) != 0)
            return Members::Unread;
        bool unread = false;
        if (found) {
            for (char** member = found->gr_mem; member && *member; ++member) {
                const std::optional<bool> user = isUser(*member);
                if (user == false)
                    return Members::Others;
                unread = unread || !user;
                belongs = true;
            }
        }

        if (!m_mainGroups)
            m_mainGroups = readMainGroups();
        if (m_mainGroups->others.contains(gid))
            return Members::Others;
        // The C library tells a walk through a file it could not read (its source answers "try again")
        // as the database's end: a walk that never met the user's own entry was not whole.
        if (unread || !m_account->read || !m_mainGroups->whole || (m_account->found && m_mainGroups->users.isEmpty()))
            return Members::Unread;
        return belongs || m_mainGroups->users.contains(gid) ? Members::TheUserAlone : Members::Others;
    }

    std::optional<Account> m_account;
    std::optional<MainGroups> m_mainGroups;
    QHash<gid_t, Members> m_answers;
};

// Who besides the owner may do what is wanted (ACL_READ, ACL_WRITE, ACL_EXECUTE) in a folder through
// its group class: nobody else, another account through the folder's group, or another user or group
// that the folder's access list names; or it cannot be told, as the databases or the folder's access
// list could not be read whole.
enum class Others
{
    None,
    ThroughTheGroup,
    ThroughTheList,
    AccountsUnread,
    ListUnread
};

// The folder's access list (POSIX ACL, as the file system keeps it in the extended attribute); empty
// where the folder has none beyond its mode. False where it cannot be read (nor told to be missing).
bool readAccessList(int folder, QByteArray& list)
{
    list.clear();
    // The descriptor is opened to find the folder (O_PATH), which reads no attribute; its entry in
    // /proc names the very folder it found.
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(folder);
    static constexpr char name[] = "system.posix_acl_access";
    for (int attempt = 0; attempt < 3; ++attempt) {
        const ssize_t size = ::getxattr(path.constData(), name, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == EOPNOTSUPP;
        list.resize(size);
        const ssize_t read = ::getxattr(path.constData(), name, list.data(), size_t(list.size()));
        if (read >= 0) {
            list.truncate(read);
            return true;
        }
        // Changed between the two reads: read again.
        if (errno != ERANGE) {
            list.clear();
            return errno == ENODATA;
        }
    }
    return false;
}

// Others through the folder's group, by who is in it.
Others throughTheGroup(Members members)
{
    switch (members) {
    case Members::TheUserAlone:
        return Others::None;
    case Members::Others:
        return Others::ThroughTheGroup;
    case Members::Unread:
        return Others::AccountsUnread;
    }
    return Others::AccountsUnread;
}

Others othersMay(int folder, const struct stat& status, unsigned wanted, Groups& groups)
{
    // The mode's group bits are the group class: the folder's group or, where the folder has an access
    // list, its mask, which bounds every user and group the list names.
    const unsigned groupClass = (status.st_mode & S_IRWXG) >> 3;
    if ((groupClass & wanted) == 0)
        return Others::None;
    QByteArray list;
    if (!readAccessList(folder, list))
        return Others::ListUnread;
    if (list.isEmpty())
        return throughTheGroup(groups.membersOf(status.st_gid));
    // A version, then entries of a tag, the rights and an id, little-endian.
    struct Entry
    {
        quint16 tag;
        quint16 rights;
        quint32 id;
    };
    constexpr qsizetype header = 4;
    constexpr qsizetype entrySize = 8;
    if (list.size() < header || (list.size() - header) % entrySize != 0
        || qFromLittleEndian<quint32>(list.constData()) != POSIX_ACL_XATTR_VERSION)
        return Others::ListUnread;
    std::vector<Entry> entries;
    unsigned mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
    for (qsizetype at = header; at < list.size(); at += entrySize) {
        const char* entry = list.constData() + at;
        entries.push_back({ qFromLittleEndian<quint16>(entry), qFromLittleEndian<quint16>(entry + 2),
            qFromLittleEndian<quint32>(entry + 4) });
        if (entries.back().tag == ACL_MASK)
            mask = entries.back().rights;
    }
    Others others = Others::None;
    for (const Entry& entry : entries) {
        if ((entry.rights & mask & wanted) == 0)
            continue;
        if (entry.tag == ACL_USER && uid_t(entry.id) != ::geteuid())
            return Others::ThroughTheList;
        const Others through = entry.tag == ACL_GROUP ? throughTheGroup(groups.membersOf(gid_t(entry.id)))
            : entry.tag == ACL_GROUP_OBJ              ? throughTheGroup(groups.membersOf(status.st_gid))
                                                      : Others::None;
        if (through == Others::ThroughTheGroup && entry.tag == ACL_GROUP)
            return Others::ThroughTheList;
        // Another account known to be in a group tells more than a group that could not be read.
        if (through == Others::ThroughTheGroup || (through == Others::AccountsUnread && others == Others::None))
            others = through;
    }
    return others;
}

// The one rule by which a folder is the user's: a folder (no link) owned by the user, or by the
// system where it lies on the way to one, that no other account can write: not others, nor a group
// with another account in it, nor a user or group the folder's access list names. On the way, a
// folder others may write is harmless where the sticky bit lets each remove only their own. The
// user's own folder keeps every other account out: none may enter, read or write it.
Verdict judge(int folder, const struct stat& status, Role role, Groups& groups)
{
    if (!S_ISDIR(status.st_mode))
        return Verdict::NotAFolder;
    if (status.st_uid != ::geteuid() && (role == Role::Own || status.st_uid != 0))
        return Verdict::OtherOwner;
    if (role == Role::Own && (status.st_mode & S_IRWXO) != 0)
        return Verdict::OthersMayEnter;
    if (role == Role::Way && (status.st_mode & S_ISVTX) != 0)
        return Verdict::Users;
    if (role == Role::Way && (status.st_mode & S_IWOTH) != 0)
        return Verdict::OthersMayWrite;
    const unsigned wanted = role == Role::Own ? ACL_READ | ACL_WRITE | ACL_EXECUTE : ACL_WRITE;
    switch (othersMay(folder, status, wanted, groups)) {
    case Others::None:
        return Verdict::Users;
    case Others::ThroughTheGroup:
        return role == Role::Own ? Verdict::OthersMayEnter : Verdict::OthersMayWrite;
    case Others::ThroughTheList:
        return role == Role::Own ? Verdict::ListedMayEnter : Verdict::ListedMayWrite;
    case Others::AccountsUnread:
        return Verdict::AccountsUnread;
    case Others::ListUnread:
        return Verdict::ListUnread;
    }
    return Verdict::AccountsUnread;
}

// Opens the folder at the absolute path (O_PATH), judging every folder from the root down as a folder
// on the way to a private one: a link on the way is followed only where it is the user's or the
// system's (it lies in a folder that passed, so nobody else can change it), and the folders on its
// target's way are judged as well. Where asked, a missing folder is made (mode 0700) in the folder
// that passed above it, never through a name another account may change. -1 where a folder does not
// pass (refusal says which and why) or the way ends otherwise.
int openWay(const QByteArray& path, bool make, Refusal& refusal, Groups& groups)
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
    if (const Verdict verdict = judge(folder.get(), status, Role::Way, groups); verdict != Verdict::Users) {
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
                if (const Verdict verdict = judge(folder.get(), status, Role::Way, groups); verdict != Verdict::Users) {
                    refusal = { "/", verdict };
                    return -1;
                }
            }
            continue;
        }
        if (const Verdict verdict = judge(next.get(), status, Role::Way, groups); verdict != Verdict::Users) {
            if (verdict != Verdict::NotAFolder)
                refusal = { here, verdict };
            return -1;
        }
        folder.reset(next.release());
        shown = here;
    }
    return folder.release();
}

// What the user is told of a folder refused because what tells who else may write or enter it could
// not be read whole: which of the two, and what to do. Not that others may write: it may be the user's
// alone.
QString unreadText(const Refusal& refusal)
{
    const QString folder = QFile::decodeName(refusal.folder);
    const bool own = refusal.role == Role::Own;
    const QString what = refusal.verdict == Verdict::ListUnread
        ? QStringLiteral("Die Zugriffsliste des Ordners \"%1\" konnte nicht gelesen werden, daher lässt sich nicht "
                         "prüfen, ob andere Benutzerkonten %2 dürfen.")
              .arg(folder, own ? QStringLiteral("ihn öffnen") : QStringLiteral("darin schreiben"))
        : QStringLiteral("Die Benutzerkonten und Gruppen des Rechners konnten nicht vollständig gelesen werden, "
                         "daher lässt sich nicht prüfen, ob andere Benutzerkonten %1 dürfen.")
              .arg(own ? QStringLiteral("den Ordner \"%1\" öffnen").arg(folder)
                       : QStringLiteral("in den Ordner \"%1\" schreiben").arg(folder));
    const QString kept = own ? QStringLiteral("Die Programme verwenden ihn nicht und ändern ihn nicht.")
                             : QStringLiteral("Darin legen die Programme nichts ab.");
    const QString help = refusal.verdict == Verdict::ListUnread
        ? QStringLiteral("Die Programme lesen sie über \"/proc\": Bitten Sie den Verwalter des Rechners, \"/proc\" "
                         "einzuhängen (\"mount -t proc proc /proc\") oder, wenn es eingehängt ist, das Dateisystem "
                         "des Ordners zu prüfen.")
        : QStringLiteral("Bitten Sie den Verwalter des Rechners, die Liste der Benutzerkonten und Gruppen zu prüfen: "
                         "Sie muss sich vollständig lesen lassen.");
    return what + QLatin1Char(' ') + kept + QLatin1Char(' ') + help;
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
    case Verdict::ListedMayWrite:
        return QStringLiteral("Die Zugriffsliste des Ordners \"%1\" erlaubt auch anderen Benutzerkonten, darin zu "
                              "schreiben. Darin legen die Programme nichts ab. Entfernen Sie die Zugriffsliste (zum "
                              "Beispiel mit \"setfacl -b\") oder wählen Sie einen Ordner, den nur Sie ändern dürfen.")
            .arg(folder);
    case Verdict::ListedMayEnter:
        return QStringLiteral("Die Zugriffsliste des Ordners \"%1\" erlaubt auch anderen Benutzerkonten, ihn zu "
                              "öffnen. Die Programme verwenden ihn nicht und ändern ihn nicht, denn was ein anderer "
                              "darin abgelegt hat, bliebe darin. Löschen Sie den Ordner, wenn Sie nichts darin "
                              "brauchen; er wird dann neu und nur für Sie angelegt.")
            .arg(folder);
    case Verdict::AccountsUnread:
    case Verdict::ListUnread:
        return unreadText(refusal);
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

// The user's folder of state data: $XDG_STATE_HOME, else .local/state in the home of the user's
// entry; empty when there is none. The home itself is the system's to make, not ours.
QByteArray stateFolder()
{
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    if (!state.isEmpty() && state.front() == '/')
        return state;
    const QByteArray home = ownAccount().home;
    struct stat status
    { };
    if (home.isEmpty() || home.front() != '/' || ::stat(home.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return QByteArray();
    return home + "/.local/state";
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

namespace {

// The folder of the name in the parent (made first, where asked, with the folders missing on the way
// to it), made if missing; empty unless it is the user's own on a way the rule lets pass.
QByteArray ownFolder(const QByteArray& parent, const QByteArray& name, bool makeWay, Groups& groups, QString* refusal)
{
    if (refusal)
        refusal->clear();
    Refusal found;
    const Descriptor way(openWay(parent, makeWay, found, groups));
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
    if (const Verdict verdict = judge(own.get(), status, Role::Own, groups); verdict != Verdict::Users) {
        tell({ folder, verdict, Role::Own }, refusal);
        return QByteArray();
    }
    if (refusal)
        refusal->clear();
    return folder;
}

bool isPrivate(const QByteArray& path, Groups& groups)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray name = path.mid(slash + 1);
    if (slash < 0 || name.isEmpty() || name == "." || name == "..")
        return false;
    Refusal found;
    const Descriptor way(openWay(slash == 0 ? QByteArray("/") : path.left(slash), false, found, groups));
    if (way.get() < 0)
        return false;
    const Descriptor own(::openat(way.get(), name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    { };
    return own.get() >= 0 && ::fstat(own.get(), &status) == 0
        && judge(own.get(), status, Role::Own, groups) == Verdict::Users;
}

QByteArray runtimeFolder(const QByteArray& systemRuntime, Groups& groups)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.front() == '/')
        return runtime;
    // Without it (su, sudo -i, cron, some remote sessions): the runtime folder the system keeps for the
    // user, which a desktop session of the user names, so that programs started either way find each
    // other; else a folder under the user's home, named after the machine. Never the shared temporary
    // folder, where another user could make the folder first and leave the user without one for good.
    if (isPrivate(systemRuntime, groups))
        return systemRuntime;
    const QByteArray state = stateFolder();
    return state.isEmpty() ? QByteArray() : ownFolder(state, "finora-run-" + hostName(), true, groups, nullptr);
}

} // namespace

bool makePath(const QByteArray& path, QString* refusal)
{
    Groups groups;
    Refusal found;
    const Descriptor folder(openWay(path, true, found, groups));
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
    Groups groups;
    return ownFolder(parent, name, false, groups, refusal);
}

QByteArray makeOwnFolder(const QByteArray& path, QString* refusal)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        if (refusal)
            refusal->clear();
        return QByteArray();
    }
    Groups groups;
    return ownFolder(slash > 0 ? path.left(slash) : QByteArray("/"), path.mid(slash + 1), true, groups, refusal);
}

QByteArray systemRuntimeFolder()
{
    return "/run/user/" + QByteArray::number(::geteuid());
}

bool isPrivate(const QByteArray& path)
{
    Groups groups;
    return isPrivate(path, groups);
}

QByteArray runtimeFolder(const QByteArray& systemRuntime)
{
    Groups groups;
    return runtimeFolder(systemRuntime, groups);
}

QString folder(const QByteArray& name, const QByteArray& systemRuntime)
{
    Groups groups;
    return QFile::decodeName(ownFolder(runtimeFolder(systemRuntime, groups), name, false, groups, nullptr));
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
