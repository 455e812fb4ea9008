#pragma once

#include <cstddef>
#include <string>

// The in-process crash handler and the state it reads while the process
// dies: everything it touches is preallocated, and it calls only
// async-signal-safe functions (backtrace() is warmed up at install).
namespace VRO::crash::handler {

constexpr size_t kMaxBreadcrumbs = 100;
constexpr size_t kBreadcrumbBytes = 2048; // one compact JSON object
constexpr size_t kScopeBytes = 16384;
constexpr int kMaxFrames = 64;

// Handles SEGV, BUS, ILL, FPE, ABRT and TRAP: writes "<reportDir>/<id>.json"
// and re-raises under the previous action, so the exit status is unchanged.
bool install(const std::string &reportDir, size_t maxBreadcrumbs);
void uninstall();

// Top-level members of every report without the braces, such as
// "release":"…","environment":"…","tags":{…}; false when too long.
bool setScopeFragment(const std::string &members);

// Adds one breadcrumb object (compact JSON) to the ring, dropping the oldest
// when full; false when it is longer than a slot.
bool pushBreadcrumb(const std::string &json);
// The ring's breadcrumbs, oldest first, as a JSON array.
std::string breadcrumbsJson();

} // namespace VRO::crash::handler
