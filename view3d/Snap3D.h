#pragma once

#include "scene/data/document/UniqueId.h"

#include <QPointF>

#include <glm/vec3.hpp>

#include <cstdint>

namespace VRO {

// What a 3D snap candidate is; the order is also the order of their
// weights' switches in the snap engine.
enum class Snap3DKind : int32_t {
    None = 0,
    Endpoint = 1,
    Midpoint = 2,
    OnLine = 3,
    FaceCentre = 4,
    AxisExtension = 5,
    AxisIntersection = 6,
    AcquiredPoint = 7,
};

// The best snap target near a pointer ray, in document coordinates.
struct Snap3DResult
{
    bool snapped = false;
    glm::dvec3 point{0.0};
    double score = 0.0;
    Snap3DKind kind = Snap3DKind::None;
    int32_t axis = -1;
    glm::dvec3 guideOrigin{0.0};
    UniqueId source = UniqueId::createNull();
};

// A point acquired by resting the pointer on a snap, with the weight it
// snaps with and the record that produced it.
struct AcquiredPoint3D
{
    glm::dvec3 position{0.0};
    double weight = 0.0;
    UniqueId source = UniqueId::createNull();
};

// The plane a 3D drawing runs on, document space; plane coordinates of a
// point P are (uAxis·(P − origin), vAxis·(P − origin)).
struct DrawPlane3D
{
    glm::dvec3 origin{0.0};
    glm::dvec3 uAxis{1.0, 0.0, 0.0};
    glm::dvec3 vAxis{0.0, 1.0, 0.0};
    glm::dvec3 normal{0.0, 0.0, 1.0};
    // Only the horizontal working plane, whose plane coordinates are plan ones.
    bool isGround = true;

    glm::dvec3 localToDoc(QPointF local, double height) const
    {
        return origin + local.x() * uAxis + local.y() * vAxis + height * normal;
    }
    // A plane through `point` across `normal`; plane x follows document x,
    // or document z when the normal runs along x.
    static DrawPlane3D face(const glm::dvec3 &point, const glm::dvec3 &normal);
};

} // namespace VRO
