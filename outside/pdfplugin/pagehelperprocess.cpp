#include "pagehelperprocess.h"

#include "pagehelperchild.h"
#include "pdfpageframe.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <algorithm>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr const char* programName = "finora-pdfpage";
// At most this many helpers wait for their next reader, the one started ahead among them.
constexpr std::size_t mostWaiting = 2;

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

} // namespace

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

QDeadlineTimer PageHelperProcess::deadlineOf(const Limits& limits)
{
    const QDeadlineTimer own(limits.deadlineMilliseconds);
    return limits.look < own ? limits.look : own;
}

bool PageHelperProcess::hold(qint64 bytes, const QDeadlineTimer& deadline)
{
    bytes = std::clamp<qint64>(bytes, 0, totalBytes);
    if (bytes <= m_held)
        return true;
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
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
    // A helper whose answer is not awaited any more (its deadline or its look's passed, it went beyond
    // its bounds, its page was dropped), and any helper ended once its look's deadline passed, is ended
    // at once: one that does not end when asked (a stopped one, or one slow to end on a busy machine)
    // would else hold the look up to PageHelperChild::endingMilliseconds more.
    if (m_process && (m_asking || m_look.hasExpired()))
        m_process->end(0);
    m_asking = false;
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
    limits.look = m_look;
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
        && exchange(
               PdfPageQuestion::Kind::Close, keep, ping, deadlineOf(ping), PdfPageQuestion::closeAnswerBytes, answer)
            == Outcome::Answered)
        return true;
    end();
    return adoptWaiting(limits);
}

PageHelperProcess::Outcome PageHelperProcess::ask(PdfPageQuestion::Kind kind, const QByteArray& arguments,
    const Limits& limits, qint64 largestAnswer, QByteArray& answer)
{
    answer.clear();
    if (const Outcome outcome = prepare(limits); outcome != Outcome::Answered)
        return outcome;
    return exchange(kind, arguments, limits, deadlineOf(limits), largestAnswer, answer);
}

PageHelperProcess::Outcome PageHelperProcess::load(const QByteArray& bytes, const Limits& limits, QByteArray& answer)
{
    answer.clear();
    if (const Outcome outcome = prepare(limits); outcome != Outcome::Answered)
        return outcome;
    const QDeadlineTimer deadline = deadlineOf(limits);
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
    if (prepare(limits) != Outcome::Answered || !send(kind, arguments, limits, deadlineOf(limits)))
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
    return receive(deadlineOf(limits), m_postedAnswerBytes, answer);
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
    if (socket < 0 || !PageHelperChild::receiveFiles(socket, files))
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
    m_look = limits.look;
    if (!isRunning() && !adoptWaiting(limits) && !start())
        return Outcome::Missing;
    // Memory other questions hold is the computer's to free, not this page's fault.
    if (!hold(limits.memoryBytes, deadlineOf(limits))) {
        end();
        return Outcome::Busy;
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
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << PdfPageQuestion::Head { kind, limits.memoryBytes, qint64(limits.cpuSeconds) };
    }
    body.append(arguments);
    // A page file of an earlier answer that nobody took goes first.
    m_process->discardPixelFiles();
    m_process->questionAsked();
    m_asking = true;
    return m_process->write(PdfPageFrame::lengthOf(quint64(body.size() + tail.size())), deadline)
        && m_process->write(body, deadline) && m_process->write(tail, deadline);
}

PageHelperProcess::Outcome PageHelperProcess::receive(
    const QDeadlineTimer& deadline, qint64 largestAnswer, QByteArray& answer)
{
    // The answer's length, then its body: no more than the question can need is taken, whatever the
    // helper says.
    char length[PdfPageFrame::lengthBytes];
    if (m_process->read(length, PdfPageFrame::lengthBytes, deadline)) {
        const quint64 size = PdfPageFrame::bodyBytes(length);
        if (size > quint64(std::clamp<qint64>(largestAnswer, 0, PdfPageQuestion::largestFrameBytes))) {
            m_process->end(0);
            end();
            return Outcome::Beyond;
        }
        answer.resize(qsizetype(size));
        if (m_process->read(answer.data(), answer.size(), deadline)) {
            m_answered = true;
            m_asking = false;
            m_process->served = true;
            return Outcome::Answered;
        }
    }
    answer.clear();
    return endedOutcome(deadline);
}

PageHelperProcess::Outcome PageHelperProcess::endedOutcome(const QDeadlineTimer& deadline)
{
    // Past the deadline the helper is ended here. It had not used up its CPU time, which would have
    // ended it first: the computer did not give it the processor in time. Else it ended (or closed its
    // output) by itself or was killed: why tells its end.
    Outcome outcome = Outcome::Busy;
    if (m_process && !deadline.hasExpired()) {
        switch (m_process->howEnded(PageHelperChild::endingMilliseconds)) {
        case PageHelperChild::Ending::MemoryRefused:
            outcome = Outcome::Beyond;
            break;
        case PageHelperChild::Ending::ProcessorTime:
            // Its CPU time is the page's, whatever work it went to (its own page faults too), unless the
            // machine shows that it did not give the helper its share.
            outcome = machineFailed(m_process->questionCost()) ? Outcome::Busy : Outcome::Beyond;
            break;
        case PageHelperChild::Ending::Other:
            outcome = Outcome::Ended;
            break;
        }
    }
    end();
    return outcome;
}
