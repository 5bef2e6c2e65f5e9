#pragma once

// Whether the page helper was refused memory while it answered a question. The PDF engine does not
// tell it: where an allocation is refused (beyond the helper's RLIMIT_DATA), it leaves the picture it
// was decoding out and draws the rest of the page, or gives up on what it was drawing. So the helper
// watches its allocations itself, in either build the same way as far as the engine can tell:
// - the engine's own allocator maps and commits its memory (mmap, mprotect) and ends the process
//   (a trap) where it is refused: in both builds those functions are this program's own, which hand
//   on to the system and count each refusal, and a process that ends on a fault or an abort after a
//   refused allocation ends with allocationRefused;
// - in the plain build so are malloc and its kin (and the C++ allocations through them), which the
//   engine's decoders, Qt and the rest call;
// - in the sanitizer build the sanitizer's allocator, which the helper cannot stand in for, ends the
//   process at the first refused allocation (asked to return null instead, it would not tell it);
//   the process then ends with allocationRefused instead of the sanitizer's own exit code, where it
//   reported nothing but the refusal.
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
