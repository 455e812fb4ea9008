#pragma once

#include <functional>

namespace VRO::Scripting {

// Replaces the process-wide pair called around every script run; an empty
// callback switches that hook off.
void setRunHooks(std::function<void()> onRunBegin, std::function<void()> onRunEnd);

namespace detail {
// The runner's side: called once a run has been accepted and once it has
// ended. An empty hook is skipped.
void runBegin();
void runEnd();
} // namespace detail

} // namespace VRO::Scripting
