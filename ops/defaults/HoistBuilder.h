#pragma once

#include <glm/vec3.hpp>

namespace VRO {

class Document;
class HoistObject;
class ObjectType;

// Builds a hoist's plan symbol, body and hoist object with the given type at
// the world point (z is the insert height), in the caller's transaction.
// Null without a document or a type. The hoist tool's builder forwards here.
HoistObject *buildHoist(Document *document, ObjectType *type, const glm::dvec3 &position, double chainDrop);

} // namespace VRO
