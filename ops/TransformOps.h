#pragma once

#include <QList>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace VRO {
class Document;
class DocumentObject;
class SceneObject;
}

namespace VRO::Ops {

// World: the set moves as one about a shared pivot; Local: each object about
// its own origin, in its parent's coordinates. Any other value acts as World.
enum class TransformSpace : int { World = 0, Local = 1 };

// The scene objects of the list off locked layers whose group chain holds
// no other such object, each once.
QList<SceneObject *> selectionRoots(const QList<DocumentObject *> &objects);

// Mirror image in the plane through `point` with normal `normal`; the
// identity for a normal shorter than 1e-12.
glm::dmat4 reflectionMatrix(const glm::dvec3 &point, const glm::dvec3 &normal);

// Each is one undo step under its label (or part of the caller's
// transaction); refused input (a null document, nothing to transform, a
// value that is not finite) changes nothing and opens nothing.
bool translate(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &delta,
               TransformSpace space);
bool rotate(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &angles,
            TransformSpace space, const std::optional<glm::dvec3> &pivot = std::nullopt);
bool scale(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &factors,
           TransformSpace space, const std::optional<glm::dvec3> &pivot = std::nullopt);

// Copies with the rig connections that ran among their sources.
QList<SceneObject *> duplicate(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &offset);
QList<SceneObject *> arrayLinear(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &step,
                                 int count);
QList<SceneObject *> mirror(Document *document, const QList<DocumentObject *> &objects, const glm::dvec3 &planePoint,
                            const glm::dvec3 &planeNormal, bool copy);

} // namespace VRO::Ops
