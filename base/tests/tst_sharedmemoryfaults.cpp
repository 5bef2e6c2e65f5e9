// ctest-labels: fault
#include "blocktesting.h"
#include "otheruser.h"
#include "privatefolder.h"
#include "sharedmemorysegment.h"
#include "systemwideinfo.h"
#include "testpeerprocess.h"
#include "testsandbox.h"
#include "testsettingsexchanger.h"
#include "validatedbuffer.h"

#include <QDir>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace BlockTesting;
using SharedMemorySegment::Presence;

namespace {

QString uniqueName(const char* name)
{
    static int counter = 0;
    return QStringLiteral("/home/steuer/%1 %2-%3.tax")
        .arg(QLatin1String(name))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

QByteArray bytesOf(const ValidatedBuffer& buffer)
{
    return QByteArray(buffer.constData(), qsizetype(buffer.size()));
}

// Sets the key file's times the given number of seconds from now.
bool stamp(const QByteArray& keyFile, int seconds)
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = { { now.tv_sec + seconds, 0 }, { now.tv_sec + seconds, 0 } };
    return utimensat(AT_FDCWD, keyFile.constData(), times, 0) == 0;
}

// What "cp" does with a copy of the key file written back over it: the same file, written anew.
bool copyBackOverItself(const QByteArray& keyFile)
{
    QFile file(QFile::decodeName(keyFile));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray content = file.readAll();
    file.close();
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// Whether a segment is on the key file's system key.
bool hasSegment(const QByteArray& keyFile)
{
    return shmget(SharedMemorySegment::systemKeyOf(keyFile), 0, 0) != -1;
}

} // namespace

// A program that has a tax-case file open holds the file's block for as long as it runs: nothing
// done to the key files, no segment left behind, and nothing another user plants makes it read as
// missing while it runs, or present when it does not, and no call waits for long.
class TestSharedMemoryFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockStaysOpenWhileItsMakerRuns_data();
    void blockStaysOpenWhileItsMakerRuns();
    void blockOfKilledPublisherIsGone_data();
    void blockOfKilledPublisherIsGone();
    void testsettingsOfKilledPublisherAreGone();
    void segmentOfPublisherKilledBeforeAttachingIsGone();
    void segmentOfADeadOwnerOnTheSameSystemKeyMakesWay();
    void blockOfAnEndedPublisherIsGoneWhileAReaderLooks();
    void twelveProgramsAtOnceLeaveOneHolder();
    void segmentOnTheSystemKeyIsJudgedByItsMark_data();
    void segmentOnTheSystemKeyIsJudgedByItsMark();
    void anotherUsersThingsNeitherRefuseNorFakeTheBlock_data();
    void anotherUsersThingsNeitherRefuseNorFakeTheBlock();
    void keyFolderTakenTellsNothing_data();
    void keyFolderTakenTellsNothing();
    void lockHeldTooLongTellsNothing();
    void aStateFolderLinkedFromAnotherUsersFolderTellsNothing();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart_data();
    void withoutARuntimeFolderTheTemporaryFolderPlaysNoPart();

private:
    TestSandbox m_sandbox;
};

void TestSharedMemoryFaults::blockStaysOpenWhileItsMakerRuns_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("touched seconds later") << 0;
    QTest::newRow("stamped an hour ahead") << 1;
    QTest::newRow("stamped an hour back") << 2;
    QTest::newRow("copied back over itself") << 3;
}

void TestSharedMemoryFaults::blockStaysOpenWhileItsMakerRuns()
{
    QFETCH(int, change);
    const QString name = uniqueName("offen");
    TestPeerProcess maker;
    QVERIFY(maker.start({ QStringLiteral("publish"), name, QStringLiteral("Fenster") }));
    QCOMPARE(maker.readLine(), QStringLiteral("published"));
    const QByteArray keyFile = keyFileOf(SystemWideInfo::makeKey(name));
    switch (change) {
    case 0:
        QVERIFY(stamp(keyFile, 3));
        break;
    case 1:
        QVERIFY(stamp(keyFile, 3600));
        break;
    case 2:
        QVERIFY(stamp(keyFile, -3600));
        break;
    default:
        QVERIFY(copyBackOverItself(keyFile));
    }

    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Present);
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("Fenster"));
    TestPeerProcess second;
    QVERIFY(second.start({ QStringLiteral("publish"), name, QStringLiteral("Zweites") }));
    QCOMPARE(second.readLine(), QStringLiteral("failed"));
    QVERIFY(second.finish());
    QCOMPARE(info.presence(), Presence::Present);

    QVERIFY(maker.finish());
    QCOMPARE(info.presence(), Presence::Missing);
}

void TestSharedMemoryFaults::blockOfKilledPublisherIsGone_data()
{
    QTest::addColumn<int>("stampedSeconds");
    QTest::newRow("key file as left") << 0;
    // The clock was set back since the key file was last written.
    QTest::newRow("key file stamped an hour ahead") << 3600;
}

void TestSharedMemoryFaults::blockOfKilledPublisherIsGone()
{
    QFETCH(int, stampedSeconds);
    const QString name = uniqueName("Fall");
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("publish"), name, QStringLiteral("Fenster") }));
    QCOMPARE(peer.readLine(), QStringLiteral("published"));
    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Present);

    QVERIFY(peer.killHard());
    const QByteArray keyFile = keyFileOf(info.key());
    QVERIFY(hasSegment(keyFile));
    if (stampedSeconds != 0)
        QVERIFY(stamp(keyFile, stampedSeconds));

    ValidatedBuffer buffer(3, 'b');
    QVERIFY(!info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("bbb"));
    QCOMPARE(info.presence(), Presence::Missing);
    QVERIFY(!hasSegment(keyFile));

    TestPeerProcess next;
    QVERIFY(next.start({ QStringLiteral("publish"), name, QStringLiteral("neu") }));
    QCOMPARE(next.readLine(), QStringLiteral("published"));
    QCOMPARE(info.presence(), Presence::Present);
    QVERIFY(info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("neu"));
    QVERIFY(next.finish());
}

void TestSharedMemoryFaults::testsettingsOfKilledPublisherAreGone()
{
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("testsettings"), QStringLiteral("{\"update_setting\":1}") }));
    QCOMPARE(peer.readLine(), QStringLiteral("published"));
    TestsettingsExchanger reader(true);
    QVERIFY(reader.blockExists());
    QVERIFY(peer.killHard());

    QVERIFY(!reader.blockExists());
    QVERIFY(!reader.load());
    TestsettingsExchanger writer(true);
    QVERIFY(writer.writeBlock("{\"update_setting\":2}"));
    QVERIFY(reader.load());
    QCOMPARE(reader.settings().updateSettingName(), QStringLiteral("NextTest"));
}

void TestSharedMemoryFaults::segmentOfPublisherKilledBeforeAttachingIsGone()
{
    const QString name = QStringLiteral("BelegManagerInstance%1").arg(QCoreApplication::applicationPid());
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("unattached"), name }));
    QCOMPARE(peer.readLine(), QStringLiteral("created"));
    QVERIFY(peer.killHard());

    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Missing);
    SystemWideInfo next(name);
    QVERIFY(next.publish(ValidatedBuffer(QStringLiteral("Belege"))));
    QCOMPARE(info.presence(), Presence::Present);
}

void TestSharedMemoryFaults::segmentOfADeadOwnerOnTheSameSystemKeyMakesWay()
{
    const QString dead = QStringLiteral("BelegManagerInstance%1").arg(QCoreApplication::applicationPid());
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("unattached"), dead }));
    QCOMPARE(peer.readLine(), QStringLiteral("created"));
    QVERIFY(peer.killHard());
    // A key file that ftok maps to the dead owner's segment: its inode agrees with that of the
    // dead owner's key file in the bits ftok keeps (here: it is that inode).
    const QByteArray deadKeyFile = keyFileOf(SystemWideInfo::makeKey(dead));
    const QString name = uniqueName("Fall");
    const QByteArray keyFile = keyFileOf(SystemWideInfo::makeKey(name));
    QCOMPARE(::link(deadKeyFile.constData(), keyFile.constData()), 0);

    SystemWideInfo block(name);
    QVERIFY(block.publish(ValidatedBuffer(QStringLiteral("Fenster"))));
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(SystemWideInfo(name).read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("Fenster", 8));
    QCOMPARE(SystemWideInfo(dead).presence(), Presence::Missing);
}

// The hub looks at a tax-case file's block while it draws the file's row: when the tax-return program
// ends at that moment, the segment outlives it, and the next start of the program on the file must
// neither find the file open nor be refused its block.
void TestSharedMemoryFaults::blockOfAnEndedPublisherIsGoneWhileAReaderLooks()
{
    const QString name = uniqueName("Offen");
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("publish"), name, QStringLiteral("Fenster") }));
    QCOMPARE(peer.readLine(), QStringLiteral("published"));
    const std::unique_ptr<QSharedMemory> looking = plainMemory(SystemWideInfo::makeKey(name));
    QVERIFY(looking->attach(QSharedMemory::ReadOnly));
    QVERIFY(peer.finish());

    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Missing);
    SystemWideInfo next(name);
    QVERIFY(next.publish(ValidatedBuffer(QStringLiteral("neu"))));
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("neu", 4));
    // The one still looking reads what it looked at, and letting go leaves the new block alone.
    QCOMPARE(QByteArray(static_cast<const char*>(looking->constData()) + 4, 7), QByteArray("Fenster"));
    QVERIFY(looking->detach());
    QCOMPARE(info.presence(), Presence::Present);
}

// Double-clicks, a hub and a start from the file manager: programs that start on one file at the
// same moment.
void TestSharedMemoryFaults::twelveProgramsAtOnceLeaveOneHolder()
{
    const QString name = uniqueName("zugleich");
    std::vector<std::unique_ptr<TestPeerProcess>> programs;
    for (int number = 0; number < 12; ++number) {
        programs.push_back(std::make_unique<TestPeerProcess>());
        QVERIFY(programs.back()->start({ QStringLiteral("publish"), name, QString::number(number) }));
    }
    int holders = 0;
    QString holder;
    for (int number = 0; number < 12; ++number) {
        const QString answer = programs.at(size_t(number))->readLine();
        QVERIFY2(answer == QStringLiteral("published") || answer == QStringLiteral("failed"), qPrintable(answer));
        if (answer == QStringLiteral("published")) {
            ++holders;
            holder = QString::number(number);
        }
    }
    QCOMPARE(holders, 1);
    SystemWideInfo info(name);
    ValidatedBuffer buffer(0);
    QVERIFY(info.read(buffer));
    QCOMPARE(QString::fromLatin1(buffer.constData()), holder);
    for (const auto& program : programs)
        QVERIFY(program->finish());
    QCOMPARE(info.presence(), Presence::Missing);
}

void TestSharedMemoryFaults::segmentOnTheSystemKeyIsJudgedByItsMark_data()
{
    QTest::addColumn<QString>("mark");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("isTheBlock");
    QTest::addColumn<bool>("staysAfterPublish");
    QTest::newRow("marked for this key file") << QStringLiteral("this") << true << true << true;
    // A writer that knows only the length and the payload.
    QTest::newRow("held, without a mark") << QString() << true << true << true;
    QTest::newRow("never attached, without a mark") << QString() << false << false << false;
    QTest::newRow("marked for this key file, held by nobody") << QStringLiteral("this") << false << false << false;
    // The maker's process id names a process that started later.
    QTest::newRow("marked by a maker that ended") << QStringLiteral("ended") << true << false << false;
    QTest::newRow("marked for another key file") << QStringLiteral("path") << true << false << true;
    QTest::newRow("marked for another inode") << QStringLiteral("inode") << true << false << true;
}

void TestSharedMemoryFaults::segmentOnTheSystemKeyIsJudgedByItsMark()
{
    QFETCH(QString, mark);
    QFETCH(bool, held);
    QFETCH(bool, isTheBlock);
    QFETCH(bool, staysAfterPublish);
    const QString name = uniqueName("Alt");
    const QByteArray keyFile = keyFileOf(SystemWideInfo::makeKey(name));
    QVERIFY(makeFileOnAFreeKey(keyFile));
    struct stat keyStatus
    { };
    QCOMPARE(::lstat(keyFile.constData(), &keyStatus), 0);
    const quint64 start = SharedMemorySegment::processStartTime(::getpid());
    QByteArray segment("\x01\x00\x00\x00x", 5);
    if (mark == QStringLiteral("this"))
        segment += BlockTesting::mark(keyFile, keyStatus.st_dev, keyStatus.st_ino, ::getpid(), start);
    else if (mark == QStringLiteral("ended"))
        segment += BlockTesting::mark(keyFile, keyStatus.st_dev, keyStatus.st_ino, ::getpid(), start + 1);
    else if (mark == QStringLiteral("path"))
        segment += BlockTesting::mark(keyFile + "x", keyStatus.st_dev, keyStatus.st_ino, ::getpid(), start);
    else if (mark == QStringLiteral("inode"))
        segment += BlockTesting::mark(keyFile, keyStatus.st_dev, keyStatus.st_ino + 1, ::getpid(), start);
    const int identifier
        = shmget(SharedMemorySegment::systemKeyOf(keyFile), size_t(segment.size()), IPC_CREAT | IPC_EXCL | 0600);
    QVERIFY(identifier != -1);
    const auto removeSegment = qScopeGuard([identifier] { shmctl(identifier, IPC_RMID, nullptr); });
    void* address = shmat(identifier, nullptr, 0);
    QVERIFY(address != reinterpret_cast<void*>(-1));
    std::memcpy(address, segment.constData(), size_t(segment.size()));
    if (!held)
        shmdt(std::exchange(address, nullptr));
    const auto detachSegment = qScopeGuard([&address] {
        if (address)
            shmdt(address);
    });
    // The key file's times play no part.
    QVERIFY(stamp(keyFile, 3600));

    SystemWideInfo reader(name);
    QCOMPARE(reader.presence(), isTheBlock ? Presence::Present : Presence::Missing);
    SystemWideInfo publisher(name);
    QCOMPARE(publisher.publish(ValidatedBuffer(QStringLiteral("neu"))), !isTheBlock);
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(reader.read(buffer));
    QCOMPARE(bytesOf(buffer), isTheBlock ? QByteArray("x") : QByteArray("neu", 4));
    // Another key's block is not this key's to remove; a leftover is removed (it lasts only as long as
    // someone still has it attached).
    shmid_ds status {};
    QCOMPARE(shmctl(identifier, IPC_STAT, &status) == 0 && (status.shm_perm.mode & SHM_DEST) == 0, staysAfterPublish);
}

void TestSharedMemoryFaults::anotherUsersThingsNeitherRefuseNorFakeTheBlock_data()
{
    QTest::addColumn<QString>("planted");
    QTest::newRow("file at Qt's key file") << QStringLiteral("file");
    QTest::newRow("dangling link at Qt's key file") << QStringLiteral("link");
    QTest::newRow("segment on Qt's key") << QStringLiteral("qt segment");
    QTest::newRow("segment on the key file's system key") << QStringLiteral("segment");
    QTest::newRow("semaphore at 0 on Qt's lock") << QStringLiteral("semaphore");
}

// Another user can work out where Qt puts the key file and the lock of a key given as text, and
// where the key file of a block leads through ftok: nothing planted there is the user's block, and
// nothing keeps the user's program from publishing it.
void TestSharedMemoryFaults::anotherUsersThingsNeitherRefuseNorFakeTheBlock()
{
    QFETCH(QString, planted);
    const QString name = uniqueName("fremd");
    const QString key = SystemWideInfo::makeKey(name);
    // Where Qt keeps the key file and the lock of a key given as text: the shared temporary folder.
    const QByteArray qtKeyFile = QFile::encodeName(QSharedMemory(key).nativeKey());
    QByteArray qtLockFile = qtKeyFile;
    qtLockFile.replace("qipc_sharedmemory_", "qipc_systemsem_");
    QCOMPARE(::chmod(QFile::encodeName(QDir::tempPath()).constData(), 01777), 0);
    const QByteArray keyFile = keyFileOf(key);
    QVERIFY(makeFileOnAFreeKey(keyFile));
    struct stat keyStatus
    { };
    QCOMPARE(::lstat(keyFile.constData(), &keyStatus), 0);

    int segment = -1;
    void* held = nullptr;
    int semaphore = -1;
    const auto removeObjects = qScopeGuard([&segment, &held, &semaphore] {
        if (held && held != reinterpret_cast<void*>(-1))
            shmdt(held);
        if (segment != -1)
            shmctl(segment, IPC_RMID, nullptr);
        if (semaphore != -1)
            semctl(semaphore, 0, IPC_RMID);
    });
    const bool plantedFile = asOtherUser([&] {
        if (planted == QStringLiteral("link"))
            QFile::link(QStringLiteral("/nonexistent/finora"), QFile::decodeName(qtKeyFile));
        else if (planted == QStringLiteral("semaphore"))
            makeFileOnAFreeKey(qtLockFile, true);
        else
            makeFileOnAFreeKey(qtKeyFile);
    });
    if (!plantedFile)
        QSKIP("Only a privileged user can act as another user.");
    if (planted.endsWith(QStringLiteral("segment"))) {
        // It looks like the block of a running program, made through the user's own key file.
        const QByteArray fake = QByteArray("\x05\x00\x00\x00"
                                           "falsch",
                                    10)
            + mark(keyFile, keyStatus.st_dev, keyStatus.st_ino, ::getpid(),
                SharedMemorySegment::processStartTime(::getpid()));
        const QByteArray& on = planted == QStringLiteral("segment") ? keyFile : qtKeyFile;
        segment = shmget(SharedMemorySegment::systemKeyOf(on), size_t(fake.size()), IPC_CREAT | IPC_EXCL | 0644);
        QVERIFY(segment != -1);
        // Held, as its maker's program would hold it.
        held = shmat(segment, nullptr, 0);
        QVERIFY(held != reinterpret_cast<void*>(-1));
        std::memcpy(held, fake.constData(), size_t(fake.size()));
        shmid_ds status {};
        QCOMPARE(shmctl(segment, IPC_STAT, &status), 0);
        status.shm_perm.uid = otherUser().uid;
        QCOMPARE(shmctl(segment, IPC_SET, &status), 0);
    }
    if (planted == QStringLiteral("semaphore")) {
        semaphore = semget(ftok(qtLockFile.constData(), 'Q'), 1, IPC_CREAT | IPC_EXCL | 0666);
        QVERIFY(semaphore != -1);
        QCOMPARE(semctl(semaphore, 0, GETVAL), 0);
        semid_ds status {};
        QCOMPARE(semctl(semaphore, 0, IPC_STAT, &status), 0);
        status.sem_perm.uid = otherUser().uid;
        QCOMPARE(semctl(semaphore, 0, IPC_SET, &status), 0);
    }

    SystemWideInfo reader(name);
    QCOMPARE(reader.presence(), Presence::Missing);
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(!reader.read(buffer));
    TestPeerProcess program;
    QVERIFY(program.start({ QStringLiteral("publish"), name, QStringLiteral("echt") }));
    QCOMPARE(program.readLine(), QStringLiteral("published"));
    QCOMPARE(reader.presence(), Presence::Present);
    QVERIFY(reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("echt"));
    QVERIFY(program.finish());
    QCOMPARE(reader.presence(), Presence::Missing);
}

void TestSharedMemoryFaults::keyFolderTakenTellsNothing_data()
{
    QTest::addColumn<bool>("byAnotherUser");
    QTest::newRow("a link") << false;
    QTest::newRow("another user's folder") << true;
}

// Where there is no folder of the user's own for the key files, nobody can tell whether a block
// exists: nothing is published, and nothing waits.
void TestSharedMemoryFaults::keyFolderTakenTellsNothing()
{
    QFETCH(bool, byAnotherUser);
    const QString parent = m_sandbox.filePath(QStringLiteral("geteilt"));
    QVERIFY(QDir().mkpath(parent));
    QCOMPARE(::chmod(QFile::encodeName(parent).constData(), 01777), 0);
    const QString folder = parent + QStringLiteral("/finora-blocks-%1").arg(::geteuid());
    // Each closed to everyone but its owner, as the user's own folder would be.
    if (byAnotherUser) {
        if (!asOtherUser([&folder] { ::mkdir(QFile::encodeName(folder).constData(), 0700); }))
            QSKIP("Only a privileged user can act as another user.");
        QVERIFY(QFileInfo(folder).isDir());
    } else {
        const QByteArray target = QFile::encodeName(m_sandbox.filePath(QStringLiteral("ziel")));
        QCOMPARE(::mkdir(target.constData(), 0700), 0);
        QVERIFY(QFile::link(QFile::decodeName(target), folder));
    }
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(parent));

    QVERIFY(SharedMemorySegment::keyFolder().isEmpty());
    SystemWideInfo info(uniqueName("ohne"));
    QCOMPARE(info.presence(), Presence::Unknown);
    QVERIFY(!info.publish(ValidatedBuffer(QStringLiteral("x"))));
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(!info.read(buffer));
    TestsettingsExchanger exchanger(true);
    QVERIFY(!exchanger.writeBlock("{\"update_setting\":1}"));
    QVERIFY(!exchanger.load());
}

// A process of the user that stopped while it held the lock of the blocks (a debugger, SIGSTOP):
// the others wait a moment, then cannot tell; its end sets the lock free.
void TestSharedMemoryFaults::lockHeldTooLongTellsNothing()
{
    const QString name = uniqueName("gesperrt");
    TestPeerProcess holder;
    QVERIFY(holder.start({ QStringLiteral("holdlock") }));
    QCOMPARE(holder.readLine(), QStringLiteral("locked"));

    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Unknown);
    QVERIFY(!info.publish(ValidatedBuffer(QStringLiteral("x"))));
    TestsettingsExchanger exchanger(true);
    QVERIFY(!exchanger.writeBlock("{\"update_setting\":1}"));
    QVERIFY(!exchanger.blockExists());

    QVERIFY(holder.killHard());
    QCOMPARE(info.presence(), Presence::Missing);
    QVERIFY(info.publish(ValidatedBuffer(QStringLiteral("x"))));
    QCOMPARE(SystemWideInfo(name).presence(), Presence::Present);
}

// Without a runtime folder the blocks' keys lie in the user's state folder. Where that lies in another
// user's folder, that user can put a link at its name: the blocks are not made wherever it points,
// nothing at all is made, every question answers "cannot tell", and the process says why once.
void TestSharedMemoryFaults::aStateFolderLinkedFromAnotherUsersFolderTellsNothing()
{
    if (PrivateFolder::isPrivate(PrivateFolder::systemRuntimeFolder()))
        QSKIP("The system keeps a runtime folder of the user's: the state folder is not asked.");
    const QByteArray foreign = QFile::encodeName(m_sandbox.filePath(QStringLiteral("fremd")));
    const QByteArray target = QFile::encodeName(m_sandbox.filePath(QStringLiteral("ziel-des-anderen")));
    QCOMPARE(::mkdir(target.constData(), 0700), 0);
    if (!plantLinkInOtherUsersFolder(foreign, "state", target))
        QSKIP("Only a privileged user can act as another user.");
    const QList<QByteArray> names { "XDG_RUNTIME_DIR", "XDG_STATE_HOME" };
    QList<QByteArray> values;
    for (const QByteArray& name : names)
        values.append(qgetenv(name.constData()));
    const auto restore = qScopeGuard([&names, &values] {
        for (qsizetype index = 0; index < names.size(); ++index)
            qputenv(names[index].constData(), values[index]);
    });
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_STATE_HOME", foreign + "/state");
    static int told = 0;
    static QString expected;
    expected = QStringLiteral("Der Ordner \"%1\" gehört nicht Ihnen").arg(QFile::decodeName(foreign));
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
              if (text.startsWith(expected))
                  ++told;
          });
    const auto uninstall = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    QVERIFY(SharedMemorySegment::keyFolder().isEmpty());
    SystemWideInfo info(uniqueName("verlinkt"));
    QCOMPARE(info.presence(), Presence::Unknown);
    QVERIFY(!info.publish(ValidatedBuffer(QStringLiteral("x"))));
    QCOMPARE(info.presence(), Presence::Unknown);
    QCOMPARE(told, 1);
    QVERIFY(
        QDir(QFile::decodeName(target)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

void TestSharedMemoryFaults::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("qtRuntime");
    QTest::newRow("another user's folder") << QStringLiteral("folder") << false;
    QTest::newRow("another user's file") << QStringLiteral("file") << false;
    QTest::newRow("another user's link") << QStringLiteral("link") << false;
    QTest::newRow("another user's folder where Qt's runtime location is") << QStringLiteral("folder") << true;
}

// Without $XDG_RUNTIME_DIR (su, sudo -i, cron) the key folder is not in the shared temporary folder,
// where another user could work out its name and take it first: what another user made there under
// the name the folder once had, or as Qt's runtime location ("runtime-<user>"), neither refuses the
// blocks nor is used, and is left as it was.
void TestSharedMemoryFaults::withoutARuntimeFolderTheTemporaryFolderPlaysNoPart()
{
    QFETCH(QString, planted);
    QFETCH(bool, qtRuntime);
    QCOMPARE(::chmod(QFile::encodeName(QDir::tempPath()).constData(), 01777), 0);
    const passwd* user = ::getpwuid(::geteuid());
    QVERIFY(user != nullptr);
    const QString oldName = QDir::tempPath()
        + (qtRuntime ? QStringLiteral("/runtime-") + QString::fromLocal8Bit(user->pw_name)
                     : QStringLiteral("/finora-blocks-%1").arg(::geteuid()));
    const QByteArray old = QFile::encodeName(oldName);
    const QByteArray target = QFile::encodeName(m_sandbox.filePath(QStringLiteral("fremdes-ziel")));
    QCOMPARE(::mkdir(target.constData(), 0777), 0);
    const auto removePlanted = qScopeGuard([&old, &target] {
        ::unlink(old.constData());
        ::rmdir(old.constData());
        ::rmdir(target.constData());
    });
    const bool plantedThere = asOtherUser([&] {
        if (planted == QStringLiteral("folder"))
            ::mkdir(old.constData(), 0700);
        else if (planted == QStringLiteral("file"))
            ::close(::open(old.constData(), O_CREAT | O_EXCL | O_WRONLY, 0600));
        else
            ::symlink(target.constData(), old.constData());
    });
    if (!plantedThere)
        QSKIP("Only a privileged user can act as another user.");
    struct stat before
    { };
    QCOMPARE(::lstat(old.constData(), &before), 0);
    QCOMPARE(before.st_uid, otherUser().uid);

    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&runtime] { qputenv("XDG_RUNTIME_DIR", runtime); });
    qunsetenv("XDG_RUNTIME_DIR");
    const QString folder = SharedMemorySegment::keyFolder();
    QVERIFY(!folder.isEmpty());
    QVERIFY2(!folder.startsWith(QDir::tempPath() + QLatin1Char('/')), qPrintable(folder));
    // The system's runtime folder of the user where it is the user's own, else the user's state folder.
    const QString systemRuntime = QStringLiteral("/run/user/%1").arg(::geteuid());
    struct stat systemRuntimeStatus
    { };
    if (::lstat(QFile::encodeName(systemRuntime).constData(), &systemRuntimeStatus) == 0
        && S_ISDIR(systemRuntimeStatus.st_mode) && systemRuntimeStatus.st_uid == ::geteuid()
        && (systemRuntimeStatus.st_mode & 077) == 0)
        QCOMPARE(folder, systemRuntime + QStringLiteral("/finora-blocks-%1").arg(::geteuid()));
    else
        QCOMPARE(folder,
            m_sandbox.filePath(QStringLiteral("home/.local/state/finora-run-%1/finora-blocks-%2")
                                   .arg(QString::fromLatin1(PrivateFolder::hostName()))
                                   .arg(::geteuid())));

    // The blocks work as ever, between processes of the user that both lack the variable.
    const QString name = uniqueName("ohne-laufzeit");
    SystemWideInfo reader(name);
    QCOMPARE(reader.presence(), Presence::Missing);
    TestPeerProcess program;
    QVERIFY(program.start({ QStringLiteral("publish"), name, QStringLiteral("echt") }));
    QCOMPARE(program.readLine(), QStringLiteral("published"));
    QCOMPARE(reader.presence(), Presence::Present);
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("echt"));
    QVERIFY(program.finish());
    QCOMPARE(reader.presence(), Presence::Missing);

    // What the other user made is as it was, and nothing of the user's lies in it.
    struct stat after
    { };
    QCOMPARE(::lstat(old.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, otherUser().uid);
    QVERIFY(
        QDir(QFile::decodeName(target)).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
    if (planted == QStringLiteral("folder"))
        QVERIFY(QDir(oldName).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

QTEST_GUILESS_MAIN(TestSharedMemoryFaults)
#include "tst_sharedmemoryfaults.moc"
