/*
 * Puts one process-wide platform object behind free functions, so callers reach system services
 * without holding or creating anything. The first call that needs the object makes instance()
 * build it from the factory set until then, or from createPlatformApi, and later calls reuse it.
 * Message-box, start and key-state handlers live apart from that object in a store guarded by a
 * mutex, and can be swapped at any time. The rest works without the platform object: reading
 * message-box styles, converting between UTF-8 and code page 1252, and loading dynamic libraries.
 */
#include "crossplatformapi.h"

#include "cp1252codec.h"
#include "crossplatformapilinux.h"
#include "stringfunctions.h"

#include <QString>

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

// The text is a literal, so answering it cannot throw and the pointer outlives the exception
// object.
const char* PlatformNotSupportedError::what() const noexcept
{
    return "CrossPlatformApi: Platform not supported.";
}

namespace CrossPlatformApi {

namespace {

// A function-local static exists from its first use, so a factory can be set even while other
// static objects are still being built. No lock covers it: set it before other threads reach
// instance().
PlatformFactory& factorySlot()
{
    static PlatformFactory factory = nullptr;
    return factory;
}

// One mutex covers all three handlers; go through exchange and current rather than touching the
// fields directly.
struct Handlers
{
    std::mutex mutex;
    MessageBoxHandler messageBox;
    StartHandler start;
    KeyStateHandler keyState;
};

Handlers& handlers()
{
    static Handlers instance;
    return instance;
}

// The member pointer picks which handler to swap, so one function serves all three setters. After
// the swap the parameter holds the old handler, which is handed to the caller and not destroyed
// while the mutex is held.
template<typename Handler> Handler exchange(Handler Handlers::*slot, Handler handler)
{
    Handlers& all = handlers();
    const std::lock_guard lock(all.mutex);
    std::swap(all.*slot, handler);
    return handler;
}

// Answers a copy made under the lock. The caller then runs it with the mutex free, so a handler
// may itself set or query handlers without deadlocking, and a handler replaced meanwhile stays
// alive until the call ends.
template<typename Handler> Handler current(Handler Handlers::*slot)
{
    Handlers& all = handlers();
    const std::lock_guard lock(all.mutex);
    return all.*slot;
}

// The character of a byte of code page 1252, 0 for the five bytes the code page leaves undefined
// (which the code page table keeps as C1 controls).
char16_t definedCp1252Character(unsigned char byte)
{
    // Byte 0x80 is the euro sign U+20AC and passes; byte 0x81 maps to U+0081, lies in the C1 range
    // and becomes 0.
    const char16_t character = Cp1252Codec::toUnicode(byte);
    return character >= 0x80 && character < 0xA0 ? 0 : character;
}

// Writes one to three bytes, which covers every value a char16_t table can give; a character above
// U+FFFF would need a fourth branch. U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
void appendUtf8(std::string& text, char32_t character)
{
    if (character < 0x80) {
        text += char(character);
    } else if (character < 0x800) {
        text += char(0xC0 | (character >> 6));
        text += char(0x80 | (character & 0x3F));
    } else {
        text += char(0xE0 | (character >> 12));
        text += char(0x80 | ((character >> 6) & 0x3F));
        text += char(0x80 | (character & 0x3F));
    }
}

} // namespace

void setPlatformFactory(PlatformFactory factory)
{
    factorySlot() = factory;
}

// The signature matches PlatformFactory. The raw pointer passes ownership, which instance() takes
// over with its unique_ptr.
CrossPlatformApiInterface* createPlatformApi()
{
    return new CrossPlatformApiLinux;
}

CrossPlatformApiInterface& instance()
{
    // Initialisation of a local static runs once even when several threads arrive together. A null
    // result from the factory is kept as well, so the factory is not asked again and the check
    // below throws on each call.
    static const std::unique_ptr<CrossPlatformApiInterface> object(
        factorySlot() ? factorySlot()() : createPlatformApi());
    if (!object)
        throw PlatformNotSupportedError();
    return *object;
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return exchange(&Handlers::messageBox, std::move(handler));
}

StartHandler setStartHandler(StartHandler handler)
{
    return exchange(&Handlers::start, std::move(handler));
}

KeyStateHandler setKeyStateHandler(KeyStateHandler handler)
{
    return exchange(&Handlers::keyState, std::move(handler));
}

// Only the low four bits matter: 0x34, Yes/No with the warning icon, gives No. The answer must be
// one of the buttons messageBoxButtons lists for the same style, so a new button set needs a case
// in both; unknown sets count as a plain OK box in both.
int unansweredMessageBoxAnswer(unsigned int style)
{
    switch (style & 0x0F) {
    case 1: // OK, Cancel
    case 3: // Yes, No, Cancel
    case 5: // Retry, Cancel
    case 7: // Yes, Cancel
        return answerCancel;
    case 4: // Yes, No
        return answerNo;
    default:
        return answerOk;
    }
}

// The order is part of the contract, because messageBoxDefaultAnswer uses the default-button bits
// as an index into this list.
QList<int> messageBoxButtons(unsigned int style)
{
    switch (style & 0x0F) {
    case styleOkCancel:
        return { answerOk, answerCancel };
    case styleYesNoCancel:
        return { answerYes, answerNo, answerCancel };
    case styleYesNo:
        return { answerYes, answerNo };
    case styleRetryCancel:
        return { answerRetry, answerCancel };
    case styleYesCancel:
        return { answerYes, answerCancel };
    default:
        return { answerOk };
    }
}

unsigned int messageBoxIcon(unsigned int style)
{
    // Style 0x24 gives 0x20, the question icon. Values above styleIconInformation, such as 0x50,
    // count as no icon.
    const unsigned int icon = style & 0xF0;
    return icon <= styleIconInformation ? icon : 0;
}

int messageBoxDefaultAnswer(unsigned int style)
{
    // This flag wins over the default-button bits, and 0 is none of the answer codes.
    if (style & styleNoDefaultButton)
        return 0;
    const QList<int> buttons = messageBoxButtons(style);
    // Style 0x104 is Yes/No with the second button: position 1, so No. A position past the last
    // button, such as 2 in a two-button box, falls back to the first.
    const qsizetype position = qsizetype((style >> 8) & 0x3);
    return position < buttons.size() ? buttons.at(position) : buttons.first();
}

MessageBoxHandler currentMessageBoxHandler()
{
    return current(&Handlers::messageBox);
}

StartHandler currentStartHandler()
{
    return current(&Handlers::start);
}

KeyStateHandler currentKeyStateHandler()
{
    return current(&Handlers::keyState);
}

// From here to isPathAccessible the functions add no checks of their own: what null pointers,
// sizes or ranges do is decided by the platform object's method. Any of them may be the call that
// creates the object, and so may raise PlatformNotSupportedError.
std::string platformName()
{
    return instance().platformName();
}

uint32_t fileSize(const char* path)
{
    return instance().fileSize(path);
}

int localTime(std::tm* result, int64_t time)
{
    return instance().localTime(result, time);
}

uint32_t rotateLeft(uint32_t value, unsigned int count)
{
    return instance().rotateLeft(value, count);
}

bool deleteFile(const std::string& path)
{
    return instance().deleteFile(path);
}

bool removeDirectory(const std::string& path)
{
    return instance().removeDirectory(path);
}

void debugOutput(const char* text)
{
    instance().debugOutput(text);
}

std::string storedText()
{
    return instance().storedText();
}

std::string getProfileString(const char* section, const char* key, const char* defaultValue, const char* file)
{
    return instance().getProfileString(section, key, defaultValue, file);
}

int writeProfileString(const char* section, const char* key, const char* value, const char* file)
{
    return instance().writeProfileString(section, key, value, file);
}

std::vector<std::string> profileSectionNames(const char* file)
{
    return instance().profileSectionNames(file);
}

std::vector<std::string> profileSection(const char* section, const char* file)
{
    return instance().profileSection(section, file);
}

std::vector<std::string> listFiles(const std::string& directory, const std::string& pattern)
{
    return instance().listFiles(directory, pattern);
}

int mulDiv(int number, int numerator, int denominator)
{
    return instance().mulDiv(number, numerator, denominator);
}

bool isAppStoreEdition()
{
    return instance().isAppStoreEdition();
}

bool reservedFalse()
{
    return instance().reservedFalse();
}

std::string reservedText()
{
    return instance().reservedText();
}

int vsnprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    return instance().vsnprintf(buffer, size, format, arguments);
}

int vsprintf(char* buffer, size_t size, const char* format, va_list arguments)
{
    return instance().vsprintf(buffer, size, format, arguments);
}

// The platform object has no variadic operation, so the arguments are packed into a va_list and go
// through its vsprintf, which also sets the rule for text that does not fit.
int sprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = instance().vsprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

char* strncat(char* destination, const char* source, size_t size)
{
    return instance().strncat(destination, source, size);
}

char* strcnpy(char* destination, const char* source, size_t size)
{
    return instance().strcnpy(destination, source, size);
}

std::FILE* fopen(const char* path, const char* mode)
{
    return instance().fopen(path, mode);
}

std::string toNativePath(const std::string& path)
{
    return instance().toNativePath(path);
}

std::string fromNativePath(const std::string& path)
{
    return instance().fromNativePath(path);
}

bool waitForProcessExit(int64_t processId)
{
    return instance().waitForProcessExit(processId);
}

bool isKeyDown(int virtualKey)
{
    return instance().isKeyDown(virtualKey);
}

std::string applicationDirectory()
{
    return instance().applicationDirectory();
}

std::string moduleFileName()
{
    return instance().moduleFileName();
}

std::string systemDirectory(int type)
{
    return instance().systemDirectory(type);
}

std::string systemDirectoryName(int type)
{
    return instance().systemDirectoryName(type);
}

bool openFile(const char* path)
{
    return instance().openFile(path);
}

bool openPath(const char* path)
{
    return instance().openPath(path);
}

bool openDocument(const char* pathOrAddress)
{
    return instance().openDocument(pathOrAddress);
}

bool shellExecuteWithArgs(const char* file, const char* parameters, const char* directory)
{
    return instance().shellExecuteWithArgs(file, parameters, directory);
}

int64_t msSinceStart()
{
    return instance().msSinceStart();
}

int messageBox(const char* text, const char* caption, unsigned int style, QObject* owner)
{
    return instance().messageBox(text, caption, style, owner);
}

void sleepMs(unsigned int milliseconds)
{
    instance().sleepMs(milliseconds);
}

int daylight()
{
    return instance().daylight();
}

long timezone()
{
    return instance().timezone();
}

bool isDebuggerPresent()
{
    return instance().isDebuggerPresent();
}

std::string createUuidString()
{
    return instance().createUuidString();
}

int driveType(const char* path)
{
    return instance().driveType(path);
}

int64_t fileModificationTime(const char* path)
{
    return instance().fileModificationTime(path);
}

bool isICloudDrivePath(const char* path)
{
    return instance().isICloudDrivePath(path);
}

bool reservedTrue()
{
    return instance().reservedTrue();
}

bool isPathAccessible(const char* path)
{
    return instance().isPathAccessible(path);
}

// The result of sprintf is not passed on. With the rule of CrossPlatformApiBase, -12 needs a size
// of 4, and a smaller buffer comes back holding an empty text.
char* formatInt(int32_t value, char* buffer, size_t size)
{
    CrossPlatformApi::sprintf(buffer, size, "%d", value);
    return buffer;
}

char* formatHex(uint32_t value, char* buffer, size_t size)
{
    CrossPlatformApi::sprintf(buffer, size, "%x", value);
    return buffer;
}

char* formatHex64(uint64_t value, char* buffer, size_t size)
{
    // The cast makes the argument match %llx, since uint64_t is unsigned long on some platforms.
    CrossPlatformApi::sprintf(buffer, size, "%llx", static_cast<unsigned long long>(value));
    return buffer;
}

int assertionFailed(const char* expression, const char* file, int line)
{
    static std::mutex mutex;
    static std::vector<std::string> shown;
    // Null pointers become empty texts here, because a std::string must not be built from null.
    // File and line are part of the message, so the same expression failing elsewhere is shown
    // again.
    const std::string message = std::string("Expression: ") + (expression ? expression : "") + "\n" + (file ? file : "")
        + "(" + std::to_string(line) + ")" + "\n";
    {
        const std::lock_guard lock(mutex);
        // The message is recorded before its box appears, and the lock ends with this block. An
        // assertion failing while the box is open can therefore enter this function without
        // deadlock, and the same one does not open a second box.
        if (std::find(shown.begin(), shown.end(), message) != shown.end())
            return 1;
        shown.push_back(message);
    }
    return messageBox(message.c_str(), "Assertion!", styleWarningOk);
}

// Tracks how many continuation bytes the current character still needs. For E2 82 AC the count
// goes 2, 1, 0. A text that ends inside a character leaves it above 0 and is refused; an empty
// text is valid.
bool isValidUtf8(const std::string& text)
{
    int expected = 0;
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (expected > 0) {
            if ((byte & 0xC0) != 0x80)
                return false;
            --expected;
        } else if (byte < 0x80) {
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            expected = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            expected = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            expected = 3;
        } else {
            return false;
        }
    }
    return expected == 0;
}

std::string cp1252ToUtf8(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x80) {
            result += character;
            continue;
        }
        // Undefined bytes vanish from the result without a replacement character. A NUL byte is
        // copied like other ASCII, whereas the opposite conversion stops at it.
        const char32_t code = definedCp1252Character(byte);
        if (code != 0)
            appendUtf8(result, code);
    }
    return result;
}

namespace {

// Decodes one character at a time up to the first NUL. A byte that cannot start a character is
// skipped alone and not reported; a sequence cut off by the end of the text ends the conversion
// with what was gathered so far.
std::string convertUtf8ToCp1252(const std::string& text, std::vector<DroppedCharacter>* dropped)
{
    std::string result;
    size_t position = 0;
    while (position < text.size() && text[position] != '\0') {
        const auto lead = static_cast<unsigned char>(text[position]);
        if (lead < 0x80) {
            result += char(lead);
            ++position;
            continue;
        }
        size_t length = 0;
        char32_t code = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            ++position;
            continue;
        }
        for (size_t index = 1; index < length; ++index) {
            // The end of the text counts as its terminating NUL.
            if (position + index >= text.size() || text[position + index] == '\0')
                return result;
            code = (code << 6) | (static_cast<unsigned char>(text[position + index]) & 0x3F);
        }
        // The length test must come before the cast to char16_t: U+120AC would otherwise shrink to
        // 0x20AC and turn into a euro sign.
        position += length;
        // Below U+00A0 only overlong forms and C1 controls arrive here: no character of the code page.
        const int byte = length == 4 || code < 0xA0 ? -1 : Cp1252Codec::fromUnicode(char16_t(code));
        // The result's size at this moment is the position reported. For "a", U+4E2D, "b" the
        // result is "ab" and the entry is position 1, code 0x4E2D.
        if (byte >= 0)
            result += char(byte);
        else if (dropped)
            dropped->push_back({ result.size(), code });
    }
    return result;
}

} // namespace

std::string utf8ToCp1252(const std::string& text)
{
    return convertUtf8ToCp1252(text, nullptr);
}

std::string utf8ToCp1252(const std::string& text, std::vector<DroppedCharacter>& dropped)
{
    return convertUtf8ToCp1252(text, &dropped);
}

std::string getEnvironmentVariable(const std::string& name)
{
    // An unset variable and an empty one give the same answer. The value is copied because later
    // changes to the environment may invalidate the pointer.
    const char* value = std::getenv(name.c_str());
    return value ? std::string(value) : std::string();
}

// Existence is tested before the form of the path, so a missing relative path raises the error
// while an existing one answers null.
ModuleHandle loadLibrary(const wchar_t* path)
{
    if (!path)
        return nullptr;
    const QString text = QString::fromWCharArray(path);
    const std::filesystem::path nativePath(text.toStdString());
    if (!std::filesystem::exists(nativePath))
        throw std::runtime_error("Die dynamische Biblothek existiert nicht." + StringFunctions::toCp1252(text));
    // Only a library named by its full path is loaded, so no search path decides which file it is.
    if (!nativePath.is_absolute())
        return nullptr;
    // RTLD_NOW resolves the library's undefined symbols at once, so a missing function shows up
    // here as null and not in a later call. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded afterwards.
    return ::dlopen(nativePath.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* getProcAddress(ModuleHandle module, const char* name)
{
    // A null handle must not reach dlsym: glibc reads it as RTLD_DEFAULT and would search the
    // whole process.
    if (!module || !name)
        return nullptr;
    return ::dlsym(module, name);
}

bool freeLibrary(ModuleHandle module)
{
    if (!module)
        return false;
    // The system counts loads per library, so true means this load was given back, not that the
    // code has left memory.
    return ::dlclose(module) == 0;
}

bool primeLocalTime()
{
    // The converted time is thrown away. The call also creates the platform object if there is
    // none yet, after which setPlatformFactory has no effect.
    std::tm scratch {};
    localTime(&scratch, int64_t(std::time(nullptr)));
    return true;
}

} // namespace CrossPlatformApi
