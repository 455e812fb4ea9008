#pragma once

#include <functional>

namespace VRO {

class Document;
class Viewport3D;

// "--alt-dup-3d-test": Alt-drag duplication of a computed pair with the Move
// tool: a committed copy, a cancelled one, duplication switched on and off
// mid-drag, a gizmo drag cancelled by a real Escape through the 3D
// viewport, and a duplicate that leaves no view provider dangling. 0 when
// every check passed, else 1.
int runAltDup3DTest();

// The same, with a step after each committed drag and one just before the
// Escape of the gizmo drag, where a test plants the fault the checks have
// to find.
int runAltDup3DTest(const std::function<void(Document &)> &afterCommit,
                    const std::function<void(Viewport3D &)> &beforeEscape = {});

} // namespace VRO
