#pragma once

#include <QByteArray>
#include <QSharedMemory>

// The layout and the life of the shared-memory blocks that processes of the system exchange:
// a 32-bit little-endian length that does not count itself, then that many payload bytes.
//
// A System V segment outlives a process that was killed or crashed while it held the segment:
// nobody is attached any more, yet the key stays taken. Such a segment would read as a block
// forever (an open tax-case file, a running receipt manager) and would refuse every new block of
// its key. It is recognised by having been attached once and now having no attachment at all,
// a state that the regular detach never leaves behind, because the last detach removes it; or by
// never having been attached while its creating process no longer exists.
namespace SharedMemorySegment {

// Attaches memory to the segment of its key. A segment left behind by a dead owner is removed
// and answered like a missing one (false); a segment that another user created or owns is left
// alone and answered like a missing one too.
bool attach(QSharedMemory& memory, QSharedMemory::AccessMode mode);

// Whether a segment of the memory's key exists that no process holds any more.
bool isOrphaned(const QSharedMemory& memory);

// Whether a segment of the memory's key exists that another user created or owns.
bool isForeign(const QSharedMemory& memory);

// Creates the segment for a payload and writes the block; on failure nothing stays attached.
bool create(QSharedMemory& memory, const char* payload, quint32 length);

// The payload of the attached block, read under the segment's lock. False when the lock fails or
// the stated length does not fit the segment (the block is then unreadable, nothing is read).
bool readPayload(QSharedMemory& memory, QByteArray& payload);

} // namespace SharedMemorySegment
