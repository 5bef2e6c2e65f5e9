#include "sharedmemorysegment.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <sys/ipc.h>
#include <sys/shm.h>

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

} // namespace

bool isOrphaned(const QSharedMemory& memory)
{
    const int identifier = segmentIdentifier(memory);
    if (identifier == -1)
        return false;
    shmid_ds status {};
    if (shmctl(identifier, IPC_STAT, &status) != 0)
        return false;
    // A segment that was never attached is still being set up by its creator.
    return status.shm_nattch == 0 && status.shm_atime != 0;
}

bool attach(QSharedMemory& memory, QSharedMemory::AccessMode mode)
{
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
