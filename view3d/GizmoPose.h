#pragma once

#include "view3d/MeshPickBox.h"

#include <QList>
#include <QPointer>
#include <QQuaternion>
#include <QVector3D>

#include <glm/vec3.hpp>

#include <vector>

namespace VRO {

class DocumentObject;

// Where the transform gizmo stands over a selection: its centre and the
// axes of the first selected object, in document space, and the same frame
// as the scene draws it (baked axes).
struct GizmoPose
{
    bool visible = false;
    glm::dvec3 centerDoc{0.0};
    // The centre in baked space when the pose was placed.
    QVector3D center;
    glm::dvec3 axisU{1.0, 0.0, 0.0};
    glm::dvec3 axisV{0.0, 1.0, 0.0};
    glm::dvec3 axisN{0.0, 0.0, 1.0};
    QQuaternion frame;
};

// The pose over the selection's scene objects: one object with an extent
// at its location, one without at its model's box centre, several at the
// centre of their plan bounds and the mean of their middle heights; turned
// as the first. Not visible without a scene object.
GizmoPose placeGizmo(const QList<QPointer<DocumentObject>> &selection, const std::vector<MeshPickBox> &boxes);

} // namespace VRO
