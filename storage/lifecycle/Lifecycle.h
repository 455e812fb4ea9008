#pragma once

// Lifecycle log and counters: named time points and spans from start-up on.
namespace VRO::lifecycle {
} // namespace VRO::lifecycle
