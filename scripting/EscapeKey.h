#pragma once

#include <vector>

namespace VRO::Scripting::detail {

struct EscapeState
{
    bool down = false; // the Escape key is held
    bool ours = false; // the input focus is in one of our windows
};

// The native ids of this program's windows; GUI thread only. Empty when the
// windows are not on an X server.
std::vector<unsigned long> ourWindowIds();

// Asks the X server, over a connection of its own, for Escape and the input
// focus; callable from any thread. Without our windows or a display: up.
EscapeState escapeState(const std::vector<unsigned long> &ourWindows);

} // namespace VRO::Scripting::detail
