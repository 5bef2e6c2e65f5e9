/*
 * Turns a plain C interface into calls on three classes: lookups search the registrations through
 * SignalpostDirectory, outgoing requests go through SignalpostSender, and the receiving functions
 * work on a SignalpostManager passed as an untyped handle. SignalpostManager::fromHandle resolves
 * that handle, so a null or released one yields 0, null or no action. During a delivery a native
 * event filter asks winEventFilter first and, after the answer 2, reads the manager's current
 * message.
 */
#include "signalpost.h"

#include "signalpostdirectory.h"
#include "signalpostmanager.h"
#include "signalpostsender.h"

#include <cstring>

namespace {

constexpr int buildNumber = 1;
constexpr int interfaceId = 1;
// Raising windows and pings are answered at once; they wait less than a message.
constexpr int shortTimeoutMilliseconds = 2000;

QString fromText(const char* text)
{
    return text ? QString::fromLatin1(text) : QString();
}

// Cuts everything up to the last slash, then up to the last backslash, then a trailing ".exe":
// "C:\Tools\Viewer.exe" and "/opt/Viewer" both become "Viewer".
QString programStem(QString name)
{
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// Only an empty wanted text is a wildcard; an empty registered text matches nothing but an empty
// wanted one.
bool matches(const QString& registered, const QString& wanted)
{
    return wanted.isEmpty() || registered.compare(wanted, Qt::CaseInsensitive) == 0;
}

quint64 findWindow(const QString& program, const QString& application, const QString& display)
{
    if (program.isEmpty() && application.isEmpty() && display.isEmpty())
        return 0;
    const QString wantedProgram = programStem(program);
    const QList<SignalpostRegistration> registrations = SignalpostDirectory::liveRegistrations();
    for (const SignalpostRegistration& registration : registrations) {
        // The registrations come newest first, so the first match is the newest window.
        if (matches(programStem(registration.program), wantedProgram) && matches(registration.application, application)
            && matches(registration.display, display))
            return registration.window;
    }
    return 0;
}

bool sendControl(quint64 window, SignalpostProtocol::Kind kind)
{
    SignalpostProtocol::Request request;
    request.kind = kind;
    qint64 result = 0;
    return SignalpostSender::send(window, request, result, shortTimeoutMilliseconds);
}

} // namespace

quint64 IpcGetApplicationMainWnd(const char* program, const char* application, const char* display)
{
    return findWindow(fromText(program), fromText(application), fromText(display));
}

quint64 IpcGetApplicationMainWndByThreadID(unsigned long threadId)
{
    const QList<SignalpostRegistration> registrations = SignalpostDirectory::liveRegistrations();
    for (const SignalpostRegistration& registration : registrations) {
        // A registration without a readable thread id holds 0 and is passed over, so asking for 0
        // finds nothing.
        if (registration.threadId > 0 && quint64(registration.threadId) == quint64(threadId))
            return registration.window;
    }
    return 0;
}

quint64 IpcFindDesktopWindow(const char* application, const char* display)
{
    return findWindow(QString(), fromText(application), fromText(display));
}

quint64 IpcFindChildWindow(quint64, const char*, const char*)
{
    return 0;
}

quint64 IpcFindDesktopWindowContainingChildWindow(const char*, const char*, const char*, const char*)
{
    return 0;
}

void IpcBringToTop(quint64 window)
{
    sendControl(window, SignalpostProtocol::Kind::BringToTop);
}

bool IpcFireStringMessage(quint64 window, const char* name, const char* content, long& result)
{
    SignalpostProtocol::Request request;
    request.kind = SignalpostProtocol::Kind::StringMessage;
    request.name = QByteArray(name ? name : "");
    request.content = QByteArray(content ? content : "");
    qint64 answer = 0;
    // The answer lands in a local first, so result keeps its old value when sending fails.
    if (!SignalpostSender::send(window, request, answer))
        return false;
    result = long(answer);
    return true;
}

int IpcQuerySupportedMessages(quint64 window, char* buffer, int bufferSize)
{
    const std::optional<SignalpostRegistration> registration = SignalpostDirectory::readRegistration(window);
    if (!registration)
        return -1;
    const QByteArray names = registration->messages.join(QLatin1Char('\n')).toLatin1();
    // Strictly greater, to leave room for the zero byte: "open" and "close" join to 10 bytes and
    // need a buffer of 11. Otherwise nothing is copied, yet the length is still returned, so a
    // caller can pass null first to learn the size.
    if (buffer && bufferSize > names.size())
        std::memcpy(buffer, names.constData(), size_t(names.size()) + 1);
    return int(names.size());
}

int IpcGetBuildNum()
{
    return buildNumber;
}

int IpcGetInterfaceID()
{
    return interfaceId;
}

bool IpcPing(quint64 window)
{
    return sendControl(window, SignalpostProtocol::Kind::Ping);
}

void* createWinApplicationIpcManager()
{
    return new SignalpostManager;
}

void deleteWinApplicationIpcManager(void* manager)
{
    // Not a plain delete: the call may come from inside a delivery or from another thread, and
    // release then leaves the deletion to the event loop.
    if (SignalpostManager* known = SignalpostManager::fromHandle(manager))
        known->release();
}

int winEventFilter(void* manager, void* message, long long*)
{
    const SignalpostManager* known = SignalpostManager::fromHandle(manager);
    // Compares addresses: the manager sends its current message itself through the native filters,
    // so other events and other managers' messages do not match.
    if (!known || !message || known->currentMessage() != message)
        return 0;
    return 2;
}

const char* getMsgName(void* manager)
{
    const SignalpostManager* known = SignalpostManager::fromHandle(manager);
    if (!known || !known->currentMessage())
        return nullptr;
    // Points into a message that lives only during its delivery; a filter that needs the text
    // later must copy it.
    return known->currentMessage()->name.constData();
}

const char* getMsgContent(void* manager)
{
    const SignalpostManager* known = SignalpostManager::fromHandle(manager);
    if (!known || !known->currentMessage())
        return nullptr;
    return known->currentMessage()->content.constData();
}

void* getSenderWnd(void* manager)
{
    const SignalpostManager* known = SignalpostManager::fromHandle(manager);
    if (!known || !known->currentMessage())
        return nullptr;
    return reinterpret_cast<void*>(quintptr(known->currentMessage()->senderWindow));
}

void addKnownMessages(void* manager, const char* first, const char* second)
{
    SignalpostManager* known = SignalpostManager::fromHandle(manager);
    if (!known)
        return;
    // Null becomes an empty text here, which the manager skips, as it does a name already
    // declared.
    known->addKnownMessage(fromText(first));
    known->addKnownMessage(fromText(second));
}
