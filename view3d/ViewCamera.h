#pragma once

#include <QPointF>
#include <QSizeF>

#include <glm/vec3.hpp>

namespace VRO {

struct CanvasCamera;

// One view carried between a frame's 2D canvas and its 3D orbit camera:
// switching to 3D looks straight down, orthographically, at what the canvas
// showed, at its scale and heading; switching back centres the canvas on
// the orbit target at the same scale.
struct ViewCamera
{
    // Height of a 45-degree vertical field of view per unit of distance.
    static constexpr double kScale = 0.8284271247461902;

    int mode = 0; // 0 the frame shows 2D, 1 it shows 3D
    double viewportWidth = 1.0;
    double viewportHeight = 1.0;
    double yaw = 0.0;     // degrees
    double pitch = -90.0; // degrees; -90 looks straight down
    double distance = 10000.0;
    glm::dvec3 target{0.0};
    bool ortho = true;

    static ViewCamera fromCanvas2D(const QPointF &centre, double zoom, double rotation, const QSizeF &viewport);
    static ViewCamera fromCanvasCamera(const CanvasCamera &camera);
    void setOrbit(double yaw, double pitch, double distance, const glm::dvec3 &target, bool ortho);
    bool isTopDownOrtho(double toleranceDegrees) const;
    void toCanvas2D(QPointF &centre, double &zoom, double &rotation) const;
    void applyToCanvasCamera(CanvasCamera &camera) const;
    void toTopDownOrbit(double &yaw, double &pitch, double &distance, glm::dvec3 &target, bool &ortho) const;
};

} // namespace VRO
