#pragma once

#include "sharedmemorysegment.h"

#include <QString>

class ValidatedBuffer;

// A named block of shared memory through which processes of the system tell each other small
// facts, for example that a program has a tax-case file open. The block holds a 32-bit
// little-endian length and the payload behind it. A block lives while its publishing object
// lives (or another process holds it); a block whose publisher died without detaching reads as
// missing and is removed. The blocks are the user's own (base/sharedmemorysegment.h).
class SystemWideInfo
{
public:
    explicit SystemWideInfo(const QString& name);
    virtual ~SystemWideInfo();

    SystemWideInfo(const SystemWideInfo&) = delete;
    SystemWideInfo& operator=(const SystemWideInfo&) = delete;

    // Creates the block with the buffer's bytes; false for an empty key, when the block exists or
    // when nobody can tell whether it does.
    bool publish(const ValidatedBuffer& buffer);
    // Whether the block is there: true only where it was seen. It reads "cannot tell" as false, so a
    // caller that must not take an unknown answer for "missing" asks presence().
    bool exists();
    // Whether the block exists, is missing, or nobody can tell (its lock could not be had in time: within
    // waitMs, SharedMemorySegment::lockWaitMs unless given).
    SharedMemorySegment::Presence presence(int waitMs = SharedMemorySegment::lockWaitMs);
    // Copies the payload into the buffer (resized to it); false, buffer unchanged, when there is
    // no readable block.
    bool read(ValidatedBuffer& buffer);
    QString key() const;
    bool detach();

    // The name with every "\" and "/" replaced by "_", in upper case.
    static QString makeKey(const QString& name);

private:
    QString m_key;
    SharedMemorySegment::Block m_memory;
};
