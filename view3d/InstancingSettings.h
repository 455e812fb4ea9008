#pragma once

namespace VRO {

// Instancing of repeated symbol placements, read from the environment when
// a 3D view is made: VRO_3D_INSTANCING switches it off with 0, off or false;
// VRO_3D_INSTANCE_MIN and VRO_3D_INSTANCE_MAXGROUPS take a whole number of
// at least 1, anything else keeping the default.
struct InstancingSettings
{
    bool enabled = true;
    // Placements of one symbol below this are baked as they are.
    int minPlacements = 4;
    int maxGroups = 32;

    static InstancingSettings fromEnvironment();
};

} // namespace VRO
