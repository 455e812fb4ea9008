#pragma once

#include "scene/data/drawing/SceneObject2D.h"

#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

// Code the plan drawing objects share. A point chain is an ordered list of
// local points (polyline vertices, spline fit points): segment i runs from
// point i to point i + 1 and, when closed, the last one back to the first.

// The single "Closed" row of the objects whose only editable setting it is.
QList<EditableAttribute> closedEditableAttributes(const SceneObject2D &object);

// n when closed with more than two points, else n − 1 (never negative).
int chainSegmentCount(int pointCount, bool closed);
// World box of the points; null when there are none.
QRectF chainWorldBounds(const SceneObject &object, const std::vector<glm::dvec3> &points);
QList<QPointF> chainWorldVertices(const SceneObject &object, const std::vector<glm::dvec3> &points);
// A grip per point, removable while the chain keeps enough points afterwards.
QList<SceneObject2D::EditHandle> chainEditHandles(const std::vector<glm::dvec3> &points, bool closed);
QList<QLineF> chainEditEdges(const std::vector<glm::dvec3> &points, bool closed);
// Move one point, or both ends of one segment, in plan (z is kept); false
// and nothing written for an index out of range or a point that is not finite.
bool moveChainVertex(AttributeVectorList &points, int index, const QPointF &local);
bool moveChainEdge(AttributeVectorList &points, bool closed, int index, const QPointF &start, const QPointF &end);

// Outline of the ellipse with semi-axes a (local x) and b (local y) about the
// local origin, at least eight pieces; empty for an axis that is not positive
// and finite.
QList<QPointF> ellipseFootprintLocal(double a, double b, int segments);

} // namespace VRO
