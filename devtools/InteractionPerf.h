#pragma once

#include <QString>

namespace VRO {

// "--alt-dup-3d-perf": places `count` copies (at least one) of a user
// library fixture and times switching Alt-duplication on, off and on again
// during a 3D move of all of them, printing PERF lines. 1 when the library
// cannot be opened, an import fails or no lighting device was placed.
int runAltDup3DPerf(const QString &fixtureId, int count);

// "--equipment-interaction-perf": four synthetic trusses and eighteen boxed
// fixtures; times a rebuild during a 3D move and placing one more fixture.
// A smoke run that judges nothing; 1 only when no truss type can be had.
int runEquipmentInteractionPerf();

} // namespace VRO
