#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace PrivateFolder {
class SocketName;
}
class QLocalServer;
class QLockFile;

// Lets one running hub per user and application name be the primary instance. The first process
// takes a lock file in the hub's private folder (defaultFolder()) and listens on a local socket that
// only the same user may reach, whatever the length of the folder's path (PrivateFolder::SocketName);
// a later process finds the lock taken, knocks on the socket and is told it is not primary, and the
// primary emits instanceStarted. Each end counts the other only where it runs as the same user. A
// knock carries no data that anything acts upon.
// A lock or socket left behind by a killed process never blocks the next start.
//
// Lives on the GUI thread of the process; created after the application object and its name.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    // The lock and the socket lie in the runtime folder given, else in defaultFolder().
    explicit SingleInstanceGuard(
        const QString& applicationName, const QString& runtimeFolder = QString(), QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    // False when the guard could not take or test its lock (no usable folder); the caller then goes on
    // as if it were primary.
    bool isOperational() const { return m_operational; }
    bool isPrimaryInstance() const { return m_primary; }

    // The hub's private folder, "finora-hub" in the user's runtime folder (PrivateFolder::folder),
    // made if it is missing; empty when there is none.
    static QString defaultFolder();

    // The lock file and socket path for an application name in a runtime folder.
    static QString lockFilePath(const QString& applicationName, const QString& runtimeFolder);
    static QString serverPath(const QString& applicationName, const QString& runtimeFolder);

signals:
    // In the primary instance: another process with the same name was started.
    void instanceStarted();

private:
    void listen();
    bool knock() const;
    void onNewConnection();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    // The socket's name, valid while the guard lives.
    std::unique_ptr<PrivateFolder::SocketName> m_socketName;
    bool m_operational = false;
    bool m_primary = true;
};
