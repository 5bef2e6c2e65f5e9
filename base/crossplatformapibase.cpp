/*
 * Carries out the operations that need only the standard library and plain POSIX calls. The text
 * functions treat the size as the whole buffer including the NUL, and measure before they write.
 * The file functions pass their path through toNativePath before the system sees it.
 */
#include "crossplatformapibase.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

std::string CrossPlatformApiBase::platformName()
{
    return "Windows";
}

std::string CrossPlatformApiBase::storedText()
{
    return m_storedText;
}

std::string CrossPlatformApiBase::reservedText()
{
    return {};
}

int CrossPlatformApiBase::vsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    if (!buffer || size == 0 || !format)
        return -1;
    // Formatting uses up a va_list, so it works on a copy and the caller's list stays usable.
    va_list copy;
    va_copy(copy, arguments);
    const int written = std::vsnprintf(buffer, size, format, copy);
    va_end(copy);
    // The count leaves out the NUL, so a count equal to the size already means cut text: "abcd"
    // with size 4 empties the buffer and answers -1.
    if (written < 0 || size_t(written) >= size) {
        buffer[0] = '\0';
        return -1;
    }
    return written;
}

int CrossPlatformApiBase::vsprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    return vsnprintf(buffer, size, format, arguments);
}

char* CrossPlatformApiBase::strncat(char* destination, const char* source, size_t size)
{
    if (!destination || !source || size == 0)
        return destination;
    // Unlike in std::strncat, the size is the whole destination buffer. A destination without a
    // NUL inside it has no end to append to and is left alone.
    const size_t destinationLength = strnlen(destination, size);
    if (destinationLength == size)
        return destination;
    const size_t sourceLength = strnlen(source, size);
    // With size 8, "abc" and "defg" need 3 + 4 + 1 = 8 and fit; one more character and nothing is
    // appended.
    if (destinationLength + sourceLength + 1 > size)
        return destination;
    std::memcpy(destination + destinationLength, source, sourceLength);
    destination[destinationLength + sourceLength] = '\0';
    return destination;
}

char* CrossPlatformApiBase::strcnpy(char* destination, const char* source, size_t size)
{
    // Tested before the null destination, so size 0 raises the error even then.
    if (size == 0)
        throw std::range_error("CrossPlatformApi::strcnpy: Destination must have minimum size 1");
    if (!destination)
        return destination;
    // Longer text is cut: "abcdef" with size 4 gives "abc". A null source gives an empty text.
    const size_t length = source ? strnlen(source, size - 1) : 0;
    if (length > 0)
        std::memcpy(destination, source, length);
    destination[length] = '\0';
    return destination;
}

std::FILE* CrossPlatformApiBase::fopen(const char* path, const char* mode)
{
    if (!path || !mode)
        return nullptr;
    return std::fopen(toNativePath(path).c_str(), mode);
}

int64_t CrossPlatformApiBase::msSinceStart()
{
    // The first call reads the clock once, so it answers exactly 0.
    const auto now = std::chrono::steady_clock::now();
    static const auto start = now;
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
}

void CrossPlatformApiBase::sleepMs(unsigned int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

int64_t CrossPlatformApiBase::fileModificationTime(const char* path)
{
    if (!path)
        return 0;
    // The file is opened for reading, so one that cannot be opened answers 0 like a missing one.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    const int descriptor = ::open(toNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    struct stat status
    { };
    const bool known = ::fstat(descriptor, &status) == 0;
    ::close(descriptor);
    return known ? int64_t(status.st_mtime) : 0;
}

bool CrossPlatformApiBase::isPathAccessible(const char* /*path*/)
{
    return true;
}
