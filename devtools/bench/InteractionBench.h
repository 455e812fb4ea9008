#pragma once

#include "devtools/bench/BenchWindow.h"

#include <QString>

namespace VRO {

struct PerfInteractOptions
{
    QString docPath;
    QString scenario;
    QString gdtfDir; // kept for the driver's scripts; the bench reads no GDTF
    QString fixtureSource;
    QString fixtureItem;
    int holdSeconds = 40;
};

// 200 ms from now opens the test document, prepares one scenario for an
// outside input driver, prints one "PERF_INTERACT_READY " line and holds the
// window open; the hold's end ends the process with 0. Measures nothing and
// writes no file.
void startPerfInteract(const BenchWindow &window, const PerfInteractOptions &options);

namespace bench {

// Logical pixels per world unit that make an extent fill about 200 pixels.
double interactZoom(double width, double height);

} // namespace bench
} // namespace VRO
