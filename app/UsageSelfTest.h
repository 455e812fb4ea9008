#pragma once

namespace VRO::telemetry {

// "--usage-selftest": counts a few keys, prints "enabled: ", the usage record
// and "PASS" or "FAIL" on standard output; returns the exit code (0 or 1).
int runUsageSelfTest();

} // namespace VRO::telemetry
