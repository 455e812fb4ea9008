#pragma once

#include <QString>

namespace VRO {

// The library row "--alt-dup-3d-perf" times when none is named: the fixture
// shipped inside the program, so the run needs nothing in the user library.
inline constexpr char kAltDupPerfDefaultRow[] = "gdtf-1C8C3DB6-A31F-4220-BD67-99035290B312";

// "--alt-dup-3d-perf": places `count` copies (at least one) of a user
// library fixture and times switching Alt-duplication on, off and on again
// during a 3D move of all of them, printing PERF lines. The default row,
// when the user library lacks it, comes from the shipped fixture through a
// library of the run's own; the user's library is never written. 1 when the
// library cannot be opened, an import fails or no lighting device was placed.
int runAltDup3DPerf(const QString &fixtureId, int count);

// "--equipment-interaction-perf": four synthetic trusses and eighteen boxed
// fixtures; times a rebuild during a 3D move and placing one more fixture.
// A smoke run that judges nothing; 1 only when no truss type can be had.
int runEquipmentInteractionPerf();

} // namespace VRO
