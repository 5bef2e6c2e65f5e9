#pragma once

#include "crossplatformapiinterface.h"

// The platform-neutral operations of the platform layer.
class CrossPlatformApiBase : public CrossPlatformApiInterface
{
public:
    std::string platformName() override;
    std::string storedText() override;
    std::string reservedText() override;
    // The formatted text and its NUL must fit the buffer; otherwise the answer is -1 and the
    // buffer holds an empty text.
    int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) override;
    int vsprintf(char* buffer, size_t size, const char* format, va_list arguments) override;
    // The joined text and its NUL must fit the size; otherwise the destination stays unchanged.
    char* strncat(char* destination, const char* source, size_t size) override;
    // Size 0 raises std::range_error; otherwise at most size - 1 characters and a NUL.
    char* strcnpy(char* destination, const char* source, size_t size) override;
    std::FILE* fopen(const char* path, const char* mode) override;
    // Milliseconds on the steady clock since the first call in the process.
    int64_t msSinceStart() override;
    void sleepMs(unsigned int milliseconds) override;
    int64_t fileModificationTime(const char* path) override;
    bool isPathAccessible(const char* path) override;

private:
    const std::string m_storedText;
};
