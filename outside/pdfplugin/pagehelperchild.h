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
    // The processor time it took for the question asked last (since questionAsked()), in milliseconds:
    // its own computing (user time) and the system's work for it (system time: its page faults, memory
    // the system had to reclaim for it). Known once it has ended; zero before.
    struct ProcessorTime
    {
        qint64 ownMilliseconds = 0;
        qint64 systemMilliseconds = 0;
    };
    ProcessorTime questionTime() const;
    // Notes the processor time it took so far: a question is sent to it now.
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
    // Its processor time when the last question was sent, and when it ended (-1 not yet).
    ProcessorTime m_atQuestion;
    ProcessorTime m_atEnd { -1, -1 };
};
