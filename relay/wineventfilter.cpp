/*
 * Asks the library about each native message and, when it reports a string message, passes name,
 * content and sender to SignalpostQT and returns the reply as the message's result.
 */
#include "wineventfilter.h"

#include "ipcdllwrapper.h"
#include "signalpostqt.h"
#include "stringfunctions.h"

namespace {
// The library's answer for "a string message has arrived; read it and answer it".
constexpr int stringMessageArrived = 2;
} // namespace

WinEventFilter::~WinEventFilter() = default;

bool WinEventFilter::nativeEventFilter(const QByteArray&, void* message, qintptr* result)
{
    IpcDllWrapper& binding = IpcDllWrapper::instance();
    void* manager = binding.manager();
    // Without a manager the message goes on untouched to the other filters.
    if (!binding.isUsable() || !manager)
        return false;
    long long value = result ? *result : 0;
    const int answer = IpcEntryPoints::winEventFilter(manager, message, &value);
    if (answer != stringMessageArrived) {
        if (result)
            *result = qintptr(value);
        return answer != 0;
    }
    const char* name = IpcEntryPoints::getMsgName(manager);
    const char* content = IpcEntryPoints::getMsgContent(manager);
    const Relay::HWND sender = IpcEntryPoints::getSenderWnd(manager);
    const long reply = SignalpostQT::theInstance()->processIpcMessage(StringFunctions::fromCp1252(name),
        StringFunctions::fromCp1252(content), qulonglong(reinterpret_cast<quintptr>(sender)));
    // Only the low 32 bits of the reply count, widened with their sign: 0xFFFFFFFF becomes -1.
    if (result)
        *result = qintptr(qint32(reply));
    return true;
}
