#include "blocktesting.h"
#include "patience.h"
#include "systemwideinfo.h"
#include "testpeerprocess.h"
#include "testsandbox.h"
#include "validatedbuffer.h"

#include <QDir>
#include <QSharedMemory>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <unistd.h>

using SharedMemorySegment::Presence;

namespace {

using namespace BlockTesting;

QByteArray bytesOf(const ValidatedBuffer& buffer)
{
    return QByteArray(buffer.constData(), qsizetype(buffer.size()));
}

void fill(ValidatedBuffer& buffer, const QByteArray& bytes)
{
    buffer.resize(quint32(bytes.size()));
    buffer.copyFrom(bytes.constData(), quint32(bytes.size()));
}

QString uniqueName(const char* name)
{
    static int counter = 0;
    return QStringLiteral("C:\\Steuer/%1-%2-%3.tax")
        .arg(QLatin1String(name))
        .arg(QCoreApplication::applicationPid())
        .arg(++counter);
}

} // namespace

class TestSystemWideInfo : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void makesKey_data();
    void makesKey();
    void emptyNameHasNoBlock();
    void publishesLengthAndPayload_data();
    void publishesLengthAndPayload();
    void secondPublishIsRefusedWhileFirstLives();
    void readOfMissingBlockKeepsBuffer();
    void refusesLengthBeyondSegment();
    void createsSegmentForOwnerOnly();
    void readsBlockOfAnotherProcess();
    void ignoresBlocksOfOtherUsers();
    void blockOfAnotherKeyOnTheSameSystemKeyIsNotOurs();
    void twoProcessesAskAtOnce();
    void qtReachesTheSegmentOnTheKeyFilesSystemKey();
    void qtKeepsNoLockOfANativeKey();
    void qtsLastDetachRemovesTheSegmentAndItsKeyFile();

private:
    TestSandbox m_sandbox;
};

void TestSystemWideInfo::makesKey_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::newRow("separators") << QStringLiteral("a\\b/c") << QStringLiteral("A_B_C");
    QTest::newRow("path") << QStringLiteral("C:\\Steuer\\M\u00fcller 2025.tax")
                          << QStringLiteral("C:_STEUER_M\u00dcLLER 2025.TAX");
    QTest::newRow("instance") << QStringLiteral("BelegManagerInstance3") << QStringLiteral("BELEGMANAGERINSTANCE3");
    QTest::newRow("full upper-casing") << QStringLiteral("stra\u00dfe") << QStringLiteral("STRASSE");
    QTest::newRow("empty") << QString() << QString();
}

void TestSystemWideInfo::makesKey()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    QCOMPARE(SystemWideInfo::makeKey(name), key);
    QCOMPARE(SystemWideInfo(name).key(), key);
}

void TestSystemWideInfo::emptyNameHasNoBlock()
{
    SystemWideInfo info { QString() };
    ValidatedBuffer buffer(2, 'x');
    QVERIFY(!info.publish(buffer));
    QCOMPARE(info.presence(), Presence::Missing);
    QVERIFY(!info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("xx"));
}

void TestSystemWideInfo::publishesLengthAndPayload_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("segment");
    QTest::newRow("three bytes") << QByteArray("\x01\x02\x03") << QByteArray("\x03\x00\x00\x00\x01\x02\x03", 7);
    QTest::newRow("empty") << QByteArray() << QByteArray("\x00\x00\x00\x00", 4);
    QTest::newRow("window handle") << QByteArray("\x10\x20\x30\x40\x00\x00\x00\x00", 8)
                                   << QByteArray("\x08\x00\x00\x00\x10\x20\x30\x40\x00\x00\x00\x00", 12);
}

void TestSystemWideInfo::publishesLengthAndPayload()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, segment);
    const QString name = uniqueName("publish");
    SystemWideInfo publisher(name);
    ValidatedBuffer buffer(0);
    fill(buffer, payload);
    QVERIFY(publisher.publish(buffer));
    QCOMPARE(publisher.presence(), Presence::Present);
    QCOMPARE(rawSegment(publisher.key()), segment + markOf(publisher.key()));

    SystemWideInfo reader(name);
    QCOMPARE(reader.presence(), Presence::Present);
    QVERIFY(reader.exists());
    ValidatedBuffer readBack(5, 'z');
    QVERIFY(reader.read(readBack));
    QCOMPARE(bytesOf(readBack), payload);
    QVERIFY(readBack.isValid());
    QVERIFY(publisher.read(readBack));
    QCOMPARE(bytesOf(readBack), payload);
}

void TestSystemWideInfo::secondPublishIsRefusedWhileFirstLives()
{
    const QString name = uniqueName("twice");
    ValidatedBuffer buffer(QStringLiteral("Fenster"));
    {
        SystemWideInfo first(name);
        QVERIFY(first.publish(buffer));
        SystemWideInfo second(name);
        QVERIFY(!second.publish(buffer));
        QVERIFY(!first.publish(buffer));
    }
    SystemWideInfo reader(name);
    QCOMPARE(reader.presence(), Presence::Missing);
    SystemWideInfo third(name);
    QVERIFY(third.publish(buffer));
    QVERIFY(third.detach());
    QCOMPARE(reader.presence(), Presence::Missing);
}

void TestSystemWideInfo::readOfMissingBlockKeepsBuffer()
{
    SystemWideInfo info(uniqueName("missing"));
    ValidatedBuffer buffer(3, 'a');
    QCOMPARE(info.presence(), Presence::Missing);
    QVERIFY(!info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("aaa"));
}

void TestSystemWideInfo::refusesLengthBeyondSegment()
{
    const QString name = uniqueName("length");
    // A writer that knows only the length and the payload.
    const std::unique_ptr<QSharedMemory> foreign = plainWriter(SystemWideInfo::makeKey(name), 8);
    QVERIFY(foreign);
    char* data = static_cast<char*>(foreign->data());
    const QByteArray tooLong("\x05\x00\x00\x00"
                             "abcd",
        8);
    std::memcpy(data, tooLong.constData(), 8);

    SystemWideInfo reader(name);
    ValidatedBuffer buffer(2, 'q');
    QCOMPARE(reader.presence(), Presence::Present);
    QVERIFY(!reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("qq"));

    std::memcpy(data, "\xFF\xFF\xFF\xFF", 4);
    QVERIFY(!reader.read(buffer));

    std::memcpy(data, "\x04\x00\x00\x00", 4);
    QVERIFY(reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("abcd"));
}

void TestSystemWideInfo::createsSegmentForOwnerOnly()
{
    SystemWideInfo publisher(uniqueName("mode"));
    QVERIFY(publisher.publish(ValidatedBuffer(QStringLiteral("x"))));
    const key_t systemKey = SharedMemorySegment::systemKeyOf(keyFileOf(publisher.key()));
    QVERIFY(systemKey != -1);
    const int identifier = shmget(systemKey, 0, 0);
    QVERIFY(identifier != -1);
    shmid_ds status {};
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), 0);
    QCOMPARE(status.shm_perm.mode & 0777, 0600u);
    QCOMPARE(qsizetype(status.shm_segsz), 6 + markOf(publisher.key()).size());
}

void TestSystemWideInfo::readsBlockOfAnotherProcess()
{
    const QString name = uniqueName("peer");
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("publish"), name, QStringLiteral("Steuerfall offen") }));
    QCOMPARE(peer.readLine(), QStringLiteral("published"));

    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Present);
    ValidatedBuffer buffer(8);
    QVERIFY(info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("Steuerfall offen"));
    QVERIFY(!info.publish(buffer));

    QVERIFY(peer.finish());
    QCOMPARE(info.presence(), Presence::Missing);
    QVERIFY(info.publish(buffer));
}

void TestSystemWideInfo::ignoresBlocksOfOtherUsers()
{
    const QString name = uniqueName("user");
    const std::unique_ptr<QSharedMemory> foreign = plainWriter(SystemWideInfo::makeKey(name), 5);
    QVERIFY(foreign);
    std::memcpy(foreign->data(), "\x01\x00\x00\x00x", 5);
    SystemWideInfo info(name);
    QCOMPARE(info.presence(), Presence::Present);

    // Hand the segment to another user, as if that user had put it under our key.
    const key_t systemKey = SharedMemorySegment::systemKeyOf(keyFileOf(info.key()));
    const int identifier = shmget(systemKey, 0, 0);
    QVERIFY(identifier != -1);
    shmid_ds status {};
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), 0);
    status.shm_perm.uid = geteuid() == 65534 ? 65533 : 65534;
    if (shmctl(identifier, IPC_SET, &status) != 0)
        QSKIP("Only a privileged user can give a segment away.");

    ValidatedBuffer buffer(2, 'q');
    QCOMPARE(info.presence(), Presence::Missing);
    QVERIFY(!info.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("qq"));
    // Nor does it refuse the user's block: the key file gets another system key.
    QVERIFY(info.publish(ValidatedBuffer(QStringLiteral("mein"))));
    SystemWideInfo reader(name);
    QVERIFY(reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("mein", 5));
    // The segment itself is left alone.
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), 0);
}

void TestSystemWideInfo::blockOfAnotherKeyOnTheSameSystemKeyIsNotOurs()
{
    const QString anna = uniqueName("anna");
    const QString bernd = uniqueName("bernd");
    // ftok keeps only the low bits of a key file's inode: a second name of the same inode stands
    // for two key files whose inodes agree in those bits.
    const QByteArray annasKeyFile = keyFileOf(SystemWideInfo::makeKey(anna));
    const QByteArray berndsKeyFile = keyFileOf(SystemWideInfo::makeKey(bernd));
    QFile made(QFile::decodeName(annasKeyFile));
    QVERIFY(made.open(QIODevice::NewOnly));
    made.close();
    QCOMPARE(::link(annasKeyFile.constData(), berndsKeyFile.constData()), 0);
    QCOMPARE(ftok(berndsKeyFile.constData(), 'Q'), ftok(annasKeyFile.constData(), 'Q'));

    // A reader that looked before either block was there.
    SystemWideInfo reader(bernd);
    QCOMPARE(reader.presence(), Presence::Missing);
    SystemWideInfo annasBlock(anna);
    QVERIFY(annasBlock.publish(ValidatedBuffer(QStringLiteral("Anna"))));
    ValidatedBuffer buffer(2, 'q');
    QCOMPARE(reader.presence(), Presence::Missing);
    QVERIFY(!reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("qq"));

    SystemWideInfo berndsBlock(bernd);
    QVERIFY(berndsBlock.publish(ValidatedBuffer(QStringLiteral("Bernd"))));
    QCOMPARE(reader.presence(), Presence::Present);
    QVERIFY(reader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("Bernd", 6));
    SystemWideInfo annasReader(anna);
    QVERIFY(annasReader.read(buffer));
    QCOMPARE(bytesOf(buffer), QByteArray("Anna", 5));
    QVERIFY(!annasReader.publish(buffer));

    // Each block goes with its publisher alone.
    QVERIFY(annasBlock.detach());
    QCOMPARE(annasReader.presence(), Presence::Missing);
    QCOMPARE(reader.presence(), Presence::Present);
}

// The hub asks on a timer whether a tax-case file's block exists while the starting tax-return
// program asks the same before it publishes it, each through block objects of its own: neither may
// wait for a lock that nobody holds. On a busy machine the other process may lose its processor while
// it holds the lock for longer than an ask waits; asked again with all the time the test has, only a
// lock that nobody holds stays unknown.
void TestSystemWideInfo::twoProcessesAskAtOnce()
{
    const QString name = uniqueName("asked");
    constexpr int times = 3000;
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("look"), name, QString::number(times) }));
    for (int time = 0; time < times; ++time) {
        Presence answer = SystemWideInfo(name).presence();
        if (answer == Presence::Unknown)
            answer = SystemWideInfo(name).presence(Patience::untilItComes());
        QCOMPARE(answer, Presence::Missing);
    }
    QCOMPARE(peer.readLine(), QStringLiteral("looked"));
    QVERIFY(peer.finish());
}

// What the blocks take from Qt's shared memory (Qt 6.4, System V): a QSharedMemory given a key
// file as its native key reaches the segment on ftok(key file, 'Q'), the segment made past Qt.
void TestSystemWideInfo::qtReachesTheSegmentOnTheKeyFilesSystemKey()
{
    SystemWideInfo publisher(uniqueName("reach"));
    QVERIFY(publisher.publish(ValidatedBuffer(QStringLiteral("da"))));
    const int identifier = shmget(SharedMemorySegment::systemKeyOf(keyFileOf(publisher.key())), 0, 0);
    QVERIFY(identifier != -1);
    shmid_ds status {};
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), 0);
    const QByteArray segment = rawSegment(publisher.key());
    QCOMPARE(segment.size(), qsizetype(status.shm_segsz));
    QCOMPARE(segment.left(7),
        QByteArray("\x03\x00\x00\x00"
                   "da\x00",
            7));
}

// ... and, given a native key, Qt keeps no lock of its own: no semaphore and no lock file in the
// temporary folder, where another user could hold it.
void TestSystemWideInfo::qtKeepsNoLockOfANativeKey()
{
    const QString key = SystemWideInfo::makeKey(uniqueName("nolock"));
    const QStringList before = QDir::temp().entryList({ QStringLiteral("qipc_*") }, QDir::Files | QDir::System);
    const std::unique_ptr<QSharedMemory> memory = plainWriter(key, 8);
    QVERIFY(memory);
    QVERIFY(!memory->lock());
    SystemWideInfo reader(key);
    QCOMPARE(reader.presence(), Presence::Present);
    QVERIFY(memory->detach());
    QCOMPARE(reader.presence(), Presence::Missing);
    QCOMPARE(QDir::temp().entryList({ QStringLiteral("qipc_*") }, QDir::Files | QDir::System), before);
}

// ... and the last detach of a segment removes it and its key file: a block goes with its maker.
void TestSystemWideInfo::qtsLastDetachRemovesTheSegmentAndItsKeyFile()
{
    SystemWideInfo publisher(uniqueName("gone"));
    QVERIFY(publisher.publish(ValidatedBuffer(QStringLiteral("weg"))));
    const QByteArray keyFile = keyFileOf(publisher.key());
    const int identifier = shmget(SharedMemorySegment::systemKeyOf(keyFile), 0, 0);
    QVERIFY(identifier != -1);
    QVERIFY(publisher.detach());
    shmid_ds status {};
    QCOMPARE(shmctl(identifier, IPC_STAT, &status), -1);
    QVERIFY(!QFile::exists(QFile::decodeName(keyFile)));
}

QTEST_GUILESS_MAIN(TestSystemWideInfo)
#include "tst_systemwideinfo.moc"
