#pragma once

namespace VRO::devtools {

// "--dmx-patch-test": patching, collisions, numbering and the patch sort
// orders on a document held in memory; check lines on standard output.
// Returns 0 when every check passed, else 1.
int runDmxPatchTest();

} // namespace VRO::devtools
