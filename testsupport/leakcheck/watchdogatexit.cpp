// QtTest's watchdog thread frees its thread's data itself as it ends, after the test runner has
// already joined it and returned. On a busy machine the process can reach the sanitizer's leak check
// at exit before that thread has ended; the check then reports the data (152 bytes allocated in
// QThread's constructor from QTest::qRun) as lost, after every test function has passed: seen in 4
// of 400 runs of one small test with 32 beside it on 8 cores. The threads of Qt's global thread pool
// ("Thread (pooled)", which image conversions and scaling use) end the same way: the application's
// destructor joins them and returns before their data is freed (seen once in a cold CI run, the same
// 152 bytes). Every test program therefore waits at exit, before the leak check (which the sanitizer
// registered first and so runs last), until no thread of those names is left. Plain POSIX: Qt may
// already be taken down here.
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The threads that Qt has joined and that may still be freeing their own data.
bool endingQtThreadRunning()
{
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool found = false;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        const std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
        if (FILE* comm = std::fopen(path.c_str(), "r")) {
            char name[32] = {};
            if (std::fgets(name, sizeof name, comm))
                found
                    = std::strncmp(name, "QtTest Watchdog", 15) == 0 || std::strncmp(name, "Thread (pooled)", 15) == 0;
            std::fclose(comm);
        }
        if (found)
            break;
    }
    closedir(tasks);
    return found;
}

struct WaitForEndingThreadsAtExit
{
    ~WaitForEndingThreadsAtExit()
    {
        // They have been told to end and are joined: what is left is their threads' own teardown.
        // Bounded, so that a thread that never ends cannot keep the process.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (endingQtThreadRunning() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
} waitForEndingThreadsAtExit;

} // namespace
