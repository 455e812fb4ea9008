#pragma once

// Whether the heap is a sanitizer's or the C library's, and what the C
// library's allocator holds back of what was freed.

#if defined(__SANITIZE_ADDRESS__)
#define VRO_HEAP_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRO_HEAP_BY_SANITIZER 1
#endif
#endif

#if defined(__GLIBC__) && !defined(VRO_HEAP_BY_SANITIZER)
#include <malloc.h>
#endif

#include <cstddef>
#include <optional>

namespace VRO::test {

// Small freed blocks the C library's allocator keeps queued, not yet filed
// into its bins; nothing to read under a sanitizer's heap.
inline std::optional<std::size_t> queuedSmallFrees()
{
#if defined(__GLIBC__) && !defined(VRO_HEAP_BY_SANITIZER)
    return mallinfo2().smblks;
#else
    return std::nullopt;
#endif
}

// Bytes the C library's allocator holds in blocks mapped on their own;
// nothing to read under a sanitizer's heap.
inline std::optional<std::size_t> mappedBlockBytes()
{
#if defined(__GLIBC__) && !defined(VRO_HEAP_BY_SANITIZER)
    return mallinfo2().hblkhd;
#else
    return std::nullopt;
#endif
}

} // namespace VRO::test
