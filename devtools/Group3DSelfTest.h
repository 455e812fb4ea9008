#pragma once

namespace VRO {

// "--group-3d-test": 2D objects keep their baked 3D geometry in the 3D
// viewport, and their plan record, when grouped with 3D content, moved with
// the group, ungrouped and grouped again. 0 when every check passed, else 1.
int runGroup3DTest();

} // namespace VRO
