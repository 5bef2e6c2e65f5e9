#pragma once

#include <QString>
#include <QtGlobal>

// A heap byte buffer of a fixed data length with a guard word directly behind the data. Code that
// lets C functions or another process write into the buffer asks isValid() afterwards to find
// out whether anything was written past the end.
class ValidatedBuffer
{
public:
    // The guard, stored little-endian: the bytes 0x00, 0x78, 0x46, 0x46 (NUL, "x", "F", "F").
    static constexpr quint32 guardWord = 0x46467800;
    static constexpr quint32 guardSize = 4;

    explicit ValidatedBuffer(quint32 length, char fill = 0);
    // The text's Latin-1 bytes and a terminating NUL; characters outside Latin-1 become "?".
    explicit ValidatedBuffer(const QString& text);
    virtual ~ValidatedBuffer();

    ValidatedBuffer(const ValidatedBuffer&) = delete;
    ValidatedBuffer& operator=(const ValidatedBuffer&) = delete;

    // Frees the bytes; answers whether the guard was intact.
    bool release();
    // Drops the old content and allocates length bytes of fill; answers whether the old guard was intact.
    bool resize(quint32 length, char fill);
    bool resize(quint32 length);

    // True when the buffer holds nothing or the guard behind the data is intact.
    bool isValid() const;
    // Writes the guard again; answers whether it was intact before. Without data: nothing, true.
    bool restoreGuard();

    char* data() { return m_bytes; }
    const char* data() const { return m_bytes; }
    const char* constData() const { return m_bytes; }

    quint32 size() const { return m_dataLength; }
    quint32 allocatedSize() const { return m_allocatedSize; }

    // Copies count bytes to the start of the data; false, and nothing copied, when they do not fit.
    bool copyFrom(const void* source, quint32 count);
    // Copies a NUL-terminated string with its NUL to the start of the data; raises xVopaMessageExc
    // "Quellpuffer zu Groß" when it does not fit.
    ValidatedBuffer& copyString(const char* source);

    // The byte at an index from 0 to size() - 1; raises xVopaMessageExc "Index ungültig" otherwise.
    char& at(qint32 index);
    char& at(quint32 index);
    char at(qint32 index) const;
    char at(quint32 index) const;

private:
    void allocate(quint32 length, char fill);
    void writeGuard();
    [[noreturn]] static void raise(const QString& text);

    quint32 m_allocatedSize = 0;
    quint32 m_dataLength = 0;
    char* m_bytes = nullptr;
};
