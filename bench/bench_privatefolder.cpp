// Asks for a program's private folder as the hub does every 50 ms while a tax program starts (the
// blocks' key folder), on a machine of many accounts (10,000 by default) whose user's folders on the
// way are open to the user's own group (0775, as Debian's umask of 002 makes them), so that every
// ask must read the account database; and prints the time of one ask beside one walk through the
// account database. The ratio is the number of walks an ask costs.
//
//     bench_privatefolder [account count, default 10000] [rounds, default 20]
//
// The accounts are played as root only: a copy of "/etc/passwd" with that many accounts more is put
// over it in a mount namespace of the benchmark's own, which ends with it. Elsewhere the machine's
// account database is walked as it is.
#include "benchreport.h"
#include "privatefolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Puts the machine's account database with that many accounts more over "/etc/passwd"; false where
// the process may not.
bool playAccounts(const QTemporaryDir& scratch, int count)
{
    if (::geteuid() != 0)
        return false;
    QFile machine(QStringLiteral("/etc/passwd"));
    if (!machine.open(QIODevice::ReadOnly))
        return false;
    QByteArray accounts = machine.readAll();
    if (!accounts.isEmpty() && !accounts.endsWith('\n'))
        accounts += '\n';
    // Ids far above those a machine gives out; each account of a main group of its own.
    for (int account = 0; account < count; ++account) {
        const QByteArray id = QByteArray::number(3900000 + account);
        accounts += "finora-bench-" + id + ":x:" + id + ':' + id + "::/nonexistent:/usr/sbin/nologin\n";
    }
    const QString copy = scratch.filePath(QStringLiteral("passwd"));
    QFile written(copy);
    if (!written.open(QIODevice::WriteOnly) || written.write(accounts) != accounts.size())
        return false;
    written.close();
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(QFile::encodeName(copy).constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
}

// One walk through the whole account database, as the rule makes it; the number of accounts.
int walkAccounts()
{
    int count = 0;
    passwd entry {};
    passwd* next = nullptr;
    QByteArray buffer(16384, '\0');
    ::setpwent();
    while (::getpwent_r(&entry, buffer.data(), size_t(buffer.size()), &next) == 0 && next)
        ++count;
    ::endpwent();
    return count;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 20;
    QTemporaryDir scratch;
    if (count < 0 || rounds < 1 || !scratch.isValid())
        return 2;
    const bool played = playAccounts(scratch, count);

    // The user's home, its ".local" and the state folder, open to the user's own group; no runtime
    // folder of the session nor of the system, so the program's folder lies in the state folder.
    const QString state = scratch.filePath(QStringLiteral("home/.local/state"));
    if (!QDir().mkpath(state))
        return 2;
    for (const QString& folder :
        { scratch.filePath(QStringLiteral("home")), scratch.filePath(QStringLiteral("home/.local")), state }) {
        if (::chmod(QFile::encodeName(folder).constData(), 0775) != 0)
            return 2;
    }
    qputenv("XDG_STATE_HOME", QFile::encodeName(state));
    qunsetenv("XDG_RUNTIME_DIR");
    const QByteArray noSystemRuntime = QFile::encodeName(scratch.filePath(QStringLiteral("run-user")));
    const QByteArray name = "finora-blocks-" + QByteArray::number(::geteuid());
    if (PrivateFolder::folder(name, noSystemRuntime).isEmpty())
        return 1;

    const int accounts = walkAccounts();
    const auto [ask, walk] = BenchReport::measureInTurns(
        rounds, [&] { PrivateFolder::folder(name, noSystemRuntime); }, [] { walkAccounts(); });
    BenchReport::out() << accounts << " accounts" << (played ? " (played)" : " (the machine's)") << Qt::endl;
    BenchReport::report(
        QStringLiteral("one ask for the blocks' folder"), ask, QStringLiteral("one account walk"), walk);
    return 0;
}
