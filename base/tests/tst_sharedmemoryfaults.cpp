// ctest-labels: fault
#include "sharedmemorysegment.h"
#include "systemwideinfo.h"
#include "testpeerprocess.h"
#include "testsandbox.h"
#include "testsettingsexchanger.h"
#include "validatedbuffer.h"

#include <QScopeGuard>
#include <QSharedMemory>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

// A process that is killed while it publishes a block leaves its System V segment behind.
// The next start must not read that block as present, nor be refused a new one.
class TestSharedMemoryFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blockOfKilledPublisherIsGone();
    void testsettingsOfKilledPublisherAreGone();
    void segmentOfPublisherKilledBeforeAttachingIsGone();
    void segmentOfADeadOwnerOnTheSameSystemKeyMakesWay();
    void blockOfAnEndedPublisherIsGoneWhileAReaderLooks();
    void segmentOlderThanTheKeyFileIsNoBlockOfTheKey_data();
    void segmentOlderThanTheKeyFileIsNoBlockOfTheKey();

private:
    TestSandbox m_sandbox;
};

void TestSharedMemoryFaults::blockOfKilledPublisherIsGone()
{
    const QString name = QStringLiteral("/home/steuer/Fall %1.tax").arg(QCoreApplication::applicationPid());
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("publish"), name, QStringLiteral("Fenster") }));
    QCOMPARE(peer.readLine(), QStringLiteral("published"));
    SystemWideInfo info(name);
    QVERIFY(info.exists());

    QVERIFY(peer.killHard());
    QSharedMemory leftOver(info.key());
    QVERIFY(SharedMemorySegment::isOrphaned(leftOver));

    ValidatedBuffer buffer(3, 'b');
    QVERIFY(!info.read(buffer));
    QVERIFY(!info.exists());
    QVERIFY(!SharedMemorySegment::isOrphaned(leftOver));
    QCOMPARE(QByteArray(buffer.constData(), 3), QByteArray("bbb"));

    SystemWideInfo next(name);
    QVERIFY(next.publish(ValidatedBuffer(QStringLiteral("neu"))));
    SystemWideInfo reader(name);
    QVERIFY(reader.read(buffer));
    QCOMPARE(QByteArray(buffer.constData(), qsizetype(buffer.size())), QByteArray("neu", 4));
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
    QVERIFY(!info.exists());
    SystemWideInfo next(name);
    QVERIFY(next.publish(ValidatedBuffer(QStringLiteral("Belege"))));
    QVERIFY(info.exists());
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
    const QByteArray deadKeyFile = QFile::encodeName(QSharedMemory(SystemWideInfo::makeKey(dead)).nativeKey());
    QSharedMemory memory(SystemWideInfo::makeKey(QStringLiteral("/home/steuer/Fall %1.tax").arg(dead)));
    const QByteArray keyFile = QFile::encodeName(memory.nativeKey());
    QCOMPARE(::link(deadKeyFile.constData(), keyFile.constData()), 0);
    QCOMPARE(ftok(keyFile.constData(), 'Q'), ftok(deadKeyFile.constData(), 'Q'));

    QVERIFY(SharedMemorySegment::create(memory, "Fenster", 7));
    QByteArray payload;
    QVERIFY(SharedMemorySegment::readPayload(memory, payload));
    QCOMPARE(payload, QByteArray("Fenster"));
    QVERIFY(!SharedMemorySegment::isOrphaned(QSharedMemory(SystemWideInfo::makeKey(dead))));
}

// The hub looks at a tax-case file's block while it draws the file's row: when the tax-return program
// ends at that moment, the segment outlives it, and the next start of the program on the file must
// neither find the file open nor be refused its block.
void TestSharedMemoryFaults::blockOfAnEndedPublisherIsGoneWhileAReaderLooks()
{
    const QString name = QStringLiteral("/home/steuer/Offen %1.tax").arg(QCoreApplication::applicationPid());
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("publish"), name, QStringLiteral("Fenster") }));
    QCOMPARE(peer.readLine(), QStringLiteral("published"));
    QSharedMemory looking(SystemWideInfo::makeKey(name));
    QVERIFY(looking.attach(QSharedMemory::ReadOnly));
    QVERIFY(peer.finish());

    SystemWideInfo info(name);
    QVERIFY(!info.exists());
    SystemWideInfo next(name);
    QVERIFY(next.publish(ValidatedBuffer(QStringLiteral("neu"))));
    ValidatedBuffer buffer(2, 'q');
    QVERIFY(info.read(buffer));
    QCOMPARE(QByteArray(buffer.constData(), qsizetype(buffer.size())), QByteArray("neu", 4));
    // The one still looking reads what it looked at, and letting go leaves the new block alone.
    QCOMPARE(QByteArray(static_cast<const char*>(looking.constData()) + 4, 7), QByteArray("Fenster"));
    QVERIFY(looking.detach());
    QVERIFY(info.exists());
}

void TestSharedMemoryFaults::segmentOlderThanTheKeyFileIsNoBlockOfTheKey_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("isTheBlock");
    // Its maker's process id may be that of a live process by now.
    QTest::newRow("never attached, its maker alive") << false << 2 << false;
    // A block of a program that writes no mark, or any other segment.
    QTest::newRow("held, without a mark") << true << 2 << false;
    // A file's time may run ahead of the whole second a segment made after it is stamped with.
    QTest::newRow("held, without a mark, a second apart") << true << 1 << true;
}

void TestSharedMemoryFaults::segmentOlderThanTheKeyFileIsNoBlockOfTheKey()
{
    QFETCH(bool, held);
    QFETCH(int, secondsLater);
    QFETCH(bool, isTheBlock);
    static int counter = 0;
    const QString name
        = QStringLiteral("/home/steuer/Alt %1-%2.tax").arg(QCoreApplication::applicationPid()).arg(++counter);
    // A segment left on the system key that the key file's inode leads to: the key file was made
    // after it (its inode was free again and went to this key).
    const QByteArray keyFile = QFile::encodeName(QSharedMemory(SystemWideInfo::makeKey(name)).nativeKey());
    QFile made(QFile::decodeName(keyFile));
    QVERIFY(made.open(QIODevice::NewOnly));
    made.close();
    const int identifier = shmget(ftok(keyFile.constData(), 'Q'), 5, IPC_CREAT | IPC_EXCL | 0600);
    QVERIFY(identifier != -1);
    const auto removeSegment = qScopeGuard([identifier] { shmctl(identifier, IPC_RMID, nullptr); });
    void* address = nullptr;
    if (held) {
        address = shmat(identifier, nullptr, 0);
        QVERIFY(address != reinterpret_cast<void*>(-1));
        std::memcpy(address, "\x01\x00\x00\x00x", 5);
    }
    const auto detachSegment = qScopeGuard([address] {
        if (address)
            shmdt(address);
    });
    shmid_ds status {};
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), 0);
    const timespec madeLater[2] = { { status.shm_ctime + secondsLater, 0 }, { status.shm_ctime + secondsLater, 0 } };
    QCOMPARE(utimensat(AT_FDCWD, keyFile.constData(), madeLater, 0), 0);

    SystemWideInfo reader(name);
    ValidatedBuffer buffer(2, 'q');
    QCOMPARE(reader.exists(), isTheBlock);
    if (isTheBlock) {
        QVERIFY(!SystemWideInfo(name).publish(ValidatedBuffer(QStringLiteral("neu"))));
        return;
    }
    QVERIFY(!reader.read(buffer));
    QCOMPARE(QByteArray(buffer.constData(), 2), QByteArray("qq"));
    SystemWideInfo publisher(name);
    QVERIFY(publisher.publish(ValidatedBuffer(QStringLiteral("neu"))));
    QVERIFY(reader.read(buffer));
    QCOMPARE(QByteArray(buffer.constData(), qsizetype(buffer.size())), QByteArray("neu", 4));
    // The old segment is not this key's to remove.
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), 0);
}

QTEST_GUILESS_MAIN(TestSharedMemoryFaults)
#include "tst_sharedmemoryfaults.moc"
