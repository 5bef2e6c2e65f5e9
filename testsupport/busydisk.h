#pragma once

#include <atomic>

#include <dlfcn.h>
#include <unistd.h>

// A disk busy with the work of other programs, as a loaded machine's is, played inside the test
// program: while a BusyDisk lives, every sync that puts a file on the disk (fsync, fdatasync), on any
// thread of the process, takes the given time longer before the system's own sync runs. The program
// takes these two functions from this header instead of the C library's, so it is included by one
// source file of a test program only.
class BusyDisk
{
public:
    explicit BusyDisk(int extraMilliseconds) { delay() = extraMilliseconds; }
    ~BusyDisk() { delay() = 0; }
    BusyDisk(const BusyDisk&) = delete;
    BusyDisk& operator=(const BusyDisk&) = delete;

    // The time each sync takes longer now, 0 while no BusyDisk lives.
    static std::atomic<int>& delay()
    {
        static std::atomic<int> milliseconds { 0 };
        return milliseconds;
    }

    // Waits the busy disk's time, if any.
    static void wait()
    {
        if (const int milliseconds = delay().load())
            ::usleep(useconds_t(milliseconds) * 1000);
    }
};

extern "C" int fsync(int descriptor)
{
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
    BusyDisk::wait();
    return next ? next(descriptor) : -1;
}

extern "C" int fdatasync(int descriptor)
{
    static const auto next = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fdatasync"));
    BusyDisk::wait();
    return next ? next(descriptor) : -1;
}
