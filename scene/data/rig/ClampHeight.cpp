/*
 * Works out how far a fixture drops so that its top, rather than its hanging point, meets the
 * tube. clampDrop takes the reach from reachAboveHangPoint, which folds the meshes of the object,
 * and of its descendants when it is a group, into one running maximum of world height. That
 * maximum stays empty until a finite height is seen, so an object without known geometry gets a
 * drop of 0.
 */
#include "scene/data/rig/ClampHeight.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// A tenth of a millimetre: a model that reaches no higher counts as hung by
// its top, so rounding in its mesh leaves its height alone.
constexpr double kTopTolerance = 1.0;

void reachOf(const SceneObject3D &mesh, std::optional<double> &highest)
{
    const glm::dmat4 world = mesh.worldMatrix();
    const glm::dvec3 &pivot = mesh.pivotOffset();
    const auto lift = [&](const glm::dvec3 &point) {
        const double z = (world * glm::dvec4(point - pivot, 1.0)).z;
        // Skipping non-finite heights keeps one bad vertex from spoiling the maximum.
        if (std::isfinite(z))
            highest = highest ? std::max(*highest, z) : z;
    };
    if (!mesh.meshVertices().empty()) {
        for (const glm::dvec3 &v : mesh.meshVertices())
            lift(v);
        return;
    }
    const auto *lo = dynamic_cast<const AttributeVector *>(mesh.attributeByName(QStringLiteral("MeshLocalMin")));
    const auto *hi = dynamic_cast<const AttributeVector *>(mesh.attributeByName(QStringLiteral("MeshLocalMax")));
    // Equal corners count as no recorded box, so the mesh adds nothing to the maximum.
    if (!lo || !hi || lo->value() == hi->value())
        return;
    // Any corner can be the highest once the mesh is turned, so all eight are lifted; i = 5 picks
    // high x, low y, high z.
    for (int i = 0; i < 8; ++i)
        lift({i & 1 ? hi->value().x : lo->value().x, i & 2 ? hi->value().y : lo->value().y,
              i & 4 ? hi->value().z : lo->value().z});
}

} // namespace

std::optional<double> reachAboveHangPoint(const SceneObject &object, const glm::dvec3 &hangPoint)
{
    std::optional<double> highest;
    if (const auto *mesh = qobject_cast<const SceneObject3D *>(&object))
        reachOf(*mesh, highest);
    if (const auto *group = qobject_cast<const SceneGroup *>(&object)) {
        for (const SceneObject *part : group->descendantSceneObjects())
            if (const auto *mesh = qobject_cast<const SceneObject3D *>(part))
                reachOf(*mesh, highest);
    }
    if (!highest)
        return std::nullopt;
    const double from = (object.worldMatrix() * glm::dvec4(hangPoint, 1.0)).z;
    if (!std::isfinite(from))
        return std::nullopt;
    return *highest - from;
}

double clampDrop(const SceneObject &object, const glm::dvec3 &hangPoint, double chordRadius)
{
    if (!qobject_cast<const LightingDevice *>(&object) || !std::isfinite(chordRadius))
        return 0.0;
    const std::optional<double> reach = reachAboveHangPoint(object, hangPoint);
    if (!reach || !(*reach > kTopTolerance))
        return 0.0;
    // With a radius of 240 and a reach of 1500 the drop is 1740; a negative radius counts as 0.
    return std::max(chordRadius, 0.0) + *reach;
}

} // namespace VRO
