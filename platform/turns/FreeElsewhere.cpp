#include "platform/turns/FreeElsewhere.h"

#include <cstdlib>

namespace VRO {

void settleFreedMemory()
{
#if defined(__GLIBC__)
    // Above the sizes kept per thread and the small bins, below the size
    // given its own mapping: such a request merges the queued small chunks
    // and sorts the unsorted ones into their bins first.
    constexpr std::size_t kLargeRequest = 64 * 1024;
    void *volatile block = std::malloc(kLargeRequest);
    std::free(block);
#endif
}

} // namespace VRO
