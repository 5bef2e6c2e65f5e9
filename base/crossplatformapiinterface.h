/*
 * Sets the boundary between the program and the operating system: callers work against this
 * abstract type, and a platform class supplies the behaviour. Apart from the destructor, every
 * member is pure virtual, so a new operation must be implemented in each concrete platform class,
 * or in a base they share, before that class can be instantiated again. The Linux implementation
 * reports failure through return values such as false, 0 or an empty string.
 */
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

class QObject;

// The operating-system services of the base library, one virtual operation each. Text crosses as
// 8-bit strings in code page 1252 ("C text" arguments are NUL-terminated); the implementation
// converts where the operating system speaks another encoding.
class CrossPlatformApiInterface
{
public:
    // Virtual, so that deleting an implementation through a pointer to this type runs the derived
    // destructor.
    virtual ~CrossPlatformApiInterface() = default;

    virtual std::string platformName() = 0;
    virtual uint32_t fileSize(const char* path) = 0;
    // On Linux 0 means success and any other value is an errno code, the reverse of the bool
    // operations.
    virtual int localTime(std::tm* result, int64_t time) = 0;
    virtual uint32_t rotateLeft(uint32_t value, unsigned int count) = 0;
    virtual bool deleteFile(const std::string& path) = 0;
    virtual bool removeDirectory(const std::string& path) = 0;
    virtual void debugOutput(const char* text) = 0;
    virtual std::string storedText() = 0;
    virtual std::string getProfileString(
        const char* section, const char* key, const char* defaultValue, const char* file)
        = 0;
    virtual int writeProfileString(const char* section, const char* key, const char* value, const char* file) = 0;
    virtual std::vector<std::string> profileSectionNames(const char* file) = 0;
    virtual std::vector<std::string> profileSection(const char* section, const char* file) = 0;
    virtual std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern) = 0;
    // On Linux -1 reports a zero denominator or an overflow, but it is also a genuine result, as
    // for mulDiv(-1, 1, 1).
    virtual int mulDiv(int number, int numerator, int denominator) = 0;
    virtual bool isAppStoreEdition() = 0;
    virtual bool reservedFalse() = 0;
    virtual std::string reservedText() = 0;
    // Once a callee has read from the va_list, its state is indeterminate for the caller;
    // formatting twice needs a va_copy first.
    virtual int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments) = 0;
    virtual int vsprintf(char* buffer, size_t size, const char* format, va_list arguments) = 0;
    virtual char* strncat(char* destination, const char* source, size_t size) = 0;
    virtual char* strcnpy(char* destination, const char* source, size_t size) = 0;
    virtual std::FILE* fopen(const char* path, const char* mode) = 0;
    virtual std::string toNativePath(const std::string& path) = 0;
    virtual std::string fromNativePath(const std::string& path) = 0;
    virtual bool waitForProcessExit(int64_t processId) = 0;
    virtual bool isKeyDown(int virtualKey) = 0;
    virtual std::string applicationDirectory() = 0;
    virtual std::string moduleFileName() = 0;
    // The type is one of the directory constants of CrossPlatformApi; systemDirectoryName takes
    // the same values. On Linux an unknown type gives an empty string.
    virtual std::string systemDirectory(int type) = 0;
    virtual std::string systemDirectoryName(int type) = 0;
    virtual bool openFile(const char* path) = 0;
    virtual bool openPath(const char* path) = 0;
    virtual bool openDocument(const char* pathOrAddress) = 0;
    virtual bool shellExecuteWithArgs(const char* file, const char* parameters, const char* directory) = 0;
    virtual int64_t msSinceStart() = 0;
    // The owner is the window the box belongs to (null: none); the platform shows the box on it.
    virtual int messageBox(const char* text, const char* caption, unsigned int style, QObject* owner) = 0;
    virtual void sleepMs(unsigned int milliseconds) = 0;
    virtual int daylight() = 0;
    virtual long timezone() = 0;
    virtual bool isDebuggerPresent() = 0;
    virtual std::string createUuidString() = 0;
    virtual int driveType(const char* path) = 0;
    virtual int64_t fileModificationTime(const char* path) = 0;
    virtual bool isICloudDrivePath(const char* path) = 0;
    virtual bool reservedTrue() = 0;
    virtual bool isPathAccessible(const char* path) = 0;
};
