#pragma once

#include "tools/SnapEngine.h"

#include <QtGlobal>

namespace VRO {

// The interaction trace (VRO_TRACE_INTERACT=1): how long the canvas's snap
// and overlay passes take, one log line of average and peak per 30 samples.
class InteractionTrace
{
public:
    enum Pass { Snap, Overlay };
    struct Stat
    {
        qint32 count = 0;
        double totalMs = 0.0;
        double maxMs = 0.0;
    };

    // On when the environment asks for it.
    InteractionTrace();

    // Adds a sample; the 30th logs a line with `renderables`, the size of
    // the drawing, and starts over.
    void sample(Pass pass, double ms, int renderables);
    const Stat &stat(Pass pass) const { return stats[pass]; }

    bool enabled = false;

private:
    Stat stats[2];
};

// One snap and overlay pass of the canvas at a point, timed for the benches.
struct InteractionProbe
{
    qint64 snapNs = 0;
    qint64 overlayNs = 0;
    SnapEngine::SnapStats stats;
};

} // namespace VRO
