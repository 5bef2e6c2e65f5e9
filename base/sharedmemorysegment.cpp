#include "sharedmemorysegment.h"

#include "privatefolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <map>
#include <optional>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SharedMemorySegment {

// The lock of the blocks: the robust process-shared mutex in the lock file of a key folder, mapped for
// the process's life.
class BlocksMutex
{
public:
    explicit BlocksMutex(pthread_mutex_t* mutex)
        : mutex(mutex)
    { }
    pthread_mutex_t* mutex;
};

namespace {

constexpr quint32 lengthSize = 4;
// The text that ends a segment's mark; before it: device, inode, maker, its start time (each 64-bit),
// the key file path's length (32-bit), all little-endian, and before those the path.
constexpr char markText[] = "FinoraBlockMark";
constexpr qsizetype markTextSize = sizeof(markText) - 1;
constexpr qsizetype markFixedSize = 4 * 8 + 4 + markTextSize;
constexpr char lockFileName[] = "blocks.lock";
// Key files are sticky, so that the clean-up of the runtime folder leaves them alone however long
// their block lives.
constexpr mode_t keyFileMode = S_ISVTX | S_IRUSR | S_IWUSR;

struct Mark
{
    QByteArray keyFile;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 maker = 0;
    quint64 makerStart = 0;
};

// The mark that ends a segment of the given size; none when the segment carries none. The mark fills
// the segment from the end of the payload to the end: a payload that merely ends in the mark's text
// is no mark.
std::optional<Mark> readMark(const char* address, qsizetype segmentSize)
{
    if (segmentSize < qsizetype(lengthSize) + markFixedSize
        || std::memcmp(address + segmentSize - markTextSize, markText, markTextSize) != 0)
        return std::nullopt;
    const char* fixed = address + segmentSize - markFixedSize;
    const qsizetype length = qFromLittleEndian<quint32>(address);
    const qsizetype pathSize = qFromLittleEndian<quint32>(fixed + 32);
    if (qsizetype(lengthSize) + length + pathSize + markFixedSize != segmentSize)
        return std::nullopt;
    Mark mark;
    mark.keyFile = QByteArray(address + lengthSize + length, pathSize);
    mark.device = qFromLittleEndian<quint64>(fixed);
    mark.inode = qFromLittleEndian<quint64>(fixed + 8);
    mark.maker = qFromLittleEndian<quint64>(fixed + 16);
    mark.makerStart = qFromLittleEndian<quint64>(fixed + 24);
    return mark;
}

void writeMark(char* address, const Mark& mark)
{
    std::memcpy(address, mark.keyFile.constData(), size_t(mark.keyFile.size()));
    char* fixed = address + mark.keyFile.size();
    qToLittleEndian(mark.device, fixed);
    qToLittleEndian(mark.inode, fixed + 8);
    qToLittleEndian(mark.maker, fixed + 16);
    qToLittleEndian(mark.makerStart, fixed + 24);
    qToLittleEndian(quint32(mark.keyFile.size()), fixed + 32);
    std::memcpy(fixed + 36, markText, size_t(markTextSize));
}

// The payload of a segment, when its stated length fits it.
std::optional<QByteArray> payloadOf(const char* address, qsizetype segmentSize)
{
    if (segmentSize < qsizetype(lengthSize))
        return std::nullopt;
    const quint32 length = qFromLittleEndian<quint32>(address);
    if (qsizetype(length) > segmentSize - qsizetype(lengthSize))
        return std::nullopt;
    return QByteArray(address + lengthSize, qsizetype(length));
}

// The name of a key's file in the key folder.
QString keyFileName(const QString& key)
{
    return QStringLiteral("block-")
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// A file of this user that nobody else may open, and of at least the given size.
bool isOwnFile(int descriptor, off_t minimumSize)
{
    struct stat status
    { };
    return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0 && status.st_size >= minimumSize;
}

pthread_mutex_t* mapMutex(int descriptor)
{
    void* address = ::mmap(nullptr, sizeof(pthread_mutex_t), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    return address == MAP_FAILED ? nullptr : static_cast<pthread_mutex_t*>(address);
}

// Opens the lock file of a folder, or makes it: set up beside it and linked into place, so that a
// process that finds the file finds its mutex ready.
pthread_mutex_t* openMutex(const QByteArray& folder)
{
    const QByteArray path = folder + '/' + lockFileName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int descriptor = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor >= 0) {
            pthread_mutex_t* mutex = isOwnFile(descriptor, sizeof(pthread_mutex_t)) ? mapMutex(descriptor) : nullptr;
            ::close(descriptor);
            return mutex;
        }
        if (errno != ENOENT)
            return nullptr;
        QByteArray made = path + ".XXXXXX";
        descriptor = ::mkostemp(made.data(), O_CLOEXEC);
        if (descriptor < 0)
            return nullptr;
        pthread_mutex_t* mutex = ::ftruncate(descriptor, sizeof(pthread_mutex_t)) == 0 ? mapMutex(descriptor) : nullptr;
        ::close(descriptor);
        bool ready = false;
        if (mutex) {
            pthread_mutexattr_t attributes;
            pthread_mutexattr_init(&attributes);
            pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
            pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
            pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ERRORCHECK);
            ready = pthread_mutex_init(mutex, &attributes) == 0;
            pthread_mutexattr_destroy(&attributes);
        }
        const bool linked = ready && ::link(made.constData(), path.constData()) == 0;
        ::unlink(made.constData());
        if (linked)
            return mutex;
        if (mutex)
            ::munmap(mutex, sizeof(pthread_mutex_t));
        // Another process linked its lock first: that one is the folder's.
    }
    return nullptr;
}

// The lock of the blocks of a key folder, made once a process and kept (a test changes folders with its
// sandbox).
BlocksMutex* blocksMutex(const QString& folder)
{
    if (folder.isEmpty())
        return nullptr;
    static auto* mutex = new QMutex;
    static auto* locks = new std::map<QString, BlocksMutex*>;
    const QMutexLocker locker(mutex);
    BlocksMutex*& lock = (*locks)[folder];
    if (!lock) {
        if (pthread_mutex_t* opened = openMutex(QFile::encodeName(folder)))
            lock = new BlocksMutex(opened);
    }
    return lock;
}

// Holds the lock of the blocks while it lives, if it could be had within the wait given (none: only if
// it is free now). The mutex is robust: the holder's death sets it free, and what that holder left half
// done is judged like any leftover.
class Holding
{
public:
    explicit Holding(BlocksMutex* lock, int waitMs = lockWaitMs)
    {
        if (!lock)
            return;
        int result = 0;
        if (waitMs <= 0) {
            result = pthread_mutex_trylock(lock->mutex);
        } else {
            timespec deadline {};
            clock_gettime(CLOCK_MONOTONIC, &deadline);
            deadline.tv_sec += waitMs / 1000;
            deadline.tv_nsec += long(waitMs % 1000) * 1000000L;
            if (deadline.tv_nsec >= 1000000000L) {
                deadline.tv_sec += 1;
                deadline.tv_nsec -= 1000000000L;
            }
            result = pthread_mutex_clocklock(lock->mutex, CLOCK_MONOTONIC, &deadline);
        }
        if (result == EOWNERDEAD)
            result = pthread_mutex_consistent(lock->mutex);
        if (result == 0)
            m_mutex = lock->mutex;
    }
    ~Holding()
    {
        if (m_mutex)
            pthread_mutex_unlock(m_mutex);
    }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
    bool isHeld() const { return m_mutex != nullptr; }

private:
    pthread_mutex_t* m_mutex = nullptr;
};

} // namespace

QString keyFolder()
{
    return PrivateFolder::folder("finora-blocks-" + QByteArray::number(::geteuid()));
}

QString keyFilePath(const QString& key)
{
    if (key.isEmpty())
        return QString();
    const QString folder = keyFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + keyFileName(key);
}

key_t systemKeyOf(const QByteArray& keyFile)
{
    return keyFile.isEmpty() ? key_t(-1) : ftok(keyFile.constData(), 'Q');
}

quint64 processStartTime(pid_t process)
{
    if (process <= 0)
        return 0;
    QFile file(QStringLiteral("/proc/%1/stat").arg(process));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = file.readAll();
    // The command name in parentheses may hold blanks and parentheses; the fields after it start at
    // the third, the state.
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    constexpr qsizetype stateField = 3;
    constexpr qsizetype startTimeField = 22;
    if (fields.size() <= startTimeField - stateField)
        return 0;
    const QByteArray state = fields.at(0);
    if (state == "Z" || state == "X" || state == "x")
        return 0;
    bool valid = false;
    const quint64 start = fields.at(startTimeField - stateField).toULongLong(&valid);
    return valid ? start : 0;
}

struct Block::Found
{
    enum Kind
    {
        None,
        // Created or owned by another user.
        Foreign,
        // Its maker has ended, or no process holds it.
        Leftover,
        Own,
        OtherKeys,
    };
    Kind kind = None;
    int identifier = -1;
};

Block::Block(const QString& key)
    : m_key(key)
{
    const QString folder = key.isEmpty() ? QString() : keyFolder();
    if (folder.isEmpty())
        return;
    m_keyFile = folder + QLatin1Char('/') + keyFileName(key);
    m_lock = blocksMutex(folder);
    // Given as a native key, the key file is Qt's way to the segment, and Qt keeps no lock of its own.
    m_memory.setNativeKey(m_keyFile);
}

Block::~Block()
{
    detach();
}

// Judges the segment on the key file's system key, under the lock.
Block::Found Block::find(QByteArray* payload, bool* readable)
{
    Found found;
    const QByteArray keyFile = QFile::encodeName(m_keyFile);
    struct stat keyStatus
    { };
    if (::lstat(keyFile.constData(), &keyStatus) != 0 || !S_ISREG(keyStatus.st_mode))
        return found;
    found.identifier = shmget(systemKeyOf(keyFile), 0, 0);
    if (found.identifier == -1)
        return found;
    shmid_ds status {};
    if (shmctl(found.identifier, IPC_STAT, &status) != 0) {
        // Another user's segment that this user may not even look at.
        found.kind = errno == EACCES ? Found::Foreign : Found::None;
        return found;
    }
    const uid_t user = ::geteuid();
    if (status.shm_perm.uid != user || status.shm_perm.cuid != user) {
        found.kind = Found::Foreign;
        return found;
    }
    // Attached past Qt, whose last detach would remove the segment and the key file.
    void* attached = shmat(found.identifier, nullptr, SHM_RDONLY);
    if (attached == reinterpret_cast<void*>(-1))
        return found;
    const char* address = static_cast<const char*>(attached);
    const qsizetype segmentSize = qsizetype(status.shm_segsz);
    const std::optional<Mark> mark = readMark(address, segmentSize);
    if (status.shm_nattch == 0)
        found.kind = Found::Leftover;
    else if (!mark)
        found.kind = processStartTime(status.shm_cpid) == 0 ? Found::Leftover : Found::Own;
    else if (mark->maker > quint64(std::numeric_limits<pid_t>::max()) || mark->makerStart == 0
        || processStartTime(pid_t(mark->maker)) != mark->makerStart)
        found.kind = Found::Leftover;
    else if (mark->keyFile == keyFile && mark->device == quint64(keyStatus.st_dev)
        && mark->inode == quint64(keyStatus.st_ino))
        found.kind = Found::Own;
    else
        found.kind = Found::OtherKeys;
    if (found.kind == Found::Own && payload) {
        const std::optional<QByteArray> copied = payloadOf(address, segmentSize);
        if (copied)
            *payload = *copied;
        if (readable)
            *readable = copied.has_value();
    }
    shmdt(attached);
    return found;
}

Presence Block::look(QByteArray* payload, bool* readable, int waitMs)
{
    if (readable)
        *readable = false;
    if (m_key.isEmpty())
        return Presence::Missing;
    const Holding held(m_lock, waitMs);
    if (m_keyFile.isEmpty() || !held.isHeld())
        return Presence::Unknown;
    const Found found = find(payload, readable);
    // The key of a leftover is freed at once; a process still looking at it keeps it until it lets go.
    if (found.kind == Found::Leftover)
        shmctl(found.identifier, IPC_RMID, nullptr);
    return found.kind == Found::Own ? Presence::Present : Presence::Missing;
}

// The key file as a file of this user; one that is something else (only this user writes in the key
// folder) is made anew.
bool Block::makeKeyFile()
{
    const QByteArray keyFile = QFile::encodeName(m_keyFile);
    struct stat status
    { };
    if (::lstat(keyFile.constData(), &status) == 0) {
        if (S_ISREG(status.st_mode) && status.st_uid == ::geteuid())
            return true;
        if (::unlink(keyFile.constData()) != 0)
            return false;
    }
    const int descriptor = ::open(keyFile.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0)
        return false;
    ::fchmod(descriptor, keyFileMode);
    ::close(descriptor);
    return true;
}

// Gives the key file a new inode whose system key no segment holds. The new file is made beside it and
// renamed over it, so that the key file never goes missing, and the files tried stay until the end, so
// that each try gets another inode (a file made after removing one often gets its inode).
bool Block::renewKeyFile()
{
    const QByteArray keyFile = QFile::encodeName(m_keyFile);
    QList<QByteArray> tried;
    bool renewed = false;
    for (int attempt = 0; attempt < 8 && !renewed; ++attempt) {
        QByteArray candidate = keyFile + ".XXXXXX";
        const int descriptor = ::mkostemp(candidate.data(), O_CLOEXEC);
        if (descriptor < 0)
            break;
        ::fchmod(descriptor, keyFileMode);
        ::close(descriptor);
        const key_t systemKey = systemKeyOf(candidate);
        if (systemKey != -1 && shmget(systemKey, 0, 0) == -1 && errno == ENOENT)
            renewed = ::rename(candidate.constData(), keyFile.constData()) == 0;
        if (!renewed)
            tried.append(candidate);
    }
    for (const QByteArray& file : std::as_const(tried))
        ::unlink(file.constData());
    return renewed;
}

// A new segment on the key file's system key; -1 (errno EEXIST) when one is in the way.
int Block::createSegment(qsizetype size)
{
    const key_t systemKey = systemKeyOf(QFile::encodeName(m_keyFile));
    if (systemKey == -1)
        return -1;
    return shmget(systemKey, size_t(size), 0600 | IPC_CREAT | IPC_EXCL);
}

// Writes the block and the mark into the new segment and attaches the object to it through Qt.
bool Block::writeBlock(int identifier, const char* payload, quint32 length)
{
    Mark mark;
    mark.keyFile = QFile::encodeName(m_keyFile);
    struct stat keyStatus
    { };
    if (::lstat(mark.keyFile.constData(), &keyStatus) != 0)
        return false;
    mark.device = quint64(keyStatus.st_dev);
    mark.inode = quint64(keyStatus.st_ino);
    mark.maker = quint64(::getpid());
    mark.makerStart = processStartTime(::getpid());
    void* attached = shmat(identifier, nullptr, 0);
    if (attached == reinterpret_cast<void*>(-1))
        return false;
    char* address = static_cast<char*>(attached);
    qToLittleEndian(length, address);
    if (length > 0)
        std::memcpy(address + lengthSize, payload, length);
    writeMark(address + lengthSize + length, mark);
    const bool taken = m_memory.attach(QSharedMemory::ReadWrite);
    shmdt(attached);
    return taken;
}

bool Block::create(const char* payload, quint32 length)
{
    if (m_keyFile.isEmpty() || isAttached())
        return false;
    const qsizetype markSize = QFile::encodeName(m_keyFile).size() + markFixedSize;
    if (qsizetype(length) > qsizetype(std::numeric_limits<qint32>::max()) - qsizetype(lengthSize) - markSize)
        return false;
    const Holding held(m_lock);
    if (!held.isHeld() || !makeKeyFile())
        return false;
    int identifier = -1;
    for (int attempt = 0; attempt < 4 && identifier == -1; ++attempt) {
        identifier = createSegment(qsizetype(lengthSize) + qsizetype(length) + markSize);
        if (identifier != -1 || errno != EEXIST)
            break;
        const Found found = find(nullptr, nullptr);
        if (found.kind == Found::Own)
            return false;
        if (found.kind == Found::Leftover)
            shmctl(found.identifier, IPC_RMID, nullptr);
        else if (found.kind != Found::None && !renewKeyFile())
            return false;
    }
    if (identifier == -1)
        return false;
    if (!writeBlock(identifier, payload, length)) {
        shmctl(identifier, IPC_RMID, nullptr);
        return false;
    }
    return true;
}

bool Block::readPayload(QByteArray& payload)
{
    if (!isAttached())
        return false;
    const Holding held(m_lock);
    if (!held.isHeld())
        return false;
    const std::optional<QByteArray> copied = payloadOf(static_cast<const char*>(m_memory.constData()), m_memory.size());
    if (copied)
        payload = *copied;
    return copied.has_value();
}

bool Block::detach()
{
    if (!isAttached())
        return false;
    // Under the lock, so that the last detach, which removes the segment, never meets a block being
    // made on the same system key. Where the lock cannot be had, the block goes all the same.
    const Holding held(m_lock);
    return m_memory.detach();
}

} // namespace SharedMemorySegment
