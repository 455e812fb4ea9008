#pragma once

// Frees many small blocks, each kept apart by a live one so that nothing
// merges on its own, and reads what the C library's allocator keeps queued
// before and after settling. Shared by the suite and by its probe, which is
// built without a sanitizer's heap so that the allocator is the one users run.

#include "platform/turns/FreeElsewhere.h"
#include "support/SystemHeap.h"

#include <cstdlib>
#include <vector>

namespace VRO::test {

struct SettleRound
{
    std::size_t size = 0;
    std::size_t queued = 0; // before settling
    std::size_t left = 0;   // after
};

// Empty where the heap is a sanitizer's (nothing to read).
inline std::vector<SettleRound> settleRounds()
{
    std::vector<SettleRound> rounds;
    if (!queuedSmallFrees())
        return rounds;
    for (const std::size_t size : {std::size_t(24), std::size_t(56), std::size_t(100)}) {
        constexpr int kBlocks = 5000;
        std::vector<void *> freed(kBlocks);
        std::vector<void *> kept(kBlocks);
        for (int i = 0; i < kBlocks; ++i) {
            freed[size_t(i)] = std::malloc(size);
            kept[size_t(i)] = std::malloc(16);
        }
        for (void *block : freed)
            std::free(block);
        SettleRound round;
        round.size = size;
        round.queued = *queuedSmallFrees();
        settleFreedMemory();
        round.left = *queuedSmallFrees();
        for (void *block : kept)
            std::free(block);
        rounds.push_back(round);
    }
    return rounds;
}

} // namespace VRO::test
