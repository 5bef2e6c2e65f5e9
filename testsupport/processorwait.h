#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QtGlobal>

namespace ProcessorWait {

// How long the calling thread has been ready to run but waited for a processor, in all (the
// scheduler's statistics of the thread); 0 where the system keeps none. On a busy machine a gap in a
// thread's work includes this wait, which is the machine's share, not the thread's doing: a test that
// measures how long a thread stood still takes it off.
inline qint64 waitedForAProcessorMs()
{
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() / 1000000 : 0;
}

} // namespace ProcessorWait
