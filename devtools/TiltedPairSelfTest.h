#pragma once

#include <QString>

#include <functional>

namespace VRO {

class ComputedGeometryObject;
class SelfTestScene;

// "--tilted-pair-test [path]": push/pull of 2D objects on a tilted work
// plane, a text panel, a flat object and every extrudable 2D type, checked
// for their meshes and plan records; the document is saved to `path` when
// every check passed. 0 when every check passed, else 1.
int runTiltedPairTest(const QString &path);

// The same, with a step after each pair reaches the canvas, where a test
// plants the fault the checks have to find.
int runTiltedPairTest(const QString &path,
                      const std::function<void(SelfTestScene &, ComputedGeometryObject &)> &afterPush);

} // namespace VRO
