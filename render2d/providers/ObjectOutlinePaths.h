#pragma once

#include <QPainterPath>
#include <QTransform>

namespace VRO {

class Actor;
class ArcObject;
class EllipseObject;
class HatchObject;
class LineObject;
class PointObject;
class PolylineObject;
class RectangleObject;
class SceneGroup;
class SceneObject2D;
class SplineObject;
class TextObject;
struct Transform3D;

// The plan map of a placement: scale, then rotation about Z, then
// translation; tilt about X and Y is not part of it.
QTransform planTransformOf(const Transform3D &placement);

// The outline of a 2D object in its local frame, by its type name; empty for
// other types and degenerate shapes.
QPainterPath buildPathForObject(const SceneObject2D *object);
bool isFillableShape(const SceneObject2D *object);
// An actor's placement within the container that holds it (a group's
// transform is applied by the walk that enters the group).
QTransform buildActorLocalTransform(const Actor *actor);
QTransform buildGroupLocalTransform(const SceneGroup *group);

// The filled glyph outlines of a text object in its local frame, rows
// running toward larger y with the first ascent line at 0; empty for blank
// text or a size at or below 0.
QPainterPath textGlyphPathLocal(const TextObject *text);

// The outlines of the single shapes, in local coordinates.
namespace OutlinePaths {
QPainterPath line(const LineObject &object);
QPainterPath rectangle(const RectangleObject &object);
QPainterPath circle(double radius);
QPainterPath ellipse(const EllipseObject &object);
QPainterPath arc(const ArcObject &object);
QPainterPath point(const PointObject &object);
QPainterPath polyline(const PolylineObject &object);
QPainterPath spline(const SplineObject &object);
QPainterPath hatch(const HatchObject &object);
} // namespace OutlinePaths

} // namespace VRO
