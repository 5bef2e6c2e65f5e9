#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

#include <sys/types.h>

class QDeadlineTimer;

// One helper process: its questions go to its standard input (a socket, so that writing to a helper
// that ended raises no signal), its answers come from its standard output (a pipe), the pages it draws
// as memory files over a socket of their own. Any thread may ask it, one at a time.
class PageHelperChild
{
public:
    // How long a helper whose input closed has to end before it is ended by its process id.
    static constexpr int endingMilliseconds = 2000;

    // Starts the program; null where it cannot be started.
    static std::unique_ptr<PageHelperChild> start(const QString& program);

    ~PageHelperChild() { end(endingMilliseconds); }
    PageHelperChild(const PageHelperChild&) = delete;
    PageHelperChild& operator=(const PageHelperChild&) = delete;

    bool isRunning();
    // How it ended without answering.
    enum class Ending
    {
        // It was refused memory and could not go on.
        MemoryRefused,
        // It used up its CPU time.
        ProcessorTime,
        // Otherwise: killed from outside, it failed, or it did not end within the grace given.
        Other
    };
    // How it ended, once it has ended (within graceMilliseconds, else Other).
    Ending howEnded(int graceMilliseconds);
    // What the question asked last (since questionAsked()) cost the helper, and what the machine did to
    // it meanwhile; read from the system while the helper was there, when it ended (before its end was
    // collected, after which the system forgets it). Known once it has ended by itself; zeros before,
    // and where the system tells nothing (-1 for the memory pressure where the system has none).
    struct QuestionCost
    {
        // The processor time it ran, and the time it waited for a processor, able to run but not running
        // (its schedstat: the helper computes on its main thread).
        qint64 ranMilliseconds = 0;
        qint64 waitedMilliseconds = 0;
        // Its major page faults: pages it had to wait for from the disk (its memory swapped out, or its
        // program's pages the system had let go).
        qint64 majorFaults = 0;
        // How long some work of the machine stalled for memory meanwhile (/proc/pressure/memory), and
        // how long the question took.
        qint64 memoryStallMilliseconds = -1;
        qint64 elapsedMilliseconds = 0;
    };
    QuestionCost questionCost() const;
    // Notes what it has cost so far: a question is sent to it now.
    void questionAsked();
    // Closes every page file the helper sent that nobody took: none may be taken as a later answer's.
    void discardPixelFiles();
    // Closes its input, which asks it to end; ends it by its process id where it has not ended within
    // graceMilliseconds, and collects its end.
    void end(int graceMilliseconds);
    // Writes all of bytes to its input before the deadline.
    bool write(const QByteArray& bytes, const QDeadlineTimer& deadline);
    bool write(const char* data, qint64 left, const QDeadlineTimer& deadline);
    // Reads length bytes of its output before the deadline; false where its output ended first.
    bool read(char* data, qint64 length, const QDeadlineTimer& deadline);

    // The plug-in's end of the socket over which pages come, -1 none.
    int pixels() const { return m_pixels; }
    // Receives one message of socket without waiting, and every descriptor it brings into files; false
    // where none waits.
    static bool receiveFiles(int socket, std::vector<int>& files);

    // Whether it answered a question: one that did not may still be starting.
    bool served = false;
    // The PDF it holds loaded, as its reader gave it, and its answer to the Load; empty where it holds
    // none, or one too large to be kept here too.
    QByteArray loadedBytes;
    QByteArray loadAnswer;

private:
    PageHelperChild() = default;

    bool endsWithin(int milliseconds);

    pid_t m_id = -1;
    // The process's handle (pidfd), readable once it ended; -1 where the system has none.
    int m_handle = -1;
    int m_input = -1;
    int m_output = -1;
    int m_pixels = -1;
    bool m_ended = false;
    // How it ended, as waitpid() told; -1 unknown.
    int m_status = -1;
    // What the system tells now of the process since it started (its major faults from its stat where
    // withFaults) and of the machine since it booted, with the steady clock as elapsedMilliseconds;
    // read when the last question was sent and when the helper ended (where m_endRead): the question's
    // cost is the difference.
    QuestionCost readNow(bool withFaults) const;
    QuestionCost m_atQuestion;
    QuestionCost m_atEnd;
    bool m_endRead = false;
};
