// A library of another interface version is not used: no manager, no filter, no line at binding.
#include "debuglines.h"
#include "fakesignalpost.h"
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QLibrary>
#include <QTest>

class TestRelayInterface : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void refusesOtherInterface();
};

// The fake library is loaded here first, so that its state can be changed before theInstance()
// makes the binding.
void TestRelayInterface::refusesOtherInterface()
{
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libSignalpost.so"));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    auto state = reinterpret_cast<decltype(&fakeSignalpostState)>(library.resolve("fakeSignalpostState"))();
    state->interfaceId = 2;
    state->filterAnswer = 2;

    DebugLines log;
    SignalpostQT::theInstance();
    QVERIFY(log.take().isEmpty());
    // The version is refused before a manager is created, so the count stays at 0.
    QCOMPARE(state->createCount, 0);
    int message = 0;
    qintptr result = 0;
    QVERIFY(!QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("any"), &message, &result));
    QCOMPARE(state->filterCalls, 0);
    // A starting value other than 0 shows that a failed send leaves the result alone: 3 goes in
    // and 3 comes out.
    long answer = 3;
    QVERIFY(!SignalpostApiWrapper::fireStringMessage(1, "ShowFile", "x", answer));
    QCOMPARE(answer, 3L);
    // The earlier take() emptied the list, so this one line comes from the send alone.
    QCOMPARE(log.take(), QStringList(QStringLiteral("Signalpost.dll not loaded.\n")));
}

QTEST_GUILESS_MAIN(TestRelayInterface)
#include "tst_relayinterface.moc"
