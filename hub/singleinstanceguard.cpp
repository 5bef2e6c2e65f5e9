#include "singleinstanceguard.h"

#include "privatefolder.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

QString baseName(const QString& applicationName)
{
    const QByteArray hash = QCryptographicHash::hash(applicationName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("finoracenter-") + QString::fromLatin1(hash.left(24));
}

QString socketFileName(const QString& applicationName)
{
    return baseName(applicationName) + QStringLiteral(".socket");
}

// A knock is a single byte; whatever arrives is read and thrown away.
constexpr char knockByte = 'a';

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString& applicationName, const QString& runtimeFolder, QObject* parent)
    : QObject(parent)
{
    const QString folder = runtimeFolder.isEmpty() ? defaultFolder() : runtimeFolder;
    if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)))
        return;
    m_socketName = std::make_unique<PrivateFolder::SocketName>(folder, socketFileName(applicationName));
    m_lock = std::make_unique<QLockFile>(lockFilePath(applicationName, folder));
    // Never stale by age: only a lock whose process has gone is taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        m_operational = true;
        listen();
        return;
    }
    if (m_lock->error() != QLockFile::LockFailedError) {
        qWarning("SingleInstanceGuard: lock file %s unusable", qPrintable(m_lock->fileName()));
        return;
    }
    m_operational = true;
    // The lock belongs to a live process. It may still be on its way to listening: knock a few
    // times before giving up. Without an answer this process still is not the primary one.
    m_primary = false;
    QDeadlineTimer deadline(3000);
    while (!knock() && !deadline.hasExpired())
        QThread::msleep(50);
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    // The socket goes while the lock is still held, so that it is never another hub's.
    if (m_server) {
        delete m_server;
        m_server = nullptr;
        QFile::remove(m_socketName->filePath());
    }
    if (m_lock && m_lock->isLocked())
        m_lock->unlock();
}

QString SingleInstanceGuard::defaultFolder()
{
    return PrivateFolder::folder("finora-hub");
}

QString SingleInstanceGuard::lockFilePath(const QString& applicationName, const QString& runtimeFolder)
{
    return QDir(runtimeFolder).filePath(baseName(applicationName) + QStringLiteral(".lock"));
}

QString SingleInstanceGuard::serverPath(const QString& applicationName, const QString& runtimeFolder)
{
    return QDir(runtimeFolder).filePath(socketFileName(applicationName));
}

void SingleInstanceGuard::listen()
{
    // We hold the lock, so a socket of ours at the name was left by a process that has gone.
    const int listener = m_socketName->listen(50);
    if (listener < 0) {
        qWarning(
            "SingleInstanceGuard: cannot listen on %s: %s", qPrintable(m_socketName->filePath()), std::strerror(errno));
        return;
    }
    m_server = new QLocalServer(this);
    if (!m_server->listen(qintptr(listener))) {
        ::close(listener);
        delete m_server;
        m_server = nullptr;
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

bool SingleInstanceGuard::knock() const
{
    if (m_socketName->path().isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketName->path(), QIODevice::WriteOnly);
    // Only a hub of the same user counts as the running one.
    if (!socket.waitForConnected(500) || !PrivateFolder::peerIsUser(socket.socketDescriptor()))
        return false;
    socket.write(&knockByte, 1);
    const bool written = socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(500);
    return written;
}

void SingleInstanceGuard::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Only a start of the same user brings the window forward.
        if (!PrivateFolder::peerIsUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        emit instanceStarted();
    }
}
