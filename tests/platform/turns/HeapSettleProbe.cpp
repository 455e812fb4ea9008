// Settles the system allocator's queued frees and prints each round as
// "size queued left"; exits 0 when every round had blocks queued and none left.
// With "large": prints how much of a block, asked for after a 24 MiB one was
// freed, is mapped on its own: 4 MiB as the C library has it, then 8 MiB
// (more than the first left free in the heap) with large blocks kept mapped;
// exits 0 when only the second is.
#include "HeapSettleCheck.h"

#include <cstdio>
#include <cstring>

namespace {

// The mapped bytes a block of `size` adds, asked for after a bigger one went.
std::size_t mappedOfABlockAfterABiggerOne(std::size_t size)
{
    void *volatile bigger = std::malloc(24u << 20);
    std::free(bigger);
    const std::size_t before = VRO::test::mappedBlockBytes().value_or(0);
    void *volatile block = std::malloc(size);
    const std::size_t after = VRO::test::mappedBlockBytes().value_or(0);
    std::free(block);
    return after > before ? after - before : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "large") == 0) {
        if (!VRO::test::mappedBlockBytes()) {
            std::puts("no system heap");
            return 2;
        }
        const std::size_t plain = mappedOfABlockAfterABiggerOne(4u << 20);
        VRO::keepLargeBlocksMapped();
        const std::size_t kept = mappedOfABlockAfterABiggerOne(8u << 20);
        std::printf("%zu %zu\n", plain, kept);
        return plain == 0 && kept >= (8u << 20) ? 0 : 1;
    }
    const std::vector<VRO::test::SettleRound> rounds = VRO::test::settleRounds();
    if (rounds.empty()) {
        std::puts("no system heap");
        return 2;
    }
    bool ok = true;
    for (const VRO::test::SettleRound &r : rounds) {
        std::printf("%zu %zu %zu\n", r.size, r.queued, r.left);
        ok = ok && r.queued > 0 && r.left == 0;
    }
    return ok ? 0 : 1;
}
