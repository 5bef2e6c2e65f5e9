#pragma once

#include <QtGlobal>

#define SIGNALPOST_EXPORT extern "C" __attribute__((visibility("default")))

// The inter-process library: processes of one user find each other's windows and pass named
// string messages between them. A window is a 64-bit id; every process that creates a manager
// gets one, with a local socket in the shared folder (see SignalpostDirectory) and a registration
// that names its program, its application name and its display name. Texts are 8-bit; names given
// for a lookup are compared as Latin-1 without regard to case.

// The newest window whose program file name (a path and ".exe" are ignored on both sides), whose
// application name and whose display name match; a null or empty text matches anything, and
// three of them find nothing. 0 when no window matches.
SIGNALPOST_EXPORT quint64 IpcGetApplicationMainWnd(const char* program, const char* application, const char* display);
// The window whose process serves it on the thread with that id (the main thread's id is the
// process id).
SIGNALPOST_EXPORT quint64 IpcGetApplicationMainWndByThreadID(unsigned long threadId);
// The newest window with that application name and display name (the class and title of a
// desktop window); a null or empty text matches anything, two of them find nothing.
SIGNALPOST_EXPORT quint64 IpcFindDesktopWindow(const char* application, const char* display);
// Windows here have no child windows: both answer 0.
SIGNALPOST_EXPORT quint64 IpcFindChildWindow(quint64 parent, const char* application, const char* display);
SIGNALPOST_EXPORT quint64 IpcFindDesktopWindowContainingChildWindow(
    const char* application, const char* display, const char* childApplication, const char* childDisplay);
// Asks the window's process to raise its visible top-level windows.
SIGNALPOST_EXPORT void IpcBringToTop(quint64 window);
// Sends the message and waits for the receiver's answer, which lands in result. False when the
// message was not delivered: the window does not exist, or its process did not take the message
// within 5 seconds (then it never handles it, also when it reads it later), or it ended before it
// answered; result is then untouched. Once the message is taken, the
// sender waits however long the receiver's handler runs, and meanwhile serves the messages sent
// to its own windows (a receiver may send back from inside its handler). A message that no filter
// of the receiver takes is answered with 0.
SIGNALPOST_EXPORT bool IpcFireStringMessage(quint64 window, const char* name, const char* content, long& result);
// The message names that the window's process declared (addKnownMessages), separated by line
// ends and written with a closing zero byte into the buffer when they fit. Answers the length
// without the zero byte, or -1 for an unknown window.
SIGNALPOST_EXPORT int IpcQuerySupportedMessages(quint64 window, char* buffer, int bufferSize);
SIGNALPOST_EXPORT int IpcGetBuildNum();
// The version of this interface: 1.
SIGNALPOST_EXPORT int IpcGetInterfaceID();
// True when the window's process answers.
SIGNALPOST_EXPORT bool IpcPing(quint64 window);

// The receiving end of the calling process; created on the application's thread when an
// application object exists (without one, the process can only send).
SIGNALPOST_EXPORT void* createWinApplicationIpcManager();
// Handles that are null, unknown or already deleted are ignored.
SIGNALPOST_EXPORT void deleteWinApplicationIpcManager(void* manager);
// To be called by a native event filter of the application with every native message: answers
// 2 when the message is a string message of this manager that is being delivered (then name,
// content and sender are available below and the filter writes the answer through result), and
// 0 for everything else.
SIGNALPOST_EXPORT int winEventFilter(void* manager, void* message, long long* result);
// The message being delivered; null outside a delivery.
SIGNALPOST_EXPORT const char* getMsgName(void* manager);
SIGNALPOST_EXPORT const char* getMsgContent(void* manager);
SIGNALPOST_EXPORT void* getSenderWnd(void* manager);
// Declares up to two message names that the process understands; null or empty texts are skipped.
SIGNALPOST_EXPORT void addKnownMessages(void* manager, const char* first, const char* second);
