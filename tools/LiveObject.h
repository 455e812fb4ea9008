#pragma once

#include "scene/data/document/Document.h"
#include "scene/data/document/UniqueId.h"

#include <QPointF>

#include <glm/vec3.hpp>

namespace VRO {

// The object a tool is building, looked up by its id each time: undo and
// redo may recreate it, so no pointer is kept across steps.
template <typename T>
T *liveObjectById(Document *document, const UniqueId &id)
{
    return document && !id.isNull() ? qobject_cast<T *>(document->objectById(id)) : nullptr;
}

// A world plan point relative to an object's location, Z 0.
inline glm::dvec3 relativePlanPoint(const QPointF &p, const glm::dvec3 &location)
{
    return {p.x() - location.x, p.y() - location.y, 0.0};
}

} // namespace VRO
