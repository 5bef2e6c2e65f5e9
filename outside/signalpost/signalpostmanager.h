#pragma once

#include "signalpostdirectory.h"
#include "signalpostprotocol.h"

#include <QByteArray>
#include <QHash>
#include <QObject>

#include <optional>

class QLocalSocket;
class QSocketNotifier;

// A string message while it is handed to the application's native event filters.
struct SignalpostIncomingMessage
{
    QByteArray name;
    QByteArray content;
    quint64 senderWindow = 0;
};

// The receiving end of one process: a window id, a local socket in the shared folder that answers
// requests of other processes of the same user, and the registration by which they find it.
// It lives on the application's thread; requests are served there by the event loop, and while
// that thread waits for the answer to a message of its own, by the waiting sender. A string
// message is handed to the application's native event filters (event type "signalpost_message",
// the message a SignalpostIncomingMessage); the filter that takes it answers the sender.
// A request runs only after its sender has confirmed that it still waits for it (see
// SignalpostProtocol); one whose sender gave up meanwhile is dropped unrun.
class SignalpostManager : public QObject
{
    Q_OBJECT

public:
    SignalpostManager();
    ~SignalpostManager() override;

    // The managers that exist in this process, for checking the handles that callers pass in.
    static SignalpostManager* fromHandle(void* handle);
    static SignalpostManager* findByWindow(quint64 window);
    // The window of this process that other processes see as the sender; 0 without one.
    static quint64 firstWindow();

    quint64 window() const;
    bool isListening() const;
    const SignalpostIncomingMessage* currentMessage() const;
    void addKnownMessage(const QString& name);

    // Serves a request on this object's thread and gives the result for the sender.
    qint64 answer(const SignalpostProtocol::Request& request);
    // The managers that the current thread serves, for a sender of that thread that waits.
    static QList<SignalpostManager*> servedByCurrentThread();
    // The descriptors on which requests to this manager arrive: its listening socket and the
    // connections whose requests have not run yet.
    QList<int> requestDescriptors() const;
    // Takes what arrived on one of them, as the event loop would.
    void serveDescriptor(int descriptor);
    // Deletes the manager; during a dispatch, once the dispatch has ended.
    void release();

private:
    void start();
    void registerWindow();
    void acceptConnections();
    void takeConnection(int descriptor);
    void onReadyRead(QLocalSocket* socket);
    void run(QLocalSocket* socket, const SignalpostProtocol::Request& request);
    void dropConnection(QLocalSocket* socket);
    qint64 dispatch(const SignalpostProtocol::Request& request);
    static void raiseWindows();

    int m_listener = -1;
    QSocketNotifier* m_listenerNotifier = nullptr;
    QString m_socketPath;
    const quint64 m_window;
    SignalpostRegistration m_registration;
    bool m_registered = false;
    SignalpostIncomingMessage* m_current = nullptr;
    int m_dispatchDepth = 0;
    bool m_released = false;
    // A connection whose request has not run yet: the bytes of the request until it is whole,
    // then the request itself while the sender's go-on byte is awaited.
    struct PendingRequest
    {
        QByteArray bytes;
        std::optional<SignalpostProtocol::Request> taken;
    };
    QHash<QLocalSocket*, PendingRequest> m_pending;
};
