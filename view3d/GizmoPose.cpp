/*
 * Works out where the transform gizmo stands over a selection and how it is turned. One pass joins
 * the plan bounds, sums the middle heights and remembers the first scene object; the count then
 * decides which of these gives the centre. The axes come from the first object's rotation alone.
 * The pose's baked centre is left at its default here.
 */
#include "view3d/GizmoPose.h"

#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QHash>
#include <QMatrix3x3>

#include <glm/gtc/matrix_transform.hpp>

namespace VRO {

GizmoPose placeGizmo(const QList<QPointer<DocumentObject>> &selection, const std::vector<MeshPickBox> &pickBoxes)
{
    GizmoPose pose;
    // The first box of an id wins. The map points into pickBoxes and copies nothing.
    QHash<UniqueId, const MeshPickBox *> boxes;
    for (const MeshPickBox &box : pickBoxes)
        if (!boxes.contains(box.id))
            boxes.insert(box.id, &box);

    QRectF united;
    double heightSum = 0.0;
    int count = 0;
    const SceneObject *first = nullptr;
    bool firstHasBounds = false;
    const MeshPickBox *firstBox = nullptr;
    for (const QPointer<DocumentObject> &entry : selection) {
        const auto *object = qobject_cast<const SceneObject *>(entry.data());
        if (!object)
            continue;
        const Transform3D t = object->worldTransform();
        const auto *shape = qobject_cast<const SceneObject2D *>(object);
        const double h = shape ? shape->extrudeHeight() : 0.0;
        QRectF bounds = object->worldBounds();
        const MeshPickBox *box = boxes.value(object->id());
        double middle = t.location.z + h / 2.0;
        // Without plan bounds the pick box stands in, for the middle height too; without either, a
        // 2 by 2 square around the location does.
        if (bounds.width() == 0.0 && bounds.height() == 0.0) {
            if (box) {
                bounds = QRectF(QPointF(box->min.x, box->min.y), QPointF(box->max.x, box->max.y)).normalized();
                middle = (box->min.z + box->max.z) / 2.0;
            } else {
                bounds = QRectF(t.location.x - 1.0, t.location.y - 1.0, 2.0, 2.0);
            }
        }
        if (!bounds.isEmpty())
            united = united.isEmpty() ? bounds : united.united(bounds);
        heightSum += middle;
        if (!first) {
            first = object;
            const QRectF own = object->worldBounds();
            firstHasBounds = own.width() > 0.0 || own.height() > 0.0;
            firstBox = box;
        }
        ++count;
    }
    if (!first)
        return pose;
    const Transform3D t = first->worldTransform();
    glm::dvec3 centre;
    if (count == 1 && firstHasBounds) {
        centre = t.location;
    } else if (count == 1 && firstBox) {
        centre = firstBox->center;
    } else {
        const QPointF c = united.isEmpty() ? QPointF() : united.center();
        centre = {c.x(), c.y(), heightSum / count};
    }
    pose.centerDoc = centre;

    // Each rotate multiplies on the right, so x turns a vector first and z last. With z alone at a
    // quarter turn, axisU becomes (0, 1, 0) and axisV (-1, 0, 0).
    glm::dmat4 r(1.0);
    r = glm::rotate(r, t.rotation.z, glm::dvec3(0, 0, 1));
    r = glm::rotate(r, t.rotation.y, glm::dvec3(0, 1, 0));
    r = glm::rotate(r, t.rotation.x, glm::dvec3(1, 0, 0));
    pose.axisU = glm::dvec3(r * glm::dvec4(1, 0, 0, 0));
    pose.axisV = glm::dvec3(r * glm::dvec4(0, 1, 0, 0));
    pose.axisN = glm::dvec3(r * glm::dvec4(0, 0, 1, 0));
    // Columns u, n, v in baked axes: the frame's local x, y, z.
    const float m[9] = {float(pose.axisU.x), float(pose.axisN.x), float(pose.axisV.x),
                        float(pose.axisU.z), float(pose.axisN.z), float(pose.axisV.z),
                        float(pose.axisU.y), float(pose.axisN.y), float(pose.axisV.y)};
    // Swapping y and z mirrors the axes and the column order u, n, v mirrors them back, so this is
    // a proper rotation, as a quaternion needs.
    pose.frame = QQuaternion::fromRotationMatrix(QMatrix3x3(m));
    pose.visible = true;
    return pose;
}

} // namespace VRO
