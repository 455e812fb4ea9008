#pragma once

#include <QtGlobal>

namespace VRO {

// What the 3D bake did: the last rebuild's uploads and bakes, and counts
// since the view was made; read by tests and benches.
struct BakeStats
{
    // Chunks uploaded and records baked by the last rebuild.
    int lastUploadedChunks = 0;
    int lastBakedEntries = 0;
    // Hidden-line models the last rebuild carried along a move, and baked.
    int lastHlPatches = 0;
    int lastHlBakes = 0;
    int rebuilds = 0;
    // Live push/pulls baked alone, and edits redone in place.
    int changedOnlyRebuilds = 0;
    int editedOnlyRebuilds = 0;
    // Records baked as instancing prototypes.
    qint64 prototypeBakes = 0;

    void beginRebuild()
    {
        lastUploadedChunks = 0;
        lastBakedEntries = 0;
        ++rebuilds;
    }
};

} // namespace VRO
