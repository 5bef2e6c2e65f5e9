#pragma once

#include "childprocesses.h"

#include <QByteArray>
#include <QFile>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/types.h>

// How much of the processor a test's helper processes get, played inside the test program, so that
// a test can tell what a helper does on a machine that gives it its share from what it does where the
// machine keeps it from the processor. Each acts, while it lives, on the thread that made it, the
// threads and processes that thread starts meanwhile, and the child processes running when it was made
// (such as page helpers waiting for their next reader).

// Which processors the calling thread may use, and keeping it on one.
namespace Processors {

// How many processors the calling thread may use; 1 where the system does not tell.
inline int allowedCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    return ::sched_getaffinity(0, sizeof(allowed), &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
}

// The first processor the calling thread may use; 0 where the system does not tell.
inline int first()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return 0;
    for (int processor = 0; processor < CPU_SETSIZE; ++processor)
        if (CPU_ISSET(processor, &allowed))
            return processor;
    return 0;
}

// Keeps the calling thread, and the threads and processes it starts from now on, on processor (or the
// process id's threads and children, where one is given); false where the system does not let it.
inline bool keepOn(int processor, pid_t process = 0)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    return ::sched_setaffinity(process, sizeof(one), &one) == 0;
}

} // namespace Processors

// Busy loops, as other programs' work on a loaded machine, until the object goes: count of them, each
// on processor where one is given, else wherever the system runs the threads of the thread that made
// it.
class BusyLoops
{
public:
    explicit BusyLoops(int count, int processor = -1)
    {
        for (int loop = 0; loop < count; ++loop)
            m_loops.emplace_back([this, processor] {
                if (processor >= 0)
                    Processors::keepOn(processor);
                while (!m_done.load(std::memory_order_relaxed)) { }
            });
    }
    ~BusyLoops()
    {
        m_done = true;
        for (std::thread& loop : m_loops)
            loop.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> m_done { false };
    std::vector<std::thread> m_loops;
};

// One processor kept busy: all of them run on one processor (the first the thread may use) beside the
// given number of busy loops pinned there, as a helper shares its processor with other programs' work
// on a loaded machine. Afterwards the thread may use the processors it could before (the processes
// moved stay where they are).
class BusyProcessor
{
public:
    explicit BusyProcessor(int loops)
    {
        CPU_ZERO(&m_before);
        if (::sched_getaffinity(0, sizeof(m_before), &m_before) != 0)
            return;
        const int first = Processors::first();
        m_pinned = Processors::keepOn(first);
        for (const QByteArray& child : ChildProcesses::running())
            Processors::keepOn(first, pid_t(child.toLongLong()));
        m_loops = std::make_unique<BusyLoops>(loops, first);
    }
    ~BusyProcessor()
    {
        m_loops.reset();
        if (m_pinned)
            ::sched_setaffinity(0, sizeof(m_before), &m_before);
    }
    BusyProcessor(const BusyProcessor&) = delete;
    BusyProcessor& operator=(const BusyProcessor&) = delete;

    // Whether the thread runs on the one processor.
    bool isPinned() const { return m_pinned; }

private:
    cpu_set_t m_before;
    bool m_pinned = false;
    std::unique_ptr<BusyLoops> m_loops;
};

// Its share of the processor given whatever else runs: all of them run at the highest priority
// (nice -20), and so does the group the system shares the processors among sessions by (its
// autogroup, where it has them), which the system lets a test give where it runs as root (or may raise
// priorities), as CI does; so that other work on their processors (busy loops, other tests, other
// sessions' programs) leaves them nearly all of it. Afterwards the thread, the child processes running
// then and the group are back at their priorities.
class ShareOfTheProcessor
{
public:
    ShareOfTheProcessor()
    {
        m_before = ::getpriority(PRIO_PROCESS, 0);
        m_given = ::setpriority(PRIO_PROCESS, 0, -20) == 0;
        if (!m_given)
            return;
        setForChildren(-20);
        // "/autogroup-N nice X"
        QFile group(QStringLiteral("/proc/self/autogroup"));
        const QByteArray read = group.open(QIODevice::ReadOnly) ? group.readAll().simplified() : QByteArray();
        bool known = false;
        m_groupBefore = read.mid(read.lastIndexOf(' ') + 1).toInt(&known);
        m_groupRaised = known && read.contains(" nice ") && setGroup(-20);
    }
    ~ShareOfTheProcessor()
    {
        if (!m_given)
            return;
        if (m_groupRaised)
            setGroup(m_groupBefore);
        setForChildren(m_before);
        ::setpriority(PRIO_PROCESS, 0, m_before);
    }
    ShareOfTheProcessor(const ShareOfTheProcessor&) = delete;
    ShareOfTheProcessor& operator=(const ShareOfTheProcessor&) = delete;

    // Whether the system let the test give it: else they run as before.
    bool isGiven() const { return m_given; }

private:
    static void setForChildren(int priority)
    {
        for (const QByteArray& child : ChildProcesses::running())
            ::setpriority(PRIO_PROCESS, id_t(child.toLongLong()), priority);
    }
    static bool setGroup(int priority)
    {
        QFile group(QStringLiteral("/proc/self/autogroup"));
        const QByteArray value = QByteArray::number(priority);
        return group.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && group.write(value) == value.size();
    }

    int m_before = 0;
    bool m_given = false;
    int m_groupBefore = 0;
    bool m_groupRaised = false;
};
