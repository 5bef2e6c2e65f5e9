#pragma once

#include <QString>
#include <QStringList>

// A process is named by its process id; 0 stands for none.
using ProcessHandle = qint64;
// A top-level window of another process; 0 stands for none.
using WindowHandle = quintptr;

// One started program. The program gets its arguments as a list, never through a shell; the
// argument text is split like a command line (blanks separate, double quotes group). Whether the
// program still runs is read from the process itself, so every exit code is told from running.
class cProcess
{
public:
    // What exitCode answers while the process runs.
    static constexpr quint32 stillActive = 259;
    // Results of waitForExit and waitForInputIdle.
    static constexpr quint32 waitEnded = 0;
    static constexpr quint32 waitTimeout = 258;
    static constexpr quint32 waitFailed = 0xFFFFFFFF;
    // A wait without time limit.
    static constexpr quint32 infinite = 0xFFFFFFFF;
    // The longest command line, with its terminating NUL, that start accepts.
    static constexpr int maximumCommandLineSize = 4096;

    explicit cProcess(const QString& program = QString(), const QString& arguments = QString());
    cProcess(const QString& program, const QStringList& argumentList);
    // A program that still runs goes on running; its end is then not collected.
    virtual ~cProcess();

    cProcess(const cProcess&) = delete;
    cProcess& operator=(const cProcess&) = delete;

    QString program() const { return m_program; }
    void setProgram(const QString& program) { m_program = program; }
    QString arguments() const { return m_arguments; }
    void setArguments(const QString& arguments);
    QStringList argumentList() const { return m_argumentList; }
    void setArgumentList(const QStringList& argumentList);
    // The command line as text: the program in double quotes, a blank, the arguments.
    QString commandLine() const;

    ProcessHandle processHandle() const { return m_processId; }
    // The first thread of a process has the process's id.
    ProcessHandle threadHandle() const { return m_processId; }
    quint32 processId() const { return quint32(m_processId); }
    quint32 threadId() const { return quint32(m_processId); }

    // Starts the program; false, and the object unchanged, when the program cannot be started or
    // the command line is longer than maximumCommandLineSize. The show mode has no meaning here.
    bool start(int showMode = 1);
    // 0 without a started process, stillActive while it runs, then its exit code (for a process
    // ended by a signal 128 plus the signal number).
    quint32 exitCode();
    bool isRunning();
    // Windows of other processes cannot be found portably: always 0.
    WindowHandle mainWindow();
    // Asks the running program to end (SIGTERM); 1 when the request went out, 0 otherwise.
    int closeMainWindow();
    // There is no input-idle state to wait for: answers waitEnded at once.
    quint32 waitForInputIdle(quint32 milliseconds);
    // waitEnded when the process ended within the time, waitTimeout otherwise, waitFailed without
    // a started process.
    quint32 waitForExit(quint32 milliseconds);
    // Waits for the end of the process while the calling thread's pending events (except user
    // input) are processed every 50 ms; afterwards the user input of the wait is dropped.
    int waitWhilePumping();
    // Whether a program is set and no file exists at its path.
    bool programUnavailable() const;

private:
    void collectEnd();

    QString m_program;
    QString m_arguments;
    QStringList m_argumentList;
    ProcessHandle m_processId = 0;
    bool m_ended = false;
    quint32 m_exitCode = 0;
};
