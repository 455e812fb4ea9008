#pragma once

#include <functional>

namespace VRO {

class StageObject;

// "--stage-deck-test": stage decks built, reshaped, edited, cloned, saved and
// reloaded in a document without a window, one check line each; 0 when
// every check passed, else 1.
int runStageDeckTest();

// The same, with a step after each deck is placed, where a test plants the
// fault the checks have to find.
int runStageDeckTest(const std::function<void(StageObject &)> &afterPlace);

} // namespace VRO
