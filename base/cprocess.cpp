/*
 * Starts a child program with posix_spawn and follows it by process id until its end is collected.
 * start builds the argument vector from the list and stores the id; exitCode, isRunning and the
 * waits then rely on collectEnd, which polls without blocking and records the result once. Each
 * argument setter renews both the text and the list, since the length check uses the one and the
 * spawn the other.
 */
#include "cprocess.h"

#include "cmessagequeue.h"
#include "crossplatformapi.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

QString quotedArgument(const QString& argument)
{
    if (!argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && !argument.contains(QLatin1Char('"'))
        && !argument.contains(QLatin1Char('\t')))
        return argument;
    QString quoted = argument;
    // Three double quotes in a row are how QProcess::splitCommand reads one literal quote, so the
    // joined text splits back into the same argument.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

cProcess::cProcess(const QString& program, const QString& arguments)
    : m_program(program)
{
    setArguments(arguments);
}

cProcess::cProcess(const QString& program, const QStringList& argumentList)
    : m_program(program)
{
    setArgumentList(argumentList);
}

cProcess::~cProcess()
{
    collectEnd();
}

void cProcess::setArguments(const QString& arguments)
{
    m_arguments = arguments;
    m_argumentList = QProcess::splitCommand(arguments);
}

void cProcess::setArgumentList(const QStringList& argumentList)
{
    m_argumentList = argumentList;
    QStringList quoted;
    for (const QString& argument : argumentList)
        quoted.append(quotedArgument(argument));
    m_arguments = quoted.join(QLatin1Char(' '));
}

QString cProcess::commandLine() const
{
    return QStringLiteral("\"%1\" %2").arg(m_program, m_arguments);
}

bool cProcess::start(int)
{
    if (m_program.isEmpty())
        return false;
    // The added 1 is the terminating NUL: 4095 characters pass, 4096 do not. The count includes
    // the quotes and the blank that commandLine puts in.
    if (commandLine().toLatin1().size() + 1 > maximumCommandLineSize)
        return false;

    std::vector<QByteArray> encoded;
    encoded.push_back(QFile::encodeName(m_program));
    for (const QString& argument : m_argumentList)
        encoded.push_back(argument.toUtf8());
    // These pointers lead into the byte arrays of encoded, which must stay alive and unchanged
    // until the spawn has returned.
    std::vector<char*> argv;
    for (QByteArray& argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child inherits no descriptors but its standard input, output and error.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t processId = 0;
    const int result = posix_spawn(&processId, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        return false;

    // Last chance to collect the end of an earlier program, whose id is overwritten next. A failed
    // start has returned before this and goes on tracking the earlier one.
    collectEnd();
    m_processId = processId;
    m_ended = false;
    m_exitCode = 0;
    return true;
}

void cProcess::collectEnd()
{
    // Once collected, the id may be given to another process, so it must not be polled again.
    if (m_processId == 0 || m_ended)
        return;
    int status = 0;
    const pid_t result = waitpid(pid_t(m_processId), &status, WNOHANG);
    if (result == 0)
        return;
    m_ended = true;
    if (result == -1) {
        // Collected elsewhere: the end is known, its code is not.
        m_exitCode = 0;
        return;
    }
    // A program that exits with 3 gives 3; one ended by SIGTERM, signal 15, gives 143.
    if (WIFEXITED(status))
        m_exitCode = quint32(WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        m_exitCode = 128 + quint32(WTERMSIG(status));
}

quint32 cProcess::exitCode()
{
    if (m_processId == 0)
        return 0;
    collectEnd();
    // An exit status has 8 bits, so no collected code can equal stillActive, 259.
    return m_ended ? m_exitCode : stillActive;
}

bool cProcess::isRunning()
{
    if (m_processId == 0)
        return false;
    collectEnd();
    return !m_ended;
}

WindowHandle cProcess::mainWindow()
{
    return 0;
}

int cProcess::closeMainWindow()
{
    // isRunning collects a finished program first, so no signal goes to an id that has already
    // been given back.
    if (!isRunning())
        return 0;
    return kill(pid_t(m_processId), SIGTERM) == 0 ? 1 : 0;
}

quint32 cProcess::waitForInputIdle(quint32)
{
    return waitEnded;
}

quint32 cProcess::waitForExit(quint32 milliseconds)
{
    if (m_processId == 0)
        return waitFailed;
    const QDeadlineTimer deadline
        = milliseconds == infinite ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(milliseconds));
    while (isRunning()) {
        if (deadline.hasExpired())
            return waitTimeout;
        const qint64 remaining = deadline.remainingTime();
        // Sleeps for the time left, held between 1 and 10 ms: with 4 ms left it sleeps 4, with 50
        // left it sleeps 10. A wait without limit reports -1 as remaining and takes steps of 10.
        QThread::msleep(remaining < 0 ? 10 : qBound(qint64(1), remaining, qint64(10)));
    }
    return waitEnded;
}

int cProcess::waitWhilePumping()
{
    cMessageQueue queue;
    while (isRunning()) {
        queue.pumpPaintMessages();
        CrossPlatformApi::sleepMs(50);
    }
    // Pumping left clicks and keys in the queue; without this they would act on the program's
    // windows once the wait is over.
    return queue.discardMessages({ { 273, 0 }, { 274, 0 }, { 160, 169 }, { 512, 526 }, { 256, 265 } });
}

bool cProcess::programUnavailable() const
{
    if (m_program.isEmpty())
        return false;
    return !QFileInfo::exists(m_program);
}
