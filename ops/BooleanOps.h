#pragma once

#include "scene/data/UniqueId.h"

#include <QList>

namespace VRO {
class Document;
class PolylineObject;
class SceneObject2D;
}

namespace VRO::Ops {

// Shared by the 2D and the solid booleans; unknown values act as Union.
enum BooleanOp : int { Union = 0, Difference = 1, Intersection = 2 };

// Combines the plan outlines of the shapes into closed polylines styled and
// organised like the subject (the `subjectId` shape, else the lowest sort
// key, else the first listed) and removes the shapes, in one step. Null, with
// nothing changed, when fewer than two shapes have an outline or no loop of
// the result keeps three points.
PolylineObject *boolean2D(Document *document, const QList<SceneObject2D *> &shapes, BooleanOp op,
                          const UniqueId &subjectId);

} // namespace VRO::Ops
