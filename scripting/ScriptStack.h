#pragma once

#include <cstddef>
#include <functional>

namespace VRO::Scripting::detail {

// Runs `work` on the calling thread, on a stack of its own reserved at twice
// the machine's memory (pages are taken only as they are touched). Recursion
// in C that the interpreter does not count (iterators wrapped in iterators,
// one per level) needs more memory for its objects than the stack holds of
// their calls, so such a script runs out of memory before it runs out of
// stack. Without room for the reservation, `work` runs where the caller is.
// Whatever `work` throws comes out of the call; called from the stack
// itself, `work` runs in place.
void runOnScriptStack(const std::function<void()> &work);

// Bytes of that stack left below the caller; 0 when the caller is not on it.
std::size_t scriptStackRoomHere();

} // namespace VRO::Scripting::detail
