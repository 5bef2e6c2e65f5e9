#include "sharedmemorysegment.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QSystemSemaphore>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedMemorySegment {

namespace {

constexpr quint32 lengthSize = 4;
// The text that ends a segment's mark, and the mark without the key file's path.
constexpr char markText[] = "FinoraKeyFile";
constexpr qsizetype markTextSize = sizeof(markText) - 1;
constexpr qsizetype markFixedSize = 4 + markTextSize;

// Qt's System V backend derives the system key from the file that its native key names.
int segmentIdentifier(const QSharedMemory& memory)
{
    const QByteArray keyFile = QFile::encodeName(memory.nativeKey());
    if (keyFile.isEmpty())
        return -1;
    const key_t systemKey = ftok(keyFile.constData(), 'Q');
    if (systemKey == -1)
        return -1;
    return shmget(systemKey, 0, 0);
}

// The state of the segment of the memory's key; false when there is none.
bool segmentStatus(const QSharedMemory& memory, shmid_ds& status)
{
    const int identifier = segmentIdentifier(memory);
    return identifier != -1 && shmctl(identifier, IPC_STAT, &status) == 0;
}

// Removes the segment of the memory's key that isOrphaned() found left behind. Its key is free at
// once; a process still looking at it keeps it until it lets go.
void removeOrphan(const QSharedMemory& memory)
{
    const int identifier = segmentIdentifier(memory);
    if (identifier != -1)
        shmctl(identifier, IPC_RMID, nullptr);
}

// The key file named by the mark that ends a segment of the given size; none when the segment
// carries no mark. The mark fills the segment from the end of the payload to the end: a payload
// that merely ends in the mark's text is no mark.
std::optional<QByteArray> markedKeyFile(const char* address, qsizetype segmentSize)
{
    if (segmentSize < qsizetype(lengthSize) + markFixedSize
        || std::memcmp(address + segmentSize - markTextSize, markText, markTextSize) != 0)
        return std::nullopt;
    const qsizetype length = qFromLittleEndian<quint32>(address);
    const qsizetype pathSize = qFromLittleEndian<quint32>(address + segmentSize - markFixedSize);
    if (qsizetype(lengthSize) + length + pathSize + markFixedSize != segmentSize)
        return std::nullopt;
    return QByteArray(address + lengthSize + length, pathSize);
}

// Gives the key file a new inode whose system key no segment holds. The new file is made beside it
// and renamed over it, so that the key file never goes missing, and the files tried stay until the
// end, so that each try gets another inode (a file made after removing one often gets its inode).
bool renewKeyFile(const QByteArray& keyFile)
{
    QList<QByteArray> tried;
    bool renewed = false;
    for (int attempt = 0; attempt < 8 && !renewed; ++attempt) {
        QByteArray candidate = keyFile + ".XXXXXX";
        const int descriptor = mkostemp(candidate.data(), O_CLOEXEC);
        if (descriptor < 0)
            break;
        close(descriptor);
        const key_t systemKey = ftok(candidate.constData(), 'Q');
        if (systemKey != -1 && shmget(systemKey, 0, 0) == -1 && errno == ENOENT)
            renewed = rename(candidate.constData(), keyFile.constData()) == 0;
        if (!renewed)
            tried.append(candidate);
    }
    for (const QByteArray& file : std::as_const(tried))
        unlink(file.constData());
    return renewed;
}

// The lock of the key, made once a process and never removed (see the header). Qt names the lock's
// key file in the temporary folder of the moment, so the locks are told apart by that folder too.
QSystemSemaphore* lastingLock(const QString& key)
{
    if (key.isEmpty())
        return nullptr;
    static auto* mutex = new QMutex;
    static auto* locks = new std::map<QString, QSystemSemaphore*>;
    const QMutexLocker locker(mutex);
    QSystemSemaphore*& lock = (*locks)[QDir::tempPath() + QLatin1Char('/') + key];
    if (!lock)
        lock = new QSystemSemaphore(key, 1, QSystemSemaphore::Open);
    return lock;
}

// Holds a lock while it lives.
class Holding
{
public:
    explicit Holding(QSystemSemaphore* lock)
        : m_lock(lock && lock->acquire() ? lock : nullptr)
    { }
    ~Holding() { release(); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
    bool isHeld() const { return m_lock != nullptr; }
    void release()
    {
        if (m_lock)
            m_lock->release();
        m_lock = nullptr;
    }

private:
    QSystemSemaphore* m_lock;
};

} // namespace

QString withLastingLock(const QString& key)
{
    lastingLock(key);
    return key;
}

bool isOrphaned(const QSharedMemory& memory)
{
    shmid_ds status {};
    if (!segmentStatus(memory, status))
        return false;
    // Its maker holds a block as long as it lives: others hold it only while they look at it. A
    // segment that was never attached is being set up by its maker.
    if (status.shm_nattch == 0 && status.shm_atime != 0)
        return true;
    return kill(status.shm_cpid, 0) != 0 && errno == ESRCH;
}

bool isForeign(const QSharedMemory& memory)
{
    shmid_ds status {};
    if (!segmentStatus(memory, status))
        return false;
    const uid_t user = geteuid();
    return status.shm_perm.uid != user || status.shm_perm.cuid != user;
}

bool isOtherKeys(const QSharedMemory& memory)
{
    const int identifier = segmentIdentifier(memory);
    shmid_ds status {};
    if (identifier == -1 || shmctl(identifier, IPC_STAT, &status) != 0)
        return false;
    // The key file is made before the segment: a segment made seconds before the key file was made
    // through another file, whatever it holds and whoever made it (the process id of a maker that
    // died long ago may belong to another process by now). A file's time may run ahead of the whole
    // second the system stamps a segment with by a part of a second, so one second is not enough.
    struct stat keyFileStatus
    { };
    if (::stat(QFile::encodeName(memory.nativeKey()).constData(), &keyFileStatus) == 0
        && keyFileStatus.st_mtime > status.shm_ctime + 1)
        return true;
    // A segment that no process holds is left to the test for orphans: attaching to it here would
    // let one that its creator has not attached yet look orphaned.
    if (status.shm_nattch == 0)
        return false;
    // Attached past Qt, whose last detach would remove the segment and this key's key file.
    void* address = shmat(identifier, nullptr, SHM_RDONLY);
    if (address == reinterpret_cast<void*>(-1))
        return false;
    const std::optional<QByteArray> keyFile
        = markedKeyFile(static_cast<const char*>(address), qsizetype(status.shm_segsz));
    shmdt(address);
    return keyFile && *keyFile != QFile::encodeName(memory.nativeKey());
}

bool attach(QSharedMemory& memory, QSharedMemory::AccessMode mode)
{
    // The key files lie in the temporary folder, which other users may share: their segments are
    // never read (they could fake an open tax-case file or switch on test settings).
    if (isForeign(memory))
        return false;
    if (isOrphaned(memory)) {
        removeOrphan(memory);
        return false;
    }
    if (isOtherKeys(memory))
        return false;
    return memory.attach(mode);
}

bool create(QSharedMemory& memory, const char* payload, quint32 length)
{
    if (memory.isAttached())
        return false;
    const QByteArray keyFile = QFile::encodeName(memory.nativeKey());
    const qsizetype markSize = keyFile.size() + markFixedSize;
    if (qsizetype(length) > qsizetype(std::numeric_limits<qint32>::max()) - qsizetype(lengthSize) - markSize)
        return false;
    const qsizetype segmentSize = qsizetype(lengthSize) + qsizetype(length) + markSize;
    Holding held(lastingLock(memory.key()));
    if (!held.isHeld())
        return false;
    // Made past QSharedMemory::create, which would take the key's lock over (see the header).
    bool madeKeyFile = false;
    if (!QFile::exists(QFile::decodeName(keyFile))) {
        const int descriptor = ::open(keyFile.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (descriptor < 0 && errno != EEXIST)
            return false;
        madeKeyFile = descriptor >= 0;
        if (madeKeyFile)
            ::close(descriptor);
    }
    int identifier = -1;
    // The system key is taken by a segment that is not a block of this key: one left behind by a
    // dead owner goes, one of another key keeps its key and this key's key file gets another.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const key_t systemKey = ftok(keyFile.constData(), 'Q');
        if (systemKey == -1)
            break;
        identifier = shmget(systemKey, size_t(segmentSize), 0600 | IPC_CREAT | IPC_EXCL);
        if (identifier != -1 || errno != EEXIST || attempt == 3)
            break;
        if (isOrphaned(memory))
            removeOrphan(memory);
        else if (!isOtherKeys(memory) || !renewKeyFile(keyFile))
            break;
    }
    if (identifier == -1) {
        if (madeKeyFile)
            ::unlink(keyFile.constData());
        return false;
    }
    void* attached = shmat(identifier, nullptr, 0);
    if (attached == reinterpret_cast<void*>(-1)) {
        shmctl(identifier, IPC_RMID, nullptr);
        return false;
    }
    char* address = static_cast<char*>(attached);
    qToLittleEndian(length, address);
    if (length > 0)
        std::memcpy(address + lengthSize, payload, length);
    char* mark = address + lengthSize + length;
    std::memcpy(mark, keyFile.constData(), size_t(keyFile.size()));
    qToLittleEndian(quint32(keyFile.size()), mark + keyFile.size());
    std::memcpy(mark + keyFile.size() + 4, markText, size_t(markTextSize));
    // The block is whole: others may find it from here on. QSharedMemory takes the lock to attach.
    held.release();
    const bool taken = memory.attach(QSharedMemory::ReadWrite);
    shmdt(attached);
    if (!taken)
        shmctl(identifier, IPC_RMID, nullptr);
    return taken;
}

bool readPayload(QSharedMemory& memory, QByteArray& payload)
{
    if (!memory.lock())
        return false;
    const char* address = static_cast<const char*>(memory.constData());
    const qsizetype segmentSize = memory.size();
    bool fits = false;
    if (address && segmentSize >= qsizetype(lengthSize)) {
        const quint32 length = qFromLittleEndian<quint32>(address);
        fits = qsizetype(length) <= segmentSize - qsizetype(lengthSize);
        if (fits)
            payload = QByteArray(address + lengthSize, qsizetype(length));
    }
    memory.unlock();
    return fits;
}

} // namespace SharedMemorySegment
