// ctest-labels: fault
#include "sharedmemorysegment.h"
#include "systemwideinfo.h"
#include "testpeerprocess.h"
#include "testsandbox.h"
#include "testsettingsexchanger.h"
#include "validatedbuffer.h"

#include <QSharedMemory>
#include <QTest>

#include <sys/ipc.h>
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

QTEST_GUILESS_MAIN(TestSharedMemoryFaults)
#include "tst_sharedmemoryfaults.moc"
