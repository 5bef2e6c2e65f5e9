#pragma once

#include "gleanerglobal.h"

#include <cstddef>
#include <string>

class Node;

// The input of one import run; the caller fills the members directly.
class GLEANER_EXPORT ImportInputParams
{
public:
    ImportInputParams() = default;
    ImportInputParams(const ImportInputParams& other) = default;
    ImportInputParams(ImportInputParams&& other) noexcept = default;
    ImportInputParams& operator=(const ImportInputParams& other) = default;
    ImportInputParams& operator=(ImportInputParams&& other) noexcept = default;
    ~ImportInputParams() = default;

    const char* getBuffer() const { return m_Buffer; }
    size_t getBufferSize() const { return m_BufferSize; }
    // Empties the file name and keeps the buffer; a size of SIZE_MAX takes the text length of the buffer.
    void setInputFileBuffer(const char* buffer, size_t size);

    // The file to import (8-bit, code page 1252).
    std::string m_FileName;
    // The node that holds "DataSets", "Importsessions" and the counters; not owned.
    Node* m_TargetNode = nullptr;
    // Stored as "ImportInfo" of the session row.
    std::string m_ImportInfo;
    // CSV only: the first row of the file is a header row.
    bool m_FirstLineIsHeader = false;
    // Dry run: fill the record set, write nothing into the data manager.
    bool m_Simulate = false;
    // A buffer of the caller, not owned; no import reads it, the file is always read.
    const char* m_Buffer = nullptr;
    size_t m_BufferSize = 0;
};
