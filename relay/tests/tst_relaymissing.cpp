// Without the inter-process library: every operation answers its failure value, nothing crashes.
#include "debuglines.h"
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTest>

class TestRelayMissing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendersLogAndFail();
    void gettersAnswerNullSilently();
    void receiverStaysInert();
};

void TestRelayMissing::sendersLogAndFail()
{
    // The line break is part of the logged text, so the comparison needs it.
    const QString line = QStringLiteral("Signalpost.dll not loaded.\n");
    DebugLines log;
    long result = 99;
    QVERIFY(!SignalpostApiWrapper::fireStringMessageToApplication("KelmoEdit2.exe", "ShowFile", "x", result));
    QCOMPARE(result, 99L);
    // One call logs twice: the window lookup fails with a line, then the send is tried with window
    // 0 and fails with its own.
    QCOMPARE(log.take(), QStringList({ line, line }));

    QVERIFY(!SignalpostApiWrapper::fireStringMessage(1, "ShowFile", "x", result));
    QCOMPARE(result, 99L);
    QCOMPARE(SignalpostApiWrapper::getApplicationMainWnd("a", nullptr, nullptr), 0ULL);
    QCOMPARE(SignalpostApiWrapper::getApplicationMainWndByThreadID(1), 0ULL);
    QCOMPARE(SignalpostApiWrapper::findDesktopWindow("a", "b"), 0ULL);
    SignalpostApiWrapper::bringToTop(1);
    // Five calls since the last take(), one line each: the send, the three lookups and bringToTop,
    // which has no return value to check.
    QCOMPARE(log.take(), QStringList(5, line));
}

void TestRelayMissing::gettersAnswerNullSilently()
{
    DebugLines log;
    long long result = 5;
    int message = 0;
    QCOMPARE(SignalpostApiWrapper::getMsgName(), nullptr);
    QCOMPARE(SignalpostApiWrapper::getMsgContent(), nullptr);
    QCOMPARE(SignalpostApiWrapper::getSenderWnd(), nullptr);
    QCOMPARE(SignalpostApiWrapper::winEventFilter(&message, &result), 0);
    // The 5 set above survives, so the filter call writes no result when it answers 0.
    QCOMPARE(result, 5LL);
    QVERIFY(log.take().isEmpty());
}

void TestRelayMissing::receiverStaysInert()
{
    DebugLines log;
    SignalpostQT* receiver = SignalpostQT::theInstance();
    QVERIFY(receiver);
    QCOMPARE(SignalpostQT::theInstance(), receiver);
    int calls = 0;
    const QMetaObject::Connection connection = connect(
        receiver, &SignalpostQT::IpcMessageArrived, this, [&calls](const QString&, const QString&, qulonglong) {
            ++calls;
            return 5;
        });
    // The connected slot would answer 5 and raise the counter; 0 with no call shows that the
    // return comes before the signal is emitted.
    QCOMPARE(receiver->processIpcMessage(QStringLiteral("ShowFile"), QStringLiteral("x"), 1), 0L);
    QCOMPARE(calls, 0);
    // The slot holds a reference to the local counter, while the receiver lives on as a static
    // object; the connection must end before this function does.
    disconnect(connection);

    // No filter was installed: a native message passes.
    int message = 0;
    qintptr result = 0;
    QVERIFY(!QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("any"), &message, &result));
    receiver->addKnownMessages(QStringLiteral("ShowFile"), QStringLiteral("Ping"));
    // Called directly, since the application is not quitting here; the release has to cope with a
    // library that was never loaded.
    receiver->onAboutToQuit();
    QVERIFY(log.take().isEmpty());
}

QTEST_GUILESS_MAIN(TestRelayMissing)
#include "tst_relaymissing.moc"
