#include "app/SelectionFrame3D.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberObject.h"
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

// How far along the truss an object hangs from the framed view reaches on
// either side of it (a quarter of a metre).
constexpr double kHangingContext = 2500.0;

// A fixture on its own fills the view and tells nothing of where it hangs:
// the stretch of the truss it hangs from, beside and above it, comes into
// the frame.
void addHangingContext(const Viewport3D &view, SceneObject *object, glm::dvec3 &lo, glm::dvec3 &hi)
{
    Document *document = object->ownerDocument();
    if (!document)
        return;
    const glm::dvec3 ownLo = lo, ownHi = hi;
    for (const Connection *connection : hangingConnectionsOf(document, object)) {
        auto *member = qobject_cast<RigMemberObject *>(document->objectById(connection->toObject().linkedId()));
        glm::dvec3 a, b;
        if (!member || member == object || !boxOf(view, member, a, b))
            continue;
        // Only the stretch beside the object in plan, through the truss's
        // whole height.
        for (int axis = 0; axis < 2; ++axis) {
            a[axis] = std::clamp(a[axis], ownLo[axis] - kHangingContext, ownHi[axis] + kHangingContext);
            b[axis] = std::clamp(b[axis], ownLo[axis] - kHangingContext, ownHi[axis] + kHangingContext);
        }
        lo = glm::min(lo, glm::min(a, b));
        hi = glm::max(hi, glm::max(a, b));
    }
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
    glm::dvec3 lo(0.0), hi(0.0), seenLo(0.0), seenHi(0.0);
    for (DocumentObject *object : objects) {
        auto *scene = qobject_cast<SceneObject *>(object);
        glm::dvec3 a, b;
        if (!scene || !boxOf(view, scene, a, b))
            continue;
        lo = any ? glm::min(lo, a) : a;
        hi = any ? glm::max(hi, b) : b;
        addHangingContext(view, scene, a, b);
        seenLo = any ? glm::min(seenLo, a) : a;
        seenHi = any ? glm::max(seenHi, b) : b;
        any = true;
    }
    if (!any)
        return false;
    // A sphere round the selection's middle, which stays in the middle of
    // the view, holding it and what it hangs from, in the view with a
    // border of 2 % on each side, as the plan frames a selection: the whole
    // of it shows from any direction. The view sees 45 degrees from top to
    // bottom, and the orthographic one as high at the target.
    constexpr double kBorder = 1.04;
    const glm::dvec3 middle = 0.5 * (lo + hi);
    double radius = std::max(0.5 * glm::length(hi - lo), 1.0);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::dvec3 p(corner & 1 ? seenHi.x : seenLo.x, corner & 2 ? seenHi.y : seenLo.y,
                           corner & 4 ? seenHi.z : seenLo.z);
        radius = std::max(radius, glm::length(p - middle));
    }
    const double aspect = view.height() > 0 ? std::min(1.0, double(view.width()) / double(view.height())) : 1.0;
    const double tanHalf = std::tan(std::numbers::pi / 8.0) * aspect / kBorder;
    const double needed = orthographic ? radius / tanHalf : radius / std::sin(std::atan(tanHalf));
    const double fitted = std::clamp(needed, 500.0, 50000000.0);
    view.applyDocCamera(yaw, pitch, fitted, middle, orthographic);
    return true;
}

} // namespace VRO
