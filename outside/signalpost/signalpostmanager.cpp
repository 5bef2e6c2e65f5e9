#include "signalpostmanager.h"

#include "privatefolder.h"

#include <QAbstractEventDispatcher>
#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A same-user client that has not handed over its request whole and confirmed it within this time
// is dropped, its request unrun.
constexpr int connectionTimeoutMilliseconds = 10000;
constexpr qsizetype maximumConnections = 32;
constexpr int listenBacklog = 50;

QMutex& registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<SignalpostManager*>& registry()
{
    static QList<SignalpostManager*> managers;
    return managers;
}

quint64 nextWindowId()
{
    static QAtomicInteger<quint32> counter(0);
    quint32 sequence = 0;
    do
        sequence = (counter.fetchAndAddRelaxed(1) + 1) & 0xFFFF;
    while (sequence == 0);
    return (quint64(::getpid()) << 16) | sequence;
}

} // namespace

SignalpostManager::SignalpostManager()
    : m_window(nextWindowId())
{
    {
        QMutexLocker locker(&registryMutex());
        registry().append(this);
    }
    const QCoreApplication* application = QCoreApplication::instance();
    // Without an application object there is no event loop to serve requests: such a process
    // can send, but nobody can reach it.
    if (!application)
        return;
    if (thread() != application->thread()) {
        moveToThread(application->thread());
        QMetaObject::invokeMethod(
            this, [this] { start(); }, Qt::QueuedConnection);
        return;
    }
    start();
}

SignalpostManager::~SignalpostManager()
{
    {
        QMutexLocker locker(&registryMutex());
        registry().removeAll(this);
    }
    delete m_listenerNotifier;
    if (m_listener >= 0) {
        ::close(m_listener);
        QFile::remove(m_socketPath);
    }
    if (m_registered)
        SignalpostDirectory::removeWindow(m_window);
}

SignalpostManager* SignalpostManager::fromHandle(void* handle)
{
    QMutexLocker locker(&registryMutex());
    for (SignalpostManager* manager : std::as_const(registry())) {
        if (static_cast<void*>(manager) == handle && !manager->m_released)
            return manager;
    }
    return nullptr;
}

SignalpostManager* SignalpostManager::findByWindow(quint64 window)
{
    QMutexLocker locker(&registryMutex());
    for (SignalpostManager* manager : std::as_const(registry())) {
        if (manager->m_window == window && !manager->m_released)
            return manager;
    }
    return nullptr;
}

quint64 SignalpostManager::firstWindow()
{
    QMutexLocker locker(&registryMutex());
    for (SignalpostManager* manager : std::as_const(registry())) {
        if (!manager->m_released)
            return manager->m_window;
    }
    return 0;
}

quint64 SignalpostManager::window() const
{
    return m_window;
}

bool SignalpostManager::isListening() const
{
    return m_listener >= 0;
}

const SignalpostIncomingMessage* SignalpostManager::currentMessage() const
{
    return m_current;
}

void SignalpostManager::addKnownMessage(const QString& name)
{
    if (name.isEmpty() || m_registration.messages.contains(name))
        return;
    m_registration.messages.append(name);
    if (m_registered)
        SignalpostDirectory::writeRegistration(m_registration);
}

void SignalpostManager::release()
{
    {
        QMutexLocker locker(&registryMutex());
        if (m_released)
            return;
        m_released = true;
    }
    if (m_dispatchDepth > 0 || thread() != QThread::currentThread()) {
        deleteLater();
        return;
    }
    delete this;
}

void SignalpostManager::start()
{
    const QString folder = SignalpostDirectory::path();
    if (folder.isEmpty())
        return;
    // Bound through a short name where the folder's path leaves no room for the socket's name. The
    // listening socket is our own, not a QLocalServer: a waiting sender takes connections on it too,
    // and a connection taken so must leave the event loop's notifier with nothing to do. A socket at
    // the name was left by an ended process that had our process id.
    const PrivateFolder::SocketName socketName(folder, SignalpostProtocol::socketFileName(m_window));
    const int listener = socketName.listen(listenBacklog, true);
    if (listener < 0)
        return;
    m_listener = listener;
    m_socketPath = socketName.filePath();
    m_listenerNotifier = new QSocketNotifier(qintptr(listener), QSocketNotifier::Read, this);
    connect(m_listenerNotifier, &QSocketNotifier::activated, this, &SignalpostManager::acceptConnections);
    registerWindow();
}

void SignalpostManager::registerWindow()
{
    const QCoreApplication* application = QCoreApplication::instance();
    m_registration.window = m_window;
    m_registration.processId = ::getpid();
    m_registration.threadId = ::gettid();
    m_registration.started = QDateTime::currentMSecsSinceEpoch();
    m_registration.program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    m_registration.application = QCoreApplication::applicationName();
    // The title under which a GUI application shows itself; the application name otherwise.
    m_registration.display = application ? application->property("applicationDisplayName").toString() : QString();
    if (m_registration.display.isEmpty())
        m_registration.display = m_registration.application;
    m_registered = SignalpostDirectory::writeRegistration(m_registration);
}

void SignalpostManager::acceptConnections()
{
    const QPointer<SignalpostManager> self(this);
    while (self && m_listener >= 0) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Nothing waits (also when a waiting sender took it already).
            return;
        }
        takeConnection(descriptor);
    }
}

void SignalpostManager::takeConnection(int descriptor)
{
    if (m_pending.size() >= maximumConnections || !PrivateFolder::peerIsUser(descriptor)) {
        ::close(descriptor);
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(qintptr(descriptor), QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete socket;
        ::close(descriptor);
        return;
    }
    m_pending.insert(socket, PendingRequest());
    socket->setReadBufferSize(SignalpostProtocol::maximumRequestSize + 1);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropConnection(socket); });
    QTimer::singleShot(connectionTimeoutMilliseconds, this, [this, socket = QPointer<QLocalSocket>(socket)] {
        if (socket && m_pending.contains(socket))
            dropConnection(socket);
    });
}

QList<SignalpostManager*> SignalpostManager::servedByCurrentThread()
{
    QList<SignalpostManager*> served;
    QMutexLocker locker(&registryMutex());
    for (SignalpostManager* manager : std::as_const(registry())) {
        if (!manager->m_released && manager->m_listener >= 0 && manager->thread() == QThread::currentThread())
            served.append(manager);
    }
    return served;
}

QList<int> SignalpostManager::requestDescriptors() const
{
    QList<int> descriptors;
    if (m_listener >= 0)
        descriptors.append(m_listener);
    for (auto connection = m_pending.cbegin(); connection != m_pending.cend(); ++connection) {
        const qintptr descriptor = connection.key()->socketDescriptor();
        if (descriptor >= 0)
            descriptors.append(int(descriptor));
    }
    return descriptors;
}

void SignalpostManager::serveDescriptor(int descriptor)
{
    if (descriptor < 0)
        return;
    if (descriptor == m_listener) {
        acceptConnections();
        return;
    }
    for (auto connection = m_pending.cbegin(); connection != m_pending.cend(); ++connection) {
        QLocalSocket* socket = connection.key();
        if (socket->socketDescriptor() == descriptor) {
            // Reads what arrived; the readyRead signal takes a complete request, and runs it once
            // its sender has confirmed it.
            socket->waitForReadyRead(0);
            return;
        }
    }
}

void SignalpostManager::dropConnection(QLocalSocket* socket)
{
    m_pending.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SignalpostManager::onReadyRead(QLocalSocket* socket)
{
    auto pending = m_pending.find(socket);
    if (pending == m_pending.end())
        return;
    if (pending->taken) {
        // The sender's word whether it still waits: one byte, and nothing after it.
        char byte = 0;
        if (socket->read(&byte, 1) != 1)
            return;
        if (byte != SignalpostProtocol::goOnByte || socket->bytesAvailable() > 0) {
            dropConnection(socket);
            return;
        }
        const SignalpostProtocol::Request request = *pending->taken;
        m_pending.erase(pending);
        socket->disconnect(this);
        run(socket, request);
        return;
    }
    pending->bytes.append(socket->read(SignalpostProtocol::maximumRequestSize + 1 - pending->bytes.size()));
    SignalpostProtocol::Request request;
    switch (SignalpostProtocol::parseRequest(pending->bytes, request)) {
    case SignalpostProtocol::ParseResult::Incomplete:
        return;
    case SignalpostProtocol::ParseResult::Malformed:
        dropConnection(socket);
        return;
    case SignalpostProtocol::ParseResult::Complete:
        break;
    }
    // The sender sends nothing more until it has heard that the request was taken.
    const qsizetype requestSize = SignalpostProtocol::requestHeaderSize + request.name.size() + request.content.size();
    if (pending->bytes.size() != requestSize || socket->bytesAvailable() > 0) {
        dropConnection(socket);
        return;
    }
    pending->bytes.clear();
    pending->taken = request;
    // At once, also when this thread is a sender that waits. A sender that has given up has closed
    // the connection: then the write fails or the end follows, and the request is dropped.
    socket->write(&SignalpostProtocol::takenByte, 1);
    socket->flush();
}

void SignalpostManager::run(QLocalSocket* socket, const SignalpostProtocol::Request& request)
{
    const QPointer<QLocalSocket> connection(socket);
    const qint64 result = answer(request);
    if (!connection)
        return;
    if (connection->state() != QLocalSocket::ConnectedState) {
        connection->deleteLater();
        return;
    }
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    connection->write(SignalpostProtocol::encodeAnswer(result));
    // At once: this thread may be a sender that waits, not the event loop.
    connection->flush();
    connection->disconnectFromServer();
}

qint64 SignalpostManager::answer(const SignalpostProtocol::Request& request)
{
    switch (request.kind) {
    case SignalpostProtocol::Kind::StringMessage:
        return dispatch(request);
    case SignalpostProtocol::Kind::BringToTop:
        raiseWindows();
        return 1;
    case SignalpostProtocol::Kind::Ping:
        return 1;
    }
    return 0;
}

qint64 SignalpostManager::dispatch(const SignalpostProtocol::Request& request)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread());
    if (!dispatcher)
        return 0;
    SignalpostIncomingMessage message { request.name, request.content, request.senderWindow };
    SignalpostIncomingMessage* previous = m_current;
    m_current = &message;
    ++m_dispatchDepth;
    qintptr result = 0;
    // A filter that runs an event loop may see this manager deleted meanwhile.
    const QPointer<SignalpostManager> self(this);
    const bool handled = dispatcher->filterNativeEvent(QByteArrayLiteral("signalpost_message"), &message, &result);
    if (!self)
        return handled ? qint64(result) : 0;
    --m_dispatchDepth;
    m_current = previous;
    return handled ? qint64(result) : 0;
}

void SignalpostManager::raiseWindows()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    bool first = true;
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (!window->isVisible() || window->transientParent())
            continue;
        window->raise();
        if (first)
            window->requestActivate();
        first = false;
    }
}
