#pragma once

#include <QAbstractNativeEventFilter>

// Hands every native message of the GUI thread to the inter-process library and turns the string
// messages it recognises into SignalpostQT::IpcMessageArrived. On this platform the library
// delivers its messages through the application's native event filters itself, on the thread of
// the application object, while the event loop serves its socket.
class WinEventFilter : public QAbstractNativeEventFilter
{
public:
    ~WinEventFilter() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
};
