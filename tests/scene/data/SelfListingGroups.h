#pragma once

// Groups whose child lists name themselves or an ancestor, as a damaged file
// can hold them: shared by the suites of every walk over group members.
#include "scene/data/document/SceneGroup.h"

namespace VRO::testing {

struct SelfListingShape
{
    const char *name;
    int selfEntries; // entries of the top group naming itself
    int ladder; // groups below the top, each listed twice by the one above
};

inline constexpr SelfListingShape kSelfListingShapes[] = {{"[G, G]", 2, 0},
                                                          {"[G x 40]", 40, 0},
                                                          {"ladder of 200, each twice", 0, 200},
                                                          {"ladder of 200 with a loop to the top", 1, 200}};

// Lists `top` in itself and hangs the ladder below it; `newGroup()` makes a
// rung, `fillRung(rung)` adds its own members before it names the top again
// (when the shape loops). Returns the lowest rung, or `top` without a ladder.
template <typename NewGroup, typename FillRung>
SceneGroup *buildSelfListing(SceneGroup *top, const SelfListingShape &shape, NewGroup newGroup, FillRung fillRung)
{
    for (int i = 0; i < shape.selfEntries; ++i)
        top->childrenLink().addLink(top);
    SceneGroup *current = top;
    for (int i = 0; i < shape.ladder; ++i) {
        SceneGroup *next = newGroup();
        current->childrenLink().addLink(next);
        current->childrenLink().addLink(next);
        fillRung(next);
        if (shape.selfEntries > 0)
            next->childrenLink().addLink(top);
        current = next;
    }
    return current;
}

} // namespace VRO::testing
