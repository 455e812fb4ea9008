#pragma once

#include "devtools/bench/FrameTimeBench.h"

namespace VRO {

class Viewport3D;

// Times the 3D frame that shows one fixture moved through the document's
// move operation against an unchanged frame, alternating, and prints what
// the view rebuilt for each move. Ends the process as the frame bench does.
void startMove3DBench(const BenchWindow &window, Viewport3D *viewport, const PerfBenchOptions &options);

} // namespace VRO
