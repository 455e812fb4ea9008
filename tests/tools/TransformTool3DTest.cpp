/*
 * Drives the 3D gizmo path of the move tool from begin3D through the apply3D calls to commit3D or
 * cancel3D, and checks what the rectangle stores afterwards. A table covers translation, scaling
 * and rotation with their readouts; further tests cover a child inside a group and gestures that
 * are refused or cancelled. An apply call has an effect only while a 3D gesture is open, and each
 * call counts from the state at begin3D, so calls do not add up.
 */
#include "tools/MoveNudgeTool.h"

#include "scene/data/document/SceneUnits.h"

#include "tests/tools/ToolTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;

void expectNear(const glm::dvec3 &actual, const glm::dvec3 &expected)
{
    // A tolerance is needed because the turned positions pass through sine and cosine: 100 *
    // cos(pi / 2) comes out near 6e-15, not as an exact zero.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << "component " << i;
}

class TransformTool3DTest : public ToolTestBase
{
protected:
    // The expected readouts are written in millimetres, and the unit lives in a shared instance,
    // so it is set before every test.
    void SetUp() override { SceneUnits::instance()->setUnit(SceneUnits::Millimetres); }

    MoveNudgeTool tool;
};

} // namespace

TEST_F(TransformTool3DTest, GizmoGesturesWriteAllThreeCoordinatesInOneStep)
{
    struct Case
    {
        const char *name;
        bool snap;
        // Measured in document units for a translation and in degrees for a rotation, as the 1000
        // and the 15 in the table show.
        double increment;
        std::function<void()> apply;
        glm::dvec3 location;
        glm::dvec3 rotation;
        glm::dvec3 scale;
        double extrude;
        const char *readout;
    };
    const glm::dvec3 origin(0, 0, 0);
    // Every rectangle starts at (100, 0, 50) with an extrusion of 300. In the first case the
    // offset (1000, 500, 250) snaps to (1000, 1000, 0), giving (1100, 1000, 50). Ten units make a
    // millimetre and the readout flips Y, hence 100.0 and -100.0. In the snapped turn, 0.3 rad is
    // about 17.2 degrees and becomes 15, and the axis need not have unit length.
    const Case cases[] = {
        {"translation rounds halves away from zero", true, 1000,
         [&] { tool.apply3DTranslation({1000, 500, 250}, true); }, {1100, 1000, 50}, {0, 0, 0}, {1, 1, 1}, 300,
         "100.0 mm  -100.0 mm  0.0 mm"},
        {"uniform scale about the origin", false, 0, [&] { tool.apply3DScale(2.0, origin, true); },
         {200, 0, 100}, {0, 0, 0}, {2, 2, 2}, 300, "×2.00"},
        {"scale along n changes the extrusion", false, 0,
         [&] { tool.apply3DScaleAxis({0, 0, 1}, 2, 1.5, origin, true); }, {100, 0, 75}, {0, 0, 0}, {1, 1, 1}, 450,
         "×1.50 n"},
        {"scale along u", false, 0, [&] { tool.apply3DScaleAxis({1, 0, 0}, 0, 3.0, origin, false); },
         {300, 0, 50}, {0, 0, 0}, {3, 1, 1}, 300, "×3.00 u"},
        {"quarter turn about z", false, 0, [&] { tool.apply3DRotation({0, 0, 1}, kPi / 2, origin, true); },
         {0, 100, 50}, {0, 0, kPi / 2}, {1, 1, 1}, 300, "90.0°"},
        {"0.3 rad snapped to 15 degrees", true, 15, [&] { tool.apply3DRotation({0, 0, 2}, 0.3, origin, true); },
         {100 * std::cos(kPi / 12), 100 * std::sin(kPi / 12), 50}, {0, 0, kPi / 12}, {1, 1, 1}, 300, "15.0°"},
        {"the latest application replaces the earlier", false, 0,
         [&] {
             // If offsets added up, x would end at 5100; only the second call counts, so x stays
             // 100 and z becomes 60.
             tool.apply3DTranslation({5000, 0, 0}, false);
             tool.apply3DTranslation({0, 0, 10}, false);
         },
         {100, 0, 60}, {0, 0, 0}, {1, 1, 1}, 300, "0.0 mm  0.0 mm  1.0 mm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RectangleObject *r = nullptr;
        setUpStep([&] {
            r = rect({100, 0, 50});
            r->setExtrudeHeight(300);
        });
        const UniqueId id = r->id();
        tool.setSelection({r});
        tool.setSnapEnabled(c.snap);
        tool.setSnapIncrement(c.increment);
        expectStep("Move", [&] {
            tool.begin3D(QStringLiteral("Move"), &doc, {});
            ASSERT_TRUE(tool.gesture3D);
            EXPECT_FALSE(tool.liftActive) << "3D gestures never lift";
            c.apply();
            EXPECT_EQ(tool.gizmoReadout, QString::fromUtf8(c.readout));
            tool.commit3D(nullptr);
        });
        const auto *moved = byId<RectangleObject>(id);
        expectNear(moved->location(), c.location);
        expectNear(moved->rotation(), c.rotation);
        expectNear(moved->scale(), c.scale);
        EXPECT_DOUBLE_EQ(moved->extrudeHeight(), c.extrude);
        EXPECT_FALSE(tool.gesture3D);
        EXPECT_TRUE(tool.gizmoReadout.isEmpty());
        // With the gesture committed, this call must change nothing; the location is compared with
        // the committed one again.
        tool.apply3DTranslation({1, 1, 1}, false);
        expectNear(byId<RectangleObject>(id)->location(), c.location);
    }
}

// The pivot is given in world coordinates while the child stores its location relative to the
// group. Were (10000, 0, 0) taken as a local pivot, the quarter turn would send the child to
// (10000, -10000, 0).
TEST_F(TransformTool3DTest, GroupChildTurnsAboutTheWorldPivotAndStaysRelative)
{
    RectangleObject *child = nullptr;
    setUpStep([&] {
        child = rect({0, 0, 0});
        groupOf({10000, 0, 0}, {child});
    });
    tool.setSelection({child});
    tool.begin3D(QStringLiteral("Rotate"), &doc, {});
    // Turning about its own world position leaves a child where it is.
    tool.apply3DRotation({0, 0, 1}, kPi / 2, {10000, 0, 0}, false);
    tool.commit3D(nullptr);
    expectNear(child->location(), {0, 0, 0});
    expectNear(worldOf(child), {10000, 0, 0});
    expectNear(child->rotation(), {0, 0, kPi / 2});
}

TEST_F(TransformTool3DTest, RefusedAndCancelledGesturesLeaveNothing)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 50}); });
    tool.setSelection({r});
    expectStep(nullptr, [&] {
        tool.begin3D(QStringLiteral("Move"), &doc, {});
        // Zero and negative factors and an axis index of 3 are refused without a readout. The
        // translation after them is accepted, so the cancel has something to take back.
        tool.apply3DScale(0.0, {0, 0, 0}, false);
        tool.apply3DScale(-2.0, {0, 0, 0}, false);
        tool.apply3DScaleAxis({1, 0, 0}, 3, 2.0, {0, 0, 0}, false);
        EXPECT_TRUE(tool.gizmoReadout.isEmpty());
        tool.apply3DTranslation({10, 20, 30}, false);
        tool.cancel3D(nullptr);
    });
    expectNear(r->location(), {100, 0, 50});

    // A 2D gesture already open keeps the gizmo out.
    tool.beginTransform(QStringLiteral("Move"), {}, &doc);
    // The refused begin3D leaves gesture3D false, which in turn makes the translation below a
    // no-op.
    tool.begin3D(QStringLiteral("Rotate"), &doc, {});
    EXPECT_FALSE(tool.gesture3D);
    tool.apply3DTranslation({10, 0, 0}, false);
    expectNear(r->location(), {100, 0, 50});
    tool.cancelTransform(&doc);
}
