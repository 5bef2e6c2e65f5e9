// A program that declares a window type "HWND" of its own, as the print engine does, can include the
// library's header: the library's window type lives in its own namespace.
struct ProgramWindow;
using HWND = ProgramWindow*;

#include "signalpostapiwrapper.h"

#include <QTest>

#include <type_traits>

class TestRelayHeader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowTypesStayApart();
};

void TestRelayHeader::windowTypesStayApart()
{
    static_assert(std::is_same_v<decltype(SignalpostApiWrapper::getSenderWnd()), Relay::HWND>);
    static_assert(!std::is_same_v<Relay::HWND, ::HWND>);
    QCOMPARE(sizeof(Relay::HWND), sizeof(void*));
}

QTEST_APPLESS_MAIN(TestRelayHeader)
#include "tst_relayheader.moc"
