#pragma once

#include "crossplatformapiinterface.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <string>
#include <vector>

// Raised by CrossPlatformApi::instance when there is no platform object.
class PlatformNotSupportedError : public std::exception
{
public:
    const char* what() const noexcept override;
};

// The base library's doorway to operating-system services: each free function fetches the
// process-wide platform object and calls its operation of the same name.
namespace CrossPlatformApi {

// SystemDirectoryType
constexpr int temporaryDirectory = 0;
constexpr int localApplicationData = 1;
constexpr int commonApplicationData = 2;
constexpr int documentsDirectory = 3;
constexpr int profileDirectory = 4;

// DriveType
constexpr int driveUnknown = 0;
constexpr int driveNoRootDirectory = 1;
constexpr int driveRemovable = 2;
constexpr int driveFixed = 3;
constexpr int driveRemote = 4;
constexpr int driveCdRom = 5;
constexpr int driveRamDisk = 6;

// Message-box styles the callers pass, and the answers. The low four bits choose the buttons, the
// next four the icon, bits 8 and 9 the default button (0 the first, 1 the second, 2 the third).
constexpr unsigned int styleOk = 0;
constexpr unsigned int styleOkCancel = 1;
constexpr unsigned int styleYesNoCancel = 3;
constexpr unsigned int styleYesNo = 4;
constexpr unsigned int styleRetryCancel = 5;
// Beyond the system's own button sets: Yes and Cancel.
constexpr unsigned int styleYesCancel = 7;
constexpr unsigned int styleIconCritical = 16;
constexpr unsigned int styleIconQuestion = 32;
constexpr unsigned int styleIconWarning = 48;
constexpr unsigned int styleIconInformation = 64;
constexpr unsigned int styleWarningOk = 48;
constexpr unsigned int styleDefaultButton2 = 0x100;
constexpr unsigned int styleDefaultButton3 = 0x200;
// No button is the default: Enter answers nothing (questions whose Yes destroys something).
constexpr unsigned int styleNoDefaultButton = 0x8000;
constexpr int answerOk = 1;
constexpr int answerCancel = 2;
constexpr int answerYes = 6;
constexpr int answerNo = 7;
constexpr int answerRetry = 4;

// Virtual-key codes the callers ask about.
constexpr int keyShift = 16;
constexpr int keyControl = 17;
constexpr int keyCapsLock = 20;

using PlatformFactory = CrossPlatformApiInterface* (*)();
// The factory that instance() uses on its first call; null restores createPlatformApi. Only a
// call before the first instance() has an effect (tests of the missing platform use it).
void setPlatformFactory(PlatformFactory factory);
// A new platform object for this system, owned by the caller.
CrossPlatformApiInterface* createPlatformApi();
// The process-wide platform object; raises PlatformNotSupportedError, on every call, when the
// factory gave none.
CrossPlatformApiInterface& instance();
// The same error by the name the libraries catch it under.
using PlatformNotSupportedError = ::PlatformNotSupportedError;

// Replaceable parts of the platform object. Each setter answers the handler it replaces; an
// empty handler restores the built-in behaviour.
//
// Message boxes: the handler gets text and caption (code page 1252) and the style, and answers
// one of the answer codes. Without a handler the box goes to the standard error stream and the
// answer is the box's refusing one (OK for an OK box, Cancel for Yes/No/Cancel), since the base
// library shows no windows; a GUI layer installs a handler with real dialogs.
// The owner is the window the caller named (null for none).
using MessageBoxHandler
    = std::function<int(const std::string& text, const std::string& caption, unsigned int style, QObject* owner)>;
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Starts of documents, folders, web addresses and programs, after the platform object has
// checked them. Without a handler a document, folder or address goes to the desktop's opener
// and a program is started directly with its argument list; never through a shell.
struct StartRequest
{
    // OpenFile: a local file or folder (openFile, openPath); OpenDocument: a web address or a
    // local document (openDocument); ShellExecute: a program with its arguments.
    enum Kind
    {
        OpenFile,
        OpenDocument,
        ShellExecute
    };
    Kind kind = OpenFile;
    QString target;
    QStringList arguments;
    QString workingDirectory;
};
using StartHandler = std::function<bool(const StartRequest& request)>;
StartHandler setStartHandler(StartHandler handler);

// Key states. Without a handler no key counts as held down; a GUI layer installs one that asks
// the window system.
using KeyStateHandler = std::function<bool(int virtualKey)>;
KeyStateHandler setKeyStateHandler(KeyStateHandler handler);

// The answer of a message box that nobody can answer: it counts as closed without confirming
// (Cancel where the box has it, No for Yes/No, else OK).
int unansweredMessageBoxAnswer(unsigned int style);

// What a style asks for, for the handlers that show or answer boxes: the buttons as their answer
// codes in the order shown, the icon (0 none, else styleIconCritical ... styleIconInformation) and
// the answer of the default button (0 when no button is the default).
QList<int> messageBoxButtons(unsigned int style);
unsigned int messageBoxIcon(unsigned int style);
int messageBoxDefaultAnswer(unsigned int style);

// The handlers in place now (empty while the built-in behaviour applies).
MessageBoxHandler currentMessageBoxHandler();
StartHandler currentStartHandler();
KeyStateHandler currentKeyStateHandler();

std::string platformName();
uint32_t fileSize(const char* path);
int localTime(std::tm* result, int64_t time);
uint32_t rotateLeft(uint32_t value, unsigned int count);
bool deleteFile(const std::string& path);
bool removeDirectory(const std::string& path);
void debugOutput(const char* text);
std::string storedText();
std::string getProfileString(const char* section, const char* key, const char* defaultValue, const char* file);
int writeProfileString(const char* section, const char* key, const char* value, const char* file);
std::vector<std::string> profileSectionNames(const char* file);
std::vector<std::string> profileSection(const char* section, const char* file);
std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern);
int mulDiv(int number, int numerator, int denominator);
bool isAppStoreEdition();
bool reservedFalse();
std::string reservedText();
int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments);
int vsprintf(char* buffer, size_t size, const char* format, va_list arguments);
int sprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* strncat(char* destination, const char* source, size_t size);
char* strcnpy(char* destination, const char* source, size_t size);
std::FILE* fopen(const char* path, const char* mode);
std::string toNativePath(const std::string& path);
// The same conversion under the name that the libraries' code uses.
inline std::string toNativeFileName(const std::string& fileName)
{
    return toNativePath(fileName);
}
std::string fromNativePath(const std::string& path);
bool waitForProcessExit(int64_t processId);
bool isKeyDown(int virtualKey);
std::string applicationDirectory();
std::string moduleFileName();
std::string systemDirectory(int type);
std::string systemDirectoryName(int type);
bool openFile(const char* path);
bool openPath(const char* path);
bool openDocument(const char* pathOrAddress);
bool shellExecuteWithArgs(const char* file, const char* parameters, const char* directory);
int64_t msSinceStart();
// The owner (a window; null for none) is the window the box is shown on.
int messageBox(const char* text, const char* caption, unsigned int style, QObject* owner = nullptr);
void sleepMs(unsigned int milliseconds);
int daylight();
long timezone();
bool isDebuggerPresent();
std::string createUuidString();
int driveType(const char* path);
int64_t fileModificationTime(const char* path);
bool isICloudDrivePath(const char* path);
bool reservedTrue();
bool isPathAccessible(const char* path);

// Number formatting into the caller's buffer; each answers the buffer.
char* formatInt(int32_t value, char* buffer, size_t size);
char* formatHex(uint32_t value, char* buffer, size_t size);
char* formatHex64(uint64_t value, char* buffer, size_t size);

// Shows "Expression: <expression>\n<file>(<line>)\n" titled "Assertion!" once per distinct
// message and answers the box's answer; a message already shown answers 1 without a box.
int assertionFailed(const char* expression, const char* file, int line);

bool isValidUtf8(const std::string& text);
std::string cp1252ToUtf8(const std::string& text);
std::string utf8ToCp1252(const std::string& text);
// A character that utf8ToCp1252 drops because code page 1252 does not have it: its code point and
// the place in the result before which it stood.
struct DroppedCharacter
{
    size_t position = 0;
    char32_t code = 0;
};
// The same conversion, telling which characters it dropped (appended to the list, in order).
std::string utf8ToCp1252(const std::string& text, std::vector<DroppedCharacter>& dropped);

std::string getEnvironmentVariable(const std::string& name);

// Dynamic libraries. loadLibrary raises std::runtime_error when nothing exists at the path and
// answers null for a relative path or a library that does not load; the library search path of
// the process is never changed.
using ModuleHandle = void*;
ModuleHandle loadLibrary(const wchar_t* path);
void* getProcAddress(ModuleHandle module, const char* name);
bool freeLibrary(ModuleHandle module);

// Loads the time-zone data once; answers true.
bool primeLocalTime();

} // namespace CrossPlatformApi
