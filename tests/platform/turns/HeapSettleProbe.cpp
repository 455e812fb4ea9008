// Settles the system allocator's queued frees and prints each round as
// "size queued left"; exits 0 when every round had blocks queued and none left.
#include "HeapSettleCheck.h"

#include <cstdio>

int main()
{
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
