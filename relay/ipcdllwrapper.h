#pragma once

#include "signalpostapiwrapper.h"

#include <QLibrary>

// The entry points of the inter-process library with the signatures this library calls them with;
// null while unresolved. The ones that are only resolved keep the plain function pointer type.
namespace IpcEntryPoints {

using GetApplicationMainWndFunction = quint64 (*)(const char*, const char*, const char*);
using GetApplicationMainWndByThreadIdFunction = quint64 (*)(unsigned long);
using FindDesktopWindowFunction = quint64 (*)(const char*, const char*);
using BringToTopFunction = void (*)(quint64);
using FireStringMessageFunction = bool (*)(quint64, const char*, const char*, long&);
using GetInterfaceIdFunction = int (*)();
using CreateManagerFunction = void* (*)();
using DeleteManagerFunction = void (*)(void*);
using WinEventFilterFunction = int (*)(void*, void*, long long*);
using GetTextFunction = const char* (*)(void*);
using GetSenderWindowFunction = Relay::HWND (*)(void*);
using AddKnownMessagesFunction = void (*)(void*, const char*, const char*);

extern GetApplicationMainWndFunction ipcGetApplicationMainWnd;
extern GetApplicationMainWndByThreadIdFunction ipcGetApplicationMainWndByThreadId;
extern FindDesktopWindowFunction ipcFindDesktopWindow;
extern QFunctionPointer ipcFindChildWindow;
extern QFunctionPointer ipcFindDesktopWindowContainingChildWindow;
extern BringToTopFunction ipcBringToTop;
extern FireStringMessageFunction ipcFireStringMessage;
extern QFunctionPointer ipcQuerySupportedMessages;
extern QFunctionPointer ipcGetBuildNum;
extern GetInterfaceIdFunction ipcGetInterfaceId;
extern QFunctionPointer ipcPing;
extern CreateManagerFunction createWinApplicationIpcManager;
extern DeleteManagerFunction deleteWinApplicationIpcManager;
extern WinEventFilterFunction winEventFilter;
extern GetTextFunction getMsgName;
extern GetTextFunction getMsgContent;
extern GetSenderWindowFunction getSenderWnd;
extern AddKnownMessagesFunction addKnownMessages;

} // namespace IpcEntryPoints

// The binding to the inter-process library: loaded once per process on first use and never
// unloaded. It is usable only when the library loaded, every entry point resolved and the library
// speaks interface 1; then it holds the manager of this process.
class IpcDllWrapper
{
public:
    static IpcDllWrapper& instance();
    virtual ~IpcDllWrapper();

    bool isUsable() const;
    void* manager() const;
    // Deletes the manager in the library, once.
    void deleteManager();

    IpcDllWrapper(const IpcDllWrapper&) = delete;
    IpcDllWrapper& operator=(const IpcDllWrapper&) = delete;

private:
    IpcDllWrapper();
    static QString libraryFileName();

    QLibrary m_library;
    bool m_usable = false;
    void* m_manager = nullptr;
};
