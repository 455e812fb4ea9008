/*
 * Converts a view between the canvas's terms (centre, zoom, rotation in radians) and the orbit
 * camera's (target, distance, yaw in degrees). Both directions rest on the same relation: the
 * visible height in plan units is distance times kScale, and also viewport height over zoom. Going
 * to the canvas drops the pitch and the target's z.
 */
#include "view3d/ViewCamera.h"

#include "render2d/CanvasCamera.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double kDegPerRad = 57.29577951308232;
constexpr double kRadPerDeg = 0.017453292519943295;

} // namespace

// The canvas turns the world by +rotation on screen and the orbit camera's
// yaw turns the view the same way round, so the angle keeps its sign: with
// opposite signs a plan rotated 90 degrees would open upside down.
ViewCamera ViewCamera::fromCanvas2D(const QPointF &centre, double zoom, double rotation, const QSizeF &viewport)
{
    ViewCamera camera;
    camera.mode = 0;
    camera.viewportWidth = viewport.width();
    camera.viewportHeight = viewport.height();
    // A zero or negative zoom and a viewport without height are replaced, so the division below
    // stays finite.
    const double z = zoom > 1e-12 ? zoom : 1e-12;
    const double h = viewport.height() > 0.0 ? viewport.height() : 1.0;
    // A viewport 828.427 high at zoom 1 gives a distance of 1000; at zoom 2 it gives 500.
    camera.distance = h / (z * kScale);
    camera.yaw = rotation * kDegPerRad;
    camera.pitch = -90.0;
    camera.target = {centre.x(), centre.y(), 0.0};
    camera.ortho = true;
    return camera;
}

ViewCamera ViewCamera::fromCanvasCamera(const CanvasCamera &camera)
{
    return fromCanvas2D(camera.center, camera.zoom, camera.rotation, camera.viewportSize);
}

void ViewCamera::setOrbit(double newYaw, double newPitch, double newDistance, const glm::dvec3 &newTarget,
                          bool newOrtho)
{
    yaw = newYaw;
    pitch = newPitch;
    // The distance stays positive; mode and viewport size are left as they were.
    distance = std::max(newDistance, 1e-6);
    target = newTarget;
    ortho = newOrtho;
}

bool ViewCamera::isTopDownOrtho(double toleranceDegrees) const
{
    return ortho && std::abs(pitch + 90.0) <= toleranceDegrees;
}

void ViewCamera::toCanvas2D(QPointF &centre, double &zoom, double &rotation) const
{
    centre = QPointF(target.x, target.y);
    double u = kScale * distance;
    // The inverse of fromCanvas2D: distance 1000 and height 828.427 give u = 1 and so zoom 1.
    // Without a height the division is skipped, which matches the height of 1 assumed there.
    if (viewportHeight > 0.0)
        u /= viewportHeight;
    zoom = u > 1e-12 ? 1.0 / u : 1.0;
    rotation = yaw * kRadPerDeg;
}

void ViewCamera::applyToCanvasCamera(CanvasCamera &camera) const
{
    QPointF centre;
    double zoom = 1.0;
    double rotation = 0.0;
    toCanvas2D(centre, zoom, rotation);
    camera.clampCenter(centre);
    camera.setZoom(zoom);
    camera.rotation = rotation;
}

void ViewCamera::toTopDownOrbit(double &outYaw, double &outPitch, double &outDistance, glm::dvec3 &outTarget,
                                bool &outOrtho) const
{
    // Only the pitch and projection are forced; heading, distance and target carry over, so the
    // view tips to the plan without moving away.
    outYaw = yaw;
    outPitch = -90.0;
    outDistance = distance;
    outTarget = target;
    outOrtho = true;
}

} // namespace VRO
