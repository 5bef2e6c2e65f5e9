/*
 * Checks how test settings travel as JSON through one named shared memory block, laid out as a
 * four-byte length, the payload and a closing mark. One exchanger turns its settings into text and
 * publishes it, another finds the block under the same fixed name and parses the payload into
 * settings of its own. The tests follow that path in both directions, then replacement, withdrawal
 * and the payloads and lengths a reader turns down. Where a block has to come from elsewhere, a
 * peer process or a bare writer supplies it.
 */
#include "blocktesting.h"
#include "testpeerprocess.h"
#include "testsandbox.h"
#include "testsettingsexchanger.h"

#include <QSharedMemory>
#include <QTest>
#include <QtEndian>

#include <cstring>

class TestTestsettingsExchanger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before every test function and every data row, so the rows of a table do
    // not see each other's blocks either.
    void init();
    void cleanup();
    void withoutBlockSettingsAreReset();
    void writesCompactSortedJson();
    void loadsPublishedSettings();
    void refusesPayloadsThatAreNoObject_data();
    void refusesPayloadsThatAreNoObject();
    void readsLooseValuesAsDefaults();
    void replacesOwnBlockButNotForeignOne();
    void refusesBlockOfAnotherProcessUntilWithdrawn();
    void refusesLengthBeyondSegment();
    void namesSettings_data();
    void namesSettings();

private:
    // Held by pointer so that it can be torn down and rebuilt between tests while the test object
    // itself lives on.
    std::unique_ptr<TestSandbox> m_sandbox;
};

void TestTestsettingsExchanger::init()
{
    // Each test gets its own temporary folder and so its own "Active_Testsettings" segment.
    m_sandbox = std::make_unique<TestSandbox>();
}

void TestTestsettingsExchanger::cleanup()
{
    // Without this the next init() would build the new sandbox while the old one still exists,
    // since the assignment there destroys the old object only after make_unique has finished.
    m_sandbox.reset();
}

void TestTestsettingsExchanger::withoutBlockSettingsAreReset()
{
    TestsettingsExchanger exchanger;
    QVERIFY(!exchanger.blockExists());
    QVERIFY(exchanger.readBlock().isEmpty());
    QCOMPARE(exchanger.settings().updateSetting(), 0);
    QVERIFY(exchanger.settings().updateSettingName().isEmpty());
    QVERIFY(!exchanger.load());
    // An empty payload is refused outright, and the check after it makes sure the refused write
    // leaves no block behind.
    QVERIFY(!exchanger.writeBlock(QByteArray()));
    QVERIFY(!exchanger.blockExists());
}

void TestTestsettingsExchanger::writesCompactSortedJson()
{
    TestsettingsExchanger exchanger(true);
    TestSettings settings;
    settings.setUpdateSetting(2);
    exchanger.setSettings(settings);
    // Only update_setting was set, yet all four keys are written, in alphabetical order and
    // without spaces. The comparison is byte for byte, so a new setting or another order changes
    // the expected text.
    const QByteArray json("{\"elster_infodateien\":false,\"elster_skip_version_check\":false,"
                          "\"elster_testmerker\":0,\"update_setting\":2}");
    QCOMPARE(exchanger.toJson(), json);

    QVERIFY(exchanger.publish());
    // The length is stored with its low byte first: the text has 103 bytes, so the header is 67 00
    // 00 00 in hexadecimal. Writing the size into a single char works only while the text stays
    // below 256 bytes.
    QVERIFY(exchanger.blockExists());
    // Behind the block, the mark that names the key file the segment was made through and its maker.
    QCOMPARE(BlockTesting::rawSegment(TestsettingsExchanger::blockName()),
        QByteArray(1, char(json.size())) + QByteArray(3, 0) + json
            + BlockTesting::markOf(TestsettingsExchanger::blockName()));
}

void TestTestsettingsExchanger::loadsPublishedSettings()
{
    TestsettingsExchanger writer(true);
    QVERIFY(writer.writeBlock("{\"update_setting\":2}"));

    // The test calls no load() here: a reader made without an argument already answers with the
    // published values. Keys absent from the payload come out as 0 or false.
    TestsettingsExchanger reader;
    const TestSettings settings = reader.settings();
    QCOMPARE(settings.updateSetting(), 2);
    QCOMPARE(settings.updateSettingName(), QStringLiteral("NextTest"));
    QCOMPARE(settings.elsterTestmerker(), 0);
    QVERIFY(!settings.elsterSkipVersionCheck());
    QVERIFY(!settings.elsterInfodateien());

    // Written while the reader exists, so the load() below has to fetch the replaced block and not
    // repeat what the reader saw first.
    QVERIFY(writer.writeBlock("{\"elster_testmerker\":9,\"elster_skip_version_check\":true,"
                              "\"elster_infodateien\":true,\"update_setting\":1}"));
    QVERIFY(reader.load());
    QCOMPARE(reader.settings().updateSettingName(), QStringLiteral("Test"));
    QVERIFY(reader.settings().isTestmerkerActive());
    QVERIFY(reader.settings().elsterSkipVersionCheck());
    QVERIFY(reader.settings().elsterInfodateien());

    writer.withdraw();
    QVERIFY(!writer.blockExists());
    // A failed load does not keep the last good values: update_setting falls from 1 back to 0.
    QVERIFY(!reader.load());
    QCOMPARE(reader.settings().updateSetting(), 0);
}

void TestTestsettingsExchanger::refusesPayloadsThatAreNoObject_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("array") << QByteArray("[1,2]");
    // An empty object is well-formed JSON but carries no setting, and it is refused like the
    // others.
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("broken") << QByteArray("{\"update_setting\":");
    QTest::newRow("text") << QByteArray("NextTest");
}

void TestTestsettingsExchanger::refusesPayloadsThatAreNoObject()
{
    QFETCH(QByteArray, payload);
    TestsettingsExchanger writer(true);
    // writeBlock() takes the bytes as they are and does not parse them, which is how an unusable
    // payload gets into the block.
    QVERIFY(writer.writeBlock(payload));

    TestsettingsExchanger reader(true);
    TestSettings settings;
    settings.setUpdateSetting(1);
    settings.setElsterInfodateien(true);
    reader.setSettings(settings);
    // The two ways to fail differ. parseJson() leaves the settings untouched, so the 1 set above
    // survives, while load() on the same payload resets them to 0 and false.
    QVERIFY(!reader.parseJson(payload));
    QCOMPARE(reader.settings().updateSetting(), 1);
    QVERIFY(!reader.load());
    QCOMPARE(reader.settings().updateSetting(), 0);
    QVERIFY(!reader.settings().elsterInfodateien());
}

void TestTestsettingsExchanger::readsLooseValuesAsDefaults()
{
    TestsettingsExchanger exchanger(true);
    // A value of the wrong type does not make the parse fail, it only counts as the default: the
    // string "2" and the fraction 1.5 both give 0, and the number 1 is not taken for true. The
    // unknown key x is ignored.
    QVERIFY(exchanger.parseJson("{\"update_setting\":\"2\",\"elster_testmerker\":1.5,"
                                "\"elster_skip_version_check\":1,\"elster_infodateien\":true,\"x\":3}"));
    QCOMPARE(exchanger.settings().updateSetting(), 0);
    QCOMPARE(exchanger.settings().elsterTestmerker(), 0);
    QVERIFY(!exchanger.settings().elsterSkipVersionCheck());
    QVERIFY(exchanger.settings().elsterInfodateien());
}

void TestTestsettingsExchanger::replacesOwnBlockButNotForeignOne()
{
    TestsettingsExchanger first(true);
    QVERIFY(first.writeBlock("{\"update_setting\":1}"));
    // The exchanger that made the block may write again and replaces its content. A second one is
    // refused even within the same process, and its load() still finds 2, so the refused write
    // changed nothing.
    QVERIFY(first.writeBlock("{\"update_setting\":2}"));
    TestsettingsExchanger second(true);
    QVERIFY(second.blockExists());
    QVERIFY(!second.writeBlock("{\"update_setting\":1}"));
    QVERIFY(second.load());
    QCOMPARE(second.settings().updateSetting(), 2);
}

void TestTestsettingsExchanger::refusesBlockOfAnotherProcessUntilWithdrawn()
{
    TestPeerProcess peer;
    QVERIFY(peer.start({ QStringLiteral("testsettings"), QStringLiteral("{\"update_setting\":2}") }));
    // Waiting for the peer's line ensures the block is there before the exchanger is built; the
    // wait for "withdrawn" below orders the removal in the same way.
    QCOMPARE(peer.readLine(), QStringLiteral("published"));

    TestsettingsExchanger exchanger;
    QCOMPARE(exchanger.settings().updateSettingName(), QStringLiteral("NextTest"));
    QVERIFY(exchanger.blockExists());
    QVERIFY(!exchanger.writeBlock("{\"update_setting\":1}"));

    peer.writeLine("withdraw");
    QCOMPARE(peer.readLine(), QStringLiteral("withdrawn"));
    QVERIFY(!exchanger.blockExists());
    QVERIFY(exchanger.writeBlock("{\"update_setting\":1}"));
    QVERIFY(peer.finish());
    // Loaded only after the peer has ended, which shows that its exit does not take the new block
    // along.
    QVERIFY(exchanger.load());
    QCOMPARE(exchanger.settings().updateSettingName(), QStringLiteral("Test"));
}

void TestTestsettingsExchanger::refusesLengthBeyondSegment()
{
    // A writer that knows only the length and the payload.
    const std::unique_ptr<QSharedMemory> foreign = BlockTesting::plainWriter(TestsettingsExchanger::blockName(), 12);
    QVERIFY(foreign);
    // Of the 12 bytes, 4 hold the length and 8 are left for the payload. A stated length of 9
    // would end at byte 13, one past the segment, so nothing is read.
    std::memcpy(foreign->data(), "\x09\x00\x00\x00{\"a\":1}", 11);
    TestsettingsExchanger exchanger(true);
    QVERIFY(exchanger.readBlock().isEmpty());
    QVERIFY(!exchanger.load());
    // Only the low byte of the length changes, from 9 to 7. Now 4 + 7 = 11 fits, and the unused
    // twelfth byte is not part of the result.
    std::memcpy(foreign->data(), "\x07", 1);
    QCOMPARE(exchanger.readBlock(), QByteArray("{\"a\":1}"));
}

void TestTestsettingsExchanger::namesSettings_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("testmerkerActive");
    QTest::addColumn<QString>("updateSettingName");
    QTest::newRow("0") << 0 << false << QString();
    QTest::newRow("1") << 1 << true << QStringLiteral("Test");
    QTest::newRow("2") << 2 << false << QStringLiteral("NextTest");
    QTest::newRow("9") << 9 << true << QString();
    QTest::newRow("10") << 10 << false << QString();
    QTest::newRow("-1") << -1 << false << QString();
}

// Each row feeds one number to both setters, although the two answers are independent: 9 makes the
// Testmerker active but has no update name, and 2 is the other way round.
void TestTestsettingsExchanger::namesSettings()
{
    QFETCH(int, value);
    QFETCH(bool, testmerkerActive);
    QFETCH(QString, updateSettingName);
    TestSettings settings;
    settings.setElsterTestmerker(value);
    settings.setUpdateSetting(value);
    QCOMPARE(settings.isTestmerkerActive(), testmerkerActive);
    QCOMPARE(settings.updateSettingName(), updateSettingName);
}

QTEST_GUILESS_MAIN(TestTestsettingsExchanger)
#include "tst_testsettingsexchanger.moc"
