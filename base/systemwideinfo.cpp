#include "systemwideinfo.h"

#include "sharedmemorysegment.h"
#include "validatedbuffer.h"

SystemWideInfo::SystemWideInfo(const QString& name)
    : m_key(makeKey(name))
    , m_memory(SharedMemorySegment::withLastingLock(m_key))
{ }

SystemWideInfo::~SystemWideInfo()
{
    m_memory.detach();
}

bool SystemWideInfo::publish(const ValidatedBuffer& buffer)
{
    if (m_key.isEmpty() || exists())
        return false;
    return SharedMemorySegment::create(m_memory, buffer.constData(), buffer.size());
}

bool SystemWideInfo::exists()
{
    if (m_key.isEmpty())
        return false;
    if (m_memory.isAttached())
        return true;
    if (!SharedMemorySegment::attach(m_memory, QSharedMemory::ReadOnly))
        return false;
    m_memory.detach();
    return true;
}

bool SystemWideInfo::read(ValidatedBuffer& buffer)
{
    if (m_key.isEmpty())
        return false;
    const bool attachedHere = !m_memory.isAttached();
    if (attachedHere && !SharedMemorySegment::attach(m_memory, QSharedMemory::ReadOnly))
        return false;
    QByteArray payload;
    const bool readable = SharedMemorySegment::readPayload(m_memory, payload);
    if (attachedHere)
        m_memory.detach();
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
    QString key = name;
    key.replace(QLatin1Char('\\'), QLatin1Char('_'));
    key.replace(QLatin1Char('/'), QLatin1Char('_'));
    return key.toUpper();
}
