// A library that lacks two entry points: one line per missing name, in the order of resolution,
// and the binding stays unusable.
#include "debuglines.h"
#include "fakesignalpost.h"
#include "signalpostapiwrapper.h"
#include "signalpostqt.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTest>

class TestRelayMissingEntries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reportsEachMissingEntryPoint();
};

// Creating the receiver triggers the binding, so the log must be listening before theInstance() is
// called.
void TestRelayMissingEntries::reportsEachMissingEntryPoint()
{
    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/libSignalpost.so"));
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    auto state = reinterpret_cast<decltype(&fakeSignalpostState)>(library.resolve("fakeSignalpostState"))();

    DebugLines log;
    SignalpostQT::theInstance();
    // The order of the list matters, as the comparison is element by element. Unlike the "not
    // loaded" line, these texts end without a line break.
    QCOMPARE(log.take(),
        QStringList({ QStringLiteral("** ERROR ** Funktion IpcFindChildWindow in Signalpost.dll nicht gefunden"),
            QStringLiteral("** ERROR ** Funktion getSenderWnd in Signalpost.dll nicht gefunden") }));
    // Two missing names are enough to keep the manager from being created.
    QCOMPARE(state->createCount, 0);
    QCOMPARE(SignalpostApiWrapper::getApplicationMainWnd("a", nullptr, nullptr), 0ULL);
    // A later call logs only the general line; the missing names are not reported again.
    QCOMPARE(log.take(), QStringList(QStringLiteral("Signalpost.dll not loaded.\n")));
    QCOMPARE(SignalpostApiWrapper::getMsgName(), nullptr);
}

QTEST_GUILESS_MAIN(TestRelayMissingEntries)
#include "tst_relaymissingentries.moc"
