// Ends while a thread holds a block of a loaded module's thread-local data that starts 16 bytes into
// a page. The sanitizer runtime of GCC 12 takes such a block for one of an old C library that keeps
// its address and length in the 16 bytes before it, reads the heap's own chunk header there as that
// range, and its leak check at exit then scans the garbage range and dies ("Tracer caught signal 11
// ... LeakSanitizer has encountered a fatal error") after every test function has passed. The test
// environment switches that guess off (intercept_tls_get_addr=0); this program fails without it.
// usage: tlsatexit <module>
#include <dlfcn.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

using SlotAddress = void* (*)();

std::mutex mutex;
std::condition_variable changed;
bool placed = false;
bool finished = false;

void touchSlot(SlotAddress slotAddress)
{
    const auto address = reinterpret_cast<std::uintptr_t>(slotAddress());
    std::unique_lock lock(mutex);
    if (address % 4096 != 16) {
        finished = true;
        changed.notify_all();
        return;
    }
    placed = true;
    changed.notify_all();
    lock.unlock();
    // Stays alive, holding the block, until the process ends (not on the condition variable, whose
    // destruction at exit would wait for it).
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tlsatexit <module>\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW);
    const auto slotAddress = module ? reinterpret_cast<SlotAddress>(dlsym(module, "threadSlotAddress")) : nullptr;
    if (!slotAddress) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    for (int attempt = 0; attempt < 10000; ++attempt) {
        finished = false;
        std::thread thread(touchSlot, slotAddress);
        std::unique_lock lock(mutex);
        changed.wait(lock, [] { return placed || finished; });
        const bool held = placed;
        lock.unlock();
        if (!held) {
            thread.join();
        } else {
            thread.detach();
            std::printf("thread %d holds a thread-local block 16 bytes into a page at exit\n", attempt);
            return 0;
        }
    }
    std::fprintf(stderr, "no thread-local block landed 16 bytes into a page in 10000 threads\n");
    return 1;
}
