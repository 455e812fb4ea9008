#pragma once

// Ray tests of the 3D pick, in document coordinates and doubles: the ray's
// direction is of unit length, so every distance is in scene units.

#include <QPointF>
#include <QRectF>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

class Document;
class DocumentObject;
class SceneObject;
struct Renderable2D;
struct SolidFillMesh;

namespace v3d_detail {

// The base and top of a record's 3D box: its object's height, plus the
// extrusion of a 2D object; 0 and 0 without an object.
void recordHeights(const SceneObject *object, double &zb, double &zt);
// The scene object a record stands for, given what the document holds under
// the record's id: that object, else the owner the record hands hits to.
SceneObject *recordSceneObject(const Document &document, DocumentObject *underId, const Renderable2D &record);

// The ray against the box over `plan` between the heights z0 and z1 (in
// either order); `t` is where it enters, 0 from inside.
bool rayHitDocBox(const glm::dvec3 &origin, const glm::dvec3 &dir, const QRectF &plan, double z0, double z1,
                  double &t);
bool rayHitBox(const glm::dvec3 &origin, const glm::dvec3 &dir, const glm::dvec3 &lo, const glm::dvec3 &hi,
               double &t);
// Distance between the ray and the segment a-b at their closest points;
// `t` is the ray's distance there, not clamped.
double raySegDistance(const glm::dvec3 &origin, const glm::dvec3 &dir, const glm::dvec3 &a, const glm::dvec3 &b,
                      double &t);
// The direction made unit; false for one of no length or not finite.
bool unitDirection(const glm::dvec3 &d, glm::dvec3 &out);
// A ray the scene gives in baked space (y up, relative to the bake origin)
// in document space, with its direction made unit; false for a direction
// of no length or not finite.
bool rayFromBaked(const QPointF &bakeOrigin, double ox, double oy, double oz, double dx, double dy, double dz,
                  glm::dvec3 &origin, glm::dvec3 &dir);
// Points on an edge count as inside.
bool meshContains2D(const SolidFillMesh &mesh, double x, double y);
// The nearest positive distance to a triangle soup of object-local points
// (three a triangle, moved by minus the pivot, then by the world matrix);
// both faces count; -1 on a miss.
double rayHitMeshTriangles(const glm::dvec3 &origin, const glm::dvec3 &dir, const std::vector<glm::dvec3> &vertices,
                           const glm::dmat4 &world, const glm::dvec3 &pivot);
// Where the ray passes within `reach` of an edge of the same soup: the
// nearest positive distance along the ray at its closest point to such an
// edge; -1 when it passes none so close.
double rayNearMeshEdges(const glm::dvec3 &origin, const glm::dvec3 &dir, const std::vector<glm::dvec3> &vertices,
                        const glm::dmat4 &world, const glm::dvec3 &pivot, double reach);

} // namespace v3d_detail
} // namespace VRO
