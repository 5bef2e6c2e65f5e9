#include "signalpostmanager.h"

#include <QAbstractEventDispatcher>
#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <sys/un.h>
#include <unistd.h>

namespace {

// A same-user client that never completes its request is dropped after this time.
constexpr int connectionTimeoutMilliseconds = 10000;
constexpr qsizetype maximumConnections = 32;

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
    if (m_server)
        m_server->close();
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
    return m_server && m_server->isListening();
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
    const QString socketPath = folder + QLatin1Char('/') + SignalpostProtocol::socketFileName(m_window);
    if (QFile::encodeName(socketPath).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath)) {
        // A socket left behind by an ended process that had our process id.
        QLocalServer::removeServer(socketPath);
        if (!m_server->listen(socketPath)) {
            delete m_server;
            m_server = nullptr;
            return;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SignalpostManager::onNewConnection);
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

void SignalpostManager::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_buffers.size() >= maximumConnections || !SignalpostDirectory::isSameUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_buffers.insert(socket, QByteArray());
        socket->setReadBufferSize(SignalpostProtocol::maximumRequestSize + 1);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropConnection(socket); });
        QTimer::singleShot(connectionTimeoutMilliseconds, this, [this, socket = QPointer<QLocalSocket>(socket)] {
            if (socket && m_buffers.contains(socket))
                dropConnection(socket);
        });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SignalpostManager::dropConnection(QLocalSocket* socket)
{
    m_buffers.remove(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SignalpostManager::onReadyRead(QLocalSocket* socket)
{
    auto buffer = m_buffers.find(socket);
    if (buffer == m_buffers.end())
        return;
    buffer->append(socket->read(SignalpostProtocol::maximumRequestSize + 1 - buffer->size()));
    SignalpostProtocol::Request request;
    switch (SignalpostProtocol::parseRequest(*buffer, request)) {
    case SignalpostProtocol::ParseResult::Incomplete:
        return;
    case SignalpostProtocol::ParseResult::Malformed:
        dropConnection(socket);
        return;
    case SignalpostProtocol::ParseResult::Complete:
        break;
    }
    // One request per connection: what follows it is not read.
    m_buffers.erase(buffer);
    socket->disconnect(this);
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
