// The orbit pivot on its own: a document and its plan records through the
// view providers, the ray pick over them, and a stand-in for the view's
// canvas and model boxes.
#include "tests/view3d/PickPlan.h"

#include "scene/data/drawing/RectangleObject.h"
#include "view3d/OrbitPivot.h"
#include "view3d/PickService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace VRO;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The pivot refers to the base's source and pick, which are built before it. It sees what a test
// changes in them later.
struct Plan : VRO::test::PickPlan
{
    OrbitPivot pivot{source, pick};
};

// Two empty answers agree. The assert leaves only this helper, so a caller's loop goes on to its
// next case.
void expectPoint(const std::optional<glm::dvec3> &got, const std::optional<glm::dvec3> &want)
{
    ASSERT_EQ(got.has_value(), want.has_value());
    if (!got)
        return;
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR((*got)[a], (*want)[a], 1e-6) << "axis " << a;
}

TEST(OrbitPivot, TurnsAboutTheNearerOfTheScenesHitAndWhatTheRayPickMeets)
{
    Plan p;
    p.box({0, 0, 1000, 1000}, 800);
    // A model's box off to the side, which the scene's own pick would see.
    p.source.boxes.push_back({UniqueId(), {5000, 0, 0}, {6000, 1000, 400}, {5500, 500, 200}});
    const glm::dvec3 down(0, 0, -1);
    // Every pivot lies on the ray. A scene hit counts by its distance along it: from the eye at
    // height 10000, a hit at (9000, 9000, 5000) is 5000 down the ray and gives (500, 500, 5000). A
    // hit behind the eye has a negative distance, which becomes 0, the eye itself. Without a
    // usable direction there is no answer, even where the scene found a hit.
    const struct
    {
        const char *what;
        glm::dvec3 origin;
        glm::dvec3 dir;
        std::optional<glm::dvec3> sceneHit;
        std::optional<glm::dvec3> pivot;
    } cases[] = {
        {"the drawn box the scene does not see", {500, 500, 10000}, down, std::nullopt, glm::dvec3(500, 500, 800)},
        {"the drawn box in front of the floor the scene found", {500, 500, 10000}, down, glm::dvec3(500, 500, 0),
         glm::dvec3(500, 500, 800)},
        {"the scene's hit in front of the box", {500, 500, 10000}, down, glm::dvec3(500, 500, 3000),
         glm::dvec3(500, 500, 3000)},
        {"a scene hit off the ray counts by its distance along it", {500, 500, 10000}, down,
         glm::dvec3(9000, 9000, 5000), glm::dvec3(500, 500, 5000)},
        {"a scene hit behind the eye is the eye", {500, 500, 10000}, down, glm::dvec3(500, 500, 20000),
         glm::dvec3(500, 500, 10000)},
        {"a direction of any length", {500, 500, 10000}, {0, 0, -40}, std::nullopt, glm::dvec3(500, 500, 800)},
        {"nothing drawn: the model's box", {5500, 500, 10000}, down, std::nullopt, glm::dvec3(5500, 500, 400)},
        {"nothing at all", {20000, 500, 10000}, down, std::nullopt, std::nullopt},
        {"no direction", {500, 500, 10000}, {0, 0, 0}, glm::dvec3(500, 500, 0), std::nullopt},
        {"a direction that is not a number", {500, 500, 10000}, {kNaN, 0, -1}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        expectPoint(p.pivot.underCursor(c.sceneHit, c.origin, c.dir, 1.0), c.pivot);
    }
}

TEST(OrbitPivot, ModelBoxesGiveThePivotWhereTheScenesPickFoundNone)
{
    Plan p;
    EXPECT_FALSE(p.pivot.nearestBoxHit({0, 0, 10000}, {0, 0, -1})) << "no boxes";
    p.source.boxes.push_back({UniqueId(), {0, 0, 0}, {1000, 1000, 1000}, {500, 500, 500}});
    // The boxes stand one above the other with a gap from 1000 to 2000, so an eye at 1500 is
    // outside both.
    p.source.boxes.push_back({UniqueId(), {0, 0, 2000}, {1000, 1000, 3000}, {500, 500, 2500}});
    expectPoint(p.pivot.nearestBoxHit({500, 500, 10000}, {0, 0, -1}), glm::dvec3(500, 500, 3000));
    // From within the gap the direction decides: down meets the lower box's top at 1000, up meets
    // the upper one's underside at 2000.
    expectPoint(p.pivot.nearestBoxHit({500, 500, 1500}, {0, 0, -1}), glm::dvec3(500, 500, 1000));
    expectPoint(p.pivot.nearestBoxHit({500, 500, 1500}, {0, 0, 1}), glm::dvec3(500, 500, 2000));
    EXPECT_FALSE(p.pivot.nearestBoxHit({5000, 500, 10000}, {0, 0, -1})) << "beside them";
    EXPECT_FALSE(p.pivot.nearestBoxHit({500, 500, 10000}, {0, 0, 0})) << "no direction";
    // The boxes are still listed, so the missing document alone must be what gives no answer.
    p.source.doc = nullptr;
    EXPECT_FALSE(p.pivot.nearestBoxHit({500, 500, 10000}, {0, 0, -1})) << "no document";
}

TEST(OrbitPivot, APivotFarFromEverythingComesToWithin20Metres)
{
    Plan p;
    const glm::dvec3 far(510000, 500, 400);
    EXPECT_EQ(p.pivot.clampToNearestObject(far), far) << "nothing drawn";
    p.box({0, 0, 1000, 1000}, 800);
    // Twenty metres are 200000 units. The point's y and z already lie within the box, so it is
    // pulled along x alone, to 1000 + 200000 = 201000.
    const glm::dvec3 pulled = p.pivot.clampToNearestObject(far);
    EXPECT_NEAR(pulled.x, 201000.0, 1e-6);
    EXPECT_NEAR(pulled.y, 500.0, 1e-6);
    EXPECT_NEAR(pulled.z, 400.0, 1e-6);
    // 149000 from the box's side at 1000, less than the 200000 allowed, so it comes back
    // unchanged.
    const glm::dvec3 near(150000, 500, 400);
    EXPECT_EQ(p.pivot.clampToNearestObject(near), near) << "within reach";
    p.source.source = nullptr;
    EXPECT_EQ(p.pivot.clampToNearestObject(far), far) << "without a canvas";
}

// The scene asks in its baked space (y up): the answers are the same
// points, turned back into it, and no value where nothing is found.
TEST(OrbitPivot, TheScenesBakedQuestionsGetTheSameAnswersInItsSpace)
{
    Plan p;
    p.box({0, 0, 1000, 1000}, 800);
    p.source.boxes.push_back({UniqueId(), {5000, 0, 0}, {6000, 1000, 400}, {5500, 500, 200}});
    const auto baked = [&](const glm::dvec3 &doc) { return p.source.bakedFromDoc(doc); };
    // The direction goes through the mapping meant for points, which is right only while that
    // mapping adds no offset.
    const QVector3D down = baked({0, 0, -1});
    // The answers are computed as the array is built, so the drawn box and the model's box must be
    // in the plan before it.
    const struct
    {
        const char *what;
        QVariant got;
        std::optional<glm::dvec3> want;
    } cases[] = {
        {"the drawn box under the cursor", p.pivot.bakedUnderCursor(false, {}, baked({500, 500, 10000}), down, 1.0),
         glm::dvec3(500, 500, 800)},
        {"the scene's hit in front of it",
         p.pivot.bakedUnderCursor(true, baked({500, 500, 3000}), baked({500, 500, 10000}), down, 1.0),
         glm::dvec3(500, 500, 3000)},
        {"a hit not taken when the scene found none",
         p.pivot.bakedUnderCursor(false, baked({500, 500, 3000}), baked({500, 500, 10000}), down, 1.0),
         glm::dvec3(500, 500, 800)},
        {"nothing under the cursor", p.pivot.bakedUnderCursor(false, {}, baked({20000, 500, 10000}), down, 1.0),
         std::nullopt},
        {"the model's box", p.pivot.bakedBoxHit(baked({5500, 500, 10000}), down), glm::dvec3(5500, 500, 400)},
        {"beside every box", p.pivot.bakedBoxHit(baked({500, 500, 10000}), down), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // An invalid QVariant is how the scene is told that nothing was found.
        ASSERT_EQ(c.got.isValid(), c.want.has_value());
        if (c.want)
            expectPoint(p.source.docFromBaked(c.got.value<QVector3D>()), c.want);
    }
    SCOPED_TRACE("pulled to within reach of the model's box, the nearest");
    // Two boxes could pull the point in: the drawn one would give 1000 + 200000 = 201000, the
    // model's 6000 + 200000 = 206000. The model's is nearer, so its answer is due.
    expectPoint(p.source.docFromBaked(p.pivot.bakedClamp(baked({510000, 500, 400}))), glm::dvec3(206000, 500, 400));
}

} // namespace
