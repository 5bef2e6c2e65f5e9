#pragma once

#include "otheruser.h"

#include <QByteArray>

#include <cstring>
#include <functional>

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// A process of another user, for what the other end of a local socket may be: a child process of the
// test that has left root for a user and group that no account of the system names (no supplementary
// groups). Of root's powers it keeps only those over files, so that the folders which keep other users
// out let it through: what a test then sees is what stands beyond them, such as the check of who is
// at the other end of a connection. The child runs the work and ends with its answer; it may tell the
// test when it is ready (tellReady, waitUntilReady) and wait until the test lets it go (waitForRelease,
// release).
class OtherUserProcess
{
public:
    // Exit code of a child that could not become the other user.
    static constexpr int notOtherUser = 125;

    // A user id (and the group id alike) that no entry of the password or group database names.
    static uid_t unusedId()
    {
        uid_t id = 47000;
        while (unusedUserId(id) != id || unusedGroupId(gid_t(id)) != gid_t(id))
            ++id;
        return id;
    }

    // Starts the child; nothing is started where the process is no privileged user.
    explicit OtherUserProcess(const std::function<int(OtherUserProcess&)>& work)
        : m_id(unusedId())
    {
        if (::geteuid() != 0 || ::pipe2(m_ready, O_CLOEXEC) != 0 || ::pipe2(m_release, O_CLOEXEC) != 0)
            return;
        m_child = ::fork();
        if (m_child != 0) {
            closeEnd(m_ready[1]);
            closeEnd(m_release[0]);
            return;
        }
        closeEnd(m_ready[0]);
        closeEnd(m_release[1]);
        // The kept powers over files survive the change of user only with this set.
        const bool changed = ::prctl(PR_SET_KEEPCAPS, 1L, 0L, 0L, 0L) == 0 && ::setgroups(0, nullptr) == 0
            && ::syscall(SYS_setresgid, m_id, m_id, m_id) == 0 && ::syscall(SYS_setresuid, m_id, m_id, m_id) == 0
            && ::geteuid() == m_id && OtherUserDetail::setEffective({ CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH }, true);
        ::_exit(changed ? work(*this) : notOtherUser);
    }
    ~OtherUserProcess()
    {
        if (m_child > 0 && !m_ended) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        for (int* end : { &m_ready[0], &m_ready[1], &m_release[0], &m_release[1] })
            closeEnd(*end);
    }
    OtherUserProcess(const OtherUserProcess&) = delete;
    OtherUserProcess& operator=(const OtherUserProcess&) = delete;

    bool isStarted() const { return m_child > 0; }
    uid_t userId() const { return m_id; }

    // In the child: tells the test that it is ready; waits until the test lets it go.
    bool tellReady() const { return ::write(m_ready[1], "r", 1) == 1; }
    void waitForRelease() const
    {
        char byte = 0;
        while (::read(m_release[0], &byte, 1) > 0) { }
    }
    // In the test: waits until the child is ready (false where it ended without); lets it go.
    bool waitUntilReady() const
    {
        char byte = 0;
        return ::read(m_ready[0], &byte, 1) == 1;
    }
    void release() { closeEnd(m_release[1]); }

    // Whether the child has ended (waiting for it where asked); its exit code is exitCode() then.
    bool hasEnded(bool wait = false)
    {
        if (m_child <= 0 || m_ended)
            return m_ended;
        int status = 0;
        if (::waitpid(m_child, &status, wait ? 0 : WNOHANG) == m_child) {
            m_ended = true;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return m_ended;
    }
    int exitCode() const { return m_exitCode; }

    // What the other user does with a local socket of a short path (within a socket's address).
    // A stream socket connected to the path, or -1.
    static int connectTo(const QByteArray& path)
    {
        sockaddr_un address {};
        if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
            return -1;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(socket);
            return -1;
        }
        return socket;
    }
    // Connects, sends the bytes and waits for the other end's word: 0 where the connection ended with
    // no word, 1 where a word came, 2 where the path could not be reached.
    static int sendAndHear(const QByteArray& path, const QByteArray& bytes)
    {
        const int socket = connectTo(path);
        if (socket < 0 || ::write(socket, bytes.constData(), std::size_t(bytes.size())) != bytes.size())
            return 2;
        char word = 0;
        return ::read(socket, &word, 1) <= 0 ? 0 : 1;
    }
    // A non-blocking stream socket listening at the path, or -1.
    static int listenAt(const QByteArray& path)
    {
        sockaddr_un address {};
        if (path.isEmpty() || path.size() >= qsizetype(sizeof address.sun_path))
            return -1;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket >= 0
            && (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
                || ::listen(socket, 128) != 0)) {
            ::close(socket);
            return -1;
        }
        return socket;
    }
    // In the child: listens at the path, tells the test that it is ready and waits until the test lets
    // it go; then 0 where no connection gave it a byte, 1 where one did, 2 where it could not listen.
    int listenUntilReleased(const QByteArray& path) const
    {
        const int listener = listenAt(path);
        if (listener < 0 || !tellReady())
            return 2;
        waitForRelease();
        return bytesGivenTo(listener) == 0 ? 0 : 1;
    }

private:
    // The bytes that the connections waiting at a listening socket of listenAt gave, each read to its end.
    static qint64 bytesGivenTo(int listener)
    {
        qint64 given = 0;
        for (;;) {
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (connection < 0)
                return given;
            char bytes[256];
            ssize_t count = 0;
            while ((count = ::read(connection, bytes, sizeof bytes)) > 0)
                given += count;
            ::close(connection);
        }
    }

    static void closeEnd(int& end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }

    uid_t m_id;
    pid_t m_child = -1;
    int m_ready[2] = { -1, -1 };
    int m_release[2] = { -1, -1 };
    bool m_ended = false;
    int m_exitCode = -1;
};
