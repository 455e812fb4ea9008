/*
 * Drives the equipment and hoist placement tools through a canvas view: wheel, hover, press and
 * release events reach the view, which hands them to its active tool, and the outcome is read back
 * from the document. A fixture first activates its tool on the document and then makes it the
 * view's active tool. The wheel changes a rotation that the tool keeps until it is deactivated,
 * and a click places an object with it. expectStep takes the name of the expected undo step, or
 * nullptr for none. Placed objects are found by the id that objectInserted reports, because undo
 * and redo can make pointers stale.
 */
#include "tools/PlacementTools.h"

#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/SceneObject3D.h"

#include "tests/tools/CanvasToolFixture.h"

#include <QSignalSpy>
#include <QWheelEvent>

#include <numbers>

using namespace VRO;
using namespace VRO::testing;
using namespace VRO::drawtest;

namespace {

constexpr double kPi = std::numbers::pi;

double degrees(double radians)
{
    return radians * 180.0 / kPi;
}

// Sends one wheel event straight to the view. The pixel delta stays empty, so just the angle delta
// counts, in Qt's units of 120 per notch. sendEvent() returns after the event is handled, so
// callers can check the result at once.
void wheel(Canvas2DView &view, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(200, 150);
    QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &event);
}

// Lists the objects of one type in document order. qobject_cast also accepts subclasses of T, so
// these are counted too.
template <typename T>
QList<T *> all(const Document &doc)
{
    QList<T *> out;
    for (const auto &object : doc.objects()) {
        if (auto *t = qobject_cast<T *>(object.get()))
            out.append(t);
    }
    return out;
}

class EquipmentPlacementTest : public CanvasToolFixture
{
protected:
    // The base must be set up first, since the two calls after it use the document and the view it
    // provides.
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        tool.activate(&doc);
        view->setActiveTool(&tool);
    }

    // A member, so each test gets a new tool whose rotation starts at zero.
    EquipmentPlacementTool tool{QStringLiteral("Hoist")};
};

} // namespace

TEST_F(EquipmentPlacementTest, CtrlWheelTurnsInStepsAndWraps)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers fine = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case
    {
        const char *name;
        double from; // degrees
        int delta;   // 120 per notch
        Qt::KeyboardModifiers modifiers;
        double to;
    };
    // The delta gives a direction and a number of steps, at least one: 60 and -10 each turn one
    // step, -240 turns two. A step leads to the next multiple of 15°, or of 5° with Shift, so Ctrl
    // at 20° goes to 30° and not 35°. Results stay above -180° and up to 180°: 180 + 15 = 195
    // becomes -165, and -165 - 15 = -180 becomes 180.
    const Case cases[] = {
        {"one Ctrl notch", 0, 120, ctrl, 15},
        {"a further Ctrl+Shift notch", 15, 120, fine, 20},
        {"Ctrl again snaps to the 15° grid first", 20, 120, ctrl, 30},
        {"half a notch still turns one step", 30, 60, ctrl, 45},
        {"two notches back", 45, -240, ctrl, 15},
        {"a tiny step back", 15, -10, fine, 10},
        {"past 180° wraps", 180, 120, ctrl, -165},
        {"-180° is stored as +180°", -165, -120, ctrl, 180},
        {"Ctrl with Alt still matches", 0, 120, ctrl | Qt::AltModifier, 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets its own start angle, so a failing row does not upset those after it.
        tool.placementRotation = c.from * kPi / 180.0;
        const double zoom = view->camera.zoom;
        wheel(*view, c.delta, c.modifiers);
        EXPECT_NEAR(degrees(tool.placementRotation), c.to, 1e-9);
        // The lower bound is excluded and the upper one included, so a half turn has a single
        // stored value.
        EXPECT_GT(tool.placementRotation, -kPi);
        EXPECT_LE(tool.placementRotation, kPi);
        EXPECT_EQ(view->camera.zoom, zoom) << "the tool took the wheel";
    }
    // Without Ctrl the wheel is the canvas's; a zero delta is nobody's.
    tool.placementRotation = 0.5;
    // Called directly, to see the return value: false means the tool leaves the event to the
    // canvas. Shift alone is not enough, as it merely refines a turn made with Ctrl.
    EXPECT_FALSE(tool.toolWheelEvent(1.0, Qt::NoModifier, &doc));
    EXPECT_FALSE(tool.toolWheelEvent(1.0, Qt::ShiftModifier, &doc));
    EXPECT_FALSE(tool.toolWheelEvent(0.0, Qt::ControlModifier, &doc));
    const double zoom = view->camera.zoom;
    wheel(*view, 120, Qt::NoModifier);
    EXPECT_NE(view->camera.zoom, zoom) << "the canvas zoomed";
    // Compared exactly, since an event the tool does not take must not write the rotation at all.
    EXPECT_EQ(tool.placementRotation, 0.5);
}

TEST_F(EquipmentPlacementTest, ReadoutHintsAndMarkerFollowTheRotation)
{
    EXPECT_EQ(tool.creationReadoutText(), QString()) << "no rotation: the drawing readout";
    hover(*view, px({1000, 2000}));
    // The marker is a square of 1000 scene units centred on the cursor, so it starts at 1000 - 500
    // and 2000 - 500.
    EXPECT_EQ(tool.previewPath().boundingRect(), QRectF(500, 1500, 1000, 1000));
    // -720 is six notches back, and 6 * 15° gives the -90° of the readout.
    wheel(*view, -720, Qt::ControlModifier);
    EXPECT_EQ(tool.creationReadoutText(), QStringLiteral("∠ -90.0°"));
    // Turned by -90°, the arrowhead at local +X points to -Y (up the screen).
    const QRectF marker = tool.previewPath().boundingRect();
    EXPECT_NEAR(marker.top(), 1500, 1e-9);
    EXPECT_NEAR(marker.width(), 1000, 1e-9);

    const QList<InputHint> plain = tool.inputHints(Qt::NoModifier);
    ASSERT_GE(plain.size(), 2);
    EXPECT_EQ(plain.first().label, QStringLiteral("Place Hoist"));
    EXPECT_EQ(plain.first().chords.size(), 1) << "only the click";
    EXPECT_EQ(plain.last().label, QStringLiteral("Rotate 15°"));
    EXPECT_FALSE(plain.last().active);
    // Holding Shift changes the hint from the coarse step to the fine one and marks it as active.
    // The hint for turning comes last in the list.
    const QList<InputHint> shifted = tool.inputHints(Qt::ShiftModifier);
    EXPECT_EQ(shifted.last().label, QStringLiteral("Rotate 5°"));
    EXPECT_TRUE(shifted.last().active);

    // Deactivating forgets the rotation, whereas a placement keeps it for the next object.
    tool.deactivate();
    EXPECT_EQ(tool.placementRotation, 0.0);
    EXPECT_EQ(tool.creationReadoutText(), QString());
}

TEST_F(EquipmentPlacementTest, AClickPlacesTheEquipmentWithTheShownRotation)
{
    // 240 is two notches, so the rotation is 30° before the click.
    wheel(*view, 240, Qt::ControlModifier);
    UniqueId id = UniqueId::createNull();
    // The id is recorded when the object is inserted, because the pointer passed here may no
    // longer be valid after expectStep.
    QObject::connect(&tool, &Tool::objectInserted, &tool, [&](DocumentObject *o) { id = o->id(); });
    expectStep("Place Hoist", [&] {
        click(*view, px({3000, -2000}));
        // Checked right after the click: one point completes the placement, and the tool does not
        // wait for a second.
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    });
    auto *placed = byId<EquipmentObject>(id);
    ASSERT_NE(placed, nullptr);
    expectVec(placed->location(), {3000, -2000, 0});
    EXPECT_NEAR(placed->rotation().z, 30 * kPi / 180, 1e-12);
    EXPECT_EQ(placed->label(), QStringLiteral("Hoist"));
    // The placed object refers to its type through a link, so the link must lead to a type in the
    // document, with the name the tool was given.
    auto *type = qobject_cast<ObjectType *>(placed->objectTypeLink().linkedObject());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->name(), QStringLiteral("Hoist"));
    EXPECT_NEAR(tool.placementRotation, 30 * kPi / 180, 1e-12) << "kept for the next placement";

    // A press dragged over 6 pixels places at the press point at once.
    expectStep("Place Hoist", [&] {
        // The drag of 10 pixels exceeds the limit of 6. The state is checked before the release,
        // which shows that the drag alone has finished the placement.
        press(*view, px({0, 0}));
        dragTo(*view, px({0, 0}) + QPoint(10, 0));
        EXPECT_EQ(tool.state, int(DrawingTool::Idle));
        release(*view, px({0, 0}) + QPoint(10, 0));
    });
}

// What lands on a locked layer could be neither edited nor deleted: with the
// active layer locked a click places nothing and says why, the tool stays
// idle, and once the layer is unlocked the same click places. On a layer that
// is not the active one the lock does not matter.
TEST_F(EquipmentPlacementTest, OnALockedActiveLayerAClickPlacesNothingAndSaysWhy)
{
    DesignLayer *venue = nullptr;
    DesignLayer *rig = nullptr;
    setUpStep([&] {
        rig = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Rig")));
        venue = qobject_cast<DesignLayer *>(doc.addDesignLayer(QStringLiteral("Venue")));
        ASSERT_NE(rig, nullptr);
        ASSERT_NE(venue, nullptr);
        // Both layers are locked, and the first one stays locked to the end. The placement that
        // succeeds later therefore also shows that a lock on a layer other than the active one
        // does not count.
        rig->setLocked(true);
        venue->setLocked(true);
    });
    // The layer added last has become the active one, which is why the message below must name
    // Venue and not Rig.
    ASSERT_EQ(doc.activeDesignLayer(), venue);
    QSignalSpy said(&tool, &Tool::errorRaised);
    expectStep(nullptr, [&] { click(*view, px({3000, -2000})); });
    ASSERT_EQ(said.count(), 1);
    // The first argument of the first recorded signal is the message for the user.
    const QString why = said.first().first().toString();
    EXPECT_TRUE(why.contains(QStringLiteral("\u201cVenue\u201d")) && why.contains(QStringLiteral("locked")))
        << why.toStdString();
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));

    // Just the lock changes between the two clicks; tool, position and view are the same, so the
    // lock alone decides the outcome.
    setUpStep([&] { venue->setLocked(false); });
    expectStep("Place Hoist", [&] { click(*view, px({3000, -2000})); });
    EXPECT_EQ(said.count(), 1) << "a placement on an unlocked layer was refused";
}

TEST_F(EquipmentPlacementTest, AnUnknownEquipmentNameLeavesNothingBehind)
{
    EquipmentPlacementTool unknown(QStringLiteral("No Such Equipment"));
    unknown.activate(&doc);
    view->setActiveTool(&unknown);
    // Beside the missing undo step, the tool must not announce an insertion either, or listeners
    // would be handed an object that is not there.
    QSignalSpy inserted(&unknown, &Tool::objectInserted);
    expectStep(nullptr, [&] { click(*view, px({0, 0})); });
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(unknown.state, int(DrawingTool::Idle));
    // An empty name is refused as well. This tool is not active on the view, so its placement
    // method is called directly.
    EquipmentPlacementTool nameless{QString()};
    expectStep(nullptr, [&] { nameless.onPointPlaced({0, 0}, &doc); });
    // The unknown tool is a local variable, so the view has to let go of it before the test ends
    // and the tool is destroyed.
    view->setActiveTool(nullptr);
}

// --- hoist

namespace {

class HoistToolTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        // At this zoom one pixel covers 1 / 0.05 = 20 scene units, so the points used below lie
        // within a few hundred pixels of each other.
        view->camera.zoom = 0.05;
        tool.activate(&doc);
        view->setActiveTool(&tool);
        // Each insertion overwrites placedId, so a test that places several hoists must read it
        // before the next placement.
        QObject::connect(&tool, &Tool::objectInserted, &tool, [this](DocumentObject *o) { placedId = o->id(); });
    }

    // A 10 m truss along x through (0, 0) whose top chords run at `topChord`.
    RigMemberObject *trussWithTopAt(double topChord)
    {
        // Builds the truss at height 0, measures where its top chord lies, and moves it by the
        // difference. If the chord is found at 1500, a topChord of 60000 puts the truss at 58500.
        // A chord that is not found fails the test, and the 0.0 keeps the empty optional from
        // being read.
        RigMemberObject *truss = nullptr;
        setUpStep([&] {
            truss = makeTruss(&doc, QStringLiteral("Square"), 10000, {0, 0, 0});
            const std::optional<ChordSnap> top = chordSnapAt(truss, 0.5, RigMemberObject::Top, -1);
            EXPECT_TRUE(top.has_value());
            truss->setLocation({0, 0, topChord - (top ? top->point.z : 0.0)});
        });
        return truss;
    }

    // Reads the chain length stored with the equipment. The tests compare it with the geometry of
    // the hoist, because the two must agree.
    double chainOf(HoistObject *hoist) { return schemaValue(hoist->equipment(), QStringLiteral("chainLength")); }

    HoistTool tool;
    UniqueId placedId = UniqueId::createNull();
};

} // namespace

TEST_F(HoistToolTest, InFreeSpaceTheChainReachesTheGround)
{
    // Takes the numbers of hoists, plan symbols and bodies together, so that the undo at the end
    // can be checked with a single comparison.
    const auto counts = [&] {
        return std::array<qsizetype, 3>{all<HoistObject>(doc).size(), all<EquipmentObject>(doc).size(),
                                        all<SceneObject3D>(doc).size()};
    };
    const std::array<qsizetype, 3> before = counts();
    expectStep("Place Hoist", [&] { click(*view, px({2000, 1000})); });
    auto *hoist = byId<HoistObject>(placedId);
    ASSERT_NE(hoist, nullptr);
    // The body goes to the default height of 10000, and with no chord below it the chain runs the
    // whole way down to 0.
    EXPECT_DOUBLE_EQ(hoist->location().z, 10000);
    EXPECT_DOUBLE_EQ(chainOf(hoist), 10000);
    EXPECT_FALSE(tool.activeChordSnap()->has_value());
    const std::array<qsizetype, 3> placed = counts();
    EXPECT_EQ(placed[0], before[0] + 1);
    EXPECT_EQ(placed[1], before[1] + 1) << "the plan symbol";
    EXPECT_GT(placed[2], before[2]) << "the body";
    doc.undo();
    EXPECT_EQ(counts(), before) << "one undo removes all three";
}

TEST_F(HoistToolTest, OverAChordTheHoistSnapsAndHangs)
{
    // The chain is the body's height minus the chord's: 80000 - 60000 = 20000. Where the asked
    // height is not above the chord, the body is raised to the chord plus the default chain of
    // 5000, so 90000 gives 95000. Equal heights are raised too.
    struct Case
    {
        const char *name;
        double insertHeight;
        double chord;
        double body;
        double chain;
    };
    // A hoist lifts its truss: a body asked for at or under the chord goes
    // one default chain above it rather than hanging under its load.
    const Case cases[] = {
        {"chord below the body", 80000, 60000, 80000, 20000},
        {"chord above the body", 80000, 90000, 95000, 5000},
        {"default height on a 6 m truss", 10000, 60000, 65000, 5000},
        {"chord at the body", 60000, 60000, 65000, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its own truss and removes it at the end, so the hover of a later case
        // cannot snap to an earlier one.
        RigMemberObject *truss = trussWithTopAt(c.chord);
        tool.setNumericOption(QStringLiteral("insertHeight"), c.insertHeight);
        // Off the chord's centre line but within its reach.
        hover(*view, px({3000, 1000}));
        const std::optional<ChordSnap> *snap = tool.activeChordSnap();
        ASSERT_TRUE(snap->has_value()) << "the preview snaps to the chord";
        EXPECT_NEAR((*snap)->point.z, c.chord, 1e-6);
        // Copied before the click, because the pointer leads into the tool, whose snap can change
        // once the hoist is placed.
        const glm::dvec3 snapped = (*snap)->point;
        expectStep("Place Hoist", [&] {
            press(*view, px({3000, 1000}));
            release(*view, px({3000, 1000}));
        });
        auto *hoist = byId<HoistObject>(placedId);
        ASSERT_NE(hoist, nullptr);
        EXPECT_NEAR(worldLocation(hoist).x, snapped.x, 1e-6) << "exactly over the snapped point";
        EXPECT_NEAR(worldLocation(hoist).y, snapped.y, 1e-6);
        EXPECT_NEAR(worldLocation(hoist).z, c.body, 1e-6) << "the body sits above the truss it lifts";
        // The height actually used is stored, not the one asked for: in the third case 10000 was
        // set and 65000 is kept.
        EXPECT_NEAR(schemaValue(hoist->equipment(), QStringLiteral("insertHeight")), c.body, 1e-6);
        // The chain's end hangs on the chord, one chain below the body.
        ASSERT_EQ(hangingConnectionsOf(&doc, hoist).size(), 1u);
        // The connection starts at the chain's end in the hoist's own coordinates, which is the
        // chain length straight below its origin.
        expectVec(hangingConnectionsOf(&doc, hoist).front()->fromPoint(), {0, 0, -c.chain});
        EXPECT_NEAR(chainOf(hoist), c.chain, 1e-6);
        // The same point in world coordinates: 80000 - 20000 = 60000 in the first case.
        EXPECT_NEAR(worldLocation(hoist).z + hoist->chainEndLocal().z, c.chord, 1e-6) << "the hook is on the chord";
        auto *attachments =
            dynamic_cast<AttributeLinkList *>(hoist->equipment()->attributeByName(QStringLiteral("attachments")));
        ASSERT_NE(attachments, nullptr);
        // The attachment is recorded twice, in the equipment's list and in the hanging connection,
        // and both must name this truss.
        EXPECT_TRUE(attachments->contains(truss->id()));
        EXPECT_EQ(hangingConnectionsOf(&doc, hoist).front()->toObject().linkedId(), truss->id());
        setUpStep([&] { doc.removeObjects({truss->id()}); });
    }
}

// A click on the middle of a wide truss, between its top chords, is a click
// on the truss: the hoist attaches to its nearest top chord, not the floor.
TEST_F(HoistToolTest, AClickOnTheCentreLineOfAWideTrussAttachesTheHoist)
{
    RigMemberObject *truss = nullptr;
    setUpStep([&] { truss = makeTruss(&doc, QStringLiteral("Square"), 100000, {0, 0, 60000}, 0.0, 5207, 5207); });
    // The truss is centred on its height, so its top chords lie half a section above 60000, at
    // 62603.5.
    const double topChord = 60000 + 5207 / 2.0;
    // The cursor is on the centre line while the top chords run about 2603 scene units to either
    // side, some 130 pixels away. A test of the distance to a chord alone would miss the truss.
    hover(*view, px({2000, 0}));
    ASSERT_TRUE(tool.activeChordSnap()->has_value()) << "the preview does not see the truss under the cursor";
    expectStep("Place Hoist", [&] { click(*view, px({2000, 0})); });
    auto *hoist = byId<HoistObject>(placedId);
    ASSERT_NE(hoist, nullptr);
    ASSERT_EQ(hangingConnectionsOf(&doc, hoist).size(), 1u) << "a free hoist, its chain to the floor";
    EXPECT_EQ(hangingConnectionsOf(&doc, hoist).front()->toObject().linkedId(), truss->id());
    EXPECT_NEAR(worldLocation(hoist).z + hoist->chainEndLocal().z, topChord, 1e-6) << "the hook is not on a chord";
    // The position has passed through whole pixels, so it may be off by up to one pixel; 25 leaves
    // room for that.
    EXPECT_NEAR(worldLocation(hoist).x, 2000, 25.0) << "one pixel is 20 su here";
}

TEST_F(HoistToolTest, TheWheelRotationReachesTheHoist)
{
    // 360 is three notches, so 3 * 15° = 45°, which is the pi / 4 expected of the placed hoist.
    wheel(*view, 360, Qt::ControlModifier);
    EXPECT_EQ(tool.creationReadoutText(), QStringLiteral("∠ 45.0°"));
    click(*view, px({0, 0}));
    auto *hoist = byId<HoistObject>(placedId);
    ASSERT_NE(hoist, nullptr);
    EXPECT_NEAR(hoist->rotation().z, kPi / 4, 1e-12);
    // The insertion height comes first among the numeric options and is marked as a length, unlike
    // a plain number.
    EXPECT_EQ(tool.numericOptions().first().key, QStringLiteral("insertHeight"));
    EXPECT_TRUE(tool.numericOptions().first().isLength);
}
