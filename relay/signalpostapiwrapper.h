#pragma once

#include "relayexport.h"

#include <QtGlobal>

namespace Relay {
// A window of the inter-process library as its functions hand it out: a pointer-sized value that
// carries the window's 64-bit id. Kept in this namespace, so that other window types of that name in
// the program do not collide with it.
using HWND = void*;
} // namespace Relay

// Sending and window lookup over the inter-process library "Signalpost", which is loaded on the
// first call. While it is missing or unusable, the senders and lookups log
// "Signalpost.dll not loaded." and answer 0 or false; the message getters and winEventFilter
// answer null or 0 without a log line. Texts pass through unchanged (8-bit, caller's encoding).
class RELAY_EXPORT SignalpostApiWrapper
{
public:
    static void bringToTop(qulonglong hwnd);
    static qulonglong findDesktopWindow(const char* first, const char* second);
    // The receiver's answer lands in result; result stays untouched when nothing was sent.
    static bool fireStringMessage(qulonglong hwnd, const char* name, const char* content, long& result);
    // Sends to the main window of the application (found with the application text alone), even
    // when the lookup found none.
    static bool fireStringMessageToApplication(
        const char* application, const char* name, const char* content, long& result);
    static qulonglong getApplicationMainWnd(const char* first, const char* second, const char* third);
    static qulonglong getApplicationMainWndByThreadID(unsigned long threadId);
    // The message being delivered; the texts belong to the inter-process library.
    static const char* getMsgName();
    static const char* getMsgContent();
    static Relay::HWND getSenderWnd();
    static int winEventFilter(void* message, long long* result);
};
