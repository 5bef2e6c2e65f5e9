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

namespace {

QString baseName(const QString& applicationName)
{
    const QByteArray hash = QCryptographicHash::hash(applicationName.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("finoracenter-") + QString::fromLatin1(hash.left(24));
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
    m_serverPath = serverPath(applicationName, folder);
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
    if (m_server)
        m_server->close();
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
    return QDir(runtimeFolder).filePath(baseName(applicationName) + QStringLiteral(".socket"));
}

void SingleInstanceGuard::listen()
{
    // We hold the lock, so a socket file that is there was left by a process that has gone.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_serverPath)) {
        qWarning("SingleInstanceGuard: cannot listen on %s: %s", qPrintable(m_serverPath),
            qPrintable(m_server->errorString()));
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceGuard::onNewConnection);
}

bool SingleInstanceGuard::knock() const
{
    QLocalSocket socket;
    socket.connectToServer(m_serverPath, QIODevice::WriteOnly);
    if (!socket.waitForConnected(500))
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
        connect(socket, &QLocalSocket::readyRead, socket, [socket] { socket->readAll(); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        emit instanceStarted();
    }
}
