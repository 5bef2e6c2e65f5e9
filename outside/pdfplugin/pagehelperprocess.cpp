#include "pagehelperprocess.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <algorithm>
#include <initializer_list>
#include <mutex>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr const char* programName = "finora-pdfpage";
// At most this many helpers wait for their next reader, the one started ahead among them.
constexpr std::size_t mostWaiting = 2;
// How long a helper whose input closed has to end before it is ended by its process id.
constexpr int endingMilliseconds = 2000;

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

void closeAll(std::initializer_list<int> descriptors)
{
    for (const int fd : descriptors)
        if (fd >= 0)
            ::close(fd);
}

// Receives one message of socket without waiting, and every descriptor it brings into files; false
// where none waits.
bool receiveFiles(int socket, std::vector<int>& files)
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

} // namespace

// One helper process: its questions go to its standard input (a socket, so that writing to a helper
// that ended raises no signal), its answers come from its standard output (a pipe), the pages it draws
// as memory files over a socket of their own. Any thread may ask it, one at a time.
class PageHelperChild
{
public:
    // Starts the program; null where it cannot be started.
    static std::unique_ptr<PageHelperChild> start(const QString& program);

    ~PageHelperChild() { end(endingMilliseconds); }
    PageHelperChild(const PageHelperChild&) = delete;
    PageHelperChild& operator=(const PageHelperChild&) = delete;

    bool isRunning()
    {
        if (m_ended)
            return false;
        int status = 0;
        const pid_t result = ::waitpid(m_id, &status, WNOHANG);
        if (result == 0)
            return true;
        // Ended, or (-1) collected elsewhere.
        if (result == m_id)
            m_status = status;
        m_ended = true;
        return false;
    }

    // Why it ended without answering, once it has ended (within graceMilliseconds, else it is ended
    // here): Beyond where it went beyond its limits (it was refused memory, or used up its CPU time),
    // else Ended (killed from outside, or it failed).
    PageHelperProcess::Outcome whyEnded(int graceMilliseconds)
    {
        // Its input stays open meanwhile: closed, it would end a helper that is ending for its limits
        // as one asked to end.
        if (!m_ended && !endsWithin(graceMilliseconds))
            return PageHelperProcess::Outcome::Ended;
        if (m_status < 0)
            return PageHelperProcess::Outcome::Ended;
        if (WIFEXITED(m_status) && WEXITSTATUS(m_status) == PdfPageQuestion::allocationRefused)
            return PageHelperProcess::Outcome::Beyond;
        if (WIFSIGNALED(m_status) && WTERMSIG(m_status) == SIGXCPU)
            return PageHelperProcess::Outcome::Beyond;
        return PageHelperProcess::Outcome::Ended;
    }

    // Closes every page file the helper sent that nobody took: none may be taken as a later answer's.
    void discardPixelFiles()
    {
        std::vector<int> files;
        while (m_pixels >= 0 && receiveFiles(m_pixels, files))
            for (const int file : files)
                ::close(file);
    }

    // Closes its input, which asks it to end; ends it by its process id where it has not ended within
    // graceMilliseconds, and collects its end.
    void end(int graceMilliseconds)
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

    // Writes all of bytes to its input before the deadline.
    bool write(const QByteArray& bytes, const QDeadlineTimer& deadline)
    {
        return write(bytes.constData(), bytes.size(), deadline);
    }
    bool write(const char* data, qint64 left, const QDeadlineTimer& deadline)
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

    // Reads length bytes of its output before the deadline; false where its output ended first.
    bool read(char* data, qint64 length, const QDeadlineTimer& deadline)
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

    // The plug-in's end of the socket over which pages come, -1 none.
    int pixels() const { return m_pixels; }

    // Whether it answered a question: one that did not may still be starting.
    bool served = false;
    // The PDF it holds loaded, as its reader gave it, and its answer to the Load; empty where it holds
    // none, or one too large to be kept here too.
    QByteArray loadedBytes;
    QByteArray loadAnswer;

private:
    PageHelperChild() = default;

    bool endsWithin(int milliseconds)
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

    pid_t m_id = -1;
    // The process's handle (pidfd), readable once it ended; -1 where the system has none.
    int m_handle = -1;
    int m_input = -1;
    int m_output = -1;
    int m_pixels = -1;
    bool m_ended = false;
    // How it ended, as waitpid() told; -1 unknown.
    int m_status = -1;
};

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

namespace {

// The helpers that wait for their next reader, whatever its thread; the one released last at the
// back. They are ended with the application, while their ends can still be collected.
struct WaitingHelpers
{
    std::mutex mutex;
    std::vector<std::unique_ptr<PageHelperChild>> helpers;
    // Whether one helper is kept started ahead (startAhead()).
    bool keepOneAhead = false;
};

WaitingHelpers& waitingHelpers()
{
    static WaitingHelpers instance;
    return instance;
}

void endWaitingHelpers()
{
    std::vector<std::unique_ptr<PageHelperChild>> ending;
    {
        WaitingHelpers& waiting = waitingHelpers();
        std::lock_guard<std::mutex> locker(waiting.mutex);
        ending.swap(waiting.helpers);
    }
    ending.clear();
}

void endWithApplication()
{
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(endWaitingHelpers); });
}

// Lets child wait for the next reader; ends the one that waited longest where too many wait.
void addWaiting(std::unique_ptr<PageHelperChild> child)
{
    endWithApplication();
    std::unique_ptr<PageHelperChild> surplus;
    {
        WaitingHelpers& waiting = waitingHelpers();
        std::lock_guard<std::mutex> locker(waiting.mutex);
        waiting.helpers.push_back(std::move(child));
        if (waiting.helpers.size() > mostWaiting) {
            surplus = std::move(waiting.helpers.front());
            waiting.helpers.erase(waiting.helpers.begin());
        }
    }
}

// Starts a helper to wait for the first reader, where none waits.
void startOneAhead()
{
    {
        WaitingHelpers& waiting = waitingHelpers();
        std::lock_guard<std::mutex> locker(waiting.mutex);
        if (!waiting.helpers.empty())
            return;
    }
    if (!QCoreApplication::instance())
        return;
    const QString program = PageHelperProcess::programPath();
    if (program.isEmpty())
        return;
    if (std::unique_ptr<PageHelperChild> child = PageHelperChild::start(program))
        addWaiting(std::move(child));
}

// Where one is kept started ahead and the reader's helper did not stay to wait: starts another, while
// nobody reads.
void startAheadAgain()
{
    bool wanted = false;
    {
        WaitingHelpers& waiting = waitingHelpers();
        std::lock_guard<std::mutex> locker(waiting.mutex);
        wanted = waiting.keepOneAhead;
    }
    if (wanted)
        startOneAhead();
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
    return m_process && m_process->isRunning();
}

void PageHelperProcess::startAhead()
{
    {
        WaitingHelpers& waiting = waitingHelpers();
        std::lock_guard<std::mutex> locker(waiting.mutex);
        waiting.keepOneAhead = true;
    }
    startOneAhead();
}

bool PageHelperProcess::start()
{
    if (isRunning())
        return true;
    end();
    const QString program = programPath();
    if (program.isEmpty())
        return false;
    m_process = PageHelperChild::start(program);
    return m_process != nullptr;
}

void PageHelperProcess::end()
{
    m_process.reset();
    m_answered = false;
    m_posted = false;
    letGo();
}

void PageHelperProcess::release()
{
    // A helper that draws a page nobody will read is ended at once.
    drop();
    if (!isRunning() || !m_answered || !QCoreApplication::instance()) {
        end();
        startAheadAgain();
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
        startAheadAgain();
        return;
    }
    m_answered = false;
    letGo();
    addWaiting(std::move(m_process));
}

qint64 PageHelperProcess::heldAfterClose(bool keep, const Limits& limits)
{
    QByteArray arguments;
    {
        QDataStream out(&arguments, QIODevice::WriteOnly);
        out << keep;
    }
    if (!keep && m_process) {
        m_process->loadedBytes.clear();
        m_process->loadAnswer.clear();
    }
    QByteArray answer;
    if (ask(PdfPageQuestion::Kind::Close, arguments, limits, PdfPageQuestion::closeAnswerBytes, answer)
        != Outcome::Answered)
        return -1;
    QDataStream in(answer);
    qint64 holds = -1;
    in >> holds;
    return in.status() == QDataStream::Ok ? holds : -1;
}

bool PageHelperProcess::adoptWaiting(const Limits& limits)
{
    // The one released last often holds the PDF the reader loads next.
    {
        WaitingHelpers& waiting = waitingHelpers();
        std::lock_guard<std::mutex> locker(waiting.mutex);
        if (waiting.helpers.empty())
            return false;
        m_process = std::move(waiting.helpers.back());
        waiting.helpers.pop_back();
    }
    // It may have ended while it waited (killed, say, by a system short of memory) without its end
    // being noticed yet, or be starting still: a question it answers tells that it serves.
    Limits ping = limits;
    ping.cpuSeconds = 1;
    if (m_process->served)
        ping.deadlineMilliseconds = std::min(limits.deadlineMilliseconds, 2000);
    QByteArray answer;
    QByteArray keep;
    {
        QDataStream out(&keep, QIODevice::WriteOnly);
        out << true;
    }
    if (isRunning()
        && exchange(PdfPageQuestion::Kind::Close, keep, ping, QDeadlineTimer(ping.deadlineMilliseconds),
               PdfPageQuestion::closeAnswerBytes, answer)
            == Outcome::Answered)
        return true;
    end();
    return adoptWaiting(limits);
}

PageHelperProcess::Outcome PageHelperProcess::ask(PdfPageQuestion::Kind kind, const QByteArray& arguments,
    const Limits& limits, qint64 largestAnswer, QByteArray& answer)
{
    answer.clear();
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    if (const Outcome outcome = prepare(limits); outcome != Outcome::Answered)
        return outcome;
    return exchange(kind, arguments, limits, deadline, largestAnswer, answer);
}

PageHelperProcess::Outcome PageHelperProcess::load(const QByteArray& bytes, const Limits& limits, QByteArray& answer)
{
    answer.clear();
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    if (const Outcome outcome = prepare(limits); outcome != Outcome::Answered)
        return outcome;
    // The helper kept this PDF from the reader before: it answers as it did then.
    if (!m_process->loadedBytes.isEmpty() && m_process->loadedBytes == bytes) {
        answer = m_process->loadAnswer;
        m_answered = true;
        return Outcome::Answered;
    }
    m_process->loadedBytes.clear();
    m_process->loadAnswer.clear();
    QByteArray length;
    {
        QDataStream out(&length, QIODevice::WriteOnly);
        out << qint64(bytes.size());
    }
    const Outcome outcome = exchange(
        PdfPageQuestion::Kind::Load, length, limits, deadline, PdfPageQuestion::loadAnswerBytes, answer, bytes);
    // The bytes are shared with the reader, not copied; a PDF too large to be held here twice is sent
    // again to the helper, which compares it with the one it kept.
    if (outcome == Outcome::Answered && bytes.size() <= rememberedBytes) {
        m_process->loadedBytes = bytes;
        m_process->loadAnswer = answer;
    }
    return outcome;
}

bool PageHelperProcess::post(
    PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits, qint64 largestAnswer)
{
    drop();
    const QDeadlineTimer deadline(limits.deadlineMilliseconds);
    if (prepare(limits) != Outcome::Answered || !send(kind, arguments, limits, deadline))
        return false;
    m_posted = true;
    m_postedAnswerBytes = largestAnswer;
    return true;
}

PageHelperProcess::Outcome PageHelperProcess::collect(const Limits& limits, QByteArray& answer)
{
    answer.clear();
    if (!m_posted)
        return Outcome::Missing;
    m_posted = false;
    // An answer it finished before it ended is taken; one it did not finish is Beyond or Ended, as its
    // end tells.
    return receive(QDeadlineTimer(limits.deadlineMilliseconds), m_postedAnswerBytes, answer);
}

void PageHelperProcess::drop()
{
    if (!m_posted)
        return;
    // A helper that still draws a page nobody wants is ended at once: the next question goes to a new one.
    if (m_process)
        m_process->end(0);
    end();
}

int PageHelperProcess::takePixelFile()
{
    const int socket = m_process ? m_process->pixels() : -1;
    std::vector<int> files;
    if (socket < 0 || !receiveFiles(socket, files))
        return -1;
    if (files.size() == 1)
        return files.front();
    for (const int file : files)
        ::close(file);
    return -1;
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
    const Limits& limits, const QDeadlineTimer& deadline, qint64 largestAnswer, QByteArray& answer,
    const QByteArray& tail)
{
    answer.clear();
    if (!send(kind, arguments, limits, deadline, tail))
        return endedOutcome(deadline);
    return receive(deadline, largestAnswer, answer);
}

bool PageHelperProcess::send(PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits,
    const QDeadlineTimer& deadline, const QByteArray& tail)
{
    m_answered = false;
    // The frame's length and the question's head, then the tail as it lies.
    QByteArray head;
    {
        QDataStream out(&head, QIODevice::WriteOnly);
        out << quint64(0) << PdfPageQuestion::Head { kind, limits.memoryBytes, qint64(limits.cpuSeconds) };
    }
    head.append(arguments);
    {
        QDataStream length(&head, QIODevice::ReadWrite);
        length << quint64(head.size() - 8 + tail.size());
    }
    // A page file of an earlier answer that nobody took goes first.
    m_process->discardPixelFiles();
    return m_process->write(head, deadline) && m_process->write(tail, deadline);
}

PageHelperProcess::Outcome PageHelperProcess::receive(
    const QDeadlineTimer& deadline, qint64 largestAnswer, QByteArray& answer)
{
    // The answer's length, then its body: no more than the question can need is taken, whatever the
    // helper says.
    QByteArray length(8, Qt::Uninitialized);
    if (m_process->read(length.data(), length.size(), deadline)) {
        quint64 size = 0;
        QDataStream stream(length);
        stream >> size;
        if (size > quint64(std::clamp<qint64>(largestAnswer, 0, PdfPageQuestion::largestFrameBytes))) {
            m_process->end(0);
            end();
            return Outcome::Beyond;
        }
        answer.resize(qsizetype(size));
        if (m_process->read(answer.data(), answer.size(), deadline)) {
            m_answered = true;
            m_process->served = true;
            return Outcome::Answered;
        }
    }
    answer.clear();
    return endedOutcome(deadline);
}

PageHelperProcess::Outcome PageHelperProcess::endedOutcome(const QDeadlineTimer& deadline)
{
    // Past the deadline the helper is ended here: beyond its bounds. Else it ended (or closed its
    // output) by itself or was killed: why tells its end.
    Outcome outcome = Outcome::Beyond;
    if (m_process && !deadline.hasExpired())
        outcome = m_process->whyEnded(endingMilliseconds);
    end();
    return outcome;
}
