// The binding over a scripted inter-process library: what the native event filter makes of the
// library's answers, the forwarding of the senders, and the end of the manager.
#include "debuglines.h"
#include "fakesignalpost.h"
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLibrary>
#include <QTest>

// The slots run in the order declared here and share one library state and one receiver.
// aboutToQuitDeletesTheManagerOnce has to stay last: it ends the manager, and after that the
// filter passes every message on without asking the library.
class TestRelayReceiving : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void stringMessages_data();
    void stringMessages();
    void otherAnswersOfTheLibrary_data();
    void otherAnswersOfTheLibrary();
    void sendersForwardToTheLibrary();
    void aboutToQuitDeletesTheManagerOnce();

private:
    // Offers a native message to the application's filters as the event loop does.
    static bool deliver(qintptr& result)
    {
        // The scripted filter never looks at the message, so the address of any variable will do.
        int message = 0;
        return QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("any"), &message, &result);
    }

    FakeSignalpostState* m_state = nullptr;
    void* m_manager = nullptr;
};

void TestRelayReceiving::initTestCase()
{
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libSignalpost.so"));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    // The state is a static object inside the library. The pointer stays good after this function
    // because a QLibrary that goes out of scope does not unload its library.
    m_state = reinterpret_cast<decltype(&fakeSignalpostState)>(library.resolve("fakeSignalpostState"))();
    m_manager = reinterpret_cast<void* (*)()>(library.resolve("fakeSignalpostManager"))();
    DebugLines log;
    QVERIFY(SignalpostQT::theInstance());
    QVERIFY(log.take().isEmpty());
    // A count of 1 shows two things: the binding uses the same loaded copy whose state the test
    // holds, and it made one manager there.
    QCOMPARE(m_state->createCount, 1);
}

void TestRelayReceiving::stringMessages_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("slotAnswer"); // 0: no slot connected
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<qintptr>("expectedResult");
    QTest::newRow("answer of the slot") << QByteArray("ShowFile") << 10 << false << qintptr(10);
    // FC, DF, E4 and 80 are ü, ß, ä and €. The last one tells code page 1252 from Latin-1, where
    // 80 is a control character. The e is written as \x65 because a plain e would be read as a
    // further digit of \xDF.
    QTest::newRow("umlauts in code page 1252") << QByteArray("Gr\xFC\xDF\x65 \xE4\x80") << 4 << false << qintptr(4);
    // The reply has to keep its sign on the way to the wider result: -1, not 4294967295.
    QTest::newRow("negative answer widened") << QByteArray("ShowFile") << -1 << false << qintptr(-1);
    QTest::newRow("no slot") << QByteArray("ShowFile") << 0 << false << qintptr(0);
    // A slot that would answer 10 is connected here, but the blocked signal never reaches it, so
    // the result is 0 as without a slot.
    QTest::newRow("signalCount blocked") << QByteArray("ShowFile") << 10 << true << qintptr(0);
}

void TestRelayReceiving::stringMessages()
{
    QFETCH(QByteArray, name);
    QFETCH(int, slotAnswer);
    QFETCH(bool, blocked);
    QFETCH(qintptr, expectedResult);
    // 2 is the answer upon which the filter fetches name, content and sender from the library.
    m_state->filterAnswer = 2;
    m_state->messageName = name.toStdString();
    m_state->messageContent = "\"C:/skripte/form.frs\" -# 12";
    // The value needs 33 bits, so a sender cut to 32 bits on its way would arrive as 0x23456789
    // and fail the comparison.
    m_state->senderWindow = 0x123456789ULL;

    SignalpostQT* receiver = SignalpostQT::theInstance();
    QStringList arrived;
    qulonglong sender = 0;
    QMetaObject::Connection connection;
    if (slotAnswer != 0) {
        // Sender and receiver live on the same thread, so the slot runs inside the emission and
        // its return value becomes that of the signal.
        connection = connect(receiver, &SignalpostQT::IpcMessageArrived, this,
            [&](const QString& msgName, const QString& msgContent, qulonglong senderWinId) {
                arrived = QStringList({ msgName, msgContent });
                sender = senderWinId;
                return slotAnswer;
            });
    }
    receiver->blockSignals(blocked);
    // Starts at a value no row expects, so that an expected 0 proves the filter wrote it.
    qintptr result = 77;
    const bool handled = deliver(result);
    receiver->blockSignals(false);
    // Done before the checks, since a failing check leaves the function at once and the slot
    // refers to local variables, while the receiver lives on.
    disconnect(connection);

    // The message counts as handled in each row, even where no slot saw it.
    QVERIFY(handled);
    QCOMPARE(result, expectedResult);
    if (slotAnswer == 0 || blocked) {
        QVERIFY(arrived.isEmpty());
        return;
    }
    QCOMPARE(arrived.value(0), name == "ShowFile" ? QStringLiteral("ShowFile") : QStringLiteral("Grüße ä€"));
    QCOMPARE(arrived.value(1), QStringLiteral("\"C:/skripte/form.frs\" -# 12"));
    QCOMPARE(sender, 0x123456789ULL);
}

void TestRelayReceiving::otherAnswersOfTheLibrary_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("expectedHandled");
    QTest::newRow("handled by the library") << 1 << true;
    QTest::newRow("not a message of the library") << 0 << false;
}

void TestRelayReceiving::otherAnswersOfTheLibrary()
{
    QFETCH(int, answer);
    QFETCH(bool, expectedHandled);
    m_state->filterAnswer = answer;
    m_state->filterWritesResult = true;
    // The filter hands the library a copy of the result, so 42 arrives here only if the filter
    // copies it back, which it must do for both answers.
    m_state->filterResult = 42;
    int signalCount = 0;
    const QMetaObject::Connection connection = connect(SignalpostQT::theInstance(), &SignalpostQT::IpcMessageArrived,
        this, [&signalCount](const QString&, const QString&, qulonglong) {
            ++signalCount;
            return 1;
        });
    qintptr result = 0;
    QCOMPARE(deliver(result), expectedHandled);
    disconnect(connection);
    m_state->filterWritesResult = false;
    QCOMPARE(signalCount, 0);
    // What the library wrote through the result pointer stays.
    QCOMPARE(result, qintptr(42));
}

void TestRelayReceiving::sendersForwardToTheLibrary()
{
    m_state->foundWindow = 0xABCDEF;
    m_state->fireAnswer = 10;
    long result = 0;
    QVERIFY(SignalpostApiWrapper::fireStringMessageToApplication("KelmoEdit2.exe", "ShowFile", "\"a\" -# 1", result));
    QCOMPARE(result, 10L);
    // The program's name alone goes into the lookup; the other two texts are passed as null, which
    // the scripted library records as (null).
    QCOMPARE(m_state->lookupTexts, std::string("KelmoEdit2.exe|(null)|(null)"));
    QCOMPARE(m_state->firedWindow, 0xABCDEFULL);
    QCOMPARE(m_state->firedContent, std::string("\"a\" -# 1"));

    // Sent even when the lookup finds no window; the library decides.
    m_state->foundWindow = 0;
    m_state->fireSucceeds = false;
    // The scripted library leaves the result alone when sending fails, so the 3 must still be
    // there afterwards.
    result = 3;
    QVERIFY(!SignalpostApiWrapper::fireStringMessageToApplication("Fehlt", "ShowFile", "", result));
    QCOMPARE(m_state->firedWindow, 0ULL);
    QCOMPARE(result, 3L);

    SignalpostQT::theInstance()->addKnownMessages(QStringLiteral("ShowFile"), QStringLiteral("Gr\u00fc\u00dfe"));
    QCOMPARE(m_state->knownManager, m_manager);
    QCOMPARE(m_state->knownFirst, std::string("ShowFile"));
    // Texts leave in code page 1252 as well: ü goes out as the single byte FC, not as the two
    // bytes of UTF-8.
    QCOMPARE(m_state->knownSecond, std::string("Gr\xFC\xDF\x65"));
}

void TestRelayReceiving::aboutToQuitDeletesTheManagerOnce()
{
    // aboutToQuit is a private signal that cannot be emitted from here, so it is invoked by name.
    // The second call must find the manager gone and not delete it again.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
    QCOMPARE(m_state->deleteCount, 1);
    QCOMPARE(m_state->deletedManager, m_manager);

    // With this answer a message that still reached the library would be handled, so the false
    // below and the unchanged call count show that it is no longer asked.
    m_state->filterAnswer = 2;
    const int callsBefore = m_state->filterCalls;
    qintptr result = 0;
    QVERIFY(!deliver(result));
    QCOMPARE(m_state->filterCalls, callsBefore);
    QCOMPARE(SignalpostApiWrapper::getMsgName(), nullptr);
    long long filterResult = 0;
    QCOMPARE(SignalpostApiWrapper::winEventFilter(&result, &filterResult), 0);
}

// Makes a QCoreApplication without a GUI, which also provides the event dispatcher that deliver()
// uses.
QTEST_GUILESS_MAIN(TestRelayReceiving)
#include "tst_relayreceiving.moc"
