#pragma once

// The interrupted thread's stack, taken inside a signal handler: innermost
// first, starting at the interrupted instruction (the handler's own frames
// are dropped). Async-signal-safe once backtrace() has been called outside a
// handler. Returns the number of frames written, at most max (max <= 64).
namespace VRO::crash {

int captureSignalStack(void *ucontext, void **frames, int max);
// Loads the unwinder outside any handler (its first use may allocate).
void prepareSignalStack();

} // namespace VRO::crash
