/*
 * Drives the rig and lighting placement tools with simulated mouse and key events, then checks
 * what is left in the document, on the undo stack and in the emitted signals. Members are placed
 * by two clicks, as library pieces by one, or as a payload: an existing copy that follows the
 * cursor until a click records it or another ending drops it. Lighting devices work through a
 * ghost that the host makes, so FixtureHost answers the tool's requests. The last tests call the
 * drop and chord searches directly. Objects are kept by id across undo and redo, and tools made
 * inside loops are taken off the view before they go out of scope.
 */
#include "tools/PlacementTools.h"

#include "ops/RiggingOps.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "tools/RigDrop.h"

#include "tests/tools/CanvasToolFixture.h"

#include "support/WaitUntil.h"

#include <QLineF>
#include <QPolygonF>
#include <QSignalSpy>

#include <cmath>

using namespace VRO;
using namespace VRO::testing;
using namespace VRO::drawtest;

namespace {

// Runs `make` the way the host makes previews and duplicates: in a
// transaction that it then drops, so what is made exists without an undo
// record. Appends the ids of every object added meanwhile.
template <typename F>
auto madeUnrecorded(Document &doc, const QString &label, QList<UniqueId> &ids, F &&make)
{
    // Connected before the transaction opens, so that objects added as a side effect of `make` are
    // collected too, not just the one it returns.
    auto connection = QObject::connect(&doc, &Document::objectAdded, &doc,
                                       [&ids](DocumentObject *o) { ids.append(o->id()); });
    doc.openTransaction(label);
    auto made = make();
    doc.discardTransaction();
    // The lambda refers to the caller's list, so it has to be cut off before returning; otherwise
    // later additions to the document would still be written there.
    QObject::disconnect(connection);
    return made;
}

// Ids of the objects a tool reports; undo and redo recreate objects, so
// pointers are looked up again.
struct Inserted
{
    explicit Inserted(Tool &tool)
    {
        // The slot captures this object and stays connected as long as the tool lives, so the tool
        // must not report insertions after this object is gone. A copy would stay empty of later
        // ids, because the slot keeps filling the first one.
        QObject::connect(&tool, &Tool::objectInserted, &tool, [this](DocumentObject *o) { ids << o->id(); });
    }
    int count() const { return int(ids.size()); }
    QList<UniqueId> ids;
};

class RigPlacementTest : public CanvasToolFixture
{
protected:
    void SetUp() override
    {
        CanvasToolFixture::SetUp();
        // One pixel is one su, world (0, 0) at pixel (100, 150).
        view->resize(1000, 300);
        // The camera gets the same size as the widget. With x = 400 in the middle of 1000 pixels,
        // world 0 falls on pixel 500 - 400 = 100; with y = 0 in the middle of 300 it falls on 150.
        view->camera.viewportSize = QSizeF(1000, 300);
        view->camera.center = QPointF(400, 0);
        view->camera.zoom = 1.0;
    }

    // Takes a reference and hands the view its address, so the tool has to outlive its time as the
    // active tool. A test that makes tools in a loop resets the view to nullptr at the end of the
    // pass.
    template <typename T>
    void use(T &tool)
    {
        tool.activate(&doc);
        view->setActiveTool(&tool);
    }

    // The objects a duplication adds, made the way the host makes them: in a
    // transaction it drops, so the copy exists without an undo record.
    RigMemberObject *duplicateOf(RigMemberObject *source, QList<UniqueId> &ids)
    {
        return madeUnrecorded(doc, QStringLiteral("Duplicate Preview"), ids,
                              [&] { return qobject_cast<RigMemberObject *>(source->duplicate(&doc)); });
    }

    // `at` is the middle of the span, not an end: a length of 10000 at x = -5000 reaches from
    // -10000 to 0. The rotation is in radians in plan, so M_PI / 2 lays the truss along Y.
    RigMemberObject *truss(const glm::dvec3 &at, double length = 10000, double rotation = 0.0)
    {
        RigMemberObject *member = nullptr;
        setUpStep([&] { member = makeTruss(&doc, QStringLiteral("Square"), length, at, rotation); });
        return member;
    }

    // A zoomed-out view with a truss at height 4000, and the fixture tool
    // active holding a spot (its host, if any, makes the ghost).
    RigMemberObject *armSpotOverTruss(LightingDeviceTool &tool)
    {
        // At this zoom one pixel covers 100 su, so world distances of tens of thousands stay
        // within a few hundred pixels.
        view->camera.zoom = 0.01;
        view->camera.center = QPointF(0, 0);
        RigMemberObject *bar = truss({0, 0, 4000});
        use(tool);
        // Setting the fixture makes the tool ask for its ghost at once. A FixtureHost therefore
        // has to be connected before this helper is called, or it misses the request.
        tool.setFixture(QStringLiteral("lib"), QStringLiteral("spot"), QStringLiteral("Spot"));
        return bar;
    }
};

} // namespace

// --- two-click members

TEST_F(RigPlacementTest, ASecondClickPlacesAMemberOnlyFrom500Apart)
{
    struct Case
    {
        double distance;
        bool placed;
    };
    // The limit is inclusive. At one su per pixel, 499 ends the gesture without a member, while
    // exactly 500 places one.
    const Case cases[] = {{499, false}, {500, true}, {3000, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        LightingPipeTool tool;
        use(tool);
        Inserted inserted(tool);
        const int before = countOf(QStringLiteral("RigMemberObject"));
        // The checks on the tool's state sit inside the gesture, because the start must be held
        // after the first click and released after the second, also when the second click is too
        // close to place anything.
        const auto gesture = [&] {
            click(*view, px({0, 0}));
            EXPECT_TRUE(tool.hasStart);
            click(*view, px({c.distance, 0}));
            EXPECT_FALSE(tool.hasStart);
            EXPECT_EQ(tool.state, int(DrawingTool::Idle)) << "the gesture ended";
        };
        // A null name stands for a gesture that must leave no undo step; otherwise exactly the
        // named step is expected.
        expectStep(c.placed ? "Place Lighting Position (Pipe)" : nullptr, gesture);
        EXPECT_EQ(inserted.count(), c.placed ? 1 : 0);
        EXPECT_EQ(countOf(QStringLiteral("RigMemberObject")), before + (c.placed ? 1 : 0));
        if (c.placed) {
            auto *member = byId<RigMemberObject>(inserted.ids.first());
            ASSERT_NE(member, nullptr);
            EXPECT_NEAR(member->memberLength(), c.distance, 1e-9);
            // The member is located at its middle, so clicks at 0 and 500 give x = 250.
            expectVec(member->location(), {c.distance / 2.0, 0, 0});
            EXPECT_EQ(member->kind(), RigMemberObject::Pipe);
            EXPECT_EQ(member->label(), QStringLiteral("Lighting Position (Pipe)"));
            EXPECT_TRUE(member->equipment()->schemaBool(QStringLiteral("isGeneric"), false));
        }
        // The tool dies at the end of this pass, so the view has to let go of it first; the next
        // pass would otherwise start with a dangling active tool.
        view->setActiveTool(nullptr);
        tool.deactivate();
    }
}

TEST_F(RigPlacementTest, StraightTrussTakesElevationAngleAndItsSquareSection)
{
    TrussTool tool;
    // Mode 1 is the straight, two-click mode. A new truss tool starts in mode 0, the library,
    // where a first click would not begin a span.
    tool.setInsertionMode(1);
    tool.setNumericOption(QStringLiteral("elevation"), 2500);
    use(tool);
    Inserted inserted(tool);
    expectStep("Place Straight Truss", [&] {
        click(*view, px({0, 0}));
        // A 3-4-5 triangle: the clicks are 500 apart, which is just enough to place a member, with
        // the middle at (150, 200). The height comes from the elevation option, since clicks carry
        // no Z.
        click(*view, px({300, 400}));
    });
    ASSERT_EQ(inserted.count(), 1);
    auto *member = byId<RigMemberObject>(inserted.ids.first());
    ASSERT_NE(member, nullptr);
    expectVec(member->location(), {150, 200, 2500});
    EXPECT_NEAR(member->rotation().z, std::atan2(400.0, 300.0), 1e-12);
    EXPECT_NEAR(member->memberLength(), 500, 1e-9);
    EXPECT_EQ(member->kind(), RigMemberObject::Truss);
    EXPECT_EQ(member->crossSectionShape(), RigMesh::Square);
    // No profile was picked, so the section comes from the defaults: 3000 wide with chords of 500.
    EXPECT_DOUBLE_EQ(member->memberWidth(), 3000);
    EXPECT_DOUBLE_EQ(member->memberChordDiameter(), 500);
}

// One announcement per move is the contract, even when the cursor stays on the same point. None
// would leave a stale preview, and two would mean that the snap update and the move each announce
// the same change.
TEST_F(RigPlacementTest, EachMoveAnnouncesThePreviewOnce)
{
    TrussTool tool;
    tool.setInsertionMode(1);
    use(tool);
    QSignalSpy changes(&tool, &Tool::previewChanged);
    const auto hoverCount = [&](const QPointF &at) {
        // Cleared before the event, so each count covers a single move and not the click or the
        // moves before it.
        changes.clear();
        hover(*view, px(at));
        return int(changes.count());
    };
    EXPECT_EQ(hoverCount({50, 0}), 1) << "idle, to a new point";
    EXPECT_EQ(hoverCount({50, 0}), 1) << "idle, on the same point";
    click(*view, px({0, 0}));
    ASSERT_EQ(tool.state, int(DrawingTool::Placing));
    EXPECT_EQ(hoverCount({300, 0}), 1) << "placing";
    EXPECT_EQ(hoverCount({300, 0}), 1) << "placing, on the same point";
    view->setActiveTool(nullptr);
    tool.deactivate();
}

TEST_F(RigPlacementTest, EndsJoinTheFacesTheyWerePlacedOn)
{
    // Two trusses with free faces at (0, 0) and (2000, 0).
    RigMemberObject *left = truss({-5000, 0, 0});
    RigMemberObject *right = truss({7000, 0, 0});
    // The ids are taken up front because the members are looked up again after the step has been
    // recorded.
    const UniqueId leftId = left->id();
    const UniqueId rightId = right->id();
    TrussTool tool;
    tool.setInsertionMode(1);
    use(tool);
    Inserted inserted(tool);
    expectStep("Place Straight Truss", [&] {
        // The raw clicks are 1800 by 600 apart, so without snapping the member would be about 1897
        // long and slanted. Its middle would be (1000, 0) either way, which is why the length of
        // 2000 is the telling check.
        click(*view, px({100, 300}));
        click(*view, px({1900, -300}));
    });
    ASSERT_EQ(inserted.count(), 1);
    auto *member = byId<RigMemberObject>(inserted.ids.first());
    ASSERT_NE(member, nullptr);
    expectVec(member->location(), {1000, 0, 0}, 1e-6);
    EXPECT_NEAR(member->memberLength(), 2000, 1e-6) << "both ends landed on the faces";
    EXPECT_EQ(member->connectedMember(0), byId<RigMemberObject>(leftId));
    EXPECT_EQ(member->connectedMember(1), byId<RigMemberObject>(rightId));
    // The joint is held from both sides: the new member's end 0 knows the left truss, and the left
    // truss knows the new member at its end 1, the one at (0, 0).
    EXPECT_EQ(byId<RigMemberObject>(leftId)->connectedMember(1), member);
}

// The start of a span remembers the member it snapped to while the gesture goes on. Removing that
// member in between must clear the remembered connection without ending the gesture, or the second
// click would try to join something that is gone.
TEST_F(RigPlacementTest, AStartFaceRemovedBeforeTheSecondClickLeavesTheMemberUnjoined)
{
    RigMemberObject *left = truss({-5000, 0, 0});
    TrussTool tool;
    tool.setInsertionMode(1);
    use(tool);
    // The click at x = 100 snaps to the truss end at x = 0.
    click(*view, px({100, 0}));
    ASSERT_EQ(tool.startConnection.memberId, left->id());
    doc.openTransaction(QStringLiteral("Remove"));
    doc.removeObjects({left->id()});
    doc.commitTransaction();
    EXPECT_TRUE(tool.startConnection.isNone());
    Inserted inserted(tool);
    click(*view, px({800, 0}));
    ASSERT_EQ(inserted.count(), 1);
    auto *member = byId<RigMemberObject>(inserted.ids.first());
    EXPECT_EQ(member->connectedMember(0), nullptr);
    // The snapped start position outlives its connection: the length runs from 0 to 800. Measured
    // from the raw click at 100 it would be 700.
    EXPECT_NEAR(member->memberLength(), 800, 1e-9);
}

TEST_F(RigPlacementTest, AtEqualDistanceAFaceBeatsAChordAndPipesOfferNoFaces)
{
    // A truss ending at (0, -600) and a pipe whose chord runs along y = 600.
    truss({-5000, -600, 0});
    RigMemberObject *pipe = nullptr;
    RigMemberObject *lonePipe = nullptr;
    setUpStep([&] {
        pipe = makePipe(&doc, 10000, 483, {0, 600, 0});
        lonePipe = makePipe(&doc, 10000, 483, {0, 40000, 0});
    });
    TrussTool tool;
    tool.setInsertionMode(1);
    use(tool);
    struct Case
    {
        const char *name;
        QPointF cursor;
        bool face;
    };
    // The face lies at y = -600 and the chord at y = 600. At y = 0 both are 600 away and the face
    // is taken; at y = 1 it is 601 against 599 for the chord; at y = -1 it is the reverse.
    const Case cases[] = {
        {"equally near: the face", {0, 0}, true},
        {"nearer the chord", {0, 1}, false},
        {"nearer the face", {0, -1}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        hover(*view, px(c.cursor));
        // The two snaps exclude each other, so a consumer never has to choose between them.
        EXPECT_EQ(tool.snapFace.has_value(), c.face);
        EXPECT_EQ(tool.chordSnap.has_value(), !c.face);
        if (!c.face) {
            EXPECT_EQ(tool.chordSnap->memberId, pipe->id());
            // The accessor points at the tool's own optional rather than a copy, so whoever reads
            // through it sees the current snap.
            EXPECT_EQ(tool.activeChordSnap(), &tool.chordSnap);
        }
    }
    // At the end of a pipe far from any truss only its chord is offered.
    hover(*view, px({5000, 40000}));
    EXPECT_FALSE(tool.snapFace.has_value()) << "pipes offer no faces";
    // Asks the face search directly as well. An empty snapFace alone could also mean that a face
    // was found but lost to the nearer chord.
    EXPECT_FALSE(tool.findSnapFace(QPointF(5000, 40000), &doc).has_value());
    ASSERT_TRUE(tool.chordSnap.has_value());
    EXPECT_EQ(tool.chordSnap->memberId, lonePipe->id());
}

// A snap names its member by id, so it must not outlive that member. Both kinds are tried, because
// faces and chords are held in separate fields and each has to be dropped on removal.
TEST_F(RigPlacementTest, RemovingTheSnappedMemberDropsItsSnap)
{
    struct Case
    {
        const char *name;
        bool face;
    };
    for (const Case &c : {Case{"a face", true}, Case{"a chord", false}}) {
        SCOPED_TRACE(c.name);
        RigMemberObject *member = nullptr;
        setUpStep([&] {
            member = c.face ? makeTruss(&doc, QStringLiteral("Square"), 10000, {-5000, 0, 0})
                            : makePipe(&doc, 10000, 483, {0, 0, 0});
        });
        TrussTool tool;
        tool.setInsertionMode(1);
        use(tool);
        // The truss ends at x = 0, so the cursor stands 100 beyond its face; for the pipe it
        // stands 100 beside the chord.
        hover(*view, px({100, c.face ? 0.0 : 100.0}));
        ASSERT_EQ(tool.snapFace.has_value(), c.face);
        ASSERT_EQ(tool.chordSnap.has_value(), !c.face);
        // The spy starts after the hover, so what it counts comes from the removal and not from
        // the mouse.
        QSignalSpy changes(&tool, &Tool::previewChanged);
        const UniqueId id = member->id();
        setUpStep([&] { doc.removeObjects({id}); });
        EXPECT_FALSE(tool.snapFace.has_value());
        EXPECT_FALSE(tool.chordSnap.has_value());
        EXPECT_GE(changes.count(), 1) << "the canvas redraws without the snap";
        view->setActiveTool(nullptr);
        tool.deactivate();
    }
}

TEST_F(RigPlacementTest, ReachIsHalfTheWidthPlus5000FromTheFirstSegment)
{
    // The truss reaches from x = -5000 to 5000, so from (0, 6499) both end faces are about 8200
    // away, yet one is still found. Reach is measured to the member's line, and just the choice of
    // face depends on the distance to the faces.
    truss({0, 0, 0});
    TrussTool tool;
    struct Case
    {
        double y;
        bool reach;
    };
    // Half width 1500 + 5000: in reach strictly below 6500.
    for (const Case &c : {Case{6499, true}, Case{6500, false}, Case{-6499, true}}) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(tool.findSnapFace(QPointF(0, c.y), &doc).has_value(), c.reach);
    }
    // A tool may search before it has a document; that has to give an empty result.
    EXPECT_FALSE(tool.findSnapFace(QPointF(0, 0), nullptr).has_value());
}

TEST_F(RigPlacementTest, PreviewBandFollowsTheHalfWidth)
{
    LightingPipeTool tool;
    use(tool);
    click(*view, px({0, 0}));
    hover(*view, px({1000, 0}));
    // The span lies along X, so the height of the bounding box is the width of the band: twice the
    // half width.
    const QRectF band = tool.previewPath().boundingRect();
    EXPECT_NEAR(band.left(), 0, 1e-9);
    EXPECT_NEAR(band.right(), 1000, 1e-9);
    EXPECT_NEAR(band.height(), 483, 1e-9) << "the default pipe diameter";
    tool.setNumericOption(QStringLiteral("diameter"), 510);
    // Changing the option is followed by a real move away and back, so the preview is worked out
    // with the new diameter. The last hover returns to y = 0, because a slanted band would have a
    // taller bounding box than its width.
    hover(*view, px({1000, 1}));
    hover(*view, px({1000, 0}));
    EXPECT_NEAR(tool.previewPath().boundingRect().height(), 510, 1e-9);
    // Escape ends the gesture without a member.
    EXPECT_TRUE(sendKey(tool, Qt::Key_Escape));
    EXPECT_FALSE(tool.hasStart);
}

TEST_F(RigPlacementTest, PipeDiameterOptionFallsBackTo483)
{
    struct Case
    {
        const char *name;
        std::optional<double> option;
        double diameter;
    };
    // Zero and negative diameters count as unset, so neither can produce a pipe without thickness.
    const Case cases[] = {
        {"unset", std::nullopt, 483},
        {"scaffold tube", 510, 510},
        {"zero", 0, 483},
        {"negative", -20, 483},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LightingPipeTool tool;
        if (c.option)
            tool.setNumericOption(QStringLiteral("diameter"), *c.option);
        EXPECT_DOUBLE_EQ(tool.previewHalfWidth(), c.diameter / 2.0);
        // Commits directly, without clicks, so this covers what the option does to the member
        // itself and not the gesture. The span of 2000 is well above the minimum.
        RigMemberObject *pipe = tool.commitMember({0, 0}, {2000, 0}, &doc);
        ASSERT_NE(pipe, nullptr);
        // The fallback of -1 matches none of the cases, so a diameter that was never written to
        // the equipment shows up as a failure.
        EXPECT_DOUBLE_EQ(pipe->equipment()->schemaFloat(QStringLiteral("diameter"), -1), c.diameter);
        EXPECT_DOUBLE_EQ(pipe->memberChordDiameter(), c.diameter);
    }
    // The pipe's own option stands ahead of the inherited elevation. The order matters because the
    // options are shown in the order of this list.
    const QList<Tool::NumericOption> options = LightingPipeTool().numericOptions();
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].key, QStringLiteral("diameter"));
    EXPECT_EQ(options[1].key, QStringLiteral("elevation"));
}

// The span is long enough to be placed, so the failure comes from the type name alone. The caller
// gets nullptr, and the step that was begun must leave nothing on the undo stack.
TEST_F(RigPlacementTest, AnUnknownTypeRollsTheMemberBack)
{
    struct Unknown : LinearMemberPlacementTool
    {
        Unknown()
            : LinearMemberPlacementTool(QStringLiteral("No Such Member"))
        {
        }
    } tool;
    expectStep(nullptr, [&] { EXPECT_EQ(tool.commitMember({0, 0}, {5000, 0}, &doc), nullptr); });
}

TEST_F(RigPlacementTest, OfEquallyNearMembersAndFacesTheFirstKeepsTheSnap)
{
    // Two trusses 3000 either side of the cursor, each with two free faces
    // equally far from it.
    RigMemberObject *first = truss({0, 3000, 0});
    // From (0, 0) the four faces at (±5000, ±3000) are equally far, about 5831, so distance
    // decides nothing and the order of the search does.
    RigMemberObject *second = truss({0, -3000, 0});
    TrussTool tool;
    // The order is read from the tool's own cache instead of being assumed from the order of
    // creation, so the test holds whichever truss comes first.
    const std::vector<RigMemberObject *> order = tool.memberCache.members(&doc);
    ASSERT_EQ(order.size(), 2u);
    RigMemberObject *leading = order.front();
    ASSERT_TRUE(leading == first || leading == second);
    const std::vector<ConnectionFace> faces = freeConnectionFacesInSpan(&doc, leading->id());
    ASSERT_EQ(faces.size(), 2u);
    const std::optional<ConnectionFace> got = tool.findSnapFace(QPointF(0, 0), &doc);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->memberId, leading->id()) << "the member first in the cache";
    // A later candidate has to be strictly nearer to take over. If ties replaced the earlier one,
    // the snap would go to the last face visited.
    EXPECT_EQ(got->face, faces.front().face) << "the first of the span's faces";
}

TEST_F(RigPlacementTest, ConnectionMarkersAreAFixedPixelDiamondAndALineAcrossTheFace)
{
    ConnectionFace face;
    face.centre = {100, 200, 0};
    face.normal = {1, 0, 0};
    struct Case
    {
        double viewScale;
        double radius;
    };
    // The diamond's radius is 8 pixels turned into su: 8 / 2.0 = 4 and 8 / 0.01 = 800. Smaller
    // scales, zero included, also give 800, so the marker neither grows without bound nor divides
    // by zero.
    for (const Case &c : {Case{2.0, 4.0}, Case{0.01, 800.0}, Case{1e-9, 800.0}, Case{0.0, 800.0}}) {
        SCOPED_TRACE(c.viewScale);
        QPainterPath path;
        appendConnectionMarker(path, face, c.viewScale, 300);
        // Five elements close the diamond, returning to its top corner, and two more make the
        // line. With the normal along X the line runs along Y, 300 to either side of the centre:
        // 200 + 300 = 500 and 200 - 300 = -100.
        ASSERT_EQ(path.elementCount(), 7);
        const QPointF expected[] = {{100, 200 - c.radius}, {100 + c.radius, 200}, {100, 200 + c.radius},
                                    {100 - c.radius, 200}, {100, 200 - c.radius}, {100, 500}, {100, -100}};
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(path.elementAt(i).x, expected[i].x(), 1e-9) << i;
            EXPECT_NEAR(path.elementAt(i).y, expected[i].y(), 1e-9) << i;
        }
        EXPECT_TRUE(path.elementAt(5).isMoveTo()) << "the line across the face is open";
    }
}

TEST_F(RigPlacementTest, InsertConnectionsClampsANewMemberToTheTrussItCrosses)
{
    // A short truss across the X axis at x = 0; its faces lie out of reach of
    // the payload's cursor at (8000, 0).
    truss({0, 0, 0}, 2000, M_PI / 2);
    // Parked 200000 away, so the source of the duplicate can neither be crossed by the new members
    // nor offer them a face.
    RigMemberObject *source = truss({200000, 0, 0}, 20000);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        {
            TrussTool tool;
            tool.setInsertionMode(1);
            tool.setBoolOption(QStringLiteral("insertConnections"), on);
            // Clamps are compared as a difference, so what earlier passes left in the document
            // does not matter.
            const std::size_t before = connectionsOfType(doc, QStringLiteral("clamp")).size();
            RigMemberObject *member = nullptr;
            // The member runs along X from -5000 to 5000 and so passes over the short truss, which
            // lies along Y from -1000 to 1000. Nothing touches end to end; the crossing alone must
            // create the clamp.
            expectStep("Place Straight Truss", [&] { member = tool.commitMember({-5000, 0}, {5000, 0}, &doc); });
            ASSERT_NE(member, nullptr);
            EXPECT_EQ(connectionsOfType(doc, QStringLiteral("clamp")).size() - before, on ? 1u : 0u);
            // Takes the member and its clamp away again, so the payload below meets the same
            // single truss.
            doc.undo();
        }
        {
            QList<UniqueId> ids;
            RigMemberObject *copy = duplicateOf(source, ids);
            TrussTool tool;
            tool.payloadMode = true;
            tool.setBoolOption(QStringLiteral("insertConnections"), on);
            use(tool);
            tool.setPayload(copy, ids, &doc);
            // Counted after the duplicate was made, so that the difference covers the click alone.
            const std::size_t before = connectionsOfType(doc, QStringLiteral("clamp")).size();
            // The copy is 20000 long and centred on the cursor, so it covers x = -2000 to 18000
            // and still crosses the truss at 0. The cursor is 8000 from that truss, beyond the
            // 6500 within which a face is offered.
            click(*view, px({8000, 0}));
            // Docking would shift and turn the copy and replace the crossing by a face joint, so
            // it has to be ruled out for the clamp count to mean anything.
            EXPECT_FALSE(tool.payloadFace.has_value());
            ASSERT_EQ(doc.undoStackNames().last(), QStringLiteral("Duplicate"));
            EXPECT_EQ(connectionsOfType(doc, QStringLiteral("clamp")).size() - before, on ? 1u : 0u);
            doc.undo();
            view->setActiveTool(nullptr);
            tool.deactivate();
        }
    }
}

// --- payloads

TEST_F(RigPlacementTest, AnUndockedPayloadKeepsItsHeightAndTurn)
{
    RigMemberObject *source = truss({200000, 0, 3000}, 10000, 0.5);
    QList<UniqueId> ids;
    RigMemberObject *copy = duplicateOf(source, ids);
    // Three different angles, set after duplicating, so that losing or swapping one of them while
    // the copy follows the cursor would show.
    copy->setRotation({0.1, 0.2, 0.5});
    TrussTool tool;
    tool.payloadMode = true;
    use(tool);
    tool.setPayload(copy, ids, &doc);
    hover(*view, px({40000, 30000}));
    ASSERT_FALSE(tool.payloadFace.has_value());
    // X and Y come from the cursor while Z stays at the source's 3000, since a move in plan says
    // nothing about height.
    expectVec(copy->location(), {40000, 30000, 3000});
    expectVec(copy->rotation(), {0.1, 0.2, 0.5}, 1e-12);
}


TEST_F(RigPlacementTest, APayloadDocksOnFreeFacesButNeverOnItsOwn)
{
    RigMemberObject *fixed = truss({-5000, 0, 0});
    RigMemberObject *far = truss({200000, 0, 0});
    QList<UniqueId> ids;
    RigMemberObject *copy = duplicateOf(far, ids);
    ASSERT_NE(copy, nullptr);
    // Duplicating one member adds several objects. The tool gets all their ids, because placing
    // has to record the whole set and dropping has to remove it.
    ASSERT_GE(ids.size(), 3) << "member, plan and mesh halves";
    TrussTool tool;
    tool.payloadMode = true;
    use(tool);
    tool.setPayload(copy, ids, &doc);
    EXPECT_FALSE(tool.supportsPlacementRotation());

    // Far from the fixed truss: the copy follows the cursor and never docks
    // onto the faces it carries along.
    hover(*view, px({30000, 20000}));
    // The second, short move matters: by now the copy itself lies under the cursor, so its own
    // faces are the nearest ones. Docking on them would make it chase itself.
    hover(*view, px({30000, 20100}));
    EXPECT_FALSE(tool.payloadFace.has_value());
    expectVec(copy->location(), {30000, 20100, 0});

    // Near the fixed truss's free end (0, 0): docked, running along +X.
    hover(*view, px({300, 200}));
    ASSERT_TRUE(tool.payloadFace.has_value());
    EXPECT_EQ(tool.payloadFace->memberId, fixed->id());
    // Docked end to end, the copy starts at the fixed truss's face at x = 0, and half its length
    // of 10000 puts its middle at 5000.
    expectVec(copy->location(), {5000, 0, 0}, 1e-6);
    EXPECT_NEAR(copy->rotation().z, 0.0, 1e-12);
    // canUndo is asked first, because last() on an empty list of names is not allowed.
    EXPECT_FALSE(doc.canUndo() && doc.undoStackNames().last() == QStringLiteral("Duplicate"))
        << "following the cursor records nothing";
}

TEST_F(RigPlacementTest, ALeftClickPlacesThePayloadAsOneDuplicateStep)
{
    RigMemberObject *fixed = truss({-5000, 0, 0});
    const UniqueId fixedId = fixed->id();
    QList<UniqueId> ids;
    RigMemberObject *copy = duplicateOf(fixed, ids);
    // Taken before the click: after undo and redo the pointer no longer stands for the object, but
    // the id does.
    const UniqueId copyId = copy->id();
    TrussTool tool;
    tool.payloadMode = true;
    use(tool);
    tool.setPayload(copy, ids, &doc);
    QSignalSpy finished(&tool, &LinearMemberPlacementTool::payloadFinished);
    Inserted inserted(tool);
    const QStringList stackBefore = doc.undoStackNames();

    // Near the free end at (0, 0), so this one click docks, records and joins the copy. The
    // duplicate and its joint have to share one step, or a single undo would leave half of it
    // behind.
    click(*view, px({200, 100}));
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    // Once placed, the copy belongs to the document. The tool must forget it, or a later
    // deactivation would drop an object that the user has kept.
    EXPECT_TRUE(tool.payloadId.isNull());
    QStringList expected = stackBefore;
    expected << QStringLiteral("Duplicate");
    EXPECT_EQ(doc.undoStackNames(), expected);
    EXPECT_EQ(byId<RigMemberObject>(copyId)->connectedMember(0), byId<RigMemberObject>(fixedId));

    doc.undo();
    for (const UniqueId &id : ids)
        EXPECT_EQ(doc.objectById(id), nullptr) << "undo removes every object of the duplicate";
    // Undo takes back the joint along with the copy, so the fixed truss's end 1 is free for
    // another member.
    EXPECT_TRUE(byId<RigMemberObject>(fixedId)->isFaceFree(1));
    doc.redo();
    // Redo brings the objects back under their old ids, with the joint restored.
    EXPECT_EQ(byId<RigMemberObject>(copyId)->connectedMember(0), byId<RigMemberObject>(fixedId));
}

TEST_F(RigPlacementTest, RightClickAndOtherEndingsDropThePayload)
{
    RigMemberObject *source = truss({-5000, 0, 0});
    struct Case
    {
        const char *name;
        std::function<void(LinearMemberPlacementTool &)> end;
        bool finishes;
    };
    // Two of the endings drop the copy, while a middle press must leave it on the cursor, since
    // that button does not belong to the placement.
    const Case cases[] = {
        {"right click", [this](LinearMemberPlacementTool &) { rightClick(*view, px({300, 0})); }, true},
        {"deactivation", [](LinearMemberPlacementTool &t) { t.deactivate(); }, true},
        {"middle click does nothing",
         [this](LinearMemberPlacementTool &) {
             sendMouse(*view, QEvent::MouseButtonPress, Qt::MiddleButton, px({300, 0}), Qt::MiddleButton);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<UniqueId> ids;
        RigMemberObject *copy = duplicateOf(source, ids);
        LightingPipeTool tool;
        tool.payloadMode = true;
        use(tool);
        tool.setPayload(copy, ids, &doc);
        QSignalSpy finished(&tool, &LinearMemberPlacementTool::payloadFinished);
        const QStringList stack = doc.undoStackNames();
        c.end(tool);
        EXPECT_EQ(finished.count(), c.finishes ? 1 : 0);
        // The copy was never recorded, so dropping it must not add a step; an undo would otherwise
        // revive an object that was never placed.
        EXPECT_EQ(doc.undoStackNames(), stack);
        // The copy's objects exist exactly when the gesture has not finished.
        for (const UniqueId &id : ids)
            EXPECT_EQ(doc.objectById(id) != nullptr, !c.finishes);
        view->setActiveTool(nullptr);
        // Also reached by tools that have already dropped their copy or been deactivated, so
        // ending twice has to be harmless. For the middle click this is what removes the copy that
        // is still held.
        tool.deactivate();
        EXPECT_FALSE(tool.payloadMode);
        for (const UniqueId &id : ids)
            EXPECT_EQ(doc.objectById(id), nullptr) << "deactivation drops what is left";
    }
}

TEST_F(RigPlacementTest, ADiscardInsideAHeldTransactionDoesNotComeBackOnUndo)
{
    RigMemberObject *source = truss({-5000, 0, 0});
    QList<UniqueId> ids;
    RigMemberObject *copy = duplicateOf(source, ids);
    TrussTool tool;
    tool.payloadMode = true;
    // The document is passed in here, so the tool can hold and drop a payload without having been
    // activated.
    tool.setPayload(copy, ids, &doc);
    doc.openTransaction(QStringLiteral("Script Run"));
    // A second object made in the same transaction gives the step something to record, and shows
    // that undo and redo still work on it.
    RigMemberObject *other = makeTruss(&doc, QStringLiteral("Square"), 4000, {0, 50000, 0});
    const UniqueId otherId = other->id();
    // Removal inside an open transaction would normally be recorded with it, and undo would then
    // bring back a copy that was never placed. The copy has to vanish without leaving a trace in
    // the step.
    tool.discardPayload();
    doc.commitTransaction();
    ASSERT_EQ(doc.undoStackNames().last(), QStringLiteral("Script Run"));
    doc.undo();
    for (const UniqueId &id : ids)
        EXPECT_EQ(doc.objectById(id), nullptr) << "the unplaced copy stays gone";
    EXPECT_EQ(doc.objectById(otherId), nullptr);
    doc.redo();
    for (const UniqueId &id : ids)
        EXPECT_EQ(doc.objectById(id), nullptr);
    EXPECT_NE(doc.objectById(otherId), nullptr);
}

TEST_F(RigPlacementTest, RemovingThePayloadMemberEndsPayloadMode)
{
    RigMemberObject *source = truss({-5000, 0, 0});
    QList<UniqueId> ids;
    RigMemberObject *copy = duplicateOf(source, ids);
    TrussTool tool;
    tool.payloadMode = true;
    use(tool);
    tool.setPayload(copy, ids, &doc);
    QSignalSpy finished(&tool, &LinearMemberPlacementTool::payloadFinished);
    // The copy is removed from outside, without the tool's doing. Several ids go at once, but the
    // end must be announced once.
    doc.removeObjects(ids);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(tool.payloadId.isNull());
    const QStringList stack = doc.undoStackNames();
    click(*view, px({0, 0}));
    // With the payload gone the click must neither record a duplicate nor start an ordinary member
    // from the leftover gesture.
    EXPECT_EQ(doc.undoStackNames(), stack) << "a click after that is ignored";
}

// --- truss profiles

TEST(TrussProfileJson, WritesAndReadsBackEqualValues)
{
    // The five shapes are paired with awkward values: an empty name, quotes, a backslash and a
    // non-ASCII letter, fractions, a zero, a negative and a very large number. None of them may be
    // altered or refused on the way.
    const TrussTool::Profile profiles[] = {
        {QString(), RigMesh::Square, 3000, 3000, 500, 20000},
        {QStringLiteral("Box 30"), RigMesh::Triangular, 2900, 2600, 480, 30000},
        {QStringLiteral("\u00dcber \"quoted\" \\ name"), RigMesh::Flat, 500.5, 0, -1, 1e-3},
        {QStringLiteral("C"), RigMesh::Circular, 1e9, 1, 2, 3},
        {QStringLiteral("L"), RigMesh::Ladder, 4000, 400, 350, 25000},
    };
    for (const TrussTool::Profile &p : profiles) {
        SCOPED_TRACE(p.name.toStdString());
        const QString text = TrussTool::Profile::toGeometryJson(p);
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << "compact";
        EXPECT_TRUE(text.contains(QStringLiteral("\"kind\":\"truss-profile\"")));
        const std::optional<TrussTool::Profile> back = TrussTool::Profile::fromGeometryJson(text);
        ASSERT_TRUE(back.has_value());
        // Compared for equality, not nearness: the numbers have to be written with enough digits
        // to read back as the same double.
        EXPECT_EQ(back->name, p.name);
        EXPECT_EQ(back->shape, p.shape);
        EXPECT_EQ(back->width, p.width);
        EXPECT_EQ(back->height, p.height);
        EXPECT_EQ(back->chordDiameter, p.chordDiameter);
        EXPECT_EQ(back->length, p.length);
    }
}

TEST(TrussProfileJson, DamagedAndHostileTextsAreRefusedOrDefaulted)
{
    struct Case
    {
        const char *name;
        QString text;
        bool accepted;
        // These defaults are the values a profile has when its text gives none, so a case spells
        // out just what it expects to differ.
        RigMesh::Shape shape = RigMesh::Square;
        double width = 3000;
        double length = 20000;
    };
    // The brackets are balanced, so the text is well formed apart from its depth; reading it has
    // to end in a refusal and not exhaust the stack.
    const QString deep = QString(20000, QLatin1Char('[')) + QString(20000, QLatin1Char(']'));
    const QString longName = QStringLiteral("{\"kind\":\"truss-profile\",\"name\":\"") + QString(1 << 20, QLatin1Char('x'))
                             + QStringLiteral("\"}");
    // The kind must be there and match to the letter, and without it the text is refused. Other
    // fields are lenient: a shape is matched without regard to case, and an unknown shape or a
    // value of the wrong type falls back to the default. Numbers are taken as they are, so a width
    // of -5 comes through and callers cannot rely on a range.
    const Case cases[] = {
        {"only the kind", QStringLiteral("{\"kind\":\"truss-profile\"}"), true},
        {"kind differing in case", QStringLiteral("{\"kind\":\"Truss-Profile\"}"), false},
        {"kind not a string", QStringLiteral("{\"kind\":5}"), false},
        {"no kind", QStringLiteral("{\"width\":10}"), false},
        {"lower-case shape", QStringLiteral("{\"kind\":\"truss-profile\",\"shape\":\"triangular\"}"), true,
         RigMesh::Triangular},
        {"unknown shape", QStringLiteral("{\"kind\":\"truss-profile\",\"shape\":\"Hexagon\"}"), true},
        {"shape not a string", QStringLiteral("{\"kind\":\"truss-profile\",\"shape\":3}"), true},
        {"width as text", QStringLiteral("{\"kind\":\"truss-profile\",\"width\":\"12\"}"), true},
        {"no range checks", QStringLiteral("{\"kind\":\"truss-profile\",\"width\":-5,\"length\":0}"), true,
         RigMesh::Square, -5, 0},
        {"an array", QStringLiteral("[1,2]"), false},
        {"not JSON", QStringLiteral("truss"), false},
        {"empty", QString(), false},
        {"cut short", QStringLiteral("{\"kind\":\"truss-profile\",\"width\":"), false},
        {"NUL inside", QStringLiteral("{\"kind\":\"truss-profile\0\"}"), false},
        {"deep nesting", deep, false},
        {"a megabyte name", longName, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TrussTool::Profile> p = TrussTool::Profile::fromGeometryJson(c.text);
        ASSERT_EQ(p.has_value(), c.accepted);
        if (!p)
            continue;
        EXPECT_EQ(p->shape, c.shape);
        EXPECT_EQ(p->width, c.width);
        EXPECT_EQ(p->length, c.length);
        // No case mentions the height or the chord diameter, so these stay at their defaults
        // whatever else the text holds.
        EXPECT_EQ(p->height, 3000);
        EXPECT_EQ(p->chordDiameter, 500);
    }
}

// --- what the options bar and the palette show of the rig tools

TEST(RigToolOptions, TextsDefaultsAndIconsAreTheOnesTheBarShows)
{
    const QString elevationTip = QStringLiteral(
        "Height above the origin that the member is placed at. In the 3D viewport this is applied as an offset "
        "from the active work plane.");
    TrussTool truss;
    EXPECT_EQ(truss.text(), QStringLiteral("Truss"));
    EXPECT_EQ(truss.displayName(), QStringLiteral("Straight Truss"));
    EXPECT_EQ(truss.iconPath(), QStringLiteral(":/icons/tools/rigging/StraightTruss.svg"));
    EXPECT_EQ(truss.insertionMode(), 0);
    const QList<Tool::InsertionMode> modes = truss.insertionModes();
    ASSERT_EQ(modes.size(), 2);
    EXPECT_EQ(modes[0].label, QStringLiteral("Library"));
    EXPECT_EQ(modes[0].iconPath, QStringLiteral(":/icons/tools/rigging/InsertTruss.svg"));
    EXPECT_EQ(modes[1].label, QStringLiteral("Straight"));
    EXPECT_EQ(modes[1].iconPath, QStringLiteral(":/icons/tools/rigging/StraightTruss.svg"));

    struct Numeric
    {
        const char *key, *label;
        double value;
        QString tooltip;
    };
    // Compares count, order and contents. The size check has to come first, as it keeps the loop
    // within the list; failing it leaves this lambda but not the test, which goes on with the next
    // list.
    const auto expectNumeric = [](const QList<Tool::NumericOption> &options, const std::vector<Numeric> &wanted) {
        ASSERT_EQ(options.size(), qsizetype(wanted.size()));
        for (size_t i = 0; i < wanted.size(); ++i) {
            SCOPED_TRACE(wanted[i].key);
            EXPECT_EQ(options[i].key, QString::fromLatin1(wanted[i].key));
            EXPECT_EQ(options[i].label, QString::fromLatin1(wanted[i].label));
            EXPECT_EQ(options[i].defaultValue, wanted[i].value);
            EXPECT_TRUE(options[i].isLength);
            EXPECT_EQ(options[i].tooltip, wanted[i].tooltip);
        }
    };
    const QString lengthTip = QStringLiteral("Library-mode piece length (overridden by the picked profile).");
    expectNumeric(truss.numericOptions(), {{"length", "Length", 20000, lengthTip}, {"elevation", "Elevation", 0, elevationTip}});
    TrussTool::Profile picked;
    picked.length = 3000;
    // A picked profile moves the default of the length option from 20000 to its own 3000, so the
    // bar shows the length that will be placed. Elevation does not depend on the profile.
    truss.setProfile(picked);
    expectNumeric(truss.numericOptions(), {{"length", "Length", 3000, lengthTip}, {"elevation", "Elevation", 0, elevationTip}});
    const QList<Tool::BoolOption> trussToggles = truss.boolOptions();
    ASSERT_EQ(trussToggles.size(), 1);
    EXPECT_EQ(trussToggles[0].key, QStringLiteral("insertConnections"));
    EXPECT_EQ(trussToggles[0].label, QStringLiteral("Insert Connections"));
    EXPECT_FALSE(trussToggles[0].defaultValue);
    EXPECT_EQ(trussToggles[0].tooltip, QStringLiteral("Automatically connect to overlapping truss."));

    // The member base, as the pipe tool shows it after its own diameter.
    LightingPipeTool pipe;
    const QList<Tool::NumericOption> pipeOptions = pipe.numericOptions();
    ASSERT_EQ(pipeOptions.size(), 2);
    expectNumeric({pipeOptions[1]}, {{"elevation", "Elevation", 0, elevationTip}});
    const QList<Tool::BoolOption> pipeToggles = pipe.boolOptions();
    ASSERT_EQ(pipeToggles.size(), 1);
    EXPECT_EQ(pipeToggles[0].key, QStringLiteral("insertConnections"));
    EXPECT_EQ(pipeToggles[0].label, QStringLiteral("Insert Connections"));
    EXPECT_FALSE(pipeToggles[0].defaultValue);
    EXPECT_EQ(pipeToggles[0].tooltip,
              QStringLiteral("When enabled, automatically create connections between this truss and any existing "
                             "truss it is placed above or below (overlapping in 2D plan view)."));
    EXPECT_FALSE(pipe.supportsPlacementRotation());
    EXPECT_FALSE(pipe.wantsPlacementHover());
    EXPECT_TRUE(pipe.needsMouseTracking());
    // The base class on its own draws its preview with half of the standard 3000 width; tools with
    // another section have to override it.
    EXPECT_EQ(LinearMemberPlacementTool(QStringLiteral("Straight Truss")).previewHalfWidth(), 1500);

    LightingDeviceTool fixture;
    EXPECT_EQ(fixture.text(), QStringLiteral("Lighting Device"));
    EXPECT_EQ(fixture.displayName(), QStringLiteral("Lighting Device"));
    EXPECT_EQ(fixture.iconPath(), QStringLiteral(":/icons/tools/lighting/LightingDevice.svg"));
    EXPECT_TRUE(fixture.supportsPlacementRotation());
    EXPECT_FALSE(fixture.wantsPlacementHover());
    // The interval is in milliseconds, so both tools wait two minutes. Single shot means that a
    // timer asks once and then rests until it is started again.
    for (QTimer *timer : {&fixture.idleTimer, &truss.idleTimer}) {
        EXPECT_TRUE(timer->isSingleShot());
        EXPECT_EQ(timer->interval(), 120000);
    }
}

// --- truss tool, library mode

TEST_F(RigPlacementTest, LibraryModeAsksForAPickerUntilAProfileIsChosen)
{
    TrussTool tool;
    use(tool);
    // In library mode without a profile there is nothing to place, so a click and Tab both turn
    // into a request for the picker, and the click must record no step.
    QSignalSpy picker(&tool, &TrussTool::trussPickerRequested);
    EXPECT_TRUE(tool.idleTimer.isActive()) << "library mode without a profile";
    EXPECT_EQ(tool.idleTimer.interval(), 120000);
    expectStep(nullptr, [&] { click(*view, px({0, 0})); });
    EXPECT_EQ(picker.count(), 1);
    EXPECT_TRUE(sendKey(tool, Qt::Key_Tab));
    EXPECT_EQ(picker.count(), 2);
    // Given to the tool directly, because its return value is what counts here: false leaves the
    // event to whoever called.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(), QPointF(), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    EXPECT_FALSE(tool.mousePressEvent(&right, QPointF(), &doc)) << "a right click is not the tool's";

    QSignalSpy changed(&tool, &TrussTool::trussProfileChanged);
    // Picking a profile ends the waiting: the idle timer, which would ask for the picker again,
    // has to stop.
    tool.setProfile(QStringLiteral("src"), QStringLiteral("item"), {QStringLiteral("Box"), RigMesh::Square});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(tool.idleTimer.isActive());
    EXPECT_EQ(tool.profileName(), QStringLiteral("Box"));
    EXPECT_EQ(tool.sourceId, QStringLiteral("src"));

    // Straight mode: Tab is typed entry's, the timer stops.
    tool.setInsertionMode(1);
    EXPECT_FALSE(tool.idleTimer.isActive());
    // Compared with the count so far, since the picker has already been asked for twice in library
    // mode.
    const int asked = picker.count();
    sendKey(tool, Qt::Key_Tab);
    EXPECT_EQ(picker.count(), asked);
}

TEST_F(RigPlacementTest, SwitchingToLibraryMidPlacementCancelsAndAsksForAPicker)
{
    TrussTool tool;
    tool.setInsertionMode(1);
    use(tool);
    click(*view, px({0, 0}));
    ASSERT_TRUE(tool.hasStart);
    // The spy starts after the first click, so the one request it sees comes from the switch. The
    // half-placed span must be given up in the same move, because library mode has no second click
    // to finish it.
    QSignalSpy picker(&tool, &TrussTool::trussPickerRequested);
    tool.setInsertionMode(0);
    EXPECT_FALSE(tool.hasStart);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    EXPECT_EQ(picker.count(), 1);
    EXPECT_TRUE(tool.idleTimer.isActive());
}

TEST_F(RigPlacementTest, LibraryPiecesTakeTheLengthOptionOrTheProfileLength)
{
    view->camera.zoom = 0.01;
    view->camera.center = QPointF(0, 0);
    struct Case
    {
        const char *name;
        double option;
        double length;
    };
    // A positive length option wins over the profile's 12000. Zero and negative values count as
    // unset, so they cannot yield a piece without length.
    const Case cases[] = {{"option", 6000, 6000}, {"zero", 0, 12000}, {"negative", -1, 12000}};
    double x = -40000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each piece well away from the last one's faces.
        x += 30000;
        const QPointF at(x, 10000);
        TrussTool tool;
        tool.setProfile({QStringLiteral("Tri"), RigMesh::Triangular, 2000, 1800, 400, 12000});
        tool.setNumericOption(QStringLiteral("length"), c.option);
        use(tool);
        hover(*view, px(at));
        // Nothing is near enough to turn the piece, so it lies along X and its outline measures
        // length by width. The preview has to agree with the member that the click makes.
        const QRectF outline = tool.previewPath().boundingRect();
        EXPECT_NEAR(outline.width(), c.length, 1e-6);
        EXPECT_NEAR(outline.height(), 2000, 1e-6);
        Inserted inserted(tool);
        expectStep("Insert Truss", [&] { click(*view, px(at)); });
        ASSERT_EQ(inserted.count(), 1);
        auto *member = byId<RigMemberObject>(inserted.ids.first());
        EXPECT_NEAR(member->memberLength(), c.length, 1e-9);
        EXPECT_EQ(member->crossSectionShape(), RigMesh::Triangular);
        EXPECT_DOUBLE_EQ(member->memberWidth(), 2000);
        view->setActiveTool(nullptr);
        tool.deactivate();
    }
}

TEST_F(RigPlacementTest, ALibraryPieceContinuesTheSpanFromANearFace)
{
    view->camera.zoom = 0.01;
    view->camera.center = QPointF(0, 0);
    RigMemberObject *fixed = truss({-5000, 0, 0});
    TrussTool tool;
    tool.setProfile({QStringLiteral("Box"), RigMesh::Square, 3000, 3000, 500, 4000});
    use(tool);
    // About 707 from the free end at (0, 0), so the piece docks there instead of being centred on
    // the cursor. At 4000 long it then reaches from 0 to 4000, with its middle at 2000.
    hover(*view, px({500, 500}));
    ASSERT_TRUE(tool.libraryFace.has_value());
    const QRectF band = tool.previewPath().boundingRect();
    EXPECT_NEAR(band.right(), 4000, 1e-6) << "the piece as it would continue the span";
    Inserted inserted(tool);
    click(*view, px({500, 500}));
    ASSERT_EQ(inserted.count(), 1);
    auto *member = byId<RigMemberObject>(inserted.ids.first());
    expectVec(member->location(), {2000, 0, 0}, 1e-6);
    EXPECT_EQ(member->connectedMember(0), fixed);
    // The joint at 0 is occupied now, so the search from the same cursor moves on to the new
    // piece's far end at 4000. Repeated clicks can extend the span without moving the mouse.
    ASSERT_TRUE(tool.libraryFace.has_value()) << "searched again after the click";
    // The expected Z is taken from the result itself, so just X and Y are checked.
    expectVec(tool.libraryFace->centre, {4000, 0, tool.libraryFace->centre.z}, 1e-6);
    // Removing the member under the face drops it.
    doc.removeObjects({member->id()});
    // Another member's face may take its place, so the check asks for no particular result except
    // that the removed member is not named.
    EXPECT_TRUE(!tool.libraryFace || tool.libraryFace->memberId != member->id());
}

// --- lighting device tool

namespace {

// What the main window does with the lighting device tool's requests.
struct FixtureHost
{
    // Has to exist before the tool is given a fixture, because the request for a ghost comes at
    // that moment. The position and ids sent with a placement request are ignored: place() reads
    // the ghost and the snap from the tool.
    FixtureHost(Document &document, LightingDeviceTool &t)
        : doc(document)
        , tool(t)
    {
        QObject::connect(&tool, &LightingDeviceTool::ghostRequested, &tool, [this] { arm(); });
        QObject::connect(&tool, &LightingDeviceTool::ghostDiscardRequested, &tool, [this] { discard(); });
        QObject::connect(&tool, &LightingDeviceTool::fixturePlacementRequested, &tool,
                         [this](const QPointF &, const QString &, const QString &) { place(); });
    }

    // Does nothing while a ghost exists or a transaction is open. The first keeps repeated
    // requests from piling up ghosts; the second is needed because making a ghost opens a
    // transaction and discards it.
    void arm()
    {
        if (!ghostIds.isEmpty() || doc.hasActiveTransaction())
            return;
        QList<UniqueId> added;
        LightingDevice *ghost = madeUnrecorded(doc, QStringLiteral("Fixture Preview"), added,
                                               [&] { return makeFixture(&doc, {cursor.x(), cursor.y(), 0}); });
        ghostIds = added;
        // The same point serves as the ghost's position and its anchor, so the ghost later sits on
        // the cursor without an offset.
        tool.setGhost(ghost, cursor);
    }

    // Turns the ghost into a lasting object. The order matters: record the creation, hang it on
    // the chord within the same transaction, commit, then let the tool forget the ghost before a
    // new one is armed.
    void place()
    {
        auto *ghost = tool.ghostObject();
        if (!ghost)
            return;
        // Copied, because the accessor points into the tool, where the snap may change while the
        // document does.
        const std::optional<ChordSnap> snap = *tool.activeChordSnap();
        doc.openTransaction(tool.payloadMode ? QStringLiteral("Duplicate") : QStringLiteral("Place Fixture"));
        // The ghost's objects already exist but have no undo record. Recording their creation here
        // is what lets undo remove them as part of this step.
        for (const UniqueId &id : ghostIds)
            doc.recordExistingCreation(id);
        if (snap)
            attachToChord(ghost, *snap, &doc, true);
        doc.commitTransaction();
        placed << ghost->id();
        // Must be emptied before arm(), which returns at once while ids are left. In payload mode
        // no new ghost follows, as there is a single copy to place.
        ghostIds.clear();
        tool.clearGhost();
        if (!tool.payloadMode)
            arm();
    }

    // The tool lets go of the ghost first, so it does not hold an object that is being removed.
    // Emptying the list afterwards lets the next request arm a new ghost.
    void discard()
    {
        tool.clearGhost();
        doc.removeObjects(ghostIds);
        ghostIds.clear();
    }

    Document &doc;
    LightingDeviceTool &tool;
    QPointF cursor;
    QList<UniqueId> ghostIds;
    QList<UniqueId> placed;
};

} // namespace

TEST_F(RigPlacementTest, AClickOverAChordPlacesAndHangsTheFixtureThere)
{
    LightingDeviceTool tool;
    // Connected before the tool is armed, or the request for the first ghost would go unanswered.
    FixtureHost host(doc, tool);
    QSignalSpy asked(&tool, &LightingDeviceTool::fixturePlacementRequested);
    RigMemberObject *bar = armSpotOverTruss(tool);
    ASSERT_FALSE(host.ghostIds.isEmpty());
    const ChordSnap chord = snapOn(bar, 0.3);
    EXPECT_FALSE(tool.idleTimer.isActive());

    // The cursor is about 224 beside the chord: close enough to snap, yet far enough that the
    // snapped point and the cursor cannot be confused.
    const QPointF near(chord.point.x + 100, chord.point.y + 200);
    hover(*view, px(near));
    ASSERT_TRUE(tool.chordSnap.has_value());
    const QPointF snapped(tool.chordSnap->point.x, tool.chordSnap->point.y);
    // The snap moves the ghost in plan while its height stays 0; hanging it on the truss is left
    // to the placement.
    expectVec(worldLocation(tool.ghostObject()), {snapped.x(), snapped.y(), 0}, 1e-6);
    click(*view, px(near));
    ASSERT_EQ(asked.count(), 1);
    // The request carries the snapped point and not the cursor, so what is placed matches what the
    // ghost showed.
    EXPECT_EQ(asked.first().at(0).toPointF(), snapped);
    EXPECT_EQ(asked.first().at(2).toString(), QStringLiteral("spot"));
    ASSERT_EQ(host.placed.size(), 1);
    EXPECT_EQ(doc.undoStackNames().last(), QStringLiteral("Place Fixture"));
    auto *fixture = byId<LightingDevice>(host.placed.first());
    ASSERT_NE(fixture, nullptr);
    EXPECT_NEAR(worldLocation(fixture).x, snapped.x(), 1e-6);
    EXPECT_NEAR(worldLocation(fixture).y, snapped.y(), 1e-6);
    const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, fixture);
    ASSERT_TRUE(hang.has_value());
    EXPECT_EQ(hang->member, bar);
    EXPECT_FALSE(host.ghostIds.isEmpty()) << "the next ghost is armed";

    // Away from any chord: at the cursor, hanging on nothing.
    const QPointF away(-40000, 60000);
    click(*view, px(away));
    ASSERT_EQ(host.placed.size(), 2);
    auto *free = byId<LightingDevice>(host.placed.last());
    // The expected position goes through the same pixel as the click, so it holds at a zoom where
    // one pixel covers 100 su.
    EXPECT_NEAR(worldLocation(free).x, view->camera.screenToWorld(px(away)).x(), 1e-6);
    EXPECT_FALSE(Ops::hangOf(&doc, free).has_value());
}

TEST_F(RigPlacementTest, AFixtureGhostAnnouncesThePreviewOncePerMove)
{
    LightingDeviceTool tool;
    FixtureHost host(doc, tool);
    RigMemberObject *bar = armSpotOverTruss(tool);
    ASSERT_FALSE(host.ghostIds.isEmpty());
    const ChordSnap chord = snapOn(bar, 0.3);
    QSignalSpy changes(&tool, &Tool::previewChanged);
    // Moving a ghost changes the document as well as the snap, yet the canvas is to hear of it
    // once. The count is taken with the ghost free, at rest and snapped, as these take different
    // paths.
    const auto hoverCount = [&](const QPointF &at) {
        changes.clear();
        hover(*view, px(at));
        return int(changes.count());
    };
    EXPECT_EQ(hoverCount({-40000, 60000}), 1) << "free, to a new point";
    EXPECT_EQ(hoverCount({-40000, 60000}), 1) << "free, on the same point";
    EXPECT_EQ(hoverCount({chord.point.x + 100, chord.point.y + 200}), 1) << "over a chord";
    EXPECT_TRUE(tool.chordSnap.has_value());
    view->setActiveTool(nullptr);
    tool.deactivate();
}

TEST_F(RigPlacementTest, WithoutAFixtureClicksAndTabAskForThePicker)
{
    LightingDeviceTool tool;
    use(tool);
    QSignalSpy picker(&tool, &LightingDeviceTool::fixturePickerRequested);
    EXPECT_TRUE(tool.idleTimer.isActive());
    expectStep(nullptr, [&] { click(*view, px({0, 0})); });
    EXPECT_EQ(picker.count(), 1);
    EXPECT_TRUE(sendKey(tool, Qt::Key_Tab));
    EXPECT_EQ(picker.count(), 2);
    // Shortened from two minutes to one millisecond and then started again through the tool, so
    // the third request comes from the timer running out.
    tool.idleTimer.setInterval(1);
    tool.resetIdleTimer();
    ASSERT_TRUE(VRO::test::waitUntil([&] { return picker.count() == 3; })) << picker.count();
}

TEST_F(RigPlacementTest, AFixtureToolFollowsTheMouseOnlyWithAFixtureOrAPayload)
{
    struct Case
    {
        const char *name;
        bool fixture;
        bool payload;
        bool follows;
        int ghostRequests; // on activation, then on a move without a ghost
    };
    // Two requests come from a fixture without a host to answer: one on activation and, as there
    // is still no ghost, one on the move. In payload mode the ghost is the copy being carried, so
    // none is asked for even if a fixture is set.
    const Case cases[] = {
        {"nothing chosen", false, false, false, 0},
        {"a fixture", true, false, true, 2},
        {"a payload", false, true, true, 0},
        {"a fixture in payload mode", true, true, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LightingDeviceTool tool;
        if (c.fixture)
            tool.setFixture(QStringLiteral("lib"), QStringLiteral("spot"), QStringLiteral("Spot"));
        tool.payloadMode = c.payload;
        // The spy comes after setFixture, which asks for a ghost of its own and would spoil the
        // count.
        QSignalSpy ghostRequests(&tool, &LightingDeviceTool::ghostRequested);
        tool.activate(&doc);
        EXPECT_EQ(tool.needsMouseTracking(), c.follows);
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // The return value tells whether the tool used the move: with neither a fixture nor a
        // payload it has nothing to carry and leaves the event alone.
        EXPECT_EQ(tool.mouseMoveEvent(&move, QPointF(90000, 90000), &doc), c.follows) << "far from every chord";
        EXPECT_EQ(ghostRequests.count(), c.ghostRequests);
        tool.deactivate();
    }
}

TEST_F(RigPlacementTest, APlacementRotationTurnsANewGhostAtOnce)
{
    struct Case
    {
        double rotation;
        glm::dvec3 where;
    };
    // The host put the ghost at (1000, 0); its anchor is (0, 0).
    for (const Case &c : {Case{0.0, {1000, 0, 0}}, Case{M_PI / 2, {0, 1000, 0}}}) {
        SCOPED_TRACE(c.rotation);
        LightingDeviceTool tool;
        tool.placementRotation = c.rotation;
        LightingDevice *ghost = nullptr;
        setUpStep([&] { ghost = makeFixture(&doc, {1000, 0, 0}); });
        // The turn is about the anchor and happens on handover, before any move: a quarter turn
        // takes (1000, 0) to (0, 1000).
        tool.setGhost(ghost, {0, 0});
        expectVec(ghost->location(), c.where, 1e-9);
        // Moving shifts the turned ghost by the cursor's way from the anchor, so it goes to (1500,
        // 500) or (500, 1500). The offset must not be turned a second time.
        tool.moveGhostTo({500, 500});
        expectVec(ghost->location(), c.where + glm::dvec3(500, 500, 0), 1e-9);
    }
}

TEST_F(RigPlacementTest, InPayloadModeTheTimerNeverAsksAndARightClickDropsTheCopy)
{
    LightingDevice *source = nullptr;
    setUpStep([&] { source = makeFixture(&doc, {0, 0, 0}); });
    LightingDeviceTool tool;
    FixtureHost host(doc, tool);
    tool.payloadMode = true;
    // With an interval this short, a timer started by mistake would soon fire and show up in the
    // picker count.
    tool.idleTimer.setInterval(1);
    use(tool);
    QSignalSpy picker(&tool, &LightingDeviceTool::fixturePickerRequested);
    EXPECT_FALSE(tool.idleTimer.isActive());
    // Restarting by hand has to be refused too, since in payload mode there is a copy on the
    // cursor and no fixture to choose.
    tool.resetIdleTimer();
    EXPECT_FALSE(tool.idleTimer.isActive());

    QList<UniqueId> ids;
    SceneObject *copy =
        madeUnrecorded(doc, QStringLiteral("Duplicate Preview"), ids, [&] { return source->duplicate(&doc); });
    ASSERT_NE(copy, nullptr);
    // The host must know the copy's objects, because the right click just asks for the discard and
    // it is the host that removes them.
    host.ghostIds = ids;
    tool.setGhost(copy, {0, 0});
    tool.trackCursor({100, 100}, &doc);
    hover(*view, px({200, 0}));
    EXPECT_FALSE(tool.idleTimer.isActive()) << "moving the copy starts no timer";
    EXPECT_EQ(picker.count(), 0);

    const QStringList stack = doc.undoStackNames();
    rightClick(*view, px({200, 0}));
    for (const UniqueId &id : ids)
        EXPECT_EQ(doc.objectById(id), nullptr);
    EXPECT_EQ(doc.undoStackNames(), stack);
    EXPECT_EQ(tool.ghostObject(), nullptr);

    // A left click with no live ghost places nothing but ends the gesture.
    QSignalSpy asked(&tool, &LightingDeviceTool::fixturePlacementRequested);
    // The tool is still in payload mode but its copy is gone. The click must not send a request
    // that the host could not fulfil, yet it has to return the tool to idle.
    click(*view, px({200, 0}));
    EXPECT_EQ(asked.count(), 0);
    EXPECT_EQ(tool.state, int(DrawingTool::Idle));
    EXPECT_FALSE(tool.idleTimer.isActive()) << "a click in payload mode starts no timer";
    EXPECT_EQ(picker.count(), 0);
}

TEST_F(RigPlacementTest, SettingTheSameFixtureAgainStillReplacesTheGhost)
{
    LightingDeviceTool tool;
    QStringList order;
    QObject::connect(&tool, &LightingDeviceTool::fixtureChanged, &tool, [&] { order << "changed"; });
    QObject::connect(&tool, &LightingDeviceTool::ghostDiscardRequested, &tool, [&] { order << "discard"; });
    QObject::connect(&tool, &LightingDeviceTool::ghostRequested, &tool, [&] { order << "ghost"; });
    tool.setFixture(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B"));
    tool.setFixture(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("B"));
    // The old ghost has to be discarded before the new one is asked for, because the host refuses
    // to arm while it still holds one. Choosing the same fixture again is not skipped: it runs the
    // full sequence.
    EXPECT_EQ(order, QStringList({"changed", "discard", "ghost", "changed", "discard", "ghost"}));
    EXPECT_EQ(tool.fixtureName(), QStringLiteral("B"));
    tool.clearFixture();
    EXPECT_FALSE(tool.hasFixture());
    // Skips the six entries of the two calls above. Clearing discards the ghost but asks for no
    // new one, as there is nothing to show.
    EXPECT_EQ(order.mid(6), QStringList({"changed", "discard"}));
}

// --- rig drops

TEST_F(RigPlacementTest, RigDropsNeverLandOnOccupiedFacesOrTheDraggedObject)
{
    RigMemberObject *a = truss({-5000, 0, 0});
    RigMemberObject *b = truss({5000, 0, 0});
    RigMemberObject *c = truss({0, 0, 0}, 4000, M_PI / 2); // free faces at (0, ±2000)
    // Joins a's end at the origin to b's start, so neither of these two faces is free although
    // both lie exactly at the joint.
    setUpStep([&] { RigMemberObject::connect(a, 1, b, 0); });
    RigMemberCache cache;
    const glm::dvec3 farEnd = a->connectionFaces().front().centre;
    const glm::dvec3 joint = a->connectionFaces().back().centre;
    struct Case
    {
        const char *name;
        glm::dvec3 at;
        UniqueId excluded;
        UniqueId expected;
        int face;
    };
    // At the joint both faces of c are 2000 away and the first one, face 0, is taken. Moved up by
    // 1500, the point is 500 from face 1 and 3500 from face 0. With c excluded, the next free
    // faces are a's and b's outer ends, some 10000 away.
    const Case cases[] = {
        {"the joint is occupied; c's face 2000 away wins", joint, UniqueId::createNull(), c->id(), 0},
        {"nearest free face of c", joint + glm::dvec3(0, 1500, 0), UniqueId::createNull(), c->id(), 1},
        {"c dragged: never onto itself", joint + glm::dvec3(0, 1500, 0), c->id(), UniqueId::createNull(), -1},
        {"a's free far end", farEnd + glm::dvec3(0, 2999, 0), UniqueId::createNull(), a->id(), 0},
        {"3000 from it is out of reach", farEnd + glm::dvec3(0, 3000, 0), UniqueId::createNull(), UniqueId::createNull(),
         -1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        const RigDropTarget got = resolveRigDrop(k.at, &doc, cache, 0, k.excluded, false);
        EXPECT_EQ(got.targetId, k.expected);
        EXPECT_EQ(got.face, k.face);
        EXPECT_FALSE(got.chord.has_value());
    }
}

// --- chord search

TEST_F(RigPlacementTest, ChordSearchMatchesAFullScanForTurnedRolledAndScaledMembers)
{
    // Members turned in plan, rolled about their axis, tilted and scaled: the
    // scan's quick rejection must never drop a chord that is in reach.
    setUpStep([&] {
        const char *shapes[] = {"Square", "Triangular", "Flat", "Circular", "Ladder"};
        for (int i = 0; i < 15; ++i) {
            RigMemberObject *m = i % 5 == 4 ? makePipe(&doc, 6000 + 500 * i, 483, {(i % 4) * 9000.0, (i / 4) * 7000.0, 0})
                                            : makeTruss(&doc, QString::fromLatin1(shapes[i % 5]), 6000 + 500 * i,
                                                        {(i % 4) * 9000.0, (i / 4) * 7000.0, 1000.0 * i}, 0.3 * i,
                                                        2000 + 300 * i, 1500 + 200 * i, 300);
            // Turned about all three axes, with different periods, so the members in the grid
            // combine tilts and rolls in many ways.
            m->setRotation({(i % 3) * 0.7, (i % 2) * 0.4, 0.3 * i});
            // Uneven scales on every fourth member, starting with the second: for i = 5 the
            // factors are 1.5, 1.75 and 2.0. Bounds taken from the unscaled section would then be
            // too small.
            if (i % 4 == 1)
                m->setScale({1.5, 0.5 + 0.25 * i, 2.0});
            m->regenerateMesh();
        }
    });
    std::vector<RigMemberObject *> members;
    for (const auto &object : doc.objects())
        if (auto *m = qobject_cast<RigMemberObject *>(object.get()))
            members.push_back(m);
    RigMemberCache cache;
    int found = 0;
    for (int k = 0; k < 4000; ++k) {
        // Multiples of two primes, wrapped to the area, scatter the points but give the same ones
        // on each run: k = 1 gives (1919, -3271). The largest product, about 4.19e8, still fits an
        // int.
        const QPointF p(-6000 + (k * 7919) % 40000, -6000 + (k * 104729) % 34000);
        // The reference: every chord of every member, nearest strictly first;
        // any chord of a member whose plan outline holds the point is in reach.
        const RigMemberObject *expected = nullptr;
        double best = std::numeric_limits<double>::max();
        glm::dvec2 foot(0.0);
        // Walks the members in the cache's order, since with equal distances the first one found
        // is kept. Another order could name a different member at a tie.
        for (RigMemberObject *m : cache.members(&doc)) {
            const std::vector<glm::dvec3> line = m->centreLineWorld();
            const QPointF s(line.front().x, line.front().y), e(line.back().x, line.back().y);
            // normalVector starts at the same point as the line, so subtracting s leaves a bare
            // unit vector across the member, which is then scaled to half its width.
            const QPointF n = QLineF(s, e).normalVector().unitVector().p2() - s;
            const QPointF w = n * (m->memberWidth() / 2.0);
            // A member that stands upright has no length in plan and so no direction across; the
            // length check leaves it without an outline.
            const bool over = QLineF(s, e).length() > 1e-9
                              && QPolygonF({s + w, e + w, e - w, s - w}).containsPoint(p, Qt::OddEvenFill);
            for (const RigMemberObject::AttachmentChord &c : m->attachmentChordsWorld(RigMemberObject::Bottom)) {
                const glm::dvec2 a(c.chordStart), b(c.chordEnd), q(p.x(), p.y());
                const glm::dvec2 f = b - a;
                const double g = glm::dot(f, f);
                // The nearest point on the chord in plan, held to its ends by the clamp. A chord
                // that shrinks to a point in plan would divide by zero, so its start is used
                // instead.
                const double t = g >= 1e-12 ? std::clamp(glm::dot(q - a, f) / g, 0.0, 1.0) : 0.0;
                const double d = glm::length(q - (a + t * f));
                // Within the outline a chord counts at whatever distance; outside it, up to its
                // radius plus 1000. The strict comparison is what keeps the first of equally near
                // chords.
                if ((over || d <= c.radius + 1000.0) && d < best) {
                    best = d;
                    expected = m;
                    foot = a + t * f;
                }
            }
        }
        const std::optional<ChordSnap> got = findChordSnap(p, &doc, cache, RigMemberObject::Bottom);
        // Both directions matter: a missing result means that a chord in reach was rejected, an
        // extra one that something out of reach was accepted.
        ASSERT_EQ(got.has_value(), expected != nullptr) << p.x() << "," << p.y();
        if (!got)
            continue;
        ++found;
        EXPECT_EQ(got->memberId, expected->id());
        EXPECT_NEAR(got->point.x, foot.x, 1e-6);
        EXPECT_NEAR(got->point.y, foot.y, 1e-6);
    }
    // If hardly a point reached a chord, the comparison would pass on empty results alone, so a
    // minimum of hits is required.
    EXPECT_GT(found, 200) << "the sample reaches many chords";
}
