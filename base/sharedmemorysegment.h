#pragma once

#include <QByteArray>
#include <QSharedMemory>
#include <QString>

#include <sys/types.h>

// The layout and the life of the shared-memory blocks that processes of the system exchange:
// a 32-bit little-endian length that does not count itself, then that many payload bytes.
//
// Where a block's key leads. Qt keys a segment given as text through a key file in the shared
// temporary folder, under a name anyone can work out from the key, and locks it with a System V
// semaphore keyed the same way: another user could plant a file, a link, a segment or a semaphore
// held at 0 there, and refuse a block, fake one or make every process of the key wait without end.
// So the key files of a user's blocks lie in a folder of that user alone (keyFolder()), and each
// block's QSharedMemory is given its key file as its native key: Qt then reaches the segment through
// ftok() of that file and takes no lock of its own. The lock of the blocks is a robust process-shared
// mutex in a file of that folder: nobody else can hold it, the system sets it free when its holder
// dies, and every wait for it ends after lockWaitMs; where it cannot be had in time, the answer is
// that nobody can tell (Presence::Unknown).
//
// Whose a segment is. ftok keeps only the low 16 bits of the key file's inode (and 8 of its device):
// two key files can lead to one segment. So the segments made here end in a mark: behind the payload,
// the key file's path, its device and inode as the maker made it, the maker's process id and its start
// time (so that a process that got the id later is not taken for the maker), the path's length and the
// text "FinoraBlockMark". A reader that knows only the length and the payload reads the block as
// before. Under the lock, a segment found on the key file's system key is
//   - another user's (created or owned by another user): never read, never removed;
//   - a leftover, when its maker has ended (a killed or crashed program's segment outlives it) or no
//     process holds it: removed, so that it gives way;
//   - this key's block, when its maker lives and the mark names this key file: its path, device and
//     inode as it is now (a key file touched or stamped keeps its inode);
//   - another key's block, when its living maker made it through another key file;
//   - without a mark (a writer that knows only the length and the payload), held, its creator alive:
//     this key's block.
// A publisher that finds another user's segment or another key's block in its way gives its key file
// a new inode whose system key is free; never one whose living maker's mark names the key file.
namespace SharedMemorySegment {

class BlocksMutex;

// How long a call waits at most for the lock of the blocks.
constexpr int lockWaitMs = 500;
// How long a question asked again and again on a window's thread waits (a guard that looks every few
// milliseconds): none. A lock that is busy just now answers that nobody can tell, and the next look
// asks again; so the window never stands still while a process of the user holds the lock.
constexpr int noLockWait = 0;

enum class Presence
{
    Missing,
    Present,
    // The lock of the blocks could not be had in time, or there is no safe folder for the key files.
    Unknown,
};

// The folder of this user's key files and lock, made on first use: "finora-blocks-<uid>" in the user's
// runtime folder (PrivateFolder::folder, which says where that is and what makes a folder the user's
// own and private). Empty when no such folder can be had (its name is taken by another user's folder
// or a link, or its parent is open to others).
QString keyFolder();

// The key file of a key, inside keyFolder(); empty when there is no folder or the key is empty.
QString keyFilePath(const QString& key);

// The System V key that Qt derives from a native key (a key file) on this system; -1 when there is
// no such file.
key_t systemKeyOf(const QByteArray& keyFile);

// The start time of a process in clock ticks since the system started (field 22 of
// /proc/<pid>/stat); 0 when there is no such process, or it has ended.
quint64 processStartTime(pid_t process);

// A block's shared memory, keyed through its key file in keyFolder(). Every look at the block and
// every change of it goes through the lock of the blocks, which the object finds at its construction.
class Block
{
public:
    explicit Block(const QString& key);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    QString key() const { return m_key; }
    QString keyFile() const { return m_keyFile; }
    bool isAttached() const { return m_memory.isAttached(); }

    // Whether a block of the key exists, judged as the header says; a leftover found on the way is
    // removed. With a payload given, a present block's payload is copied into it; a block whose
    // stated length does not fit its segment is present, its payload unreadable (payload untouched,
    // readable false). Waits at most waitMs for the lock of the blocks (noLockWait: not at all).
    Presence look(QByteArray* payload = nullptr, bool* readable = nullptr, int waitMs = lockWaitMs);

    // Creates the segment for a payload, writes the block and the mark, and stays attached to it.
    // False, nothing attached, when a block of the key exists or nobody can tell, when the payload
    // does not fit a segment, or when the system refuses.
    bool create(const char* payload, quint32 length);

    // The payload of the block this object is attached to; false when it is not attached, the lock
    // cannot be had or the stated length does not fit the segment (nothing is read then).
    bool readPayload(QByteArray& payload);

    // Lets go of the attached segment; the last process to let go removes it (Qt's detach).
    bool detach();

private:
    struct Found;
    Found find(QByteArray* payload, bool* readable);
    bool makeKeyFile();
    bool renewKeyFile();
    int createSegment(qsizetype size);
    bool writeBlock(int identifier, const char* payload, quint32 length);

    QString m_key;
    QString m_keyFile;
    QSharedMemory m_memory;
    BlocksMutex* m_lock = nullptr;
};

} // namespace SharedMemorySegment
