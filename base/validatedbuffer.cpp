/*
 * Manages a heap buffer whose data is followed by four guard bytes, so that writes past the end
 * can be noticed. Both constructors and resize go through allocate, which fills the data and
 * writes the guard; release checks the guard, frees the memory and sets the sizes to zero. Writes
 * through data() are unchecked and show up only in isValid, while copyFrom, copyString and at test
 * the bounds first.
 */
#include "validatedbuffer.h"

#include "cusermessage.h"
#include "xvopaexception.h"

#include <cstring>

ValidatedBuffer::ValidatedBuffer(quint32 length, char fill)
{
    allocate(length, fill);
}

ValidatedBuffer::ValidatedBuffer(const QString& text)
{
    const QByteArray latin1 = text.toLatin1();
    const quint32 length = quint32(latin1.size());
    // The NUL counts as data: "abc" gives size() 4 and allocatedSize() 8.
    allocate(length + 1, 0);
    std::memcpy(m_bytes, latin1.constData(), length);
    m_bytes[length] = 0;
}

ValidatedBuffer::~ValidatedBuffer()
{
    release();
}

// Does not free an earlier block, so it may only be called on a new or released buffer.
void ValidatedBuffer::allocate(quint32 length, char fill)
{
    m_bytes = new char[size_t(length) + guardSize];
    m_allocatedSize = length + guardSize;
    m_dataLength = length;
    std::memset(m_bytes, fill, length);
    writeGuard();
}

void ValidatedBuffer::writeGuard()
{
    const unsigned char guard[guardSize]
        = { guardWord & 0xFF, (guardWord >> 8) & 0xFF, (guardWord >> 16) & 0xFF, (guardWord >> 24) & 0xFF };
    std::memcpy(m_bytes + m_dataLength, guard, guardSize);
}

bool ValidatedBuffer::release()
{
    // Must be read before the bytes are freed. A second release finds no bytes and answers true.
    const bool wasValid = isValid();
    delete[] m_bytes;
    m_bytes = nullptr;
    m_allocatedSize = 0;
    m_dataLength = 0;
    return wasValid;
}

bool ValidatedBuffer::resize(quint32 length, char fill)
{
    const bool wasValid = release();
    allocate(length, fill);
    return wasValid;
}

bool ValidatedBuffer::resize(quint32 length)
{
    return resize(length, 0);
}

bool ValidatedBuffer::isValid() const
{
    if (!m_bytes)
        return true;
    // The guard may lie at an odd address, so it is put together byte by byte, which also makes
    // the result independent of the machine's byte order.
    const auto* guard = reinterpret_cast<const unsigned char*>(m_bytes + m_dataLength);
    const quint32 stored
        = quint32(guard[0]) | quint32(guard[1]) << 8 | quint32(guard[2]) << 16 | quint32(guard[3]) << 24;
    return stored == guardWord;
}

bool ValidatedBuffer::restoreGuard()
{
    if (!m_bytes)
        return true;
    const bool wasValid = isValid();
    writeGuard();
    return wasValid;
}

bool ValidatedBuffer::copyFrom(const void* source, quint32 count)
{
    // Tested first, so a released buffer with size 0 accepts only a count of 0.
    if (count > m_dataLength)
        return false;
    if (count == 0)
        return true;
    if (!source)
        return false;
    std::memcpy(m_bytes, source, count);
    return true;
}

ValidatedBuffer& ValidatedBuffer::copyString(const char* source)
{
    // A null source is taken as the empty string.
    const char* text = source ? source : "";
    const size_t length = std::strlen(text);
    // Equal length is refused as well because the NUL needs a byte: a size of 4 takes "abc" but
    // not "abcd".
    if (length >= m_dataLength)
        raise(QStringLiteral("Quellpuffer zu Groß"));
    std::memcpy(m_bytes, text, length + 1);
    return *this;
}

char& ValidatedBuffer::at(qint32 index)
{
    if (index < 0)
        raise(QStringLiteral("Index ungültig"));
    return at(quint32(index));
}

char& ValidatedBuffer::at(quint32 index)
{
    if (index >= m_dataLength)
        raise(QStringLiteral("Index ungültig"));
    return m_bytes[index];
}

char ValidatedBuffer::at(qint32 index) const
{
    // The cast only reuses the range check; the byte is returned as a copy, so nothing is changed.
    return const_cast<ValidatedBuffer*>(this)->at(index);
}

char ValidatedBuffer::at(quint32 index) const
{
    return const_cast<ValidatedBuffer*>(this)->at(index);
}

void ValidatedBuffer::raise(const QString& text)
{
    throw xVopaMessageExc(cRef<cUserMessage>(new cStringMessage(text)));
}
