// A scripted inter-process library: answers what the test sets in its state and records the
// calls. Built twice: complete, and without two of its entry points (FAKE_SIGNALPOST_PARTIAL).
#include "fakesignalpost.h"

// C linkage keeps the plain function names, by which the entry points are resolved at run time;
// default visibility exports them even in a build that hides its symbols.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Only its address matters: a handle that is not null and that a test can compare.
int managerToken = 0;

// Makes a null argument visible in the records and distinct from an empty text; building a
// std::string from null would be undefined.
std::string describe(const char* text)
{
    return text ? std::string(text) : std::string("(null)");
}

} // namespace

FAKE_EXPORT FakeSignalpostState* fakeSignalpostState()
{
    // Made at the first call and kept while the library is loaded, so the entry points and the
    // test work on the same object.
    static FakeSignalpostState state;
    return &state;
}

FAKE_EXPORT std::uint64_t IpcGetApplicationMainWnd(const char* first, const char* second, const char* third)
{
    // One record for all three texts, such as "KelmoEdit2.exe|(null)|(null)" for a lookup by the
    // first alone.
    fakeSignalpostState()->lookupTexts = describe(first) + "|" + describe(second) + "|" + describe(third);
    return fakeSignalpostState()->foundWindow;
}

FAKE_EXPORT std::uint64_t IpcGetApplicationMainWndByThreadID(unsigned long)
{
    return fakeSignalpostState()->foundWindow;
}

FAKE_EXPORT std::uint64_t IpcFindDesktopWindow(const char* first, const char* second)
{
    fakeSignalpostState()->lookupTexts = describe(first) + "|" + describe(second);
    return fakeSignalpostState()->foundWindow;
}

#ifndef FAKE_SIGNALPOST_PARTIAL
// Left out of the partial build, as getSenderWnd is, so that resolving it fails there.
FAKE_EXPORT std::uint64_t IpcFindChildWindow()
{
    return 0;
}
#endif

FAKE_EXPORT std::uint64_t IpcFindDesktopWindowContainingChildWindow()
{
    return 0;
}

FAKE_EXPORT void IpcBringToTop(std::uint64_t) { }

FAKE_EXPORT bool IpcFireStringMessage(std::uint64_t window, const char* name, const char* content, long& result)
{
    FakeSignalpostState* state = fakeSignalpostState();
    state->firedWindow = window;
    state->firedName = describe(name);
    state->firedContent = describe(content);
    // On failure the caller's variable keeps its value, which lets a test see that nothing was
    // written.
    if (state->fireSucceeds)
        result = state->fireAnswer;
    return state->fireSucceeds;
}

FAKE_EXPORT int IpcQuerySupportedMessages()
{
    return 0;
}

FAKE_EXPORT int IpcGetBuildNum()
{
    return 7;
}

FAKE_EXPORT int IpcGetInterfaceID()
{
    return fakeSignalpostState()->interfaceId;
}

FAKE_EXPORT bool IpcPing()
{
    return true;
}

FAKE_EXPORT void* createWinApplicationIpcManager()
{
    ++fakeSignalpostState()->createCount;
    return &managerToken;
}

FAKE_EXPORT void deleteWinApplicationIpcManager(void* manager)
{
    // Only counted and recorded: the handle points to a static variable, so there is nothing to
    // free, and a second deletion shows up as a count of 2.
    ++fakeSignalpostState()->deleteCount;
    fakeSignalpostState()->deletedManager = manager;
}

FAKE_EXPORT int winEventFilter(void*, void*, long long* result)
{
    FakeSignalpostState* state = fakeSignalpostState();
    ++state->filterCalls;
    // Independent of the answer, so a test can combine a written result with a message that is not
    // handled.
    if (state->filterWritesResult && result)
        *result = state->filterResult;
    return state->filterAnswer;
}

FAKE_EXPORT const char* getMsgName(void*)
{
    // The pointer refers to the state's own string and holds only until a test sets another name.
    return fakeSignalpostState()->messageName.c_str();
}

FAKE_EXPORT const char* getMsgContent(void*)
{
    return fakeSignalpostState()->messageContent.c_str();
}

#ifndef FAKE_SIGNALPOST_PARTIAL
FAKE_EXPORT void* getSenderWnd(void*)
{
    // The number is merely carried in a pointer; it is no address and must not be dereferenced.
    return reinterpret_cast<void*>(fakeSignalpostState()->senderWindow);
}
#endif

FAKE_EXPORT void addKnownMessages(void* manager, const char* first, const char* second)
{
    FakeSignalpostState* state = fakeSignalpostState();
    state->knownManager = manager;
    state->knownFirst = describe(first);
    state->knownSecond = describe(second);
}

// The manager handle that createWinApplicationIpcManager gives out.
FAKE_EXPORT void* fakeSignalpostManager()
{
    return &managerToken;
}
