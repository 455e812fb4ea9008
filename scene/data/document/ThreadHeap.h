#pragma once

// glibc grows a thread's heap by what each allocation lacks, making every
// step writable with mprotect under the process-wide mmap lock: many pool
// threads allocating at once spend much of their time queued on it.
// Allocating a thread's expected share once, in blocks just below the mmap
// threshold, grows its heap in few large steps; the range stays writable
// after free trims it, so the work then fills it without a system call.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace VRO {

// A number for one batch of work, never given twice: batches of different
// callers on the same pool threads must not take each other's reservation.
inline std::uint64_t nextThreadHeapGeneration()
{
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Grows the calling thread's heap by about `bytes`, once per `generation`
// (from nextThreadHeapGeneration, for each batch of work).
inline void reserveThreadHeap(size_t bytes, std::uint64_t generation)
{
    constexpr size_t kBlock = size_t(120) << 10;
    thread_local std::uint64_t reservedFor = 0;
    if (reservedFor == generation)
        return;
    reservedFor = generation;
    const size_t count = bytes / kBlock;
    if (count < 2)
        return;
    std::vector<void *> blocks(count, nullptr);
    for (void *&b : blocks)
        b = std::malloc(kBlock);
    for (void *b : blocks)
        std::free(b);
}

} // namespace VRO
