#include "allocationwatch.h"

#include "pdfpagequestion.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<unsigned> refusals { 0 };
std::atomic<bool> answering { false };

void noteRefusal()
{
    refusals.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

#define FINORA_EXPORTED extern "C" __attribute__((visibility("default"), used))

// The engine's own allocator maps its memory and commits it (mprotect) itself, and ends the process
// where it is refused: in both builds these are this program's own, before the C library's (and the
// sanitizer's, which does not stand in for them).
FINORA_EXPORTED void* mmap(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
{
    const long result = syscall(SYS_mmap, address, length, protection, flags, file, offset);
    if (result == -1) {
        if (errno == ENOMEM)
            noteRefusal();
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(result);
}

FINORA_EXPORTED void* mmap64(void* address, std::size_t length, int protection, int flags, int file, off_t offset)
{
    return mmap(address, length, protection, flags, file, offset);
}

FINORA_EXPORTED int mprotect(void* address, std::size_t length, int protection)
{
    const long result = syscall(SYS_mprotect, address, length, protection);
    if (result == -1 && errno == ENOMEM)
        noteRefusal();
    return int(result);
}

#if defined(__SANITIZE_ADDRESS__)

extern "C" {
void __asan_set_error_report_callback(void (*callback)(const char*));
void __sanitizer_set_death_callback(void (*callback)());
}

namespace {

// What the sanitizer reported: a refused allocation, or anything else (a fault it found ends the
// process with its own exit code, as always).
std::atomic<bool> refusalReport { false };
std::atomic<bool> otherReport { false };

bool isRefusal(const char* report)
{
    for (const char* refusal :
        { "out of memory", "allocation-size-too-big", "calloc-overflow", "pvalloc-overflow", "failed to allocate" }) {
        if (std::strstr(report, refusal))
            return true;
    }
    return false;
}

void onReport(const char* report)
{
    if (report && isRefusal(report))
        refusalReport.store(true);
    else
        otherReport.store(true);
}

// Whether the data segment is within a few MiB of its limit: the sanitizer's allocator ends the process
// without a report it passes on where the system refuses it a mapping for small allocations. Read
// without allocating: the process is ending.
bool nearDataLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_DATA, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[8192];
    const ssize_t length = read(file, text, sizeof(text) - 1);
    close(file);
    if (length <= 0)
        return false;
    text[length] = '\0';
    const char* data = std::strstr(text, "VmData:");
    if (!data)
        return false;
    const unsigned long long kilobytes = std::strtoull(data + 7, nullptr, 10);
    return kilobytes * 1024 + 16ULL * 1024 * 1024 >= limit.rlim_cur;
}

// The sanitizer ends the process: after a refused allocation while a question is answered, the helper
// ends as refused.
void onDeath()
{
    if (answering.load() && (refusalReport.load() || (!otherReport.load() && nearDataLimit())))
        _exit(PdfPageQuestion::allocationRefused);
}

// The sanitizer tells its own faults; it leaves these alone.
constexpr int faultSignals[] = { SIGILL, SIGTRAP, SIGABRT };

void installWatch()
{
    __asan_set_error_report_callback(onReport);
    __sanitizer_set_death_callback(onDeath);
}

} // namespace

#else

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
}

// This program's allocation functions: found before the C library's by every library the helper
// loads (the engine, its decoders, Qt, the C++ library's operator new).

FINORA_EXPORTED void* malloc(std::size_t size)
{
    void* const pointer = __libc_malloc(size);
    if (!pointer)
        noteRefusal();
    return pointer;
}

FINORA_EXPORTED void* calloc(std::size_t count, std::size_t size)
{
    void* const pointer = __libc_calloc(count, size);
    if (!pointer && count != 0 && size != 0)
        noteRefusal();
    return pointer;
}

FINORA_EXPORTED void* realloc(void* pointer, std::size_t size)
{
    void* const moved = __libc_realloc(pointer, size);
    if (!moved && size != 0)
        noteRefusal();
    return moved;
}

FINORA_EXPORTED void* reallocarray(void* pointer, std::size_t count, std::size_t size)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) {
        noteRefusal();
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(pointer, bytes);
}

FINORA_EXPORTED void* memalign(std::size_t alignment, std::size_t size)
{
    void* const pointer = __libc_memalign(alignment, size);
    if (!pointer && errno == ENOMEM)
        noteRefusal();
    return pointer;
}

FINORA_EXPORTED void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return memalign(alignment, size);
}

FINORA_EXPORTED int posix_memalign(void** result, std::size_t alignment, std::size_t size)
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    const int saved = errno;
    void* const pointer = __libc_memalign(alignment, size);
    errno = saved;
    if (!pointer) {
        noteRefusal();
        return ENOMEM;
    }
    *result = pointer;
    return 0;
}

FINORA_EXPORTED void* valloc(std::size_t size)
{
    void* const pointer = __libc_valloc(size);
    if (!pointer)
        noteRefusal();
    return pointer;
}

FINORA_EXPORTED void* pvalloc(std::size_t size)
{
    void* const pointer = __libc_pvalloc(size);
    if (!pointer)
        noteRefusal();
    return pointer;
}

namespace {

// A fault of the engine's own, or the C library's abort.
constexpr int faultSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGTRAP, SIGABRT, SIGFPE };

void installWatch() { }

} // namespace

#endif

namespace {

// An engine that gives up on a refused allocation may end on a fault or an abort: the helper then ends
// as refused. Any other fault ends it as it would.
void onFault(int signal)
{
    if (answering.load(std::memory_order_relaxed) && refusals.load(std::memory_order_relaxed) > 0)
        _exit(PdfPageQuestion::allocationRefused);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

} // namespace

void AllocationWatch::install()
{
    installWatch();
    struct sigaction action
    { };
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signal : faultSignals)
        sigaction(signal, &action, nullptr);
}

void AllocationWatch::beginQuestion()
{
    refusals.store(0);
    answering.store(true);
}

void AllocationWatch::endQuestion()
{
    answering.store(false);
}

bool AllocationWatch::refused()
{
    return refusals.load() > 0;
}
