// The gizmo controller's ray geometry driving a real transform tool: which
// presses it refuses, what each drag applies, typed values over the
// pointer, and that release and cancel end in one step or none.
#include "view3d/Gizmo3DController.h"

#include "scene/data/document/SceneUnits.h"
#include "tools/MoveNudgeTool.h"

#include "tests/tools/ToolTestSupport.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = std::numbers::pi;
using G = Gizmo3DController;

// Compares component by component, so a failure names which of x, y and z (0, 1, 2) is off. The
// tolerance is absolute; the default 1e-6 leaves room for rounding, such as the cosine of a
// quarter turn, which is not exactly 0 in doubles.
void expectNear(const glm::dvec3 &actual, const glm::dvec3 &expected, double tolerance = 1e-6)
{
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Goes through the parser of the current unit, so an expected length is not tied to a literal. The
// unit belongs to a shared instance that SetUp sets, so call this from a test body, not from a
// static initialiser. Text that does not parse fails the test.
double mm(const char *text)
{
    double value = 0.0;
    EXPECT_TRUE(SceneUnits::instance()->parse(QString::fromLatin1(text), value));
    return value;
}

// A pointer ray in document coordinates; the directions used here are all of unit length.
struct Ray
{
    glm::dvec3 origin;
    glm::dvec3 direction;
};

// A ray straight down through the plan point (x, y).
Ray down(double x, double y)
{
    // It meets the ground z = 0 at (x, y, 0), so with the pivot at the origin x and y are also the
    // offset from the pivot.
    return {{x, y, 1000}, {0, 0, -1}};
}

// A ray along +y through (x, ?, z).
Ray alongY(double x, double z)
{
    // Its closest point on the x axis is at x whatever z is: alongY(290, 70) passes 70 above the
    // axis and still reads as 290.
    return {{x, -1000, z}, {0, 1, 0}};
}

// One gesture on a 100 x 100 rectangle at (100, 0, 50), with the pivot at
// the origin: drags, or typed text while the pointer goes elsewhere.
struct GestureCase
{
    const char *name;
    G::Kind kind;
    glm::dvec3 axis;
    // The scale component an axis scale changes, 0 for u and 1 for v; the other kinds pass -1.
    int axisIndex;
    // Fixes the start value every drag is measured from.
    Ray pressRay;
    // Applied in order, each measured from the press and not from the drag before, so the last one
    // decides the result.
    std::vector<Ray> drags;
    // Null lets the pointer decide; otherwise this text must hold against the drags that follow
    // it.
    const char *typed;
    // This and the next two are the values expected after the release, not offsets.
    glm::dvec3 location;
    glm::dvec3 rotation;
    glm::dvec3 scale;
};

class Gizmo3DControllerTest : public ToolTestBase
{
protected:
    void run(const GestureCase &c);

    void SetUp() override { SceneUnits::instance()->setUnit(SceneUnits::Millimetres); }

    // The pivot is fixed at the origin, away from the rectangle at (100, 0, 50), so a turn or a
    // scale also moves the object. A null document stands for the fixture's own, so a press
    // without a document cannot be made through this helper.
    bool press(G::Kind kind, const glm::dvec3 &axis, const Ray &ray, int axisIndex = -1,
               Qt::KeyboardModifiers modifiers = {}, Document *document = nullptr)
    {
        return gizmo.press(&tool, QStringLiteral("gizmo:test"), kind, axis, {0, 0, 0}, ray.origin, ray.direction,
                           QStringLiteral("Move"), document ? document : &doc, axisIndex, modifiers);
    }

    // Declared before the controller, so the tool outlives the controller that was given its
    // pointer.
    MoveNudgeTool tool;
    G gizmo;
};

} // namespace

TEST_F(Gizmo3DControllerTest, ClosestPointOnAnAxisAndPlaneHits)
{
    double t = 0.0;
    // The ray passes 30 above the axis and never meets it; the parameter is that of the closest
    // point, x = 250.
    ASSERT_TRUE(G::paramAlongAxis({0, 0, 0}, {1, 0, 0}, {250, -1000, 30}, {0, 1, 0}, t));
    EXPECT_NEAR(t, 250, 1e-9);
    // The parameter counts from the axis's own origin: falling 500 while going 500 along x, the
    // ray meets the axis at x = 500, which is 490 from the origin at x = 10.
    ASSERT_TRUE(G::paramAlongAxis({10, 0, 0}, {1, 0, 0}, {0, 0, 500}, glm::normalize(glm::dvec3(1, 0, -1)), t));
    EXPECT_NEAR(t, 490, 1e-9) << "a slanted ray meets the axis at x = 500";
    // Opposite directions count as parallel too: no single point of the axis is closest to the
    // ray.
    EXPECT_FALSE(G::paramAlongAxis({0, 0, 0}, {1, 0, 0}, {0, 5, 0}, {-1, 0, 0}, t)) << "parallel";
}

TEST_F(Gizmo3DControllerTest, PressesWithoutAStartValueAreRefusedAndBeginNothing)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 50}); });
    tool.setSelection({r});
    Document other;
    // Each case lacks something a drag would be measured against. A scale, for one, divides by the
    // distance pressed at: from 1e-7, a pointer moved to 100 would give a factor of 1e9.
    const struct
    {
        const char *name;
        std::function<bool()> press;
    } cases[] = {
        {"move ray parallel to the axis", [&] { return press(G::MoveAxis, {1, 0, 0}, {{0, 5, 0}, {1, 0, 0}}); }},
        {"axis scale pressed 1e-7 from the pivot", [&] { return press(G::ScaleAxis, {1, 0, 0}, alongY(1e-7, 0), 0); }},
        {"uniform scale through the pivot", [&] { return press(G::ScaleUniform, {0, 0, 1}, down(0, 0)); }},
        {"rotation ray in the ring's plane", [&] { return press(G::Rotate, {0, 0, 1}, {{-500, 10, 0}, {1, 0, 0}}); }},
        {"rotation through the pivot", [&] { return press(G::Rotate, {0, 0, 1}, down(0, 0)); }},
        {"plane move parallel to the plane", [&] { return press(G::MovePlane, {0, 0, 1}, {{0, 0, 5}, {0, 1, 0}}); }},
        {"no kind", [&] { return press(G::None, {1, 0, 0}, alongY(0, 0)); }},
        {"no document",
         [&] {
             // Called directly, because the press helper would replace the null document with the
             // fixture's.
             return gizmo.press(&tool, {}, G::MoveAxis, {1, 0, 0}, {}, {0, -1000, 0}, {0, 1, 0}, {}, nullptr, -1, {});
         }},
        {"no tool",
         [&] { return gizmo.press(nullptr, {}, G::MoveAxis, {1, 0, 0}, {}, {0, -1000, 0}, {0, 1, 0}, {}, &doc, -1, {}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal must leave no undo step and an untouched tool, so that the next press starts
        // from a clean state.
        expectStep(nullptr, [&] {
            EXPECT_FALSE(c.press());
            EXPECT_FALSE(gizmo.live());
            EXPECT_FALSE(tool.transforming) << "the tool's transform was begun";
            EXPECT_FALSE(tool.gizmoReapply);
        });
    }
}

// begin3D does nothing while the tool runs a plan gesture: the controller
// must say so, or the viewport would run a gesture nobody applies.
TEST_F(Gizmo3DControllerTest, APressWhileThePlanGestureRunsIsRefused)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 50}); });
    tool.setSelection({r});
    // Starts the tool's transform without the controller, as a gesture on the plan does.
    tool.beginTransform(QStringLiteral("Move"), {}, &doc);
    ASSERT_TRUE(tool.transforming);
    EXPECT_FALSE(press(G::MoveAxis, {1, 0, 0}, alongY(0, 0)));
    EXPECT_FALSE(gizmo.live());
    EXPECT_FALSE(tool.gesture3D);
    EXPECT_FALSE(tool.gizmoReapply) << "no re-apply hook left on the plan gesture";
    tool.cancelTransform(&doc);

    // The same press now succeeds, so the refusal above came from the running gesture and not from
    // the ray.
    ASSERT_TRUE(press(G::MoveAxis, {1, 0, 0}, alongY(0, 0)));
    EXPECT_FALSE(press(G::MoveAxis, {1, 0, 0}, alongY(0, 0))) << "a second press while one runs";
    gizmo.cancel();
}

void Gizmo3DControllerTest::run(const GestureCase &c)
{
    SCOPED_TRACE(c.name);
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 50}); });
    // The object is found again by id after the step, so the checks do not rest on the pointer
    // staying valid through it.
    const UniqueId id = r->id();
    tool.setSelection({r});
    // Rotation is left out of the test because each turning case here also moves the object, which
    // is off the pivot. A case that only turns it in place would need rotation compared as well.
    // Exact comparison works since the unchanged values are plain literals.
    const bool unchanged = c.location == glm::dvec3(100, 0, 50) && c.scale == glm::dvec3(1);
    expectStep(unchanged ? nullptr : "Move", [&] {
        ASSERT_TRUE(press(c.kind, c.axis, c.pressRay, c.axisIndex));
        EXPECT_TRUE(tool.gesture3D);
        // Typed after the press, when the transform runs, and before the drags, so the drags have
        // the chance to override it.
        if (c.typed)
            tool.setTypedValueText(QString::fromLatin1(c.typed));
        for (const Ray &ray : c.drags)
            gizmo.drag(ray.origin, ray.direction);
        gizmo.release();
    });
    auto *moved = byId<RectangleObject>(id);
    ASSERT_NE(moved, nullptr);
    expectNear(moved->location(), c.location);
    expectNear(moved->rotation(), c.rotation);
    expectNear(moved->scale(), c.scale);
    EXPECT_FALSE(gizmo.live());
    EXPECT_FALSE(tool.gesture3D);
}

TEST_F(Gizmo3DControllerTest, DragsMoveTurnAndScaleInOneStep)
{
    // Worked through: the move goes from 40 to 290, so 250 is added to x = 100. The plane move
    // adds (20, -30). The axis scale goes from 100 to 200, a factor of 2 that doubles x but not z.
    // The uniform scale goes from 100 to 300 off the pivot in another direction; only the distance
    // counts, and the factor 3 also lifts z from 50 to 150. Dragging to -100 would give a factor
    // of -1, which is not applied.
    const GestureCase cases[] = {
        {"move along x", G::MoveAxis, {1, 0, 0}, -1, alongY(40, 0), {alongY(100, 0), alongY(290, 70)}, nullptr,
         {350, 0, 50}, {0, 0, 0}, {1, 1, 1}},
        {"move in the ground plane", G::MovePlane, {0, 0, 1}, -1, down(10, 10), {down(30, -20)}, nullptr,
         {120, -30, 50}, {0, 0, 0}, {1, 1, 1}},
        {"quarter turn about z", G::Rotate, {0, 0, 1}, -1, down(100, 0), {down(0, 100)}, nullptr, {0, 100, 50},
         {0, 0, kPi / 2}, {1, 1, 1}},
        {"twice as long along u", G::ScaleAxis, {1, 0, 0}, 0, alongY(100, 0), {alongY(200, 0)}, nullptr,
         {200, 0, 50}, {0, 0, 0}, {2, 1, 1}},
        {"through the pivot changes nothing", G::ScaleAxis, {1, 0, 0}, 0, alongY(100, 0), {alongY(-100, 0)},
         nullptr, {100, 0, 50}, {0, 0, 0}, {1, 1, 1}},
        {"uniform, three times as far", G::ScaleUniform, {0, 0, 1}, -1, down(100, 0), {down(0, 300)}, nullptr,
         {300, 0, 150}, {0, 0, 0}, {3, 3, 3}},
    };
    // Each run adds a rectangle of its own and selects only that one; those of earlier cases stay
    // in the document.
    for (const GestureCase &c : cases)
        run(c);
}

TEST_F(Gizmo3DControllerTest, TypedValuesWinOverThePointer)
{
    // The pointer goes somewhere else entirely.
    const std::vector<Ray> elsewhere = {{{777, -1000, 3}, glm::normalize(glm::dvec3(0.1, 1, 0.2))}};
    // Typed signs follow the plan, where up is -y: 20 in the second field moves y by -20, and 90
    // turns by -90 degrees about z, taking (100, 0) to (0, -100). The factor along v leaves the
    // location alone because its y is 0.
    const GestureCase cases[] = {
        {"a length along the axis", G::MoveAxis, {1, 0, 0}, -1, alongY(0, 0), elsewhere, "100",
         {100 + mm("100"), 0, 50}, {0, 0, 0}, {1, 1, 1}},
        {"three fields, the second upwards on the plan", G::MovePlane, {0, 0, 1}, -1, down(0, 0), elsewhere,
         "10,20,0", {100 + mm("10"), -mm("20"), 50}, {0, 0, 0}, {1, 1, 1}},
        {"90 turns by minus a quarter", G::Rotate, {0, 0, 1}, -1, down(100, 0), elsewhere, "90", {0, -100, 50},
         {0, 0, -kPi / 2}, {1, 1, 1}},
        {"factor 0 applies 1", G::ScaleUniform, {0, 0, 1}, -1, down(100, 0), elsewhere, "0", {100, 0, 50},
         {0, 0, 0}, {1, 1, 1}},
        {"factor 2 along v", G::ScaleAxis, {0, 1, 0}, 1, {{-1000, 50, 0}, {1, 0, 0}}, elsewhere, "2", {100, 0, 50},
         {0, 0, 0}, {1, 2, 1}},
    };
    for (const GestureCase &c : cases)
        run(c);
}

TEST_F(Gizmo3DControllerTest, CancelRollsBackEvenAnAltCopy)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 50}); });
    // Both rounds use the same rectangle, so the second also relies on the first cancel having put
    // everything back.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::AltModifier)}) {
        SCOPED_TRACE(modifiers == Qt::AltModifier ? "alt copy" : "plain move");
        tool.setSelection({r});
        const size_t objectsBefore = doc.objects().size();
        expectStep(nullptr, [&] {
            ASSERT_TRUE(press(G::MoveAxis, {1, 0, 0}, alongY(0, 0), -1, modifiers));
            // Moves by 500 first, so that the cancel has a change to roll back.
            gizmo.drag({500, -1000, 0}, {0, 1, 0});
            if (modifiers == Qt::AltModifier) {
                EXPECT_GT(doc.objects().size(), objectsBefore) << "the drag moves a copy";
            }
            gizmo.cancel();
        });
        EXPECT_EQ(doc.objects().size(), objectsBefore);
        EXPECT_FALSE(gizmo.live());
        EXPECT_FALSE(tool.gizmoReapply);
    }
}

// Toggling duplicate mode restarts the tool's transform: the hook puts the
// last drag back on the restarted gesture.
TEST_F(Gizmo3DControllerTest, TheReapplyHookReplaysTheLastDrag)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({100, 0, 50}); });
    tool.setSelection({r});
    ASSERT_TRUE(press(G::MoveAxis, {1, 0, 0}, alongY(0, 0)));
    ASSERT_TRUE(tool.gizmoReapply);
    gizmo.drag({300, -1000, 0}, {0, 1, 0});
    ASSERT_TRUE(tool.toggleDuplicateInTransform(&doc));
    // The snapshots name what the restarted transform moves, so the object is taken from there and
    // not from r.
    ASSERT_EQ(tool.snapshots.size(), 1);
    auto *moving = qobject_cast<RectangleObject *>(tool.snapshots.first().object);
    ASSERT_NE(moving, nullptr);
    // The drag went from x = 0 to 300 before the toggle and no drag followed it, so 100 + 300 =
    // 400 can only come from the replay.
    expectNear(moving->location(), {400, 0, 50});
    gizmo.cancel();
    expectNear(r->location(), {100, 0, 50});
}
