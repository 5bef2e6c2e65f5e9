#pragma once

#include <QtGlobal>

#include <sys/resource.h>

#include <csignal>

// A full disk for this process while the object lives: no file may grow past the given size, and a
// write beyond it fails (EFBIG; the signal the kernel would send for it is ignored meanwhile).
// Nothing has to be mounted, and root is held to it as well. The previous limit and signal handling
// come back at the end.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool isActive() const { return m_active; }

private:
    rlimit m_previous {};
    struct sigaction m_previousAction
    { };
    bool m_active = false;
};
