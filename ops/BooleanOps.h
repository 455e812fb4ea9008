#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QPainterPath>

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
// The shapes that take part, in the order they combine: those with an
// outline, stably sorted by sort key, the `subjectId` shape moved first.
QList<SceneObject2D *> boolean2DOperands(const QList<SceneObject2D *> &shapes, const UniqueId &subjectId);

// The combined, simplified world outline that boolean2D turns into
// polylines; empty with fewer than two operands. Previews draw this.
QPainterPath boolean2DOutline(const QList<SceneObject2D *> &shapes, BooleanOp op, const UniqueId &subjectId);

// The world outline of one shape as the booleans see it.
QPainterPath boolean2DShapePath(const SceneObject2D *shape);

PolylineObject *boolean2D(Document *document, const QList<SceneObject2D *> &shapes, BooleanOp op,
                          const UniqueId &subjectId);

} // namespace VRO::Ops
