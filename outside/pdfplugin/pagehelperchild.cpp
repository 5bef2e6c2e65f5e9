#include "pagehelperchild.h"

#include "pdfpagequestion.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <chrono>
#include <initializer_list>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Waits until fd is ready for events or the deadline passes; the events that came, 0 at the deadline.
short awaitReady(int fd, short events, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd watched { fd, events, 0 };
        const qint64 remaining = deadline.remainingTime();
        const int ready = ::poll(&watched, 1, int(std::clamp<qint64>(remaining, 0, 60 * 60 * 1000)));
        if (ready > 0)
            return watched.revents;
        if (ready == 0 || errno != EINTR)
            return 0;
    }
}

// A descriptor moved above the standard ones, closed on exec; -1 where it cannot be.
int raised(int fd)
{
    const int moved = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 10) : -1;
    if (fd >= 0)
        ::close(fd);
    return moved;
}

// The first bytes of a file of the system's (/proc), empty where it cannot be read.
QByteArray systemFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? file.read(4096) : QByteArray();
}

// How long some work of the machine has stalled for memory since it started, in microseconds ("some ...
// total=N" of /proc/pressure/memory); -1 where the system does not tell.
qint64 memoryStallMicroseconds()
{
    const QByteArray pressure = systemFile(QStringLiteral("/proc/pressure/memory"));
    const QByteArray some = pressure.left(pressure.indexOf('\n'));
    const qsizetype total = some.indexOf("total=");
    if (!some.startsWith("some ") || total < 0)
        return -1;
    bool read = false;
    const qint64 microseconds = some.mid(total + 6).trimmed().toLongLong(&read);
    return read ? microseconds : -1;
}

void closeAll(std::initializer_list<int> descriptors)
{
    for (const int fd : descriptors)
        if (fd >= 0)
            ::close(fd);
}

} // namespace

bool PageHelperChild::receiveFiles(int socket, std::vector<int>& files)
{
    files.clear();
    char tag = 0;
    iovec part { &tag, 1 };
    // Room for a few descriptors: a message bringing more than one is not the helper's answer, and
    // those beyond the room are closed by the system.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))] {};
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got = -1;
    do
        got = recvmsg(socket, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    if (got <= 0)
        return false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS || header->cmsg_len < CMSG_LEN(0))
            continue;
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t index = 0; index < count; ++index) {
            int file = -1;
            std::memcpy(&file, CMSG_DATA(header) + index * sizeof(int), sizeof(int));
            files.push_back(file);
        }
    }
    if (message.msg_flags & MSG_CTRUNC) {
        // What was cut off is gone: the message is not taken.
        for (const int file : files)
            ::close(file);
        files.clear();
    }
    return true;
}

bool PageHelperChild::isRunning()
{
    if (m_ended)
        return false;
    // Ended or not, without collecting its end yet: what it cost is read while the system still
    // holds it.
    siginfo_t ended {};
    if (::waitid(P_PID, id_t(m_id), &ended, WEXITED | WNOHANG | WNOWAIT) == 0) {
        if (ended.si_pid == 0)
            return true;
        m_atEnd = readNow(false);
        m_endRead = true;
    }
    int status = 0;
    rusage usage {};
    const pid_t result = ::wait4(m_id, &status, WNOHANG, &usage);
    if (result == 0)
        return true;
    // Ended, or (-1) collected elsewhere.
    if (result == m_id) {
        m_status = status;
        m_atEnd.majorFaults = usage.ru_majflt;
    } else {
        m_endRead = false;
    }
    m_ended = true;
    return false;
}

PageHelperChild::Ending PageHelperChild::howEnded(int graceMilliseconds)
{
    // Its input stays open meanwhile: closed, it would end a helper that is ending for its limits
    // as one asked to end.
    if ((!m_ended && !endsWithin(graceMilliseconds)) || m_status < 0)
        return Ending::Other;
    if (WIFEXITED(m_status) && WEXITSTATUS(m_status) == PdfPageQuestion::allocationRefused)
        return Ending::MemoryRefused;
    if (WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGXCPU)
        return Ending::ProcessorTime;
    return Ending::Other;
}

PageHelperChild::QuestionCost PageHelperChild::readNow(bool withFaults) const
{
    QuestionCost now;
    now.elapsedMilliseconds
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
    const qint64 stallMicroseconds = memoryStallMicroseconds();
    now.memoryStallMilliseconds = stallMicroseconds >= 0 ? stallMicroseconds / 1000 : -1;
    // The time its main thread ran and waited to run, in nanoseconds, and how often it ran.
    const QList<QByteArray> scheduled
        = systemFile(QStringLiteral("/proc/%1/schedstat").arg(m_id)).simplified().split(' ');
    if (scheduled.size() >= 2) {
        now.ranMilliseconds = scheduled.at(0).toLongLong() / 1'000'000;
        now.waitedMilliseconds = scheduled.at(1).toLongLong() / 1'000'000;
    }
    if (withFaults) {
        // The major faults of the whole process (field 12 of its stat), after the command's name, which
        // may hold anything but ends at the last parenthesis.
        const QByteArray line = systemFile(QStringLiteral("/proc/%1/stat").arg(m_id));
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
        if (fields.size() > 9)
            now.majorFaults = fields.at(9).toLongLong();
    }
    return now;
}

void PageHelperChild::questionAsked()
{
    m_atQuestion = readNow(true);
}

PageHelperChild::QuestionCost PageHelperChild::questionCost() const
{
    if (!m_endRead)
        return {};
    const auto since = [](qint64 QuestionCost::*reading, const QuestionCost& end, const QuestionCost& start) {
        return std::max<qint64>(0, end.*reading - start.*reading);
    };
    QuestionCost cost;
    cost.ranMilliseconds = since(&QuestionCost::ranMilliseconds, m_atEnd, m_atQuestion);
    cost.waitedMilliseconds = since(&QuestionCost::waitedMilliseconds, m_atEnd, m_atQuestion);
    cost.majorFaults = since(&QuestionCost::majorFaults, m_atEnd, m_atQuestion);
    if (m_atQuestion.memoryStallMilliseconds >= 0 && m_atEnd.memoryStallMilliseconds >= 0)
        cost.memoryStallMilliseconds = since(&QuestionCost::memoryStallMilliseconds, m_atEnd, m_atQuestion);
    cost.elapsedMilliseconds = since(&QuestionCost::elapsedMilliseconds, m_atEnd, m_atQuestion);
    return cost;
}

void PageHelperChild::discardPixelFiles()
{
    std::vector<int> files;
    while (m_pixels >= 0 && receiveFiles(m_pixels, files))
        for (const int file : files)
            ::close(file);
}

void PageHelperChild::end(int graceMilliseconds)
{
    closeAll({ m_input });
    m_input = -1;
    if (!m_ended && !endsWithin(graceMilliseconds)) {
        if (m_handle < 0 || ::syscall(SYS_pidfd_send_signal, m_handle, SIGKILL, nullptr, 0) != 0)
            ::kill(m_id, SIGKILL);
        int status = 0;
        while (::waitpid(m_id, &status, 0) < 0 && errno == EINTR) { }
        m_ended = true;
    }
    discardPixelFiles();
    closeAll({ m_output, m_pixels, m_handle });
    m_output = m_pixels = m_handle = -1;
}

bool PageHelperChild::write(const QByteArray& bytes, const QDeadlineTimer& deadline)
{
    return write(bytes.constData(), bytes.size(), deadline);
}

bool PageHelperChild::write(const char* data, qint64 left, const QDeadlineTimer& deadline)
{
    while (left > 0) {
        const ssize_t put = ::send(m_input, data, size_t(left), MSG_NOSIGNAL);
        if (put > 0) {
            data += put;
            left -= put;
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!(awaitReady(m_input, POLLOUT, deadline) & POLLOUT))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool PageHelperChild::read(char* data, qint64 length, const QDeadlineTimer& deadline)
{
    while (length > 0) {
        const ssize_t got = ::read(m_output, data, size_t(std::min<qint64>(length, 1 << 24)));
        if (got > 0) {
            data += got;
            length -= got;
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!awaitReady(m_output, POLLIN, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

bool PageHelperChild::endsWithin(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    if (m_handle >= 0) {
        awaitReady(m_handle, POLLIN, deadline);
        return !isRunning();
    }
    while (isRunning()) {
        if (deadline.hasExpired())
            return false;
        ::usleep(2000);
    }
    return true;
}

std::unique_ptr<PageHelperChild> PageHelperChild::start(const QString& program)
{
    int questions[2] = { -1, -1 };
    int answers[2] = { -1, -1 };
    int pixels[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, questions) != 0)
        return nullptr;
    if (::pipe2(answers, O_CLOEXEC) != 0) {
        closeAll({ questions[0], questions[1] });
        return nullptr;
    }
    // Without the pixel socket the pages come through the pipe.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pixels) != 0)
        pixels[0] = pixels[1] = -1;
    // The helper's ends become its standard input and output and descriptor 3; moved out of the way
    // first, so that setting one up cannot overwrite another.
    const int helperInput = raised(questions[1]);
    const int helperOutput = raised(answers[1]);
    const int helperPixels = raised(pixels[1]);
    if (helperPixels < 0 && pixels[0] >= 0) {
        ::close(pixels[0]);
        pixels[0] = -1;
    }

    const QByteArray path = QFile::encodeName(program);
    QByteArray pixelsArgument = "--pixels";
    QByteArray pixelsNumber = "3";
    std::vector<char*> argv { const_cast<char*>(path.constData()) };
    if (helperPixels >= 0) {
        argv.push_back(pixelsArgument.data());
        argv.push_back(pixelsNumber.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, helperInput, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, helperOutput, STDOUT_FILENO);
    if (helperPixels >= 0)
        posix_spawn_file_actions_adddup2(&actions, helperPixels, 3);
    // Its complaints go where the caller's go; nothing else of the caller's is open in it.
    posix_spawn_file_actions_addclosefrom_np(&actions, helperPixels >= 0 ? 4 : 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t id = -1;
    const bool started = helperInput >= 0 && helperOutput >= 0
        && ::posix_spawn(&id, path.constData(), &actions, &attributes, argv.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    closeAll({ helperInput, helperOutput, helperPixels });
    if (!started) {
        closeAll({ questions[0], answers[0], pixels[0] });
        return nullptr;
    }
    std::unique_ptr<PageHelperChild> child(new PageHelperChild);
    child->m_id = id;
    child->m_input = questions[0];
    child->m_output = answers[0];
    child->m_pixels = pixels[0];
    child->m_handle = int(::syscall(SYS_pidfd_open, id, 0));
    ::fcntl(child->m_input, F_SETFL, ::fcntl(child->m_input, F_GETFL) | O_NONBLOCK);
    ::fcntl(child->m_output, F_SETFL, ::fcntl(child->m_output, F_GETFL) | O_NONBLOCK);
    return child;
}
