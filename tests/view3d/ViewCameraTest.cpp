// One view carried between the plan's camera and the top-down orbit camera:
// the same centre, scale and heading both ways, and the same screen
// direction for every plan direction.
#include "view3d/ViewCamera.h"

#include "render2d/CanvasCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace VRO;

namespace {

// The document direction at the screen's right of a camera looking
// straight down with that yaw: its right axis (cos yaw, 0, -sin yaw) in
// the scene, whose z is the document's y.
QPointF orbitScreenRight(double yawDegrees)
{
    const double y = yawDegrees * std::numbers::pi / 180.0;
    return {std::cos(y), -std::sin(y)};
}

} // namespace

TEST(ViewCamera, PlanAndOrbitShareCentreScaleAndHeading)
{
    const struct
    {
        const char *name;
        QPointF centre;
        double zoom;
        double rotation;
        QSizeF viewport;
        double distance;
        double yaw;
    } cases[] = {
        {"800 pixels high at zoom 2", {120, -40}, 2.0, 0.0, {1000, 800}, 800 / (2 * 0.8284271247461902), 0.0},
        {"turned by half a radian", {0, 0}, 1.0, 0.5, {640, 480}, 480 / 0.8284271247461902, 28.64788975654116},
        {"turned back a quarter", {5e6, 3}, 0.01, -std::numbers::pi / 2, {300, 300}, 300 / (0.01 * 0.8284271247461902),
         -90.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ViewCamera camera = ViewCamera::fromCanvas2D(c.centre, c.zoom, c.rotation, c.viewport);
        EXPECT_EQ(camera.mode, 0);
        EXPECT_NEAR(camera.distance, c.distance, 1e-9 * c.distance);
        EXPECT_NEAR(camera.yaw, c.yaw, 1e-9);
        EXPECT_EQ(camera.pitch, -90.0);
        EXPECT_TRUE(camera.ortho);
        EXPECT_EQ(camera.target, glm::dvec3(c.centre.x(), c.centre.y(), 0));
        QPointF centre;
        double zoom = 0, rotation = 0;
        camera.toCanvas2D(centre, zoom, rotation);
        EXPECT_EQ(centre, c.centre);
        EXPECT_NEAR(zoom, c.zoom, 1e-12 * c.zoom);
        EXPECT_NEAR(rotation, c.rotation, 1e-12);
    }
}

// The plan turned by a shows at the screen's right the document direction
// screenToWorld gives there; the orbit camera must show the same one, or
// a plan turned 90 degrees opens upside down in 3D.
TEST(ViewCamera, ThePlanAndTheOrbitShowTheSameDirectionAtTheScreensRight)
{
    for (const double rotation : {0.0, 0.5, std::numbers::pi / 2, -2.0, std::numbers::pi}) {
        SCOPED_TRACE(rotation);
        CanvasCamera plan;
        plan.viewportSize = {400, 300};
        plan.rotation = rotation;
        const QPointF right = plan.screenToWorld({201, 150}) - plan.screenToWorld({200, 150});
        const ViewCamera camera = ViewCamera::fromCanvasCamera(plan);
        const QPointF orbit = orbitScreenRight(camera.yaw);
        EXPECT_NEAR(orbit.x(), right.x(), 1e-9);
        EXPECT_NEAR(orbit.y(), right.y(), 1e-9);

        CanvasCamera back;
        camera.applyToCanvasCamera(back);
        EXPECT_NEAR(back.rotation, rotation, 1e-12);
    }
}

TEST(ViewCamera, DegenerateInputsAndTheTopDownTurn)
{
    const ViewCamera zero = ViewCamera::fromCanvas2D({0, 0}, 0.0, 0.0, {100, 0});
    EXPECT_NEAR(zero.distance, 1 / (1e-12 * 0.8284271247461902), 1e-3 / 1e-12)
        << "zoom 0 is 1e-12 and height 0 is 1";
    ViewCamera camera;
    camera.viewportHeight = 0;
    camera.distance = 1000;
    QPointF centre;
    double zoom = 0, rotation = 0;
    camera.toCanvas2D(centre, zoom, rotation);
    EXPECT_NEAR(zoom, 1 / (0.8284271247461902 * 1000), 1e-15) << "no division by a zero height";

    camera.setOrbit(10, -30, 0, {1, 2, 500}, false);
    EXPECT_EQ(camera.distance, 1e-6);
    EXPECT_FALSE(camera.isTopDownOrtho(0.5));
    double yaw = 0, pitch = 0, distance = 0;
    glm::dvec3 target;
    bool ortho = false;
    camera.toTopDownOrbit(yaw, pitch, distance, target, ortho);
    EXPECT_EQ(yaw, 10);
    EXPECT_EQ(pitch, -90);
    EXPECT_EQ(target, glm::dvec3(1, 2, 500));
    EXPECT_TRUE(ortho);

    camera.setOrbit(0, -89.6, 100, {}, true);
    EXPECT_TRUE(camera.isTopDownOrtho(0.5));
    camera.ortho = false;
    EXPECT_FALSE(camera.isTopDownOrtho(0.5));

    CanvasCamera far;
    ViewCamera huge = ViewCamera::fromCanvas2D({1e12, -1e12}, 1, 0, {10, 10});
    huge.applyToCanvasCamera(far);
    EXPECT_EQ(far.center, QPointF(1e8, -1e8)) << "the plan's centre stays within its limits";
}
