#pragma once

#include "crossplatformapibase.h"

// The platform layer on Linux. Paths arrive in code page 1252 and reach the file system as
// UTF-8; names coming back from it are converted to code page 1252. Message boxes, key states
// and starts of documents and programs go through the replaceable handlers of CrossPlatformApi.
class CrossPlatformApiLinux : public CrossPlatformApiBase
{
public:
    // The environment variable that names the folder for data of all users (type 2).
    static const char* commonApplicationDataVariable();

    std::string platformName() override;
    uint32_t fileSize(const char* path) override;
    int localTime(std::tm* result, int64_t time) override;
    uint32_t rotateLeft(uint32_t value, unsigned int count) override;
    bool deleteFile(const std::string& path) override;
    bool removeDirectory(const std::string& path) override;
    void debugOutput(const char* text) override;
    std::string getProfileString(
        const char* section, const char* key, const char* defaultValue, const char* file) override;
    int writeProfileString(const char* section, const char* key, const char* value, const char* file) override;
    std::vector<std::string> profileSectionNames(const char* file) override;
    std::vector<std::string> profileSection(const char* section, const char* file) override;
    std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern) override;
    int mulDiv(int number, int numerator, int denominator) override;
    bool isAppStoreEdition() override;
    bool reservedFalse() override;
    std::string toNativePath(const std::string& path) override;
    std::string fromNativePath(const std::string& path) override;
    bool waitForProcessExit(int64_t processId) override;
    bool isKeyDown(int virtualKey) override;
    std::string applicationDirectory() override;
    std::string moduleFileName() override;
    std::string systemDirectory(int type) override;
    std::string systemDirectoryName(int type) override;
    bool openFile(const char* path) override;
    bool openPath(const char* path) override;
    bool openDocument(const char* pathOrAddress) override;
    bool shellExecuteWithArgs(const char* file, const char* parameters, const char* directory) override;
    int messageBox(const char* text, const char* caption, unsigned int style, QObject* owner) override;
    int daylight() override;
    long timezone() override;
    bool isDebuggerPresent() override;
    std::string createUuidString() override;
    int driveType(const char* path) override;
    bool isICloudDrivePath(const char* path) override;
    bool reservedTrue() override;
    // A folder the user can list and enter; a path that does not exist is not refused here.
    bool isPathAccessible(const char* path) override;
};
