#pragma once

#include <QByteArray>
#include <QSharedMemory>

// The layout and the life of the shared-memory blocks that processes of the system exchange:
// a 32-bit little-endian length that does not count itself, then that many payload bytes.
//
// Qt's System V backend takes a segment's system key from ftok() of a key file named after the
// block's key, and ftok keeps only the low 16 bits of the file's inode (and 8 of its device): two
// key files can lead to one segment, and the block of one name would read as the block of another
// (a tax-case file shown as open that no program has open) and refuse that other name's block.
// So the segments made here end in a mark that names the key file they were made through: behind
// the payload, that path, its length (32-bit little-endian) and the text "FinoraKeyFile". A reader
// that knows only the length and the payload reads the block as before. A segment whose mark names
// another key file is not this key's block: it reads as missing, and a new block of this key gives
// its key file a new inode whose system key is free. Nor is a segment made two seconds or more
// before the key file (a file is made before the segments made through it): so a segment without a
// mark, or one never attached, that a program left behind before the key file's inode was given
// to this key. A newer segment without a mark (made by a program that does not write one) counts
// as the block of the key, as before.
//
// A System V segment outlives a process that was killed or crashed while it held the segment:
// nobody is attached any more, yet the key stays taken. Such a segment would read as a block
// forever (an open tax-case file, a running receipt manager) and would refuse every new block of
// its key. It is recognised by having been attached once and now having no attachment at all,
// a state that the regular detach never leaves behind, because the last detach removes it; or by
// its maker having ended. The maker of a block holds it as long as it lives, and others attach only
// to look at it; but a process that looks at the moment the maker lets go keeps the segment, and
// the key, past the maker's end.
//
// Qt locks a segment through a System V semaphore of the block's key. A process that finds the
// semaphore there and asks for it again makes a new one when it was removed in between, one that
// nobody ever sets free, and every process of the key then waits for it without end (the hub's
// window while a tax-return program starts); or its lock fails and a block is refused. Qt removes
// the semaphore with the object that made it, and QSharedMemory::create takes it over (and sets it
// free, whoever holds it). So each process makes the lock of a key once, before any block object
// of the key, and never removes it; and a block's segment is made here past QSharedMemory::create,
// under that lock, and then attached through Qt. The semaphores of the keys used stay in the
// system, free, until it restarts.
namespace SharedMemorySegment {

// Makes the lock of the key's segments, kept beyond the life of the process (see above), and gives
// the key back, for the construction of the block's QSharedMemory.
QString withLastingLock(const QString& key);

// Attaches memory to the segment of its key. A segment left behind by a dead owner is removed
// and answered like a missing one (false); a segment that another user created or owns, or whose
// mark names another key file, is left alone and answered like a missing one too.
bool attach(QSharedMemory& memory, QSharedMemory::AccessMode mode);

// Whether a segment of the memory's key exists whose maker has ended or that no process holds any
// more.
bool isOrphaned(const QSharedMemory& memory);

// Whether a segment of the memory's key exists that another user created or owns.
bool isForeign(const QSharedMemory& memory);

// Whether the segment of the memory's key was made through another key file: it is older than the
// key file, or it is held and its mark names another key file.
bool isOtherKeys(const QSharedMemory& memory);

// Creates the segment for a payload, writes the block and the mark, and attaches memory to it; on
// failure nothing stays attached. The memory is one constructed with the key. A segment of another key, or one no
// process holds any more, in the way of its system key does not make it fail.
bool create(QSharedMemory& memory, const char* payload, quint32 length);

// The payload of the attached block, read under the segment's lock. False when the lock fails or
// the stated length does not fit the segment (the block is then unreadable, nothing is read).
bool readPayload(QSharedMemory& memory, QByteArray& payload);

} // namespace SharedMemorySegment
