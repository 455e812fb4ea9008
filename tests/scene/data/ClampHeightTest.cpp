/*
 * Checks how far a hanging device's meshes rise above its hanging point, and how far clampDrop
 * lowers an object for a given tube radius and that rise. The helpers add a device to the scene,
 * attach child meshes to it, and can record a bounding box for a mesh that has no triangles. The
 * first test builds a new device for each table row; the second shares a few prepared objects,
 * since its rows vary mainly the radius and the kind of object.
 */
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/rig/ClampHeight.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/SceneObject3D.h"

#include "SceneObjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Serves as bad input and also as the fallback for a missing reach: a comparison with NaN never
// succeeds, so EXPECT_NEAR fails instead of passing by chance.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One triangle per listed height, at the part's origin in plan.
std::vector<glm::dvec3> triangleAt(double low, double high)
{
    // Two corners lie at low and one at high, so the mesh spans exactly low to high in z.
    return {{0, 0, low}, {100, 0, high}, {0, 100, low}};
}

class ClampHeightTest : public SceneFixture
{
public:
    // The default height of 5000 appears in none of the expected reaches, which shows that the
    // hanging point and the result are relative to the device, not to the world.
    LightingDevice *device(const glm::dvec3 &at = {0, 0, 5000})
    {
        auto *d = add<LightingDevice>();
        d->setLocation(at);
        return d;
    }

    SceneObject3D *part(LightingDevice *owner, const std::vector<glm::dvec3> &triangles, const glm::dvec3 &at = {})
    {
        auto *mesh = add<SceneObject3D>();
        mesh->setMesh(triangles, {});
        mesh->setLocation(at);
        owner->addChild(mesh);
        return mesh;
    }

    // The casts are unchecked, so the mesh must already have both attributes under these names,
    // and they must be vectors.
    static void recordBox(SceneObject3D *mesh, const glm::dvec3 &lo, const glm::dvec3 &hi)
    {
        static_cast<AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMin")))->setValue(lo);
        static_cast<AttributeVector *>(mesh->attributeByName(QStringLiteral("MeshLocalMax")))->setValue(hi);
    }
};

} // namespace

// What a device reaches above its hanging point comes from the meshes the
// document holds, placed as they are drawn; damaged meshes count for
// nothing rather than for everything.
TEST_F(ClampHeightTest, TheReachAboveTheHangingPointIsWhatItsMeshesDraw)
{
    const struct
    {
        const char *name;
        std::function<void(ClampHeightTest &, LightingDevice *)> build;
        glm::dvec3 hangPoint;
        std::optional<double> reach;
    } cases[] = {
        {"no parts", [](ClampHeightTest &, LightingDevice *) {}, {}, std::nullopt},
        {"a bar about its origin", [](ClampHeightTest &t, LightingDevice *d) { t.part(d, triangleAt(-250, 250)); },
         {}, 250.0},
        {"hung by its top", [](ClampHeightTest &t, LightingDevice *d) { t.part(d, triangleAt(-800, 0)); }, {}, 0.0},
        {"a part placed lower",
         [](ClampHeightTest &t, LightingDevice *d) { t.part(d, triangleAt(-250, 250), {0, 0, -900}); }, {}, -650.0},
        {"measured from a hanging point above the origin",
         [](ClampHeightTest &t, LightingDevice *d) { t.part(d, triangleAt(-250, 250)); }, {40, 0, 100}, 150.0},
        {"the pivot offset moves the mesh",
         [](ClampHeightTest &t, LightingDevice *d) { t.part(d, triangleAt(-250, 250))->setPivotOffset({0, 0, 50}); },
         {}, 200.0},
        {"a stored model's recorded box",
         [](ClampHeightTest &t, LightingDevice *d) { recordBox(t.part(d, {}), {-10, -10, -300}, {10, 10, 120}); }, {},
         120.0},
        {"a box of no size",
         [](ClampHeightTest &t, LightingDevice *d) { recordBox(t.part(d, {}), {5, 5, 90}, {5, 5, 90}); }, {},
         std::nullopt},
        {"points that are not numbers",
         [](ClampHeightTest &t, LightingDevice *d) {
             // One bad coordinate discards the whole point, even if its height is finite: in the
             // next row the point at height 1 has an infinite x and gives no reach. Here the
             // second mesh alone decides, with 30.
             t.part(d, {{0, 0, kNaN}, {kInf, 0, 7}, {0, 0, -kInf}});
             t.part(d, triangleAt(-40, 30));
         },
         {}, 30.0},
        {"only damaged points",
         [](ClampHeightTest &t, LightingDevice *d) { t.part(d, {{0, 0, kNaN}, {0, 0, kInf}, {kInf, 0, 1}}); }, {},
         std::nullopt},
        {"a hanging point that is not a number",
         [](ClampHeightTest &t, LightingDevice *d) { t.part(d, triangleAt(-250, 250)); }, {0, 0, kNaN}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LightingDevice *d = device();
        c.build(*this, d);
        const std::optional<double> reach = reachAboveHangPoint(*d, c.hangPoint);
        // Presence is compared first, because a reach that is missing on one side must not be
        // dereferenced below.
        ASSERT_EQ(reach.has_value(), c.reach.has_value());
        if (reach)
            EXPECT_NEAR(*reach, *c.reach, 1e-9);
    }

    // Turned over, the bar's lower half is its top.
    LightingDevice *over = device();
    // The bar is uneven on purpose: half a turn about x maps z to -z, so -600 becomes the top at
    // 600, while ignoring the rotation would give 250.
    part(over, triangleAt(-600, 250));
    over->setRotation({std::numbers::pi, 0, 0});
    EXPECT_NEAR(reachAboveHangPoint(*over, {}).value_or(kNaN), 600.0, 1e-9);
}

// Only a fixture drawn above its hanging point goes under the tube, by the
// tube's radius and its own reach; everything else stays on the centre line.
TEST_F(ClampHeightTest, OnlyAFixtureDrawnAboveItsHangingPointDropsUnderTheTube)
{
    LightingDevice *bar = device();
    part(bar, triangleAt(-250, 250));
    LightingDevice *head = device();
    // A reach of 0.5 still counts as hung by the top, so the expected drop is 0 and not 250.5.
    part(head, triangleAt(-3000, 0.5));
    LightingDevice *bare = device();
    auto *plain = add<RectangleObject>();
    auto *loose = add<SceneObject3D>();
    // Same triangles as the bar but with no device as owner, so only the kind of object can
    // explain the drop of 0.
    loose->setMesh(triangleAt(-250, 250), {});

    const struct
    {
        const char *name;
        const SceneObject *object;
        double radius;
        double drop;
    } cases[] = {
        {"a bar", bar, 250.0, 500.0},
        {"a bar on a thin pipe", bar, 100.0, 350.0},
        {"a bar, no radius given", bar, -5.0, 250.0},
        {"a bar, a radius that is not a number", bar, kNaN, 0.0},
        {"a head hung by its top, within rounding", head, 250.0, 0.0},
        {"a fixture with no meshes", bare, 250.0, 0.0},
        {"a rectangle", plain, 250.0, 0.0},
        {"a mesh that is no fixture", loose, 250.0, 0.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The drop is radius plus reach: 250 + 250 = 500, or 100 + 250 = 350 on the thin pipe. A
        // negative radius counts as 0 and leaves the reach of 250, while a NaN radius cancels the
        // drop.
        EXPECT_NEAR(clampDrop(*c.object, {}, c.radius), c.drop, 1e-9);
    }
}
