/*
 * Drives three placement tools through a canvas view and checks the objects, undo steps and
 * previews they produce: stage decks that snap to a neighbour, soft goods drawn between two ends,
 * and stages made from closed shapes. Each fixture activates its tool on the document, hands it to
 * the view and records the id of the last inserted object. Most input goes through the view, but
 * some checks call the tool directly. One millimetre is 10 scene units (su), so 10000 is 1 m.
 * Preparation runs in setUpStep, apart from the action under test in expectStep.
 */
#include "tools/PlacementTools.h"

#include "ops/DimensionOps.h"
#include "ops/DrawingOps.h"
#include "ops/RiggingOps.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/CircleObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/SoftGoodsObject.h"
#include "scene/data/rig/StageObject.h"

#include "tests/tools/CanvasToolFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <functional>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;
using namespace VRO::drawtest;

namespace {

constexpr double kPi = std::numbers::pi;

// Turns the pending placement by way of the view's wheel handling. A notch with Ctrl and Shift is
// 5°, as the tests' 2 notches for 10° and 18 for 90° show; 120 is Qt's angle delta for one notch.
void fineWheel(Canvas2DView &view, int notches)
{
    const QPointF at(200, 150);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::ControlModifier | Qt::ShiftModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so the new rotation is in place when this returns.
    QCoreApplication::sendEvent(&view, &event);
}

// qobject_cast gives null for an unrelated class, so T and classes derived from it are counted.
template <typename T>
int countAll(const Document &doc)
{
    int n = 0;
    for (const auto &object : doc.objects())
        n += qobject_cast<T *>(object.get()) ? 1 : 0;
    return n;
}

// --- stage deck

// One 2 m × 1 m deck centred on (0, 0); the new decks are 1 m × 0.4 m.
class StageDeckToolTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        // The tool's edge snap follows the view's switch, so it must be on here; one case below
        // turns it off.
        view->snapEngine.enabled = true;
        setUpStep([&] {
            StageObject *existing = Ops::placeStageDeck(&doc, Ops::StageDeckParams{}, {0, 0});
            ASSERT_NE(existing, nullptr);
            existingId = existing->id();
        });
        tool.setNumericOption(QStringLiteral("width"), 10000);
        tool.setNumericOption(QStringLiteral("depth"), 4000);
        tool.activate(&doc);
        view->setActiveTool(&tool);
        QObject::connect(&tool, &Tool::objectInserted, &tool, [this](DocumentObject *o) {
            EXPECT_NE(qobject_cast<StageObject *>(o), nullptr) << "the stage assembly is reported, not its plan";
            placed = o->id();
        });
    }

    // Undo and redo recreate objects: held by id.
    QPointF placedCentre()
    {
        auto *stage = byId<StageObject>(placed);
        // ASSERT_NE works only in functions returning void, so a missing stage is reported here
        // and (0, 0) returned instead of following a null pointer.
        EXPECT_NE(stage, nullptr) << "the stage assembly is reported, not its plan";
        if (!stage)
            return {};
        return {stage->location().x, stage->location().y};
    }

    StageDeckTool tool;
    UniqueId existingId = UniqueId::createNull();
    UniqueId placed = UniqueId::createNull();
};

} // namespace

// The existing deck spans x = -10000 to 10000 and y = -5000 to 5000. Centred on (12000, -1000),
// the new one would start at x = 7000 and overlap it. Snapping puts its left side at x = 10000, so
// the centre is 15000, and slides it until its upper side is at y = -5000, so the centre is -3000.
// Without a snap the centre stays at the cursor.
TEST_F(StageDeckToolTest, ANewDeckLandsFlushAndSlidesToTheEdgeEnd)
{
    struct Case
    {
        const char *name;
        // Changes one condition before the placement. The end of the loop sets them all back, so a
        // new case that changes something else must have it restored there too.
        std::function<void()> prepare;
        QPointF expected;
    };
    const Case cases[] = {
        {"flush against the right edge, its corner on the edge's end", [] {}, {15000, -3000}},
        {"snapping switched off in the view", [&] { view->snapEngine.enabled = false; }, {12000, -1000}},
        {"turned 10° against the neighbour", [&] { fineWheel(*view, 2); }, {12000, -1000}},
        {"the neighbour hidden", [&] { setUpStep([&] { byId<StageObject>(existingId)->setVisible(false); }); },
         {12000, -1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        placed = UniqueId::createNull();
        expectStep("Place Stage Deck", [&] {
            hover(*view, px({12000, -1000}));
            click(*view, px({12000, -1000}));
        });
        const QPointF centre = placedCentre();
        EXPECT_NEAR(centre.x(), c.expected.x(), 1e-6);
        EXPECT_NEAR(centre.y(), c.expected.y(), 1e-6);
        // The placed deck has to go, or it would be a second neighbour to snap to in the next
        // case.
        setUpStep([&] { doc.removeObjects({placed}); });
        view->snapEngine.enabled = true;
        tool.placementRotation = 0;
        setUpStep([&] { byId<StageObject>(existingId)->setVisible(true); });
    }
}

TEST_F(StageDeckToolTest, PreviewOutlineAndOptions)
{
    // The outline is centred on the cursor: x runs from -10000 to 0 and y from 8000 to 12000,
    // which is 3000 su clear of the existing deck.
    hover(*view, px({-5000, 10000}));
    EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(-10000, 8000, 10000, 4000));
    fineWheel(*view, 18); // 90°
    // Compared with a tolerance, as turning the corners by 90° can leave rounding errors.
    const QRectF turned = tool.previewPath().boundingRect();
    EXPECT_NEAR(turned.width(), 4000, 1e-6);
    EXPECT_NEAR(turned.height(), 10000, 1e-6);
    tool.setNumericOption(QStringLiteral("width"), 100);
    tool.setNumericOption(QStringLiteral("depth"), 300);
    EXPECT_EQ(tool.deckOutlineLocal().boundingRect(), QRectF(-250, -250, 500, 500)) << "sides of at least 500 su";

    // A tilted work plane never edge-snaps; the input point stays.
    tool.setNumericOption(QStringLiteral("width"), 10000);
    tool.setNumericOption(QStringLiteral("depth"), 4000);
    tool.placementRotation = 0;
    // From here snapPlacement is called without mouse events, so the tool's state is set by hand.
    // The first call gives the flush position; the later ones take away the planar frame, the
    // scale or the document, and each returns its input point.
    tool.cursorPoint = QPointF(12000, -1000);
    tool.viewScale = 0.01;
    tool.snappingEnabled = true;
    EXPECT_EQ(tool.snapPlacement({12000, -1000}, &doc), QPointF(15000, -3000));
    tool.placementFrame.planar = false;
    EXPECT_EQ(tool.snapPlacement({12000, -1000}, &doc), QPointF(12000, -1000));
    tool.placementFrame.planar = true;
    tool.viewScale = 0;
    EXPECT_EQ(tool.snapPlacement({12000, -1000}, &doc), QPointF(12000, -1000));
    EXPECT_EQ(tool.snapPlacement({12000, -1000}, nullptr), QPointF(12000, -1000));
}

// --- soft goods

namespace {

class SoftGoodsToolTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        // At this zoom a pixel is 1 mm, so the 40 mm and 60 mm runs below are 40 and 60 px long.
        view->camera.zoom = 0.1; // 10 su per pixel
        tool.activate(&doc);
        view->setActiveTool(&tool);
        QObject::connect(&tool, &Tool::objectInserted, &tool, [this](DocumentObject *o) { placed = o->id(); });
    }

    SoftGoodsObject *run() { return byId<SoftGoodsObject>(placed); }

    SoftGoodsTool tool;
    UniqueId placed = UniqueId::createNull();
};

} // namespace

// The rotation is the direction from the first end to the second, so swapping the ends turns the
// run by π. For the diagonal, d = (3000, 4000) gives a width of 5000, a centre at (500, 1000) and
// an angle of about 0.927.
TEST_F(SoftGoodsToolTest, TwoEndsMakeARunOfAtLeastFiftyMillimetres)
{
    struct Case
    {
        const char *name;
        QPointF a, b;
        bool created;
        double rotation;
    };
    const Case cases[] = {
        {"40 mm apart creates nothing", {0, 0}, {400, 0}, false, 0},
        {"60 mm apart", {0, 0}, {600, 0}, true, 0},
        {"drawn the other way round turns by 180°", {600, 0}, {0, 0}, true, kPi},
        {"diagonal", {-1000, -1000}, {2000, 3000}, true, std::atan2(4000, 3000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Runs of earlier cases stay in the document, so their id is cleared here; otherwise a
        // case that places nothing would find an old run.
        placed = UniqueId::createNull();
        // The null name stands for no undo step, which is what a run that is too short must leave.
        expectStep(c.created ? "Place Soft Goods" : nullptr, [&] {
            click(*view, px(c.a));
            EXPECT_TRUE(tool.firstEndPlaced);
            hover(*view, px(c.b));
            click(*view, px(c.b));
            // The second click ends the gesture even if the ends are too close and nothing is
            // made, so the next click is a first end again.
            EXPECT_FALSE(tool.firstEndPlaced);
            EXPECT_EQ(tool.state, int(DrawingTool::Idle));
        });
        if (!c.created) {
            EXPECT_TRUE(placed.isNull());
            continue;
        }
        ASSERT_NE(run(), nullptr);
        const QPointF d = c.b - c.a;
        EXPECT_NEAR(run()->goodsWidth(), std::hypot(d.x(), d.y()), 1e-6);
        expectVec(run()->location(), {(c.a.x() + c.b.x()) / 2, (c.a.y() + c.b.y()) / 2, 0});
        EXPECT_NEAR(run()->rotation().z, c.rotation, 1e-9);
        EXPECT_EQ(run()->label(), QStringLiteral("Soft Goods"));
        // No option was set in this test, so the label and the fullness are the defaults.
        EXPECT_DOUBLE_EQ(run()->fullness(), 50);
    }
}

TEST_F(SoftGoodsToolTest, ATypedLengthAndBearingPlacesTheSecondEnd)
{
    // Only the first end is clicked. 300 mm are 3000 su, and the bearing of 180° puts the second
    // end at (1000, 5000), hence the centre (1000, 3500) and a rotation of π/2.
    click(*view, px({1000, 2000}));
    ASSERT_TRUE(tool.firstEndPlaced);
    expectStep("Place Soft Goods", [&] {
        // Lengths are typed in the display unit: 300 mm.
        QTest::keyClicks(view.get(), QStringLiteral("300,180"));
        // Return confirms the typed values and places the second end without another click.
        QTest::keyClick(view.get(), Qt::Key_Return);
    });
    ASSERT_NE(run(), nullptr);
    EXPECT_NEAR(run()->goodsWidth(), 3000, 1e-6);
    // Bearing 180° points down the screen (+y).
    expectVec(run()->location(), {1000, 3500, 0}, 1e-6);
    EXPECT_NEAR(run()->rotation().z, kPi / 2, 1e-9);
}

// A move must raise previewChanged exactly once in each state, even if the point stays the same. A
// handler that adds its own signal to one already raised on the way would make it two.
TEST_F(SoftGoodsToolTest, EachMoveAnnouncesThePreviewOnce)
{
    QSignalSpy changes(&tool, &Tool::previewChanged);
    const auto announcements = [&](const std::function<void()> &move) {
        // Drops signals raised before the move, such as those of a press, a release or a typed
        // key.
        changes.clear();
        move();
        return int(changes.count());
    };
    EXPECT_EQ(announcements([&] { hover(*view, px({500, 0})); }), 1) << "idle, to a new point";
    EXPECT_EQ(announcements([&] { hover(*view, px({500, 0})); }), 1) << "idle, on the same point";
    press(*view, px({0, 0}));
    ASSERT_EQ(tool.state, int(DrawingTool::Pressed));
    EXPECT_EQ(announcements([&] { dragTo(*view, px({10, 0})); }), 1) << "pressed";
    // The release is 1 px away from the press and still counts as a click: the first end is placed
    // and the tool waits for the second.
    release(*view, px({10, 0}));
    ASSERT_TRUE(tool.firstEndPlaced);
    ASSERT_EQ(tool.state, int(DrawingTool::Placing));
    EXPECT_EQ(announcements([&] { hover(*view, px({600, 0})); }), 1) << "placing";
    EXPECT_EQ(announcements([&] { hover(*view, px({600, 0})); }), 1) << "placing, on the same point";
    typeKeys(*view, QStringLiteral("3"));
    EXPECT_EQ(announcements([&] { hover(*view, px({900, 0})); }), 1) << "placing with a typed length";
}

TEST_F(SoftGoodsToolTest, DropAndFullnessOptions)
{
    // A drop of 0 means that none was chosen and leaves the object's default, whereas a fullness
    // of 0 is a real value and is stored.
    const struct
    {
        double drop, fullness;
        double expectedDrop;
    } cases[] = {{25000, 0, 25000}, {0, 80, SoftGoodsObject().drop()}};
    for (const auto &c : cases) {
        tool.setNumericOption(QStringLiteral("drop"), c.drop);
        tool.setNumericOption(QStringLiteral("fullness"), c.fullness);
        click(*view, px({0, 0}));
        click(*view, px({3000, 0}));
        ASSERT_NE(run(), nullptr);
        EXPECT_DOUBLE_EQ(run()->drop(), c.expectedDrop);
        EXPECT_DOUBLE_EQ(run()->fullness(), c.fullness);
    }
}

// Either end of a run can hang from a rig object. endHost(0) and endHost(1) report the hosts in
// the order of the clicks, and an end in free space has none.
TEST_F(SoftGoodsToolTest, AnEndOnARigTargetHangsFromIt)
{
    RigMemberObject *truss = nullptr;
    HoistObject *hoist = nullptr;
    setUpStep([&] {
        truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 40000});
        hoist = Ops::placeHoist(&doc, {0, 9000}, 50000, std::nullopt, 0);
    });
    ASSERT_NE(hoist, nullptr);
    const glm::dvec3 hook = hoist->rigConnectionPoints().front().position;

    // Over the truss: the chord snap is shown, no circle.
    hover(*view, px({2000, 300}));
    // activeChordSnap returns a pointer to an optional, so the pointer is followed first and
    // has_value then tells whether a chord is snapped to.
    ASSERT_TRUE(tool.activeChordSnap()->has_value());
    EXPECT_EQ(tool.hoverTarget.targetId, truss->id());
    EXPECT_TRUE(tool.previewPath().isEmpty());
    // Near the hoist's chain end: its point, marked by a 150 mm circle.
    hover(*view, px({hook.x + 250, hook.y - 120}));
    EXPECT_FALSE(tool.activeChordSnap()->has_value());
    EXPECT_EQ(tool.hoverTarget.targetId, hoist->id());
    // A radius of 1500 su gives bounds 3000 wide. They are centred on the hook and not on the
    // cursor, which is 250 and 120 su away from it.
    EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(hook.x - 1500, hook.y - 1500, 3000, 3000));

    struct Case
    {
        const char *name;
        QPointF first, second;
        DocumentObject *host0, *host1;
    };
    // Built after the set-up step, because the entries copy the truss and hoist pointers.
    const Case cases[] = {
        {"first end on the chord, second in free space", {2000, 300}, {2000, 6000}, truss, nullptr},
        {"second end on the hoist's rigging point, whatever the offset", {-3000, 5000},
         {hook.x + 250, hook.y - 120}, nullptr, hoist},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectStep("Place Soft Goods", [&] {
            hover(*view, px(c.first));
            click(*view, px(c.first));
            hover(*view, px(c.second));
            click(*view, px(c.second));
        });
        ASSERT_NE(run(), nullptr);
        EXPECT_EQ(run()->endHost(0), c.host0);
        EXPECT_EQ(run()->endHost(1), c.host1);
        if (c.host1 == hoist) {
            const QList<QPointF> ends = run()->planEndpointsWorld();
            ASSERT_EQ(ends.size(), 2);
            // The click was about 277 su from the hook, so this match shows that the end took the
            // target's position and not the cursor's.
            EXPECT_NEAR(ends.at(1).x(), hook.x, 1e-6);
            EXPECT_NEAR(ends.at(1).y(), hook.y, 1e-6);
        }
    }
}

// If Escape kept startTarget, the first end of the next run, though clicked in free space, would
// still hang from the truss. The last check is there for that.
TEST_F(SoftGoodsToolTest, EscapeAfterTheFirstEndStartsAfresh)
{
    RigMemberObject *truss = nullptr;
    setUpStep([&] { truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 40000}); });
    hover(*view, px({2000, 300}));
    click(*view, px({2000, 300}));
    EXPECT_EQ(tool.startTarget.targetId, truss->id());
    hover(*view, px({2000, 5000}));
    // The run goes along y here, so the width of the bounds is the width of the band itself.
    EXPECT_EQ(tool.previewPath().boundingRect().width(), 2000) << "a band 200 mm wide";
    expectStep(nullptr, [&] { EXPECT_TRUE(sendKey(tool, Qt::Key_Escape)); });
    EXPECT_FALSE(tool.firstEndPlaced);
    EXPECT_TRUE(tool.startTarget.targetId.isNull());
    EXPECT_EQ(tool.startTarget.face, -1);
    click(*view, px({-2000, 5000}));
    click(*view, px({-2000, 9000}));
    ASSERT_NE(run(), nullptr);
    EXPECT_EQ(run()->endHost(0), nullptr);
}

// --- stage plug

namespace {

// The tool acts on the shape under the cursor, so a test hovers first, checks sourceId where it
// matters and then clicks once.
class StagePlugToolTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        tool.activate(&doc);
        view->setActiveTool(&tool);
        QObject::connect(&tool, &Tool::objectInserted, &tool, [this](DocumentObject *o) { placed = o->id(); });
    }

    // Option values are stored on the stage's plan and not on the stage, so they are read through
    // here; without a stage the result is null.
    EquipmentObject *planOf(const UniqueId &id)
    {
        auto *stage = byId<StageObject>(id);
        return stage ? stage->plan() : nullptr;
    }

    static const QString refusal;
    StagePlugTool tool;
    UniqueId placed = UniqueId::createNull();
};

// Compared word for word with the tool's error, so a new wording there has to be repeated here.
const QString StagePlugToolTest::refusal = QStringLiteral(
    "The Stage Plug tool builds a stage from a closed 2D shape — hover a rectangle, circle or closed polyline and "
    "click its face.");

} // namespace

// The stage is placed at the centre of the outline's bounds and gets no rotation; a turn of the
// shape lives in the footprint points, each of which is a world point minus that centre. For the L
// the bounds run from 0 to 6000, the centre is (3000, 3000) and the corner (6000, 2000) becomes
// (3000, -1000).
TEST_F(StagePlugToolTest, ClosedShapesBecomeStagesWithTheirOutline)
{
    struct Case
    {
        const char *name;
        std::function<SceneObject2D *()> make;
        QPointF hoverAt;
        QPointF origin;
        int outlinePoints;
    };
    const Case cases[] = {
        {"a circle, from its 64-segment footprint",
         [&] { return Ops::drawCircle(&doc, {3000, 2000}, 5000); }, {3000, 2000}, {3000, 2000}, 64},
        {"a rotated rectangle keeps its turn in the footprint",
         [&] {
             auto *r = Ops::drawRectangle(&doc, {-2000, -1000}, {2000, 1000});
             r->setRotation({0, 0, kPi / 6});
             return r;
         },
         {0, 0}, {0, 0}, 4},
        {"an L is placed at its bounds' centre, outside the deck",
         [&] {
             return Ops::drawPolyline(&doc, {{0, 0}, {6000, 0}, {6000, 2000}, {2000, 2000}, {2000, 6000}, {0, 6000}},
                                      true);
         },
         {1000, 1000}, {3000, 3000}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject2D *shape = nullptr;
        setUpStep([&] { shape = c.make(); });
        // The id and the world outline are taken before the click, since the click removes the
        // shape and its pointer can't be relied on afterwards.
        const UniqueId shapeId = shape->id();
        const QList<QPointF> world = StagePlugTool::convertibleOutline(shape);
        hover(*view, px(c.hoverAt));
        ASSERT_EQ(tool.sourceId, shapeId);
        EXPECT_FALSE(tool.hoverHighlightPath().isEmpty());
        expectStep("Create Stage", [&] { click(*view, px(c.hoverAt)); });
        EXPECT_EQ(doc.objectById(shapeId), nullptr) << "the source is consumed";
        auto *stage = byId<StageObject>(placed);
        ASSERT_NE(stage, nullptr);
        expectVec(stage->location(), {c.origin.x(), c.origin.y(), 0}, 1e-6);
        expectVec(stage->rotation(), {0, 0, 0});
        EquipmentObject *plan = stage->plan();
        ASSERT_NE(plan, nullptr);
        EXPECT_EQ(plan->label(), QStringLiteral("Stage"));
        // The 64 sets how finely a curve is divided; outlines with straight sides keep their 4 or
        // 6 corners.
        const QList<QPointF> footprint = plan->stageOutlineLocal(64);
        ASSERT_EQ(footprint.size(), c.outlinePoints);
        for (int i = 0; i < footprint.size(); ++i) {
            EXPECT_NEAR(footprint.at(i).x(), world.at(i).x() - c.origin.x(), 1e-6);
            EXPECT_NEAR(footprint.at(i).y(), world.at(i).y() - c.origin.y(), 1e-6);
        }
        EXPECT_TRUE(tool.sourceId.isNull()) << "the hover is cleared after a stage";
        // Making the stage and removing its source form one step. placed still holds the id of the
        // undone stage, which must no longer be found.
        doc.undo();
        EXPECT_NE(doc.objectById(shapeId), nullptr) << "one undo brings the shape back";
        EXPECT_EQ(doc.objectById(placed), nullptr);
        // Removed by id, as undo recreates the object, and so that it doesn't lie under the next
        // case's cursor.
        setUpStep([&] { doc.removeObjects({shapeId}); });
    }
}

// The stage would land on the active layer: while that layer is locked a
// click on a shape of another layer makes nothing, keeps the shape and says
// why.
TEST_F(StagePlugToolTest, OnALockedActiveLayerNoStageIsMadeAndTheShapeStays)
{
    CircleObject *circle = nullptr;
    DesignLayer *venue = nullptr;
    setUpStep([&] {
        circle = Ops::drawCircle(&doc, {0, 0}, 4000);
        auto *rig = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Rig")));
        // The circle moves to a layer that isn't locked, so its own layer can't be the cause of
        // the refusal. Venue is the active layer and the one the message has to name.
        circle->designLayerLink().setLink(rig);
        venue = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Venue")));
        venue->setLocked(true);
    });
    QSignalSpy said(&tool, &Tool::errorRaised);
    hover(*view, px({0, 0}));
    ASSERT_EQ(tool.sourceId, circle->id());
    expectStep(nullptr, [&] { click(*view, px({0, 0})); });
    ASSERT_EQ(said.count(), 1);
    const QString why = said.first().first().toString();
    EXPECT_TRUE(why.contains(QStringLiteral("\u201cVenue\u201d")) && why.contains(QStringLiteral("locked")))
        << why.toStdString();
    EXPECT_NE(doc.objectById(circle->id()), nullptr) << "the shape was consumed";
}

TEST_F(StagePlugToolTest, OptionsReachTheSchemaAndKeepSourceLeavesTheShape)
{
    CircleObject *circle = nullptr;
    setUpStep([&] { circle = Ops::drawCircle(&doc, {0, 0}, 4000); });
    tool.setBoolOption(QStringLiteral("keepSource"), true);
    tool.setBoolOption(QStringLiteral("facade"), true);
    tool.setNumericOption(QStringLiteral("height"), 8000);
    tool.setNumericOption(QStringLiteral("legSpacing"), 9000);
    hover(*view, px({0, 0}));
    expectStep("Create Stage", [&] { click(*view, px({0, 0})); });
    EXPECT_NE(doc.objectById(circle->id()), nullptr);
    EquipmentObject *plan = planOf(placed);
    ASSERT_NE(plan, nullptr);
    EXPECT_DOUBLE_EQ(schemaValue(plan, QStringLiteral("height")), 8000);
    EXPECT_DOUBLE_EQ(schemaValue(plan, QStringLiteral("legSpacing")), 9000);
    EXPECT_TRUE(plan->schemaBool(QStringLiteral("facade"), false));
    // The test never sets legs, yet it has to read true although false is passed as the fallback.
    EXPECT_TRUE(plan->schemaBool(QStringLiteral("legs"), false));
}

// The first two shapes have no closed outline to offer. The other two are closed rectangles, which
// would do on their own but belong to a group or an asset.
TEST_F(StagePlugToolTest, ShapesThatCannotBecomeStagesAreRefused)
{
    struct Case
    {
        const char *name;
        std::function<SceneObject2D *()> make;
    };
    const Case cases[] = {
        {"text", [&] { return Ops::drawText(&doc, QRectF(-2000, -1000, 4000, 2000), QStringLiteral("Stage")); }},
        {"open polyline", [&] { return Ops::drawPolyline(&doc, {{-3000, 0}, {0, 0}, {3000, 500}}, false); }},
        {"a shape in a group",
         [&] {
             auto *r = Ops::drawRectangle(&doc, {-2000, -1000}, {2000, 1000});
             // Membership is linked from both sides, parent to child and child to parent, and the
             // asset case does the same.
             auto *group = doc.addObject<SceneGroup>();
             group->childrenLink().addLink(r);
             r->parentGroupLink().setLink(group);
             return r;
         }},
        {"a part of an asset",
         [&] {
             auto *r = Ops::drawRectangle(&doc, {-2000, -1000}, {2000, 1000});
             auto *asset = doc.addObject<Asset>();
             asset->childObjects().addLink(r);
             r->parentAssetLink().setLink(asset);
             return r;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject2D *shape = nullptr;
        setUpStep([&] { shape = c.make(); });
        EXPECT_TRUE(StagePlugTool::convertibleOutline(shape).isEmpty());
        // The hover is set directly, so the refusal is tested whether or not the canvas would
        // offer such a shape.
        tool.setHoverObject(shape);
        EXPECT_TRUE(tool.hoverHighlightPath().isEmpty());
        QSignalSpy errors(&tool, &Tool::errorRaised);
        QMouseEvent left(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, {});
        // The press returns true although nothing is built: the tool has handled it by raising the
        // error.
        expectStep(nullptr, [&] { EXPECT_TRUE(tool.mousePressEvent(&left, {0, 0}, &doc)); });
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.first().first().toString(), refusal);
        tool.setHoverObject(nullptr);
        // Gone before the canvas is torn down: a text's view provider must
        // not outlive the canvas's render records.
        const UniqueId id = shape->id();
        setUpStep([&] { doc.removeObjects({id}); });
    }
}

TEST_F(StagePlugToolTest, HoverFollowsRemovalAndButtons)
{
    RectangleObject *r = rectAt(-2000, -1000, 4000, 2000);
    hover(*view, px({0, 0}));
    ASSERT_EQ(tool.sourceId, r->id());
    QSignalSpy changes(&tool, &Tool::previewChanged);
    // The shape goes without any mouse movement, so the tool has to drop it and announce the
    // changed preview without waiting for the next hover.
    setUpStep([&] { doc.removeObjects({r->id()}); });
    EXPECT_TRUE(tool.sourceId.isNull()) << "deleting the hovered shape clears the highlight";
    EXPECT_TRUE(tool.hoverHighlightPath().isEmpty());
    EXPECT_GE(changes.count(), 1);

    // The tool returns false for the right button, leaving it to other handlers. A left release
    // without a press is accepted, and the tool stays Idle.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton, {});
    EXPECT_FALSE(tool.mousePressEvent(&right, {}, &doc));
    QMouseEvent leftUp(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton, Qt::NoButton, {});
    EXPECT_TRUE(tool.mouseReleaseEvent(&leftUp, {}, &doc));
    QMouseEvent rightUp(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::RightButton, Qt::NoButton, {});
    EXPECT_FALSE(tool.mouseReleaseEvent(&rightUp, {}, &doc));
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
}
