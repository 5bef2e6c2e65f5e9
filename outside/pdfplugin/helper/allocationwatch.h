#pragma once

// Whether the page helper was refused memory while it answered a question. The PDF engine does not
// tell it: where an allocation is refused (beyond the helper's RLIMIT_DATA), it leaves the picture it
// was decoding out and draws the rest of the page, or gives up on what it was drawing. So the helper
// watches its allocations itself, in either build the same way as far as the engine can tell:
// - in the plain build the allocation functions the engine and its libraries call (malloc and its
//   kin, the C++ allocations through them, mmap) are this program's own, which hand on to the C
//   library's and count each one refused; a process that ends on a fault or an abort after a refused
//   allocation (an engine that gives up on it) ends with allocationRefused;
// - in the sanitizer build the sanitizer's allocator, which the helper cannot stand in for, ends the
//   process at the first refused allocation; it then ends with allocationRefused instead of the
//   sanitizer's own exit code, where it reported nothing but the refusal.
// Either way the question's answer is "refused", never "drawn".
namespace AllocationWatch {

// Sets the watch up; before the first question.
void install();
// Around answering a question: what the helper was refused meanwhile.
void beginQuestion();
void endQuestion();
// Whether an allocation was refused since beginQuestion().
bool refused();

} // namespace AllocationWatch
