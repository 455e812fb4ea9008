#pragma once

#include <glm/vec3.hpp>

#include <optional>

namespace VRO {

class SceneObject;

// How far above a hanging point (given in the object's own frame) the
// object's drawn meshes reach, measured straight up in the world: the
// triangles the document holds and the boxes recorded for stored models.
// None when no such mesh is known.
std::optional<double> reachAboveHangPoint(const SceneObject &object, const glm::dvec3 &hangPoint);

// How far below a chord's centre line a lighting device's hanging point
// goes when it is hung there, for a tube of `chordRadius`. A fixture drawn
// above its hanging point (a bar whose origin is its middle) hangs with its
// top against the tube's underside, where its clamp grips; one whose
// hanging point is its top (a moving head hung by its yoke), and any other
// object, keeps that point on the centre line (0).
double clampDrop(const SceneObject &object, const glm::dvec3 &hangPoint, double chordRadius);

} // namespace VRO
