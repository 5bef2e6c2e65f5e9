#include "sharedmemorysegment.h"

#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

namespace SharedMemorySegment {

namespace {

constexpr quint32 lengthSize = 4;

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

} // namespace

bool isOrphaned(const QSharedMemory& memory)
{
    shmid_ds status {};
    if (!segmentStatus(memory, status))
        return false;
    if (status.shm_nattch != 0)
        return false;
    if (status.shm_atime != 0)
        return true;
    // A segment that was never attached is being set up by its creator, unless that is gone.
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

bool attach(QSharedMemory& memory, QSharedMemory::AccessMode mode)
{
    // The key files lie in the temporary folder, which other users may share: their segments are
    // never read (they could fake an open tax-case file or switch on test settings).
    if (isForeign(memory))
        return false;
    if (isOrphaned(memory)) {
        // The last detach removes a segment that nobody else holds.
        if (memory.attach(QSharedMemory::ReadOnly))
            memory.detach();
        return false;
    }
    return memory.attach(mode);
}

bool create(QSharedMemory& memory, const char* payload, quint32 length)
{
    if (length > quint32(std::numeric_limits<qint32>::max()) - lengthSize)
        return false;
    if (!memory.create(qsizetype(length) + lengthSize, QSharedMemory::ReadWrite))
        return false;
    char* address = static_cast<char*>(memory.data());
    if (!address || !memory.lock()) {
        memory.detach();
        return false;
    }
    qToLittleEndian(length, address);
    if (length > 0)
        std::memcpy(address + lengthSize, payload, length);
    memory.unlock();
    return true;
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
