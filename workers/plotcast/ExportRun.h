// The export worker's run: `plotcast <input.json> <output.dxf>`.
#pragma once

#include <cstdio>

namespace VRO::worker {

// Everything but crash reporting; messages go to `diagnostics`. Returns the
// exit code (0 written, 1 failed).
int runPlotcast(int argc, char **argv, std::FILE *diagnostics);

} // namespace VRO::worker
