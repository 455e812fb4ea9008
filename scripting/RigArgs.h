#pragma once

// What the rigging and lighting bindings share: a rig member from Python, its
// chords numbered from the left, and a place on a chord named by distance,
// fraction or plan point.
#include "scripting/Python.h"

#include "scene/data/rig/ChordSnapRecord.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QPointF>

#include <optional>
#include <string>
#include <vector>

namespace VRO {
class Document;
}

namespace VRO::Scripting {

// Exactly "bottom" or "top".
RigMemberObject::ChordSide chordSide(const std::string &text);
// The side's chord indices, leftmost first looking along the travel (from
// face 0, or from face 1 when reversed).
std::vector<int> chordOrder(const RigMemberObject *member, RigMemberObject::ChordSide side, bool reversed);
// 0..1 along the member's first centre-line segment, nearest the plan point.
double projectOnMember(const RigMemberObject *member, const QPointF &point);
// (x, y, z) mm with plan Y up.
pybind11::tuple pubPoint(const glm::dvec3 &scene);
// Whole millimetres of a length in scene units.
std::string mmText(double length);

namespace bridge {

// The truss or pipe the value names, or the one it belongs to (three levels up).
RigMemberObject *rigMemberArg(Document *document, pybind11::handle value);
// Scene units; the whole face-connected run's length with `span`.
double rigLength(Document *document, RigMemberObject *member, bool span);
// The chord place that offset (mm) or t (0..1) names, else the projection of
// `point`, else the middle; `chord` counts from the left.
ChordSnap chordAddress(Document *document, RigMemberObject *member, pybind11::handle offset, pybind11::handle t,
                       const std::string &side, pybind11::handle chord, bool span,
                       const std::optional<QPointF> &point);

} // namespace bridge

} // namespace VRO::Scripting
