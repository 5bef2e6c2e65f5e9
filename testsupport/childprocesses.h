#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

// What this process's child processes have taken: the ended ones (waited for) and those running now,
// such as a page helper that waits for the next reader.
namespace ChildProcesses {

// The process ids of the children running now. Every process whose parent is this one is counted: a
// thread's own list of children (/proc/self/task/N/children) misses a child while the system moves it
// from a thread that ended to another.
inline QList<QByteArray> running()
{
    QList<QByteArray> children;
    const QByteArray self = QByteArray::number(qint64(getpid()));
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& process : processes) {
        bool number = false;
        process.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // After the program's name in parentheses: the state, then the parent's process id.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self)
            children.append(process.toLatin1());
    }
    return children;
}

// What the process's (a process id, or "self") status tells after "field:" (such as "Name"), trimmed;
// empty where it is not known.
inline QByteArray statusOf(const QByteArray& process, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(process)));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

// The most memory the process held so far (VmHWM), in bytes; -1 unknown.
inline qint64 peakBytes(const QByteArray& process)
{
    const QByteArray kilobytes = statusOf(process, "VmHWM");
    return kilobytes.isEmpty() ? -1 : kilobytes.split(' ').value(0).toLongLong() * 1024;
}

// The memory the process holds now (VmRSS), in bytes; -1 unknown. A child started with vfork (as
// posix_spawn does) shares its parent's memory until it runs its program: until then this is the
// parent's.
inline qint64 residentBytes(const QByteArray& process)
{
    const QByteArray kilobytes = statusOf(process, "VmRSS");
    return kilobytes.isEmpty() ? -1 : kilobytes.split(' ').value(0).toLongLong() * 1024;
}

// The most memory any child held, in bytes.
inline qint64 largestBytes()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    qint64 largest = qint64(usage.ru_maxrss) * 1024;
    for (const QByteArray& child : running())
        largest = std::max(largest, peakBytes(child));
    return largest;
}

// The processor time the children have taken, in milliseconds.
inline qint64 processorMilliseconds()
{
    rusage ended {};
    getrusage(RUSAGE_CHILDREN, &ended);
    qint64 total = (qint64(ended.ru_utime.tv_sec) + ended.ru_stime.tv_sec) * 1000
        + (qint64(ended.ru_utime.tv_usec) + ended.ru_stime.tv_usec) / 1000;
    const qint64 ticks = sysconf(_SC_CLK_TCK);
    for (const QByteArray& child : running()) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(child)));
        if (!stat.open(QIODevice::ReadOnly) || ticks <= 0)
            continue;
        // After the program's name in parentheses: the state is field 3, user and system time 14 and 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticks;
    }
    return total;
}

} // namespace ChildProcesses
