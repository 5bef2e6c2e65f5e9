/*
 * Forwards calls to the inter-process library through the globals that IpcDllWrapper fills. The
 * window lookups, bringToTop and fireStringMessage need only a usable binding; without one they
 * log a line and return 0 or false where they return a value. The message getters and the event
 * filter also need the manager and return null or 0 without logging. The check has to come before
 * any call through a global, both because the pointers may be null and because the check is what
 * triggers the loading.
 */
#include "signalpostapiwrapper.h"

#include "ipcdllwrapper.h"

namespace {

bool isUsable()
{
    return IpcDllWrapper::instance().isUsable();
}

void logNotLoaded()
{
    qDebug("Signalpost.dll not loaded.\n");
}

} // namespace

void SignalpostApiWrapper::bringToTop(qulonglong hwnd)
{
    if (!isUsable()) {
        logNotLoaded();
        return;
    }
    IpcEntryPoints::ipcBringToTop(hwnd);
}

qulonglong SignalpostApiWrapper::findDesktopWindow(const char* first, const char* second)
{
    if (!isUsable()) {
        logNotLoaded();
        return 0;
    }
    return IpcEntryPoints::ipcFindDesktopWindow(first, second);
}

bool SignalpostApiWrapper::fireStringMessage(qulonglong hwnd, const char* name, const char* content, long& result)
{
    if (!isUsable()) {
        logNotLoaded();
        // result is not written on this path, so its value means nothing new to the caller.
        return false;
    }
    return IpcEntryPoints::ipcFireStringMessage(hwnd, name, content, result);
}

bool SignalpostApiWrapper::fireStringMessageToApplication(
    const char* application, const char* name, const char* content, long& result)
{
    // Only the first argument narrows the lookup here. With an unusable binding the lookup logs
    // and yields 0, then the send logs again and returns false.
    const qulonglong window = getApplicationMainWnd(application, nullptr, nullptr);
    return fireStringMessage(window, name, content, result);
}

qulonglong SignalpostApiWrapper::getApplicationMainWnd(const char* first, const char* second, const char* third)
{
    if (!isUsable()) {
        logNotLoaded();
        return 0;
    }
    return IpcEntryPoints::ipcGetApplicationMainWnd(first, second, third);
}

qulonglong SignalpostApiWrapper::getApplicationMainWndByThreadID(unsigned long threadId)
{
    if (!isUsable()) {
        logNotLoaded();
        return 0;
    }
    return IpcEntryPoints::ipcGetApplicationMainWndByThreadId(threadId);
}

const char* SignalpostApiWrapper::getMsgName()
{
    IpcDllWrapper& binding = IpcDllWrapper::instance();
    // Usability alone is not enough: after deleteManager() the binding is still usable but the
    // manager is null.
    if (!binding.isUsable() || !binding.manager())
        return nullptr;
    return IpcEntryPoints::getMsgName(binding.manager());
}

const char* SignalpostApiWrapper::getMsgContent()
{
    IpcDllWrapper& binding = IpcDllWrapper::instance();
    if (!binding.isUsable() || !binding.manager())
        return nullptr;
    return IpcEntryPoints::getMsgContent(binding.manager());
}

Relay::HWND SignalpostApiWrapper::getSenderWnd()
{
    IpcDllWrapper& binding = IpcDllWrapper::instance();
    if (!binding.isUsable() || !binding.manager())
        return nullptr;
    return IpcEntryPoints::getSenderWnd(binding.manager());
}

int SignalpostApiWrapper::winEventFilter(void* message, long long* result)
{
    IpcDllWrapper& binding = IpcDllWrapper::instance();
    // Returns 0 and leaves result untouched when there is no manager to pass the message to.
    if (!binding.isUsable() || !binding.manager())
        return 0;
    return IpcEntryPoints::winEventFilter(binding.manager(), message, result);
}
