#pragma once

#include "pagehelperchild.h"
#include "pdfpagequestion.h"
#include "pdfplugincontract.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <memory>

// The page helper (finora-pdfpage) as the plug-in runs it: started at the first question, asked one
// question after another (one of them may be posted ahead and its answer collected later), ended when
// a question goes beyond its limits. When this object goes, a helper that answered its last question
// waits for the next reader, of whatever thread (a road reads a file more than once: its judgement,
// then its pages), keeping its PDF for a next load of the same bytes where it holds little with it,
// else letting go of it; it is ended once it holds more than a little memory, when two others wait
// after it, or when the program ends. A new helper is started only where none waits. A program that
// will read PDFs soon has one started ahead (startAhead()), so that its first page does not wait for
// the helper's start; from then on, where a reader's helper does not stay to wait, another is started
// in its place when the reader is done.
// The helper is found beside the plug-in's own file, in the build's plug-in folder as in an
// installation; a helper that cannot be found or started answers nothing.
//
// Every answer is bounded by what its question can need (pdfpagequestion.h): one that tells a longer
// length is not read, and its helper is ended as one that went beyond its bounds.
//
// The memory the helpers of one process may take together is bounded: each takes its memory from a
// ledger of totalBytes while it runs and gives it back when it ends. A question whose memory does
// not fit waits until others have ended, at most as long as its deadline; its own deadline counts from
// when it has its memory. No question waits or runs past the deadline of the look it serves
// (Limits::look): a look answers within its own deadline, whatever it asks on the way, and a helper
// whose answer is no longer awaited is ended at once.
//
// A question the computer was too busy for is asked once more with a new helper, while the look's
// deadline leaves time: onceMoreWhereBusy() is that rule for every road that asks a helper.
//
// Whose fault a question not answered is, is told by what the helper did and what the machine shows it
// did to the helper (endedOutcome()). It went beyond its bounds on its own (Beyond) where it was refused
// memory, or used up its CPU time while the machine gave it its share: whatever work the time went to,
// its own computing or the system's work for it (its minor page faults, in memory it gives back and
// takes again), that is what the page costs, on a quiet machine as beside other work. The computer's
// (Busy) are a wait for memory other pages hold that lasts the deadline; a deadline passed (the CPU
// time, which ends it first, was not used up: the helper was not given the processor, or was held);
// and CPU time used up where the machine shows that it did not give the helper its share, read from the
// system when the helper ended, before its end is collected (PageHelperChild::questionCost()):
// - kept from the processor: since the question it waited for a processor, able to run, more than
//   waitedPerRan times as long as it ran, and at least leastWaitMilliseconds (it had less than a quarter
//   of a processor; two busy loops beside it on its processor leave it a third, which is its share);
// - short of memory: the machine's work stalled for memory (/proc/pressure/memory, where the system
//   tells it) at least a tenth of the question's time (elapsedPerMemoryStall), or the helper waited for
//   mostMajorFaults pages or more from the disk since the question (its memory swapped out, or its
//   program's pages let go; what it reads of its program when it starts comes before any question).
class PageHelperProcess
{
public:
    struct Limits
    {
        // What the helper may take beyond what it held at its start.
        qint64 memoryBytes = 0;
        // Its CPU time for the question, and the time after which it is ended.
        int cpuSeconds = 0;
        int deadlineMilliseconds = 0;
        // The deadline of the look the question serves: it neither waits for its memory nor runs beyond.
        QDeadlineTimer look { QDeadlineTimer::Forever };
    };

    enum class Outcome
    {
        Answered,
        // The helper went beyond a limit on its own: it was refused memory and could not go on, or
        // used up its CPU time (in its own computing or its own page faults) where the machine gave it
        // its share.
        Beyond,
        // The computer was too busy: the question waited for memory other questions held, or the
        // helper did not answer before the deadline (it was ended), or it used up its CPU time while
        // the machine kept it from the processor or was short of memory. Asked again, it may be
        // answered.
        Busy,
        // The helper ended before it answered, within its limits: killed from outside (the system
        // short of memory, a user), or it failed.
        Ended,
        // No helper could be started: its program is missing or cannot be run.
        Missing
    };

    // How the machine's failing a helper that used up its CPU time is told (see above): the wait for
    // a processor per time run, the least wait that counts, the question's time per memory stall, and
    // the major page faults.
    static constexpr qint64 waitedPerRan = 3;
    static constexpr qint64 leastWaitMilliseconds = 1000;
    static constexpr qint64 elapsedPerMemoryStall = 10;
    static constexpr qint64 mostMajorFaults = 1000;
    // Whether the machine did not give a helper that used up its CPU time its share, by what the
    // question cost it: it kept it from the processor, or was short of memory.
    static constexpr bool machineFailed(const PageHelperChild::QuestionCost& cost)
    {
        const bool keptFromTheProcessor = cost.waitedMilliseconds > waitedPerRan * cost.ranMilliseconds
            && cost.waitedMilliseconds >= leastWaitMilliseconds;
        const bool stalledForMemory = cost.memoryStallMilliseconds > 0
            && cost.memoryStallMilliseconds * elapsedPerMemoryStall >= cost.elapsedMilliseconds;
        return keptFromTheProcessor || stalledForMemory || cost.majorFaults >= mostMajorFaults;
    }

    // The helpers of one process together: the picture budget.
    static constexpr qint64 totalBytes = PdfPluginContract::pictureBudgetBytes;
    // The most private memory a helper may have in use, its PDF let go, to wait for the next reader.
    static constexpr qint64 waitingBytes = qint64(32) * 1024 * 1024;
    // The largest PDF whose bytes this process keeps with a waiting helper that holds it loaded, so that
    // the next reader of the same bytes need not send them.
    static constexpr qint64 rememberedBytes = qint64(8) * 1024 * 1024;

    // Asks with ask() (the question and what it needs first, as a load of the PDF where the helper is
    // new) and, where the computer was too busy, asks once more with again(): the helper that was too
    // busy was ended, so the question goes to a new one. Not once more where look has passed.
    template<typename Ask, typename Again>
    static Outcome onceMoreWhereBusy(const QDeadlineTimer& look, const Ask& ask, const Again& again)
    {
        const Outcome outcome = ask();
        return outcome == Outcome::Busy && !look.hasExpired() ? again() : outcome;
    }
    template<typename Ask> static Outcome onceMoreWhereBusy(const QDeadlineTimer& look, const Ask& ask)
    {
        return onceMoreWhereBusy(look, ask, ask);
    }

    PageHelperProcess();
    ~PageHelperProcess();
    PageHelperProcess(const PageHelperProcess&) = delete;
    PageHelperProcess& operator=(const PageHelperProcess&) = delete;

    // Asks the helper a question (its arguments written with QDataStream) and waits for the answer, of
    // at most largestAnswer bytes.
    Outcome ask(PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits, qint64 largestAnswer,
        QByteArray& answer);
    // Has the helper load a PDF (the Load question): a helper that kept the same bytes from the reader
    // before is not asked again, its answer then holds.
    Outcome load(const QByteArray& bytes, const Limits& limits, QByteArray& answer);
    // Sends a question without waiting for its answer, so that the helper works on it while the caller
    // does something else; collect() takes the answer (of at most largestAnswer bytes). Within the same
    // limits and ledger as ask(); false when it could not be sent. A question posted before and not
    // collected is dropped.
    bool post(PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits, qint64 largestAnswer);
    // Waits for the answer of the question posted, within the deadline of limits counted from now (the
    // helper's CPU time was bounded from the start). A helper that ended meanwhile is Beyond, Busy or
    // Ended, as its end tells.
    Outcome collect(const Limits& limits, QByteArray& answer);
    // Forgets the question posted: its helper is ended.
    void drop();
    // Whether a question was posted and its answer not collected.
    bool hasPosted() const;
    // The memory file of the page the helper answered last (its answer says that it sent one); the
    // caller owns it. -1 where none came.
    int takePixelFile();
    // Ends the helper; the next question starts a new one.
    void end();
    // Lets the helper wait for the next reader, of whatever thread, as described above; ends it where it
    // cannot.
    void release();
    // Whether the helper runs.
    bool isRunning() const;

    // Starts a helper ahead, to wait for the first reader, where none waits; from then on a reader's
    // helper that does not stay to wait is replaced when the reader is done.
    static void startAhead();

    // The helper's program file beside the plug-in; empty when it is not there.
    static QString programPath();
    // What the running helpers hold together now.
    static qint64 bytesHeld();

private:
    bool start();
    // Takes a helper that waits for its next reader (the one that waited least) where it still serves,
    // whatever thread released it.
    bool adoptWaiting(const Limits& limits);
    // Asks the helper to keep its PDF or let it go; what it then holds, -1 unknown.
    qint64 heldAfterClose(bool keep, const Limits& limits);
    // Takes a helper that serves and its memory in the ledger, waiting at most the deadline of limits;
    // Answered when it has them, Busy where the memory was not freed in time.
    Outcome prepare(const Limits& limits);
    // Writes the question: its arguments, then tail as it lies (no copy of it is made).
    bool send(PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits,
        const QDeadlineTimer& deadline, const QByteArray& tail = QByteArray());
    // Reads the answer, of at most largestAnswer bytes.
    Outcome receive(const QDeadlineTimer& deadline, qint64 largestAnswer, QByteArray& answer);
    // Ends the helper that did not answer within the deadline, or that ended: Beyond where it went
    // beyond its limits on its own, Busy where the computer did not give it what it needed in time,
    // Ended where it ended not for its limits.
    Outcome endedOutcome(const QDeadlineTimer& deadline);
    // Writes the question and reads the answer, within the deadline.
    Outcome exchange(PdfPageQuestion::Kind kind, const QByteArray& arguments, const Limits& limits,
        const QDeadlineTimer& deadline, qint64 largestAnswer, QByteArray& answer,
        const QByteArray& tail = QByteArray());
    // Takes bytes in the ledger, waiting for them at most until deadline.
    bool hold(qint64 bytes, const QDeadlineTimer& deadline);
    void letGo();
    // The deadline of a question of limits asked now: its own, or its look's where that comes first.
    static QDeadlineTimer deadlineOf(const Limits& limits);

    std::unique_ptr<PageHelperChild> m_process;
    qint64 m_held = 0;
    // Whether the helper answered the last question it was asked, and whether a question was sent to it
    // whose answer did not come (yet).
    bool m_answered = false;
    bool m_asking = false;
    // The deadline of the look the last question served: letting the helper wait asks it within it.
    QDeadlineTimer m_look { QDeadlineTimer::Forever };
    // Whether a question was posted and not yet collected, and the longest answer it may have.
    bool m_posted = false;
    qint64 m_postedAnswerBytes = 0;
};
