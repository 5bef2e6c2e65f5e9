/*
 * Keeps a caller's buffer by pointer alone, so the buffer must outlive any use of it.
 */
#include "importinputparams.h"

#include <cstdint>
#include <cstring>

void ImportInputParams::setInputFileBuffer(const char* buffer, size_t size)
{
    m_FileName.clear();
    m_Buffer = buffer;
    m_BufferSize = size;
    if (size == SIZE_MAX && buffer)
        m_BufferSize = std::strlen(buffer);
}
