// ctest-labels: fault
#include "cconfiguration.h"
#include "credentials.h"
#include "csettingsstore.h"
#include "directorysymbols.h"
#include "finoracredentials.h"
#include "testsandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The settings and credential folders of a run below the root.
bool prepare(const QString& root, long ropc)
{
    // The order matters: the settings file is looked up below the base directory, and ROPC can be
    // written only once the store is open. The symbols name the credential folder and have to be
    // set before a FinoraCredentials object is made.
    DirectorySymbols::setBaseDirectory(root + QStringLiteral("/app"));
    QDir().mkpath(root + QStringLiteral("/app"));
    QFile konf(root + QStringLiteral("/app/VLMKonf.ini"));
    if (!konf.exists() && (!konf.open(QIODevice::WriteOnly) || konf.write("[WebAPI]\n") < 0))
        return false;
    konf.close();
    cSettingsStore::instance().setCacheEnabled(false);
    if (!cSettingsStore::instance().init(QStringLiteral("VLMKonf.ini")))
        return false;
    DirectorySymbols::setSymbol(QStringLiteral("LOCAL_APPDATA"), root + QStringLiteral("/local"));
    DirectorySymbols::setSymbol(QStringLiteral("COMPANY"), QStringLiteral("Finora"));
    return cConfiguration::instance().setLong(QStringLiteral("WebAPI"), QStringLiteral("ROPC"), ropc);
}

// Record n: every field tells the same number, so a mixture is seen at once.
Credentials record(int n, long ropc)
{
    if (ropc != 0) {
        Credentials credentials(QString(), Credentials::AuthPassword);
        credentials.setUserAndPassword(QStringLiteral("user-%1").arg(n), QStringLiteral("password-%1").arg(n));
        return credentials;
    }
    return Credentials(QStringLiteral(R"({"auth_type":2,"state":9,"user":"user-%1","pwd":"password-%1",)"
                                      R"("refresh_token":"refresh-%1"})")
                           .arg(n)
                           .toUtf8());
}

// Saves the records 0 and 1 in turn until it is killed; tells the pipe once the first is saved.
[[noreturn]] void saveForever(long ropc, int readyPipe)
{
    // 1 - n gives 0, 1, 0, 1 and so on, so each save replaces a record that differs from it.
    for (int n = 0;; n = 1 - n) {
        if (!FinoraCredentials().save(record(n, ropc)))
            _exit(4);
        if (readyPipe >= 0) {
            const char ready = 'r';
            if (write(readyPipe, &ready, 1) != 1)
                _exit(5);
            // One byte is enough. The descriptor becomes -1 so that later rounds skip the pipe.
            close(readyPipe);
            readyPipe = -1;
        }
    }
}

} // namespace

class TestCredentialsAtomicSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedSaveLeavesOldOrNewRecord_data();
    void killedSaveLeavesOldOrNewRecord();
};

void TestCredentialsAtomicSave::killedSaveLeavesOldOrNewRecord_data()
{
    QTest::addColumn<long>("ropc");
    QTest::newRow("password form") << 1L;
    QTest::newRow("record form") << 0L;
}

void TestCredentialsAtomicSave::killedSaveLeavesOldOrNewRecord()
{
    QFETCH(long, ropc);
    TestSandbox sandbox;
    QVERIFY(prepare(sandbox.root(), ropc));
    const QString path = FinoraCredentials().iniPath();
    QVERIFY(!path.isEmpty());
    // The rounds share one file, so from the second on a record is already there when the child
    // starts.
    for (int round = 0; round < 100; ++round) {
        // A forked copy of this process saves; no new program has to start for each of the rounds.
        int fds[2];
        QVERIFY(pipe(fds) == 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(fds[0]);
            saveForever(ropc, fds[1]);
        }
        // With this end left open in the parent, read() would wait forever for a child that died
        // before its first save.
        close(fds[1]);
        char ready = 0;
        // Waits for the first complete save, so there is a record to load even in the first round.
        const ssize_t got = read(fds[0], &ready, 1);
        close(fds[0]);
        // Up to 7999 microseconds, so that the kill falls at varying points of a save.
        QThread::usleep(QRandomGenerator::global()->bounded(8000));
        // SIGKILL cannot be caught, so the child gets no chance to tidy up.
        kill(child, SIGKILL);
        int status = 0;
        // Once the child has been collected nothing writes to the file any more, and only then is
        // it read. The byte from the pipe is checked after this, so a failure there leaves no
        // child running.
        QCOMPARE(waitpid(child, &status, 0), child);
        QCOMPARE(got, ssize_t(1));

        Credentials stored;
        QVERIFY2(FinoraCredentials().load(stored), qPrintable(QStringLiteral("round %1").arg(round)));
        // Cuts off "user-", so "user-1" gives "1". The other fields have to carry the same number.
        const QString number = stored.userName().mid(5);
        QVERIFY2(number == QLatin1String("0") || number == QLatin1String("1"), qPrintable(stored.userName()));
        QCOMPARE(stored.password(), QStringLiteral("password-") + number);
        if (ropc == 0)
            QCOMPARE(stored.refreshToken(), QStringLiteral("refresh-") + number);
        // The file must be closed to group and others even after a save that was cut short.
        const QFile::Permissions permissions = QFile::permissions(path);
        QVERIFY(!(permissions & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
    }
}

int main(int argc, char** argv)
{
    TestSandbox sandbox;
    QCoreApplication application(argc, argv);
    TestCredentialsAtomicSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_credentialsatomicsave.moc"
