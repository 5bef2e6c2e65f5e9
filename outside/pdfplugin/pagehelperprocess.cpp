#include "pagehelperprocess.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <mutex>

#include <cerrno>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* programName = "finora-pdfpage";

struct Ledger
{
    QMutex mutex;
    QWaitCondition freed;
    qint64 held = 0;
};

Ledger& ledger()
{
    static Ledger instance;
    return instance;
}

// The folder of the file this code was loaded from: the plug-in.
QString ownFolder()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<const void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

// The helper's process with the plug-in's end of the socket over which pages come in shared memory.
class HelperProcess : public QProcess
{
public:
    ~HelperProcess() override
    {
        if (pixels >= 0)
            ::close(pixels);
    }
    int pixels = -1;
};

// Asks the helper to end when its input closes; ends it by its process id if it does not.
void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    if (!process.waitForFinished(2000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The helper that waits for the next reader of a thread. The one of the program's main thread is
// ended with the application, while the process can still be waited for.
struct WaitingHelper
{
    std::unique_ptr<QProcess> process;

    ~WaitingHelper() { clear(); }
    void clear()
    {
        if (process)
            endProcess(*process);
        process.reset();
    }
};

thread_local WaitingHelper waiting;

void endMainThreadsWaitingHelper()
{
    waiting.clear();
}

} // namespace

PageHelperProcess::PageHelperProcess() = default;

PageHelperProcess::~PageHelperProcess()
{
    release();
}

QString PageHelperProcess::programPath()
{
    static const QString path = [] {
        const QString folder = ownFolder();
        if (folder.isEmpty())
            return QString();
        const QFileInfo program(QDir(folder).filePath(QLatin1String(programName)));
        return program.isExecutable() ? program.absoluteFilePath() : QString();
    }();
    return path;
}

qint64 PageHelperProcess::bytesHeld()
{
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    return book.held;
}

bool PageHelperProcess::hold(qint64 bytes, int deadlineMilliseconds)
{
    bytes = std::clamp<qint64>(bytes, 0, totalBytes);
    if (bytes <= m_held)
        return true;
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    const QDeadlineTimer deadline(deadlineMilliseconds);
    while (book.held - m_held + bytes > totalBytes) {
        if (!book.freed.wait(&book.mutex, deadline))
            return false;
    }
    book.held += bytes - m_held;
    m_held = bytes;
    return true;
}

void PageHelperProcess::letGo()
{
    if (m_held == 0)
        return;
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    book.held -= m_held;
    m_held = 0;
    book.freed.wakeAll();
}

bool PageHelperProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

bool PageHelperProcess::start()
{
    if (isRunning())
        return true;
    end();
    const QString program = programPath();
    if (program.isEmpty())
        return false;
    auto process = std::make_unique<HelperProcess>();
    // Its complaints go where the caller's go; its answers come through the pipe, the pages it draws
    // as memory files over a socket of their own, which only the helper inherits.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    int sockets[2] = { -1, -1 };
    QStringList arguments;
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sockets) == 0) {
        process->pixels = sockets[0];
        const int helperEnd = sockets[1];
        process->setChildProcessModifier([helperEnd] { ::fcntl(helperEnd, F_SETFD, 0); });
        arguments = QStringList { QStringLiteral("--pixels"), QString::number(helperEnd) };
    }
    m_process = std::move(process);
    m_process->start(program, arguments, QIODevice::ReadWrite | QIODevice::Unbuffered);
    const bool started = m_process->waitForStarted(10000);
    if (sockets[1] >= 0)
        ::close(sockets[1]);
    if (!started) {
        end();
        return false;
    }
    return true;
}

void PageHelperProcess::end()
{
    if (m_process) {
        endProcess(*m_process);
        m_process.reset();
    }
    m_answered = false;
    m_posted = false;
    letGo();
}

void PageHelperProcess::release()
{
    // A helper that draws a page nobody will read is ended at once.
    drop();
    QCoreApplication* const application = QCoreApplication::instance();
    if (!isRunning() || !m_answered || !application || m_process->thread() != QThread::currentThread()) {
        end();
        return;
    }
    // The helper says what it holds with its PDF, then without; it waits only where that is little,
    // keeping the PDF where it can (the next reader often reads the same file).
    Limits limits;
    limits.memoryBytes = m_held > 0 ? m_held : waitingBytes;
    limits.cpuSeconds = 1;
    limits.deadlineMilliseconds = 2000;
    qint64 holds = heldAfterClose(true, limits);
    if (holds > waitingBytes && isRunning())
        holds = heldAfterClose(false, limits);
    if (holds < 0 || holds > waitingBytes || !isRunning()) {
        end();
        return;
    }
    if (QThread::currentThread() == application->thread()) {
        static std::once_flag registered;
        std::call_once(registered, [] { qAddPostRoutine(endMainThreadsWaitingHelper); });
    }
    waiting.clear();
    waiting.process = std::move(m_process);
    m_answered = false;
    letGo();
}

qint64 PageHelperProcess::heldAfterClose(bool keep, const Limits& limits)
{
    QByteArray arguments;
    {
        QDataStream out(&arguments, QIODevice::WriteOnly);
        out << keep;
    }
    QByteArray answer;
    if (ask(PdfPageQuestion::Kind::Close, arguments, limits, answer) != Outcome::Answered)
        return -1;
    QDataStream in(answer);
    qint64 holds = -1;
    in >> holds;
    return in.status() == QDataStream::Ok ? holds : -1;
}

bool PageHelperProcess::adoptWaiting(const Limits& limits)
{
    if (!waiting.process)
        return false;
    m_process = std::move(waiting.process);
    // It may have ended while it waited (killed, say, by a system short of memory) without its end
    // being noticed yet: a question it answers tells that it serves.
    Limits ping = limits;
    ping.cpuSeconds = 1;
    ping.deadlineMilliseconds = std::min(limits.deadlineMilliseconds, 2000);
    QByteArray answer;
    QByteArray keep;
    {
        QDataStream out(&keep, QIODevice::WriteOnly);
        out << true;
    }
    if (isRunning()
        && exchange(PdfPageQuestion::Kind::Close, keep, ping, QDeadlineTimer(ping.deadlineMilliseconds), answer)
            == Outcome::Answered)
        return true;
    end();
    return false;
}

PageHelperProcess::Outcome PageHelperProcess::ask(
    PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits, QByteArray& answer)
{
    answer.clear();
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    if (const Outcome outcome = prepare(limits); outcome != Outcome::Answered)
        return outcome;
    return exchange(kind, arguments, limits, deadline, answer);
}

bool PageHelperProcess::post(PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits)
{
    drop();
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    if (prepare(limits) != Outcome::Answered || !send(kind, arguments, limits, deadline))
        return false;
    m_posted = true;
    return true;
}

PageHelperProcess::Outcome PageHelperProcess::collect(const Limits& limits, QByteArray& answer)
{
    answer.clear();
    if (!m_posted)
        return Outcome::Missing;
    m_posted = false;
    if (!isRunning()) {
        // It ended while it drew (killed, or beyond a limit).
        end();
        return Outcome::Beyond;
    }
    return receive(QDeadlineTimer(limits.deadlineMilliseconds), answer);
}

void PageHelperProcess::drop()
{
    if (!m_posted)
        return;
    // A helper that still draws a page nobody wants is ended at once: the next question goes to a new one.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
    end();
}

int PageHelperProcess::takePixelFile()
{
    const auto* process = static_cast<HelperProcess*>(m_process.get());
    if (!process || process->pixels < 0)
        return -1;
    char tag = 0;
    iovec part { &tag, 1 };
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] {};
    msghdr message {};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got = -1;
    do
        got = recvmsg(process->pixels, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    while (got < 0 && errno == EINTR);
    const cmsghdr* header = got == 1 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (!header || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS
        || header->cmsg_len != CMSG_LEN(sizeof(int)) || (message.msg_flags & MSG_CTRUNC))
        return -1;
    int file = -1;
    std::memcpy(&file, CMSG_DATA(header), sizeof(int));
    return file;
}

bool PageHelperProcess::hasPosted() const
{
    return m_posted;
}

PageHelperProcess::Outcome PageHelperProcess::prepare(const Limits& limits)
{
    drop();
    m_answered = false;
    if (!isRunning() && !adoptWaiting(limits) && !start())
        return Outcome::Missing;
    if (!hold(limits.memoryBytes, limits.deadlineMilliseconds)) {
        end();
        return Outcome::Beyond;
    }
    return Outcome::Answered;
}

PageHelperProcess::Outcome PageHelperProcess::exchange(PdfPageQuestion::Kind kind, const QByteArray& arguments,
    const Limits& limits, const QDeadlineTimer& deadline, QByteArray& answer)
{
    answer.clear();
    if (!send(kind, arguments, limits, deadline)) {
        end();
        return Outcome::Beyond;
    }
    return receive(deadline, answer);
}

bool PageHelperProcess::send(
    PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits, const QDeadlineTimer& deadline)
{
    m_answered = false;
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << qint32(kind) << limits.memoryBytes << qint64(limits.cpuSeconds);
    }
    body.append(arguments);
    const QByteArray question = PdfPageQuestion::frame(body);
    if (m_process->write(question) != question.size()) {
        end();
        return false;
    }
    while (m_process->bytesToWrite() > 0) {
        if (deadline.hasExpired()
            || !m_process->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) {
            end();
            return false;
        }
    }
    return true;
}

PageHelperProcess::Outcome PageHelperProcess::receive(const QDeadlineTimer& deadline, QByteArray& answer)
{
    const auto beyond = [this] {
        end();
        return Outcome::Beyond;
    };
    // The answer's length, then its body, each as far as it has come.
    QByteArray length;
    quint64 size = 0;
    bool sized = false;
    for (;;) {
        if (!sized && m_process->bytesAvailable() >= 8) {
            length = m_process->read(8);
            {
                QDataStream stream(length);
                stream >> size;
            }
            if (size > quint64(PdfPageQuestion::largestFrameBytes))
                return beyond();
            sized = true;
            answer.reserve(qsizetype(size));
        }
        if (sized) {
            const qint64 wanted = qint64(size) - answer.size();
            if (wanted > 0 && m_process->bytesAvailable() > 0)
                answer.append(m_process->read(std::min(wanted, m_process->bytesAvailable())));
            if (answer.size() == qint64(size)) {
                m_answered = true;
                return Outcome::Answered;
            }
        }
        if (m_process->bytesAvailable() > 0)
            continue;
        if (deadline.hasExpired() || m_process->state() != QProcess::Running
            || !m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            if (m_process->bytesAvailable() > 0)
                continue;
            return beyond();
        }
    }
}
