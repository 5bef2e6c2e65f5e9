/*
 * Maps a name to a key and works on one shared memory block under it. While the block is attached,
 * presence and read use it directly; otherwise they go through its look call. An empty key never
 * reaches the block in publish, presence or read.
 */
#include "systemwideinfo.h"

#include "validatedbuffer.h"

using SharedMemorySegment::Presence;

// m_key is declared before m_memory and so is ready when m_memory is built from it.
SystemWideInfo::SystemWideInfo(const QString& name)
    : m_key(makeKey(name))
    , m_memory(m_key)
{ }

SystemWideInfo::~SystemWideInfo() = default;

bool SystemWideInfo::publish(const ValidatedBuffer& buffer)
{
    if (m_key.isEmpty() || presence() != Presence::Missing)
        return false;
    return m_memory.create(buffer.constData(), buffer.size());
}

bool SystemWideInfo::exists()
{
    return presence() == Presence::Present;
}

Presence SystemWideInfo::presence(int waitMs)
{
    if (m_key.isEmpty())
        return Presence::Missing;
    if (m_memory.isAttached())
        return Presence::Present;
    return m_memory.look(nullptr, nullptr, waitMs);
}

bool SystemWideInfo::read(ValidatedBuffer& buffer)
{
    if (m_key.isEmpty())
        return false;
    QByteArray payload;
    bool readable = false;
    if (m_memory.isAttached())
        readable = m_memory.readPayload(payload);
    else
        m_memory.look(&payload, &readable);
    if (!readable)
        return false;
    buffer.resize(quint32(payload.size()));
    buffer.copyFrom(payload.constData(), quint32(payload.size()));
    return true;
}

QString SystemWideInfo::key() const
{
    return m_key;
}

bool SystemWideInfo::detach()
{
    return m_memory.detach();
}

QString SystemWideInfo::makeKey(const QString& name)
{
    // "a\b" and "A/b" both become "A_B", so the two names reach the same block.
    QString key = name;
    key.replace(QLatin1Char('\\'), QLatin1Char('_'));
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    return key.toUpper();
}
