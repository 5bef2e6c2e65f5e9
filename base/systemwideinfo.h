#pragma once

#include <QSharedMemory>
#include <QString>

class ValidatedBuffer;

// A named block of shared memory through which processes of the system tell each other small
// facts, for example that a program has a tax-case file open. The block holds a 32-bit
// little-endian length and the payload behind it. A block lives while its publishing object
// lives (or another process holds it); a block whose publisher died without detaching reads as
// missing and is removed.
class SystemWideInfo
{
public:
    explicit SystemWideInfo(const QString& name);
    virtual ~SystemWideInfo();

    SystemWideInfo(const SystemWideInfo&) = delete;
    SystemWideInfo& operator=(const SystemWideInfo&) = delete;

    // Creates the block with the buffer's bytes; false for an empty key or when the block exists.
    bool publish(const ValidatedBuffer& buffer);
    bool exists();
    // Copies the payload into the buffer (resized to it); false, buffer unchanged, when there is
    // no readable block.
    bool read(ValidatedBuffer& buffer);
    QString key() const;
    bool detach();

    // The name with every "\" and "/" replaced by "_", in upper case.
    static QString makeKey(const QString& name);

private:
    QString m_key;
    QSharedMemory m_memory;
};
