/*
 * Ties the inter-process library to Qt. The first theInstance() call builds the receiver, which
 * installs one native event filter and hooks the release of the library's manager to the
 * application's quit signal. Messages handed to processIpcMessage go out as a signal, whose value
 * is the answer.
 */
#include "signalpostqt.h"

#include "ipcdllwrapper.h"
#include "wineventfilter.h"

#include <QCoreApplication>

namespace {

// The filter stays installed for the life of the application object and is never deleted; the
// pointer keeps it reachable.
WinEventFilter*& installedFilter()
{
    static WinEventFilter* filter = nullptr;
    return filter;
}

} // namespace

SignalpostQT* SignalpostQT::theInstance()
{
    static SignalpostQT instance;
    return &instance;
}

SignalpostQT::SignalpostQT()
    : QObject(nullptr)
{
    init();
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SignalpostQT::onAboutToQuit);
}

SignalpostQT::~SignalpostQT() = default;

void SignalpostQT::init() const
{
    if (!IpcDllWrapper::instance().isUsable())
        return;
    // The constructor runs init() once, so an application object created after the first
    // theInstance() call would get no filter.
    if (!QCoreApplication::instance() || installedFilter())
        return;
    installedFilter() = new WinEventFilter;
    QCoreApplication::instance()->installNativeEventFilter(installedFilter());
}

void SignalpostQT::onAboutToQuit()
{
    IpcDllWrapper::instance().deleteManager();
}

long SignalpostQT::processIpcMessage(const QString& msgName, const QString& msgContent, qulonglong senderWinId)
{
    if (!IpcDllWrapper::instance().isUsable() || signalsBlocked())
        return 0;
    return Q_EMIT IpcMessageArrived(msgName, msgContent, senderWinId);
}

void SignalpostQT::addKnownMessages(const QString& first, const QString& second) const
{
    IpcDllWrapper& binding = IpcDllWrapper::instance();
    if (!binding.isUsable())
        return;
    // The Latin-1 temporaries live until this statement ends, so their pointers are valid only
    // during the call.
    IpcEntryPoints::addKnownMessages(binding.manager(), first.toLatin1().constData(), second.toLatin1().constData());
}
