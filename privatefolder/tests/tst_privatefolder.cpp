// Where the user's private folders lie without $XDG_RUNTIME_DIR, and what makes a folder the user's
// own. The system's runtime folder of the user is played by a folder of the test's, given to the rule:
// the machines the tests run on have no "/run/user/<uid>" of their own as a rule.
#include "otheruser.h"
#include "otheruserprocess.h"
#include "privatefolder.h"
#include "testsandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

class TestPrivateFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void systemRuntimeFolderOnlyWhereItIsTheUsersOwn_data();
    void systemRuntimeFolderOnlyWhereItIsTheUsersOwn();
    void runtimeFolderOfTheSessionComesFirst();
    void stateFolderIsMadeWithItsParents();
    void aSocketIsNamedWhateverItsFoldersLength_data();
    void aSocketIsNamedWhateverItsFoldersLength();
    void withoutProcALongPathIsToldOnce();
    void onlyASocketTheUserLeftGivesWay_data();
    void onlyASocketTheUserLeftGivesWay();
    void aPeerOfAnotherUserIsRefused_data();
    void aPeerOfAnotherUserIsRefused();
    void aProgramsFolderIsTheUsersOwn_data();
    void aProgramsFolderIsTheUsersOwn();
    void everyFolderOnTheWayIsTheUsersAlone_data();
    void everyFolderOnTheWayIsTheUsersAlone();
    void aFolderThatCannotBeJudgedIsRefusedSayingWhy_data();
    void aFolderThatCannotBeJudgedIsRefusedSayingWhy();

private:
    // Puts at the place what a row names: a folder of the user's, closed to others ("own") or open
    // ("open"); another user's folder ("other"); a link to a folder of the user's own ("link", to
    // target()); a file ("file"); nothing ("none"). False where it could not be put there.
    bool plant(const QString& kind, const QByteArray& place) const;
    QByteArray target() const { return QFile::encodeName(m_sandbox->filePath(QStringLiteral("ziel"))); }
    bool targetIsEmpty() const
    {
        return QDir(QFile::decodeName(target())).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    static mode_t modeOf(const QByteArray& path)
    {
        struct stat status
        { };
        return ::lstat(path.constData(), &status) == 0 ? status.st_mode : 0;
    }
    // The folder the rule falls back to: named after the machine, in the user's state folder.
    QByteArray stateRuntime() const
    {
        return QFile::encodeName(m_sandbox->filePath(QStringLiteral("home/.local/state/finora-run-")))
            + PrivateFolder::hostName();
    }

    // The group a row names: the one this process runs with ("own"), another account's main group
    // ("other"), a group listing another account ("listing other") or the user alone ("listing me"),
    // a group nobody is in ("nobody's"); a group listing the user alone that is also the main group of
    // a played account whose entry is listed before an entry longer than 16 KiB ("main before long"),
    // of that long entry's account ("main of long") or of an account listed after it ("main after
    // long"). -1 where the test cannot play it.
    gid_t groupOf(const QString& kind) const;

    // Gives the folder the access list entries (as setfacl takes them, "u:other:rwx": "other" names
    // otherUser() or its group, "me" the user); an empty text where given, else why not.
    static QString grant(const QByteArray& folder, QString entries);
    // Whether the file system of the folder keeps access lists.
    static bool keepsAccessLists(const QByteArray& folder)
    {
        return ::getxattr(folder.constData(), "system.posix_acl_access", nullptr, 0) >= 0 || errno != EOPNOTSUPP;
    }

    // What a question to the rule answers in a child process of the test's, in a mount namespace of
    // its own where the play (mounts over the machine's files) is set: "taken", or the refusal's text;
    // empty where the child could not play (only root may make such a namespace).
    static QString askedInNamespace(const std::function<bool()>& play, const std::function<QString()>& ask);

    // The user the other end of a connected socket runs as.
    static uid_t peerUser(int socket)
    {
        ucred credentials {};
        socklen_t size = sizeof credentials;
        return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 ? credentials.uid : uid_t(-1);
    }

    std::unique_ptr<TestSandbox> m_sandbox;
    QByteArray m_runtimeVariable;
    // The groups of the played group database; 0 where there is none.
    gid_t m_listingOther = 0;
    gid_t m_listingMe = 0;
    gid_t m_nobodys = 0;
    // The groups of the played account database; 0 where there is none.
    gid_t m_mainBeforeLong = 0;
    gid_t m_mainOfLong = 0;
    gid_t m_mainAfterLong = 0;
};

// The group and account databases are played, so that their groups are the same on every machine:
// the machine's, with a group listing another account and one listing the user alone, and three more
// groups listing the user alone that are the main groups of played accounts, the second of which has
// an entry longer than 16 KiB; put over "/etc/group" and "/etc/passwd" in a mount namespace of the
// test's own, which ends with the process and changes nothing on the machine (root only, before the
// test starts threads).
void TestPrivateFolder::initTestCase()
{
    m_nobodys = unusedGroupId(4711000);
    if (::geteuid() != 0)
        return;
    const passwd* other = ::getpwuid(otherUser().uid);
    QVERIFY(other);
    const QByteArray otherName(other->pw_name);
    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user);
    const QByteArray userName(user->pw_name);
    QList<gid_t> played;
    for (gid_t from = m_nobodys + 1; played.size() < 5; from = played.last() + 1)
        played.append(unusedGroupId(from));
    const QByteArray groups = "finora-mit-anderen:x:" + QByteArray::number(played.at(0)) + ':' + userName + ','
        + otherName + "\nfinora-nur-ich:x:" + QByteArray::number(played.at(1)) + ':' + userName
        + "\nfinora-konto-vorn:x:" + QByteArray::number(played.at(2)) + ':' + userName
        + "\nfinora-konto-lang:x:" + QByteArray::number(played.at(3)) + ':' + userName
        + "\nfinora-konto-hinten:x:" + QByteArray::number(played.at(4)) + ':' + userName + '\n';
    QByteArray accounts;
    uid_t account = 4711000;
    for (const auto& [name, group] : { std::pair { "finora-vorn", played.at(2) }, { "finora-lang", played.at(3) },
             { "finora-hinten", played.at(4) } }) {
        account = unusedUserId(account + 1);
        const QByteArray comment = QByteArray(name) == "finora-lang" ? QByteArray(20000, 'x') : QByteArray();
        accounts += QByteArray(name) + ":x:" + QByteArray::number(account) + ':' + QByteArray::number(group) + ':'
            + comment + ":/nonexistent:/usr/sbin/nologin\n";
    }
    static QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto playOver = [](const QString& machine, const QByteArray& more, const QString& copy) {
        QFile file(machine);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray entries = file.readAll();
        if (!entries.isEmpty() && !entries.endsWith('\n'))
            entries += '\n';
        entries += more;
        QFile written(copy);
        return written.open(QIODevice::WriteOnly) && written.write(entries) == entries.size()
            && written.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    const QString groupCopy = folder.filePath(QStringLiteral("group"));
    const QString accountCopy = folder.filePath(QStringLiteral("passwd"));
    QVERIFY(playOver(QStringLiteral("/etc/group"), groups, groupCopy));
    QVERIFY(playOver(QStringLiteral("/etc/passwd"), accounts, accountCopy));
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount(QFile::encodeName(groupCopy).constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0
        || ::mount(QFile::encodeName(accountCopy).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
        return;
    const group* listing = ::getgrgid(played.at(0));
    QVERIFY(listing && QByteArray(listing->gr_name) == "finora-mit-anderen");
    const passwd* last = ::getpwuid(account);
    QVERIFY(last && QByteArray(last->pw_name) == "finora-hinten");
    m_listingOther = played.at(0);
    m_listingMe = played.at(1);
    m_mainBeforeLong = played.at(2);
    m_mainOfLong = played.at(3);
    m_mainAfterLong = played.at(4);
}

gid_t TestPrivateFolder::groupOf(const QString& kind) const
{
    if (kind == QLatin1String("own"))
        return ::getegid();
    if (kind == QLatin1String("other"))
        return otherUser().gid;
    if (kind == QLatin1String("nobody's"))
        return m_nobodys;
    const gid_t played = kind == QLatin1String("listing other") ? m_listingOther
        : kind == QLatin1String("listing me")                   ? m_listingMe
        : kind == QLatin1String("main before long")             ? m_mainBeforeLong
        : kind == QLatin1String("main of long")                 ? m_mainOfLong
                                                                : m_mainAfterLong;
    return played != 0 ? played : gid_t(-1);
}

QString TestPrivateFolder::grant(const QByteArray& folder, QString entries)
{
    entries.replace(QLatin1String("u:other:"), QStringLiteral("u:%1:").arg(otherUser().uid))
        .replace(QLatin1String("g:other:"), QStringLiteral("g:%1:").arg(otherUser().gid))
        .replace(QLatin1String("u:me:"), QStringLiteral("u:%1:").arg(::geteuid()));
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), { QStringLiteral("-m"), entries, QFile::decodeName(folder) });
    if (!setfacl.waitForFinished())
        return QStringLiteral("setfacl cannot be run (scripts/setup installs it): %1").arg(setfacl.errorString());
    if (setfacl.exitStatus() != QProcess::NormalExit || setfacl.exitCode() != 0)
        return QString::fromLocal8Bit(setfacl.readAllStandardError());
    return QString();
}

QString TestPrivateFolder::askedInNamespace(const std::function<bool()>& play, const std::function<QString()>& ask)
{
    int ends[2] = { -1, -1 };
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return QStringLiteral("no pipe");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // Nothing of the play reaches the machine's namespace, nor the test's.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !play())
            ::_exit(2);
        const QByteArray answer = ask().toUtf8();
        ::_exit(::write(ends[1], answer.constData(), size_t(answer.size())) == ssize_t(answer.size()) ? 0 : 1);
    }
    ::close(ends[1]);
    QByteArray answer;
    char chunk[4096];
    for (ssize_t read = 0; (read = ::read(ends[0], chunk, sizeof chunk)) != 0;) {
        if (read < 0 && errno != EINTR)
            break;
        answer.append(chunk, qMax<ssize_t>(read, 0));
    }
    ::close(ends[0]);
    int status = -1;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 1)
        return QStringLiteral("the child failed");
    return WEXITSTATUS(status) == 2 ? QString() : QString::fromUtf8(answer);
}

void TestPrivateFolder::init()
{
    m_sandbox = std::make_unique<TestSandbox>();
    QVERIFY(m_sandbox->isValid());
    m_runtimeVariable = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
}

void TestPrivateFolder::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_runtimeVariable);
    m_sandbox.reset();
}

bool TestPrivateFolder::plant(const QString& kind, const QByteArray& place) const
{
    if (::mkdir(target().constData(), 0700) != 0)
        return false;
    if (kind == QLatin1String("own") || kind == QLatin1String("open"))
        return ::mkdir(place.constData(), 0700) == 0
            && ::chmod(place.constData(), kind == QLatin1String("own") ? 0700 : 0755) == 0;
    if (kind.startsWith(QLatin1String("group "))) {
        const gid_t group = groupOf(kind.mid(6));
        return group != gid_t(-1) && ::mkdir(place.constData(), 0700) == 0
            && ::chown(place.constData(), uid_t(-1), group) == 0 && ::chmod(place.constData(), 0770) == 0;
    }
    if (kind == QLatin1String("other")) {
        // The parent opened for a moment, so that the other user can make the folder.
        const QByteArray parent = place.left(place.lastIndexOf('/'));
        const mode_t parentMode = modeOf(parent) & 07777;
        if (::chmod(parent.constData(), 0777) != 0)
            return false;
        const auto close = qScopeGuard([&parent, parentMode] { ::chmod(parent.constData(), parentMode); });
        bool made = false;
        return asOtherUser([&place, &made] { made = ::mkdir(place.constData(), 0700) == 0; }) && made;
    }
    if (kind.startsWith(QLatin1String("access list ")))
        return ::mkdir(place.constData(), 0700) == 0 && grant(place, kind.mid(12)).isEmpty();
    // What the folder above hands down to a folder made in it: every entry bounded by the mode.
    if (kind == QLatin1String("none, access list above for what is made"))
        return grant(place.left(place.lastIndexOf('/')), QStringLiteral("d:u:other:rwx")).isEmpty();
    if (kind == QLatin1String("link"))
        return ::symlink(target().constData(), place.constData()) == 0;
    if (kind == QLatin1String("file"))
        return ::close(::open(place.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600)) == 0;
    return true;
}

void TestPrivateFolder::systemRuntimeFolderOnlyWhereItIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("taken");
    QTest::newRow("the user's own, closed to others") << QStringLiteral("own") << true;
    QTest::newRow("none") << QStringLiteral("none") << false;
    QTest::newRow("the user's own, open to others") << QStringLiteral("open") << false;
    QTest::newRow("another user's") << QStringLiteral("other") << false;
    QTest::newRow("a link to a folder of the user's own") << QStringLiteral("link") << false;
    QTest::newRow("a file") << QStringLiteral("file") << false;
}

// Without $XDG_RUNTIME_DIR the system's runtime folder of the user is taken only where it is a folder of
// the user's, closed to others and no link; else the folder named after the machine in the state folder.
// Neither the one nor the other is changed on the way.
void TestPrivateFolder::systemRuntimeFolderOnlyWhereItIsTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(bool, taken);
    const QByteArray system = QFile::encodeName(m_sandbox->filePath(QStringLiteral("run-user")));
    if (!plant(kind, system)) {
        QVERIFY(kind == QLatin1String("other") && ::geteuid() != 0);
        QSKIP("Only a privileged user can act as another user.");
    }
    const mode_t before = modeOf(system);

    const QByteArray folder = PrivateFolder::runtimeFolder(system);
    QCOMPARE(folder, taken ? system : stateRuntime());
    QCOMPARE(modeOf(system), before);
    if (!taken) {
        QCOMPARE(modeOf(folder) & 07777, mode_t(0700));
        QVERIFY(PrivateFolder::isPrivate(folder));
    }
    // A program's folder lies in it, and nothing of the user's in the link's target.
    const QString blocks = PrivateFolder::folder("finora-blocks", system);
    QCOMPARE(blocks, QFile::decodeName(folder + "/finora-blocks"));
    QVERIFY(targetIsEmpty());
}

// The folder the session names is the runtime folder, even where the system keeps one of the user's.
void TestPrivateFolder::runtimeFolderOfTheSessionComesFirst()
{
    const QByteArray system = QFile::encodeName(m_sandbox->filePath(QStringLiteral("run-user")));
    QCOMPARE(::mkdir(system.constData(), 0700), 0);
    const QByteArray session = QFile::encodeName(m_sandbox->runtimePath());
    qputenv("XDG_RUNTIME_DIR", session);
    QCOMPARE(PrivateFolder::runtimeFolder(system), session);
    QCOMPARE(PrivateFolder::folder("signalpost", system), QFile::decodeName(session + "/signalpost"));
    // A relative path names no folder of the session's.
    qputenv("XDG_RUNTIME_DIR", "laufzeit");
    QCOMPARE(PrivateFolder::runtimeFolder(system), system);
}

// A fresh account has no state folder yet, nor the folders on its way: the rule makes them, each for
// the user alone, as the rules of the user's folders ask; a state folder that is there stays as it is.
void TestPrivateFolder::stateFolderIsMadeWithItsParents()
{
    const QByteArray variable = qgetenv("XDG_STATE_HOME");
    const auto restore = qScopeGuard([&variable] { qputenv("XDG_STATE_HOME", variable); });
    const QByteArray system = QFile::encodeName(m_sandbox->filePath(QStringLiteral("run-user")));
    const QByteArray account = QFile::encodeName(m_sandbox->filePath(QStringLiteral("konto")));
    const QByteArray state = account + "/.local//state";
    qputenv("XDG_STATE_HOME", state);

    const QByteArray folder = PrivateFolder::runtimeFolder(system);
    QCOMPARE(folder, state + "/finora-run-" + PrivateFolder::hostName());
    QVERIFY(PrivateFolder::isPrivate(folder));
    for (const QByteArray& made : { account, account + "/.local", account + "/.local/state" })
        QCOMPARE(modeOf(made) & 07777, mode_t(0700));

    // Where a file stands on the way, there is no folder, and nothing is made in its stead.
    const QByteArray blocked = QFile::encodeName(m_sandbox->filePath(QStringLiteral("datei")));
    QVERIFY(m_sandbox->writeFile(QStringLiteral("datei"), "x"));
    qputenv("XDG_STATE_HOME", blocked + "/state");
    QCOMPARE(PrivateFolder::runtimeFolder(system), QByteArray());
    QVERIFY(S_ISREG(modeOf(blocked)));
}

void TestPrivateFolder::aSocketIsNamedWhateverItsFoldersLength_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("short: the path itself") << 40;
    QTest::newRow("longer than a socket's address") << 200;
    QTest::newRow("far longer") << 3000;
}

// A socket bound through its name is reached through a name made anew, and lies as a file in its folder, whatever the
// length of the folder's path; where the path fits, the name is the path.
void TestPrivateFolder::aSocketIsNamedWhateverItsFoldersLength()
{
    QFETCH(int, length);
    QString folder = m_sandbox->runtimePath();
    while (folder.size() < length)
        folder += QStringLiteral("/ordner-") + QString(qMin(200, length - int(folder.size())), QLatin1Char('x'));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QStringLiteral("0123456789abcdef.sock");

    const PrivateFolder::SocketName bound(folder, file);
    QCOMPARE(bound.filePath(), folder + QLatin1Char('/') + file);
    QVERIFY(!bound.path().isEmpty());
    QVERIFY(bound.encodedPath().size() < qsizetype(sizeof(sockaddr_un::sun_path)));
    if (QFile::encodeName(bound.filePath()).size() < qsizetype(sizeof(sockaddr_un::sun_path)))
        QCOMPARE(bound.path(), bound.filePath());
    const int listener = bound.listen(1);
    QVERIFY(listener >= 0);
    const auto closeListener = qScopeGuard([listener] { ::close(listener); });
    QVERIFY(S_ISSOCK(modeOf(QFile::encodeName(bound.filePath()))));
    QCOMPARE(modeOf(QFile::encodeName(bound.filePath())) & 07777, mode_t(0700));

    // Named anew, as another process does, and reached; each end finds the other of the same user.
    const PrivateFolder::SocketName reached(folder, file);
    const int socket = OtherUserProcess::connectTo(reached.encodedPath());
    QVERIFY(socket >= 0);
    const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
    QVERIFY(PrivateFolder::peerIsUser(socket));
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    QVERIFY(accepted >= 0);
    QVERIFY(PrivateFolder::peerIsUser(accepted));
    ::close(accepted);
}

// Where the system shows no descriptors under /proc (played by an empty folder mounted over it in a
// mount namespace of a child process of the test's), a socket of a long path has no name, and the
// process says why once, however many sockets it tries.
void TestPrivateFolder::withoutProcALongPathIsToldOnce()
{
    const QString folder = m_sandbox->runtimePath() + QLatin1Char('/') + QString(120, QLatin1Char('x'));
    QVERIFY(QDir().mkpath(folder));
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") != 0)
            ::_exit(2);
        static int told = 0;
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.contains(QLatin1String("/proc")))
                ++told;
        });
        const PrivateFolder::SocketName first(folder, QStringLiteral("0123456789abcdef.sock"));
        const PrivateFolder::SocketName second(folder, QStringLiteral("fedcba9876543210.sock"));
        ::_exit(first.path().isEmpty() && second.path().isEmpty() && told == 1 ? 0 : 1);
    }
    QVERIFY(child > 0);
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP("Only a privileged user can hide /proc.");
    QCOMPARE(WEXITSTATUS(status), 0);
}

void TestPrivateFolder::onlyASocketTheUserLeftGivesWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("listens");
    QTest::newRow("nothing") << QStringLiteral("none") << true;
    QTest::newRow("a socket the user's ended process left") << QStringLiteral("left") << true;
    QTest::newRow("a link to a socket of the user's") << QStringLiteral("link") << false;
    QTest::newRow("a file") << QStringLiteral("file") << false;
    QTest::newRow("another user's socket") << QStringLiteral("other") << false;
}

// A socket is bound at a name of the caller's own, so a socket of the user's found there was left by a
// process that has ended, and gives way; anything else there is no socket of ours: it stays as it is,
// and where a link leads is left alone.
void TestPrivateFolder::onlyASocketTheUserLeftGivesWay()
{
    QFETCH(QString, kind);
    QFETCH(bool, listens);
    const QString folder = m_sandbox->runtimePath();
    const PrivateFolder::SocketName name(folder, QStringLiteral("0123456789abcdef.sock"));
    const QByteArray place = name.encodedPath();
    const QByteArray elsewhere = QFile::encodeName(m_sandbox->filePath(QStringLiteral("woanders.sock")));
    // A socket bound and closed, as a process killed while it listened leaves it.
    const auto leaveSocket = [](const QByteArray& at) {
        const PrivateFolder::SocketName left(
            QFile::decodeName(at.left(at.lastIndexOf('/'))), QFile::decodeName(at.mid(at.lastIndexOf('/') + 1)));
        const int socket = left.listen(1);
        return socket >= 0 && ::close(socket) == 0;
    };
    if (kind == QLatin1String("left") || kind == QLatin1String("other"))
        QVERIFY(leaveSocket(place));
    if (kind == QLatin1String("other") && ::lchown(place.constData(), otherUser().uid, otherUser().gid) != 0) {
        QVERIFY(::geteuid() != 0);
        QSKIP("Only a privileged user can give a socket away.");
    }
    if (kind == QLatin1String("link")) {
        QVERIFY(leaveSocket(elsewhere));
        QCOMPARE(::symlink(elsewhere.constData(), place.constData()), 0);
    }
    if (kind == QLatin1String("file"))
        QCOMPARE(::close(::open(place.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600)), 0);
    const mode_t before = modeOf(place);

    const int listener = name.listen(1);
    const auto closeListener = qScopeGuard([listener] {
        if (listener >= 0)
            ::close(listener);
    });
    QCOMPARE(listener >= 0, listens);
    if (listens) {
        const int socket = OtherUserProcess::connectTo(place);
        QVERIFY(socket >= 0);
        ::close(socket);
        return;
    }
    QCOMPARE(modeOf(place), before);
    if (kind == QLatin1String("link"))
        QVERIFY(S_ISSOCK(modeOf(elsewhere)));
}

void TestPrivateFolder::aPeerOfAnotherUserIsRefused_data()
{
    QTest::addColumn<bool>("otherListens");
    QTest::newRow("another user connects to the user's socket") << false;
    QTest::newRow("another user listens where the user connects") << true;
}

// Each end of a connection between the programs counts the other only where it runs as the user. The
// other user here is a process of another user that the folders let through (it keeps root's powers
// over files): a folder that keeps other users out is one guard, the check of the other end another.
void TestPrivateFolder::aPeerOfAnotherUserIsRefused()
{
    QFETCH(bool, otherListens);
    // A long folder: the socket is named through the folder's descriptor, in the other process too.
    const QString folder = m_sandbox->runtimePath() + QLatin1Char('/') + QString(120, QLatin1Char('x'));
    QVERIFY(QDir().mkpath(folder));
    const PrivateFolder::SocketName name(folder, QStringLiteral("0123456789abcdef.sock"));
    const int listener = otherListens ? -1 : name.listen(1);
    const auto closeListener = qScopeGuard([listener] {
        if (listener >= 0)
            ::close(listener);
    });
    QVERIFY(otherListens || listener >= 0);

    OtherUserProcess other([&](OtherUserProcess& self) {
        if (!otherListens)
            return OtherUserProcess::connectTo(name.encodedPath()) >= 0 ? 0 : 1;
        if (name.listen(1) < 0 || !self.tellReady())
            return 1;
        self.waitForRelease();
        return 0;
    });
    if (!other.isStarted())
        QSKIP("Only a privileged user can act as another user.");
    int socket = -1;
    if (otherListens) {
        QVERIFY(other.waitUntilReady());
        socket = OtherUserProcess::connectTo(name.encodedPath());
    } else {
        QVERIFY(other.hasEnded(true));
        QCOMPARE(other.exitCode(), 0);
        socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    QVERIFY(socket >= 0);
    const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
    QCOMPARE(peerUser(socket), other.userId());
    QVERIFY(!PrivateFolder::peerIsUser(socket));

    other.release();
    QVERIFY(other.hasEnded(true));
    QCOMPARE(other.exitCode(), 0);
}

void TestPrivateFolder::aProgramsFolderIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    const QString enter = QStringLiteral("Den Ordner \"%1\" dürfen auch andere Benutzerkonten öffnen.");
    const QString listed
        = QStringLiteral("Die Zugriffsliste des Ordners \"%1\" erlaubt auch anderen Benutzerkonten, ihn zu öffnen.");
    QTest::newRow("missing: made") << QStringLiteral("none") << QString();
    QTest::newRow("missing, in a folder whose access list gives another account what is made in it: made")
        << QStringLiteral("none, access list above for what is made") << QString();
    QTest::newRow("the user's own") << QStringLiteral("own") << QString();
    QTest::newRow("the user's own, open to others: refused") << QStringLiteral("open") << enter;
    QTest::newRow("the user's own, open to the user's own group") << QStringLiteral("group own") << QString();
    QTest::newRow("the user's own, open to another account's group: refused") << QStringLiteral("group other") << enter;
    QTest::newRow("the user's own, open to a group of the user's that is another account's main group: refused")
        << QStringLiteral("group main before long") << enter;
    QTest::newRow("the user's own, its access list lets another account read: refused")
        << QStringLiteral("access list u:other:r-x") << listed;
    QTest::newRow("the user's own, its access list lets another account's group in: refused")
        << QStringLiteral("access list g:other:--x") << listed;
    // Where the list has entries beyond the mode, the mode's group bits are its mask: the mask lets
    // the user's group read, yet the entry naming another account only writes.
    QTest::newRow("the user's own, its access list's mask keeps another account from writing")
        << QStringLiteral("access list u:other:-w-,m::r--") << QString();
    QTest::newRow("the user's own, its access list's mask lets another account write: refused")
        << QStringLiteral("access list u:other:-w-,m::rw-") << listed;
    QTest::newRow("the user's own, its access list names the user alone")
        << QStringLiteral("access list u:me:rwx") << QString();
    QTest::newRow("another user's") << QStringLiteral("other")
                                    << QStringLiteral("Der Ordner \"%1\" gehört nicht Ihnen");
    QTest::newRow("a link to a folder of the user's own")
        << QStringLiteral("link") << QStringLiteral("An der Stelle des Ordners \"%1\" steht");
}

// A program's folder in the runtime folder: one answer for what stands at its place, told naming the
// folder, and that answer leaves it as it was.
void TestPrivateFolder::aProgramsFolderIsTheUsersOwn()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    const QByteArray runtime = QFile::encodeName(m_sandbox->runtimePath());
    qputenv("XDG_RUNTIME_DIR", runtime);
    const QByteArray place = runtime + "/finora-hub";
    if (kind.contains(QLatin1String("access list")) && !keepsAccessLists(runtime))
        QSKIP("The file system keeps no access lists.");
    if (!plant(kind, place)) {
        // Another account's folder or group, and the played groups, are root's to make.
        QVERIFY(::geteuid() != 0 && (kind == QLatin1String("other") || kind.startsWith(QLatin1String("group "))));
        QSKIP("Only a privileged user can act as another user or play the group database.");
    }
    const mode_t before = modeOf(place);

    const QString folder = PrivateFolder::folder("finora-hub");
    QCOMPARE(folder, told.isEmpty() ? QFile::decodeName(place) : QString());
    QString refusal = QStringLiteral("nicht gefragt");
    QCOMPARE(PrivateFolder::ownFolderIn(runtime, "finora-hub", &refusal), told.isEmpty() ? place : QByteArray());
    QVERIFY2(told.isEmpty() ? refusal.isEmpty() : refusal.startsWith(told.arg(QFile::decodeName(place))),
        qPrintable(refusal));
    if (kind.startsWith(QLatin1String("none")))
        QCOMPARE(modeOf(place) & 07777, mode_t(0700));
    else
        QCOMPARE(modeOf(place), before);
    QVERIFY(targetIsEmpty());
}

void TestPrivateFolder::everyFolderOnTheWayIsTheUsersAlone_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    const QString write = QStringLiteral("In den Ordner \"%1\" dürfen auch andere Benutzerkonten schreiben.");
    const QString owner = QStringLiteral("Der Ordner \"%1\" gehört nicht Ihnen");
    const QString listed = QStringLiteral(
        "Die Zugriffsliste des Ordners \"%1\" erlaubt auch anderen Benutzerkonten, darin zu schreiben.");
    const QString konto = QStringLiteral("konto");
    const QString state = QStringLiteral("state");
    QTest::newRow("the folders above closed to others") << konto << QStringLiteral("0755") << QString();
    // Debian gives each account a group of its own and a umask of 002: its folders are 0775.
    QTest::newRow("a folder above open to the user's own group") << konto << QStringLiteral("own 0775") << QString();
    QTest::newRow("a folder above open to a group listing the user alone")
        << konto << QStringLiteral("listing me 0775") << QString();
    QTest::newRow("a folder above open to another account's main group")
        << konto << QStringLiteral("other 0775") << write;
    QTest::newRow("a folder above open to a group listing another account")
        << konto << QStringLiteral("listing other 0775") << write;
    QTest::newRow("a folder above open to a group listing the user alone, another account's main group")
        << konto << QStringLiteral("main before long 0775") << write;
    QTest::newRow("a folder above open to a group that is the main group of an account longer than 16 KiB")
        << konto << QStringLiteral("main of long 0775") << write;
    QTest::newRow("a folder above open to a group that is the main group of an account after one longer than 16 KiB")
        << konto << QStringLiteral("main after long 0775") << write;
    QTest::newRow("a folder above open to a group nobody is in") << konto << QStringLiteral("nobody's 0775") << write;
    QTest::newRow("a folder above open to others") << konto << QStringLiteral("0757") << write;
    QTest::newRow("a folder above open to others, sticky") << konto << QStringLiteral("01777") << QString();
    QTest::newRow("a folder above whose access list lets another account write")
        << konto << QStringLiteral("access list u:other:rwx") << listed;
    QTest::newRow("a folder above whose access list lets another account's group write")
        << konto << QStringLiteral("access list g:other:rwx") << listed;
    QTest::newRow("a folder above whose access list lets another account read")
        << konto << QStringLiteral("access list u:other:r-x") << QString();
    QTest::newRow("a folder above whose access list's mask keeps another account from writing")
        << konto << QStringLiteral("access list u:other:rwx,m::r-x") << QString();
    QTest::newRow("a folder above whose access list's mask lets another account write")
        << konto << QStringLiteral("access list u:other:-w-,m::rwx") << listed;
    QTest::newRow("a folder above whose access list lets the user alone write")
        << konto << QStringLiteral("access list u:me:rwx") << QString();
    QTest::newRow("a folder above another user's") << konto << QStringLiteral("other user") << owner;
    QTest::newRow("a folder two above another user's")
        << QStringLiteral("oben") << QStringLiteral("other user") << owner;
    QTest::newRow("the state folder open to another account's group") << state << QStringLiteral("other 0775") << write;
    QTest::newRow("the state folder whose access list lets another account write")
        << state << QStringLiteral("access list u:other:rwx") << listed;
    QTest::newRow("the state folder a link of the user's to a folder of the user's")
        << state << QStringLiteral("link") << QString();
    QTest::newRow("another user's link at the state folder's name in a sticky folder above")
        << state << QStringLiteral("other user's link, sticky above") << owner;
    QTest::newRow("a link at the state folder's name in another user's folder")
        << konto << QStringLiteral("other user, link planted") << owner;
    // A fresh account whose state folder is to be made behind that link.
    QTest::newRow("a link on the way in another user's folder, the state folder missing behind it")
        << konto << QStringLiteral("other user, link planted, missing behind") << owner;
}

// The state folder is taken only where every folder from it up to the root keeps others from replacing
// it, as trusted systems read that: a group the user alone is in lets nobody else write, a group with
// another account in it does, as others do unless the sticky bit stops them. A refused way is told,
// naming the folder and what to do, and nothing is made in it or behind a link there.
void TestPrivateFolder::everyFolderOnTheWayIsTheUsersAlone()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);
    QFETCH(QString, told);
    const QByteArray system = QFile::encodeName(m_sandbox->filePath(QStringLiteral("run-user")));
    const QByteArray above = QFile::encodeName(m_sandbox->filePath(QStringLiteral("oben")));
    const QByteArray account = above + "/konto";
    const QByteArray state = account + "/state";
    QCOMPARE(::mkdir(above.constData(), 0755), 0);
    QCOMPARE(::mkdir(account.constData(), 0755), 0);
    QCOMPARE(::mkdir(target().constData(), 0700), 0);
    const QByteArray folder = place == QLatin1String("oben") ? above
        : place == QLatin1String("konto")                    ? account
                                                             : state;
    if (place == QLatin1String("state") && !kind.contains(QLatin1String("link")))
        QCOMPARE(::mkdir(state.constData(), 0700), 0);
    if (kind == QLatin1String("other user's link, sticky above")) {
        QCOMPARE(::chmod(account.constData(), 01777), 0);
        bool planted = false;
        if (!asOtherUser([&] { planted = ::symlink(target().constData(), state.constData()) == 0; }))
            QSKIP("Only a privileged user can act as another user.");
        QVERIFY(planted);
    } else if (kind.startsWith(QLatin1String("other user"))) {
        if (::geteuid() != 0)
            QSKIP("Only a privileged user can act as another user.");
        QCOMPARE(::chown(folder.constData(), otherUser().uid, otherUser().gid), 0);
        if (kind.contains(QLatin1String("link planted"))) {
            bool planted = false;
            QVERIFY(asOtherUser([&] { planted = ::symlink(target().constData(), state.constData()) == 0; }));
            QVERIFY(planted);
        }
    } else if (kind == QLatin1String("link")) {
        QCOMPARE(::symlink(target().constData(), state.constData()), 0);
    } else if (kind.startsWith(QLatin1String("access list "))) {
        if (!keepsAccessLists(folder))
            QSKIP("The file system keeps no access lists.");
        const QString why = grant(folder, kind.mid(12));
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        const qsizetype space = kind.lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            const gid_t group = groupOf(kind.left(space));
            if (group == gid_t(-1) || ::chown(folder.constData(), uid_t(-1), group) != 0)
                QSKIP("Only a privileged user can play the group database.");
        }
        QCOMPARE(::chmod(folder.constData(), mode_t(kind.mid(space + 1).toUInt(nullptr, 8))), 0);
    }
    const QByteArray variable = qgetenv("XDG_STATE_HOME");
    const auto restore = qScopeGuard([&variable] { qputenv("XDG_STATE_HOME", variable); });
    const QByteArray home = kind.endsWith(QLatin1String("missing behind")) ? state + "/neu/state" : state;
    qputenv("XDG_STATE_HOME", home);

    QString refusal = QStringLiteral("nicht gefragt");
    const bool taken = PrivateFolder::makePath(home, &refusal);
    QCOMPARE(taken, told.isEmpty());
    QVERIFY2(taken ? refusal.isEmpty() : refusal.startsWith(told.arg(QFile::decodeName(folder))), qPrintable(refusal));
    const QByteArray runtime = PrivateFolder::runtimeFolder(system);
    QCOMPARE(runtime, taken ? home + "/finora-run-" + PrivateFolder::hostName() : QByteArray());
    if (taken && kind != QLatin1String("link"))
        QVERIFY(targetIsEmpty());
    if (!taken) {
        // Nothing made in the way refused, nor behind the link there.
        QVERIFY(targetIsEmpty());
        if (!kind.contains(QLatin1String("link")))
            QVERIFY(!QFileInfo::exists(QFile::decodeName(state + "/finora-run-" + PrivateFolder::hostName())));
        QVERIFY(PrivateFolder::folder("finora-hub", system).isEmpty());
    }
}

void TestPrivateFolder::aFolderThatCannotBeJudgedIsRefusedSayingWhy_data()
{
    QTest::addColumn<QString>("played");
    QTest::addColumn<bool>("own");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QString>("advice");
    const QString accountsWay = QStringLiteral(
        "Die Benutzerkonten und Gruppen des Rechners konnten nicht vollständig gelesen werden, daher lässt sich "
        "nicht prüfen, ob andere Benutzerkonten in den Ordner \"%1\" schreiben dürfen. Darin legen die Programme "
        "nichts ab.");
    const QString accountsOwn = QStringLiteral(
        "Die Benutzerkonten und Gruppen des Rechners konnten nicht vollständig gelesen werden, daher lässt sich "
        "nicht prüfen, ob andere Benutzerkonten den Ordner \"%1\" öffnen dürfen. Die Programme verwenden ihn "
        "nicht und ändern ihn nicht.");
    const QString listWay = QStringLiteral(
        "Die Zugriffsliste des Ordners \"%1\" konnte nicht gelesen werden, daher lässt sich nicht prüfen, ob "
        "andere Benutzerkonten darin schreiben dürfen. Darin legen die Programme nichts ab.");
    const QString listOwn = QStringLiteral(
        "Die Zugriffsliste des Ordners \"%1\" konnte nicht gelesen werden, daher lässt sich nicht prüfen, ob "
        "andere Benutzerkonten ihn öffnen dürfen. Die Programme verwenden ihn nicht und ändern ihn nicht.");
    const QString administrator
        = QStringLiteral("Bitten Sie den Verwalter des Rechners, die Liste der Benutzerkonten und Gruppen zu prüfen");
    const QString proc = QStringLiteral("Bitten Sie den Verwalter des Rechners, \"/proc\" einzuhängen");
    QTest::newRow("nothing played: a folder above open to the user's own group")
        << QStringLiteral("nothing") << false << QString() << QString();
    QTest::newRow("nothing played: the program's folder open to the user's own group")
        << QStringLiteral("nothing") << true << QString() << QString();
    QTest::newRow("an account's entry of 17 MiB ends the walk: a folder above open to the user's own group")
        << QStringLiteral("long entry") << false << accountsWay << administrator;
    QTest::newRow("an account's entry of 17 MiB ends the walk: the program's folder open to the user's own group")
        << QStringLiteral("long entry") << true << accountsOwn << administrator;
    QTest::newRow("the account file answers \"try again\": a folder above open to the user's own group")
        << QStringLiteral("unreadable") << false << accountsWay << administrator;
    QTest::newRow("/proc not mounted, no access list read: a folder above open to the user's own group")
        << QStringLiteral("no /proc") << false << listWay << proc;
    QTest::newRow("/proc not mounted, no access list read: the program's folder open to the user's own group")
        << QStringLiteral("no /proc") << true << listOwn << proc;
}

// Who else may write a folder above, or enter the program's folder, where the group bits let its group
// do so, is told by the account database and the folder's access list. Where either cannot be read
// whole, the folder is refused, and the text says which could not be read and what to do, not that
// others may write it (it may be the user's alone). Played in a mount namespace of a child process:
// an account's entry of 17 MiB at the end of the account file (longer than any entry read); an account
// file whose reading fails (the memory file of a process, whose first page is no memory: the file's
// reader answers "try again"); /proc hidden under an empty file system, through which the folders'
// access lists are read.
void TestPrivateFolder::aFolderThatCannotBeJudgedIsRefusedSayingWhy()
{
    QFETCH(QString, played);
    QFETCH(bool, own);
    QFETCH(QString, told);
    QFETCH(QString, advice);
    const QByteArray account = QFile::encodeName(m_sandbox->filePath(QStringLiteral("oben/konto")));
    const QByteArray state = account + "/state";
    const QByteArray runtime = QFile::encodeName(m_sandbox->runtimePath());
    const QByteArray folder = own ? runtime + "/finora-hub" : account;
    QCOMPARE(::mkdir(QFile::encodeName(m_sandbox->filePath(QStringLiteral("oben"))).constData(), 0755), 0);
    QCOMPARE(::mkdir(account.constData(), 0755), 0);
    QCOMPARE(::mkdir(state.constData(), 0700), 0);
    if (own)
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QCOMPARE(::chown(folder.constData(), uid_t(-1), ::getegid()), 0);
    QCOMPARE(::chmod(folder.constData(), own ? 0770 : 0775), 0);

    // The machine's accounts (as the test plays them), then one whose entry is 17 MiB long.
    const QString longer = m_sandbox->filePath(QStringLiteral("passwd"));
    if (played == QLatin1String("long entry")) {
        QFile machine(QStringLiteral("/etc/passwd"));
        QVERIFY(machine.open(QIODevice::ReadOnly));
        QByteArray accounts = machine.readAll();
        if (!accounts.isEmpty() && !accounts.endsWith('\n'))
            accounts += '\n';
        const QByteArray id = QByteArray::number(unusedUserId(4713000));
        accounts += "finora-riesig:x:" + id + ':' + id + ':' + QByteArray(17 << 20, 'x') + ":/nonexistent:/bin/false\n";
        QVERIFY(m_sandbox->writeFile(QStringLiteral("passwd"), accounts));
        QVERIFY(QFile::setPermissions(longer, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    }
    const auto play = [&played, &longer] {
        if (played == QLatin1String("long entry"))
            return ::mount(QFile::encodeName(longer).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
        if (played == QLatin1String("unreadable"))
            return ::mount("/proc/self/mem", "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
        if (played == QLatin1String("no /proc"))
            return ::mount("tmpfs", "/proc", "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=64k") == 0;
        return true;
    };
    const auto ask = [own, &state, &runtime] {
        QString refusal = QStringLiteral("nicht gefragt");
        const bool taken = own ? !PrivateFolder::ownFolderIn(runtime, "finora-hub", &refusal).isEmpty()
                               : PrivateFolder::makePath(state, &refusal);
        return taken && refusal.isEmpty() ? QStringLiteral("taken") : refusal;
    };
    const QString answer = askedInNamespace(play, ask);
    if (answer.isEmpty())
        QSKIP("Only a privileged user can play the account database or hide /proc.");
    if (told.isEmpty()) {
        QCOMPARE(answer, QStringLiteral("taken"));
        return;
    }
    QVERIFY2(answer.startsWith(told.arg(QFile::decodeName(folder))), qPrintable(answer));
    QVERIFY2(answer.contains(advice), qPrintable(answer));
    QVERIFY2(!answer.contains(QLatin1String("chmod")), qPrintable(answer));
}

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"
