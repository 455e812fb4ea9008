#pragma once

#include "devtools/bench/BenchWindow.h"

#include <QString>

namespace VRO {

struct PerfInteractOptions
{
    QString docPath;
    QString scenario;
    QString gdtfDir; // taken from the command line; the bench itself reads no GDTF
    QString fixtureSource;
    QString fixtureItem;
    int holdSeconds = 40;
};

// 200 ms from now opens the test document, prepares one scenario, prints one
// "PERF_INTERACT_READY " line with where its input goes, then sends that
// input to the canvas itself (a click, or a press, the line's steps of moves
// and a release), each event followed by one painted frame, prints one
// "PERF_INTERACT_RESULT " line with the event and frame times and what the
// input changed, and quits the event loop with 0. A scenario that cannot be
// prepared holds the window open instead until the hold's end quits the loop
// with 0. Writes no file: the document is never saved.
void startPerfInteract(const BenchWindow &window, const PerfInteractOptions &options);

namespace bench {

// Logical pixels per world unit that make an extent fill about 200 pixels.
double interactZoom(double width, double height);

} // namespace bench
} // namespace VRO
