#include "app/SelectionFrame3D.h"

#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "view3d/Viewport3D.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace VRO {

namespace {

// Its meshes where it has any, else its plan bounds through its height.
bool boxOf(const Viewport3D &view, SceneObject *object, glm::dvec3 &lo, glm::dvec3 &hi)
{
    if (view.worldMeshBounds(object, lo, hi))
        return true;
    const QRectF plan = object->worldBounds();
    if ((!(plan.width() > 0.0) && !(plan.height() > 0.0)) || !std::isfinite(plan.width())
        || !std::isfinite(plan.height()))
        return false;
    const double z = object->worldTransform().location.z;
    const auto *shape = qobject_cast<const SceneObject2D *>(object);
    const double top = z + (shape ? shape->extrudeHeight() : 0.0);
    lo = {plan.left(), plan.top(), std::min(z, top)};
    hi = {plan.right(), plan.bottom(), std::max(z, top)};
    return std::isfinite(lo.z) && std::isfinite(hi.z);
}

} // namespace

bool frameObjectsIn3D(Viewport3D &view, const QList<DocumentObject *> &objects)
{
    double yaw = 0.0;
    double pitch = 0.0;
    double distance = 0.0;
    glm::dvec3 target(0.0);
    bool orthographic = false;
    if (!view.cameraState(yaw, pitch, distance, target, orthographic))
        return false;
    bool any = false;
    glm::dvec3 lo(0.0), hi(0.0);
    for (DocumentObject *object : objects) {
        auto *scene = qobject_cast<SceneObject *>(object);
        glm::dvec3 a, b;
        if (!scene || !boxOf(view, scene, a, b))
            continue;
        lo = any ? glm::min(lo, a) : a;
        hi = any ? glm::max(hi, b) : b;
        any = true;
    }
    if (!any)
        return false;
    // The selection's bounding sphere in the view with a border of 2 % on
    // each side, as the plan frames a selection: the whole of it shows from
    // any direction. The view sees 45 degrees from top to bottom, and the
    // orthographic one as high at the target.
    constexpr double kBorder = 1.04;
    const double radius = std::max(0.5 * glm::length(hi - lo), 1.0);
    const double aspect = view.height() > 0 ? std::min(1.0, double(view.width()) / double(view.height())) : 1.0;
    const double tanHalf = std::tan(std::numbers::pi / 8.0) * aspect / kBorder;
    const double needed = orthographic ? radius / tanHalf : radius / std::sin(std::atan(tanHalf));
    const double fitted = std::clamp(needed, 500.0, 50000000.0);
    view.applyDocCamera(yaw, pitch, fitted, 0.5 * (lo + hi), orthographic);
    return true;
}

} // namespace VRO
