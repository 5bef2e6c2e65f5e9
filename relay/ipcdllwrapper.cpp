/*
 * Binds the inter-process library at run time and keeps the result for the whole process. The
 * first call of instance() runs the constructor, which loads the library, walks the table of names
 * and writes each resolved address into the matching global in IpcEntryPoints. The binding counts
 * as usable only if no name is missing and the interface number matches, and only then is a
 * manager created. Callers check isUsable(), and manager() where they need it, before they call
 * through a global.
 */
#include "ipcdllwrapper.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace IpcEntryPoints {

// These globals start as null by constant initialization, so they hold a defined value even before
// the binding is constructed.
GetApplicationMainWndFunction ipcGetApplicationMainWnd = nullptr;
GetApplicationMainWndByThreadIdFunction ipcGetApplicationMainWndByThreadId = nullptr;
FindDesktopWindowFunction ipcFindDesktopWindow = nullptr;
QFunctionPointer ipcFindChildWindow = nullptr;
QFunctionPointer ipcFindDesktopWindowContainingChildWindow = nullptr;
BringToTopFunction ipcBringToTop = nullptr;
FireStringMessageFunction ipcFireStringMessage = nullptr;
QFunctionPointer ipcQuerySupportedMessages = nullptr;
QFunctionPointer ipcGetBuildNum = nullptr;
GetInterfaceIdFunction ipcGetInterfaceId = nullptr;
QFunctionPointer ipcPing = nullptr;
CreateManagerFunction createWinApplicationIpcManager = nullptr;
DeleteManagerFunction deleteWinApplicationIpcManager = nullptr;
WinEventFilterFunction winEventFilter = nullptr;
GetTextFunction getMsgName = nullptr;
GetTextFunction getMsgContent = nullptr;
GetSenderWindowFunction getSenderWnd = nullptr;
AddKnownMessagesFunction addKnownMessages = nullptr;

} // namespace IpcEntryPoints

namespace {

// Deduces the signature from the target variable. The cast checks nothing, so the function types
// in the header must match what the library really exports; a mismatch shows up only as undefined
// behaviour at the call.
template<typename Function> void assign(Function& target, QFunctionPointer address)
{
    target = reinterpret_cast<Function>(address);
}

struct EntryPoint
{
    const char* name;
    // A lambda without captures converts to this plain function pointer, which lets the table be
    // constexpr although the globals differ in type.
    void (*store)(QFunctionPointer address);
};

// The entry points in the order in which they are resolved and reported.
constexpr EntryPoint entryPoints[] = {
    { "IpcGetApplicationMainWnd", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcGetApplicationMainWnd, f); } },
    { "IpcGetApplicationMainWndByThreadID",
        [](QFunctionPointer f) { assign(IpcEntryPoints::ipcGetApplicationMainWndByThreadId, f); } },
    { "IpcFindDesktopWindow", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcFindDesktopWindow, f); } },
    { "IpcFindChildWindow", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcFindChildWindow, f); } },
    { "IpcFindDesktopWindowContainingChildWindow",
        [](QFunctionPointer f) { assign(IpcEntryPoints::ipcFindDesktopWindowContainingChildWindow, f); } },
    { "IpcBringToTop", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcBringToTop, f); } },
    { "IpcFireStringMessage", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcFireStringMessage, f); } },
    { "IpcQuerySupportedMessages", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcQuerySupportedMessages, f); } },
    { "IpcGetBuildNum", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcGetBuildNum, f); } },
    { "IpcGetInterfaceID", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcGetInterfaceId, f); } },
    { "IpcPing", [](QFunctionPointer f) { assign(IpcEntryPoints::ipcPing, f); } },
    { "createWinApplicationIpcManager",
        [](QFunctionPointer f) { assign(IpcEntryPoints::createWinApplicationIpcManager, f); } },
    { "deleteWinApplicationIpcManager",
        [](QFunctionPointer f) { assign(IpcEntryPoints::deleteWinApplicationIpcManager, f); } },
    { "winEventFilter", [](QFunctionPointer f) { assign(IpcEntryPoints::winEventFilter, f); } },
    { "getMsgName", [](QFunctionPointer f) { assign(IpcEntryPoints::getMsgName, f); } },
    { "getMsgContent", [](QFunctionPointer f) { assign(IpcEntryPoints::getMsgContent, f); } },
    { "getSenderWnd", [](QFunctionPointer f) { assign(IpcEntryPoints::getSenderWnd, f); } },
    { "addKnownMessages", [](QFunctionPointer f) { assign(IpcEntryPoints::addKnownMessages, f); } },
};

constexpr int supportedInterfaceId = 1;

} // namespace

IpcDllWrapper& IpcDllWrapper::instance()
{
    // Constructed on the first call, and the language makes that initialization thread-safe. A
    // failed load is therefore not tried again later in the process.
    static IpcDllWrapper wrapper;
    return wrapper;
}

IpcDllWrapper::IpcDllWrapper()
    : m_library(libraryFileName())
{
    // A library that cannot be loaded leaves the binding unusable without a word; the callers
    // report it on every use.
    if (!m_library.load() || !m_library.isLoaded())
        return;
    // The loop goes on after a miss, so one run reports every missing name instead of just the
    // first.
    bool allResolved = true;
    for (const EntryPoint& entryPoint : entryPoints) {
        const QFunctionPointer address = m_library.resolve(entryPoint.name);
        // Stored before the check, so a missing entry point leaves its global null.
        entryPoint.store(address);
        if (!address) {
            qDebug("** ERROR ** Funktion %s in Signalpost.dll nicht gefunden", entryPoint.name);
            allResolved = false;
        }
    }
    m_usable = allResolved;
    // Guards the call itself, as the pointers may be null here. If either is missing, m_usable is
    // already false. With everything resolved but an interface number of 2, m_usable goes from
    // true back to false and no manager is created; the globals stay set, so a non-null pointer
    // alone does not mean the binding is usable.
    if (IpcEntryPoints::ipcGetInterfaceId && IpcEntryPoints::ipcGetBuildNum
        && IpcEntryPoints::ipcGetInterfaceId() != supportedInterfaceId) {
        m_usable = false;
        return;
    }
    if (m_usable)
        m_manager = IpcEntryPoints::createWinApplicationIpcManager();
}

// The library stays loaded and its manager is left to the process end: the destruction of
// statics has no order that would make a later call safe.
IpcDllWrapper::~IpcDllWrapper() = default;

bool IpcDllWrapper::isUsable() const
{
    // Settled in the constructor and not changed afterwards, not even by deleteManager().
    return m_usable;
}

void* IpcDllWrapper::manager() const
{
    // Null if the binding is unusable and again after deleteManager(), so callers test it
    // separately from isUsable().
    return m_manager;
}

void IpcDllWrapper::deleteManager()
{
    if (!m_manager)
        return;
    void* manager = m_manager;
    // Cleared before the library is called, so a second or nested call finds null and returns. A
    // non-null manager also implies that the delete entry point was resolved.
    m_manager = nullptr;
    IpcEntryPoints::deleteWinApplicationIpcManager(manager);
}

// The library is "Signalpost" (libSignalpost.so). As a program's own libraries come first, one
// beside the running program is taken; otherwise the dynamic linker searches its usual places
// (never the current folder).
QString IpcDllWrapper::libraryFileName()
{
    // applicationDirPath() needs an application object. The name is chosen once, at the first use
    // of the binding, so an application created later no longer has an influence on it.
    if (QCoreApplication::instance()) {
        const QString besideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/libSignalpost.so");
        if (QFileInfo::exists(besideProgram))
            return besideProgram;
    }
    // QLibrary adds the platform's prefix and suffix to a bare name.
    return QStringLiteral("Signalpost");
}
