/*
 * Drives the mirror tool with two clicks that set the axis, and checks where the reflected objects
 * land, what the preview draws and which undo steps appear. Clicks on the canvas go from world to
 * pixel positions and reach the tool through the view; where a test needs the tool's return value
 * or exact world points, it calls the tool directly. The tool's pickState links the steps: 0 with
 * no axis pending, 1 once the start point is set. A test must select its objects before the first
 * click, and reset pickState where an earlier pass left an axis pending.
 */
#include "tools/MirrorTool.h"

#include "scene/data/drawing/CircleObject.h"

#include "tests/tools/CanvasToolFixture.h"
#include "tests/tools/ToolTestSupport.h"

#include <QTest>

using namespace VRO;
using namespace VRO::testing;

namespace {

class MirrorToolTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, because the tool is then activated on the fixture's
        // document.
        CanvasToolFixture::SetUp();
        tool.activate(&doc);
    }

    // Sets the selection before it makes the tool active, so the tool starts with its targets in
    // place.
    void select(const QList<DocumentObject *> &objects)
    {
        view->setSelectedObjects(objects);
        view->setActiveTool(&tool);
    }

    void clickAt(const QPointF &world) { drawtest::click(*view, px(world)); }

    // A member of the fixture, which gtest builds anew for each test, so pickState and the copy
    // option do not carry over from one test to the next.
    MirrorTool tool;
};

QPointF centreOf(const SceneObject *object)
{
    return object->worldBounds().center();
}

} // namespace

TEST_F(MirrorToolTest, TwoClickAxisReflectsTheSelectionInPlace)
{
    struct Case
    {
        const char *name;
        QPointF from, to;
        QRectF rect;
        QPointF after;
    };
    // The expected point is the centre after the mirroring. The first rectangle has its centre at
    // (3000, 0), and the axis x = 0 takes it to (-3000, 0). The diagonal swaps x and y, so (1000,
    // 0) becomes (0, 1000). Drawing the axis backwards must not change the result.
    const Case cases[] = {
        {"vertical axis", {0, 0}, {0, 10000}, {2000, -1000, 2000, 2000}, {-3000, 0}},
        {"diagonal axis", {0, 0}, {10000, 10000}, {500, -500, 1000, 1000}, {0, 1000}},
        {"axis drawn the other way round", {0, 10000}, {0, 0}, {2000, -1000, 2000, 2000}, {-3000, 0}},
    };
    // The option is on by default, so it has to be turned off to test mirroring in place.
    tool.setBoolOption(QStringLiteral("copy"), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RectangleObject *r = rectAt(c.rect.x(), c.rect.y(), c.rect.width(), c.rect.height());
        const UniqueId id = r->id();
        select({r});
        expectStep("Mirror", [&] {
            clickAt(c.from);
            EXPECT_EQ(tool.pickState, 1);
            drawtest::hover(*view, px(c.to));
            // The preview shows the reflected outline where it will land.
            const QRectF preview = tool.previewPath(view->camera.zoom).boundingRect();
            // The expected rectangle is shrunk by 1 unit on each side, 1998 by 1998 around (-3000,
            // 0) in the first case, so rounding at the edges cannot fail the check.
            EXPECT_TRUE(preview.contains(QRectF(c.after - QPointF(c.rect.width() / 2 - 1, c.rect.height() / 2 - 1),
                                                QSizeF(c.rect.width() - 2, c.rect.height() - 2))));
            clickAt(c.to);
            EXPECT_EQ(tool.pickState, 0);
            EXPECT_EQ(countOf(QStringLiteral("RectangleObject")), 1) << "in place: no copy";
        });
        // Looked up again by id, which also shows that the object kept its identity.
        const QPointF centre = centreOf(byId<RectangleObject>(id));
        EXPECT_NEAR(centre.x(), c.after.x(), 1e-6);
        EXPECT_NEAR(centre.y(), c.after.y(), 1e-6);
        // Clears the selection and then removes the rectangle. A leftover would make the count of
        // 1 fail in the next case.
        view->setSelectedObjects({});
        setUpStep([&] { doc.removeObjects({id}); });
    }
}

TEST_F(MirrorToolTest, KeepOriginalAddsReflectedCopiesInOneStep)
{
    RectangleObject *r = rectAt(2000, -1000, 2000, 2000);
    const UniqueId id = r->id();
    select({r});
    EXPECT_TRUE(tool.boolOption(QStringLiteral("copy"))) << "copies by default";
    expectStep("Mirror", [&] {
        clickAt({0, 0});
        clickAt({0, 10000});
        // A failed ASSERT returns from the lambda alone, so the checks after the step still run.
        ASSERT_EQ(countOf(QStringLiteral("RectangleObject")), 2);
    });
    EXPECT_EQ(centreOf(byId<RectangleObject>(id)), QPointF(3000, 0)) << "the original stays";
    bool foundCopy = false;
    // The copy is recognised as the rectangle whose id is not the original's.
    for (const auto &object : doc.objects()) {
        auto *copy = qobject_cast<RectangleObject *>(object.get());
        if (copy && copy->id() != id) {
            EXPECT_NEAR(centreOf(copy).x(), -3000, 1e-6);
            foundCopy = true;
        }
    }
    // Without this flag the test would pass when the loop met no copy at all.
    EXPECT_TRUE(foundCopy);
    doc.undo();
    EXPECT_EQ(countOf(QStringLiteral("RectangleObject")), 1) << "one undo removes the copy";
}

TEST_F(MirrorToolTest, PendingAxisIgnoresTheStartAndCancels)
{
    RectangleObject *r = rectAt(2000, -1000, 2000, 2000);
    select({r});
    const QStringList stack = doc.undoStackNames();
    struct Case
    {
        const char *name;
        std::function<bool()> gesture;
        bool consumed;
        int pickState;
    };
    // Each gesture returns whether the tool took its last event. The first click goes through the
    // canvas, and the deciding event goes straight to the tool, because a canvas click does not
    // hand back that answer. Escape and the right button are taken while an axis is pending and
    // passed on otherwise.
    const Case cases[] = {
        {"second click on the start point",
         [&] {
             clickAt({1000, 1000});
             QMouseEvent left(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
             return tool.mousePressEvent(&left, {1000, 1000}, &doc);
         },
         true, 1},
        {"Escape while pending",
         [&] {
             clickAt({1000, 1000});
             return drawtest::sendKey(tool, Qt::Key_Escape);
         },
         true, 0},
        {"Escape with nothing pending is left to the canvas", [&] { return drawtest::sendKey(tool, Qt::Key_Escape); },
         false, 0},
        {"right press while pending",
         [&] {
             clickAt({1000, 1000});
             QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton, {});
             return tool.mousePressEvent(&right, {}, &doc);
         },
         true, 0},
        {"right press with nothing pending", [&] {
             QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton, {});
             return tool.mousePressEvent(&right, {}, &doc);
         },
         false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case ends with its axis still pending; the cases with nothing pending need a
        // clean start.
        tool.pickState = 0;
        EXPECT_EQ(c.gesture(), c.consumed);
        EXPECT_EQ(tool.pickState, c.pickState);
        EXPECT_EQ(doc.undoStackNames(), stack);
        if (c.pickState == 0) {
            EXPECT_TRUE(tool.previewPath(1.0).isEmpty());
        }
    }
    tool.deactivate();
    EXPECT_EQ(tool.pickState, 0);
}

TEST_F(MirrorToolTest, LargeSelectionsPreviewReflectedBoundsOnly)
{
    QList<DocumentObject *> circles;
    setUpStep([&] {
        // One circle more than the largest selection that still gets full outlines.
        for (int i = 0; i < 501; ++i) {
            auto *c = doc.addObject<CircleObject>();
            c->setLocation({1000.0 + i, 0, 0});
            c->setRadius(100);
            circles.append(c);
        }
    });
    const int footprint = int(qobject_cast<CircleObject *>(circles.first())->extrusionFootprintLocal(48).size());
    // A box costs 5 path elements, four corners and the closing line. If a circle cost the same,
    // the two branches could not be told apart.
    ASSERT_GT(footprint, 5) << "a circle's own outline differs from its box";
    const struct
    {
        int count;
        int perTarget;
    } cases[] = {{500, footprint + 1}, {501, 5}};
    // With 500 circles the preview has 6 + 500 * (footprint + 1) elements, and with 501 it drops
    // to 6 + 501 * 5 = 2511.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        tool.setSelection(circles.mid(0, c.count));
        // The pass before left an axis pending, so its press would otherwise count as the second
        // click.
        tool.pickState = 0;
        mouse(tool, QEvent::MouseButtonPress, Qt::LeftButton, {}, {0, 0}, &doc);
        mouse(tool, QEvent::MouseMove, Qt::NoButton, {}, {0, 10000}, &doc);
        // Axis (2 elements) and the start cross (4), then the outlines.
        EXPECT_EQ(tool.previewPath(1.0).elementCount(), 6 + c.count * c.perTarget);
    }
}

TEST_F(MirrorToolTest, ReflectedTransformTurnsARotationIntoANegativeScale)
{
    RectangleObject *r = rectAt(1000, 0, 100, 100);
    setUpStep([&] { r->setRotation({0, 0, 0.3}); });
    // Mirroring across x = 0 after a turn by 0.3 equals a flip in x followed by a turn by -0.3.
    // That is why the result is split into scale.x = -1 and rotation.z = -0.3, with the location
    // moved from 1000 to -1000.
    const glm::dmat4 x = MirrorTool::reflectionMatrix({0, 0, 0}, {1, 0, 0});
    const Transform3D t = tool.reflectedTransform(r, x);
    EXPECT_NEAR(t.location.x, -1000, 1e-9);
    EXPECT_NEAR(t.scale.x, -1, 1e-9);
    EXPECT_NEAR(t.rotation.z, -0.3, 1e-9);
    const glm::dmat4 identity = MirrorTool::reflectionMatrix({5, 5, 5}, {0, 0, 1e-13});
    EXPECT_EQ(identity, glm::dmat4(1.0)) << "a normal shorter than 1e-12 reflects nothing";
    // A zero normal through performMirror changes nothing.
    tool.setSelection({r});
    // A null step name stands for a call that must leave no undo step.
    expectStep(nullptr, [&] { tool.performMirror({0, 0, 0}, {0, 0, 0}, &doc); });
}
