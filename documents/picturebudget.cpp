#include "picturebudget.h"

#include <QHash>
#include <QImageReader>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <algorithm>
#include <utility>

namespace {

struct Ledger
{
    QMutex mutex;
    QWaitCondition freed;
    qint64 inUse = 0;
    // Waiting takers are served in the order they came: each draws the next number and queues it, and
    // only the first in the queue may take its share once it fits. One whose deadline passes leaves
    // the queue.
    quint64 nextTicket = 0;
    QList<quint64> queue;
    // The threads that hold shares, with how many each holds.
    QHash<QThread*, int> holders;
    // The reader limit each held share needs, in MiB.
    QList<int> readerMegabytes;
};

Ledger& ledger()
{
    static Ledger instance;
    return instance;
}

// Sets Qt's limit to what the held shares need; the default when none is held.
void applyReaderLimit(const Ledger& book)
{
    int wanted = PictureBudget::defaultReaderMegabytes();
    for (const int megabytes : book.readerMegabytes)
        wanted = std::max(wanted, megabytes);
    if (QImageReader::allocationLimit() != wanted)
        QImageReader::setAllocationLimit(wanted);
}

} // namespace

int PictureBudget::defaultReaderMegabytes()
{
    // Read before the first share raises it.
    static const int megabytes = QImageReader::allocationLimit();
    return megabytes;
}

PictureBudget::Share PictureBudget::take(qint64 bytes, qint64 decodeBytes, const QDeadlineTimer& deadline)
{
    defaultReaderMegabytes();
    Share share;
    share.m_bytes = std::clamp<qint64>(bytes, 0, totalBytes);
    // One MiB above the picture: Qt rounds its own measure.
    share.m_readerMegabytes = int(std::clamp<qint64>(decodeBytes / (1024 * 1024) + 1, 0, totalBytes / (1024 * 1024)));
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    // A thread that holds a share already does not wait for itself (a road that lets events run while
    // it draws a picture may be asked for another picture meanwhile): it goes beyond the budget, and
    // before those who wait, who may be waiting for the share it holds.
    // Anyone else waits while the share does not fit or others wait before it: a later share that
    // would fit does not pass an earlier, larger one, which else would wait as long as smaller
    // shares keep coming.
    if (!book.holders.contains(QThread::currentThread())
        && (!book.queue.isEmpty() || book.inUse + share.m_bytes > totalBytes)) {
        const quint64 ticket = book.nextTicket++;
        book.queue.append(ticket);
        const auto served
            = [&] { return book.queue.constFirst() == ticket && book.inUse + share.m_bytes <= totalBytes; };
        while (!served()) {
            if (!book.freed.wait(&book.mutex, deadline) && !served()) {
                // Too late: the look tells so. Those behind it move up.
                book.queue.removeOne(ticket);
                book.freed.wakeAll();
                return Share();
            }
        }
        book.queue.removeFirst();
        // The next in line may fit beside this share.
        book.freed.wakeAll();
    }
    book.inUse += share.m_bytes;
    book.readerMegabytes.append(share.m_readerMegabytes);
    ++book.holders[QThread::currentThread()];
    applyReaderLimit(book);
    share.m_held = true;
    share.m_thread = QThread::currentThread();
    return share;
}

qint64 PictureBudget::bytesInUse()
{
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    return book.inUse;
}

int PictureBudget::waitingCount()
{
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    return int(book.queue.size());
}

PictureBudget::Share::Share(Share&& other) noexcept
    : m_bytes(other.m_bytes)
    , m_readerMegabytes(other.m_readerMegabytes)
    , m_thread(other.m_thread)
    , m_held(std::exchange(other.m_held, false))
{ }

PictureBudget::Share& PictureBudget::Share::operator=(Share&& other) noexcept
{
    if (this != &other) {
        release();
        m_bytes = other.m_bytes;
        m_readerMegabytes = other.m_readerMegabytes;
        m_thread = other.m_thread;
        m_held = std::exchange(other.m_held, false);
    }
    return *this;
}

PictureBudget::Share::~Share()
{
    release();
}

void PictureBudget::Share::release()
{
    if (!m_held)
        return;
    m_held = false;
    Ledger& book = ledger();
    QMutexLocker locker(&book.mutex);
    book.inUse -= m_bytes;
    book.readerMegabytes.removeOne(m_readerMegabytes);
    if (--book.holders[m_thread] <= 0)
        book.holders.remove(m_thread);
    applyReaderLimit(book);
    book.freed.wakeAll();
}
