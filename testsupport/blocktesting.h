#pragma once

#include "sharedmemorysegment.h"

#include <QFile>
#include <QList>
#include <QScopeGuard>
#include <QSharedMemory>
#include <QtEndian>

#include <future>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

// What the tests of the shared-memory blocks see past the block code: a block's key file, its
// segment as Qt reaches it, and the mark that the segment of a block made here ends in.
namespace BlockTesting {

inline QByteArray keyFileOf(const QString& key)
{
    return QFile::encodeName(SharedMemorySegment::keyFilePath(key));
}

// A Qt shared-memory object of the key's segment, as a writer or reader that knows only the length
// and the payload would hold it.
inline std::unique_ptr<QSharedMemory> plainMemory(const QString& key)
{
    auto memory = std::make_unique<QSharedMemory>();
    memory->setNativeKey(SharedMemorySegment::keyFilePath(key));
    return memory;
}

// The whole segment of a key.
inline QByteArray rawSegment(const QString& key)
{
    const std::unique_ptr<QSharedMemory> memory = plainMemory(key);
    if (!memory->attach(QSharedMemory::ReadOnly))
        return QByteArray();
    const QByteArray bytes(static_cast<const char*>(memory->constData()), memory->size());
    memory->detach();
    return bytes;
}

// A mark as a block's maker writes it behind the payload.
inline QByteArray mark(const QByteArray& keyFile, quint64 device, quint64 inode, quint64 maker, quint64 makerStart)
{
    QByteArray fixed(36, 0);
    qToLittleEndian(device, fixed.data());
    qToLittleEndian(inode, fixed.data() + 8);
    qToLittleEndian(maker, fixed.data() + 16);
    qToLittleEndian(makerStart, fixed.data() + 24);
    qToLittleEndian(quint32(keyFile.size()), fixed.data() + 32);
    return keyFile + fixed + "FinoraBlockMark";
}

// The mark behind a block that the process made through the key file as it is now.
inline QByteArray markOf(const QString& key, pid_t maker = ::getpid())
{
    const QByteArray keyFile = keyFileOf(key);
    struct stat status
    { };
    ::lstat(keyFile.constData(), &status);
    return mark(keyFile, quint64(status.st_dev), quint64(status.st_ino), quint64(maker),
        SharedMemorySegment::processStartTime(maker));
}

// Makes a key file whose System V key no segment (or no semaphore) holds yet: other programs of the
// machine hold some too, and the test puts one there.
inline bool makeFileOnAFreeKey(const QByteArray& file, bool forSemaphore = false)
{
    QList<QByteArray> tried;
    const auto removeTried = qScopeGuard([&tried] {
        for (const QByteArray& candidate : std::as_const(tried))
            ::unlink(candidate.constData());
    });
    for (int attempt = 0; attempt < 16; ++attempt) {
        QByteArray candidate = file + ".XXXXXX";
        const int descriptor = ::mkostemp(candidate.data(), O_CLOEXEC);
        if (descriptor < 0)
            return false;
        ::close(descriptor);
        const key_t key = SharedMemorySegment::systemKeyOf(candidate);
        if ((forSemaphore ? semget(key, 0, 0) : shmget(key, 0, 0)) == -1)
            return ::rename(candidate.constData(), file.constData()) == 0;
        tried.append(candidate);
    }
    return false;
}

// A key's segment made through Qt by such a writer, of the given size; null where the system refuses.
// The key file's System V key may be taken by a segment of another process: ftok keeps only the low
// bits of the file's inode, and a file system hands the inode of a key file renamed over while its
// segment lived to the next file it makes. Like the block code, the writer then gives its key file a new
// inode whose system key is free, and tries again.
inline std::unique_ptr<QSharedMemory> plainWriter(const QString& key, qsizetype size)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::unique_ptr<QSharedMemory> memory = plainMemory(key);
        if (memory->create(size))
            return memory;
        if (memory->error() != QSharedMemory::AlreadyExists || !makeFileOnAFreeKey(keyFileOf(key)))
            return nullptr;
    }
    return nullptr;
}

// The mutex that locks the blocks of the key folder, mapped past the block code; null where there is
// no key folder.
inline pthread_mutex_t* lockOfTheBlocks()
{
    // A look makes the folder and its lock.
    SharedMemorySegment::Block(QStringLiteral("LOCKOFTHEBLOCKS")).look();
    const QByteArray lockFile = QFile::encodeName(SharedMemorySegment::keyFolder()) + "/blocks.lock";
    const int descriptor = ::open(lockFile.constData(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    void* address = ::mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    ::close(descriptor);
    return address == MAP_FAILED ? nullptr : static_cast<pthread_mutex_t*>(address);
}

// Holds the lock of the blocks on a thread of its own while it lives, as a process of the user that
// stopped inside it would.
class HeldLockOfTheBlocks
{
public:
    HeldLockOfTheBlocks()
    {
        pthread_mutex_t* mutex = lockOfTheBlocks();
        if (!mutex)
            return;
        std::promise<bool> taken;
        std::future<bool> isTaken = taken.get_future();
        m_holder = std::thread([mutex, taken = std::move(taken), released = m_release.get_future()]() mutable {
            const bool locked = pthread_mutex_lock(mutex) == 0;
            taken.set_value(locked);
            released.wait();
            if (locked)
                pthread_mutex_unlock(mutex);
        });
        m_held = isTaken.get();
    }
    ~HeldLockOfTheBlocks()
    {
        if (!m_holder.joinable())
            return;
        m_release.set_value();
        m_holder.join();
    }
    HeldLockOfTheBlocks(const HeldLockOfTheBlocks&) = delete;
    HeldLockOfTheBlocks& operator=(const HeldLockOfTheBlocks&) = delete;
    bool isHeld() const { return m_held; }

private:
    std::promise<void> m_release;
    std::thread m_holder;
    bool m_held = false;
};

} // namespace BlockTesting
