/*
 * Checks how a plan cursor is matched to the nearest chord of a pipe or truss, and how objects are
 * then hung from the point found. Most tests place members in the fixture's document, ask
 * findChordSnap or chordSnapAt for a snap and compare its points with worked-out coordinates. A
 * cache of members and hoists is passed to each cursor search, and one test follows when it turns
 * dirty and which document it is bound to. The last tests feed a snap to attachToChord and follow
 * the resulting connection through rehanging, undo, redo and removal.
 */
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberCache.h"

#include "RigTestFixtures.h"
#include "SceneObjectFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr auto Top = RigMemberObject::Top;
constexpr auto Bottom = RigMemberObject::Bottom;

class ChordSnapTest : public SceneFixture
{
protected:
    RigMemberCache cache;
};

} // namespace

TEST_F(ChordSnapTest, CapturesWithinTheBandBeyondTheTube)
{
    // Radius 250 along X through the origin, 10000 long, 800 up.
    RigMemberObject *pipe = makePipe(doc.get(), 10000, 500, {0, 0, 800});
    // The reach is the radius of 250 plus a band of 1000, so y = 1250 snaps and 1250.001 does not.
    // Past the end the distance counts from the end point: (5500, -300) is about 583 from (5000,
    // 0) and snaps there, while x = 6300 is 1300 away.
    const struct
    {
        const char *name;
        QPointF cursor;
        bool snaps;
        glm::dvec3 point;
    } cases[] = {
        {"on the chord", {1000, 0}, true, {1000, 0, 800}},
        {"band edge", {-2000, 1250}, true, {-2000, 0, 800}},
        {"just outside", {-2000, 1250.001}, false, {}},
        {"past the end", {5500, -300}, true, {5000, 0, 800}},
        {"far past the end", {6300, 0}, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A pipe has its one chord on its axis, so top and bottom must give the same point at
        // height 800.
        for (auto side : {Top, Bottom}) {
            const std::optional<ChordSnap> snap = findChordSnap(c.cursor, doc.get(), cache, side);
            ASSERT_EQ(snap.has_value(), c.snaps);
            if (!snap)
                continue;
            EXPECT_EQ(snap->memberId, pipe->id());
            expectVecNear(snap->point, c.point);
            EXPECT_DOUBLE_EQ(snap->radius, 250.0);
            EXPECT_EQ(snap->planSegment, QLineF(-5000, 0, 5000, 0));
            // Local coordinates start at the pipe's centre, so the height of 800 drops out and z
            // is 0.
            expectVecNear(snap->localPoint, {c.point.x, 0, 0});
            // The plan segment widened by the radius to both sides, without being lengthened at
            // its ends.
            EXPECT_EQ(snap->outline, QPolygonF({{-5000, 250}, {5000, 250}, {5000, -250}, {-5000, -250}}));
        }
    }
    EXPECT_FALSE(findChordSnap({0, 0}, nullptr, cache, Top));
}

// A wide truss's chords lie further apart than the band reaches from its
// middle: a point over its plan outline still lands on its nearest chord.
TEST_F(ChordSnapTest, APointOverAWideTrussLandsOnItsNearestChord)
{
    // 20.5in box, 8 m along X at 6 m: chords at y = +-2603.5.
    RigMemberObject *box = makeTruss(doc.get(), QStringLiteral("Square"), 80000, {0, 0, 60000}, 0.0, 5207, 5207);
    const double half = 5207 / 2.0;
    // The centre line is 2603.5 from both chords, more than the reach of 1250, yet it snaps
    // because it lies over the outline. At y = 900 the far chord is 1703.5 away and the other
    // 3503.5. Outside the outline the band decides: x = 41300 is 1300 past the end at 40000.
    const struct
    {
        const char *name;
        QPointF cursor;
        RigMemberObject::ChordSide side;
        bool snaps;
        glm::dvec3 point;
    } cases[] = {
        {"centre line, bottom: the first chord of equals", {1000, 0}, Bottom, true, {1000, -half, 60000 - half}},
        {"centre line, top", {-3000, 0}, Top, true, {-3000, half, 60000 + half}},
        {"nearer the far side", {0, 900}, Bottom, true, {0, half, 60000 - half}},
        {"on the outline's edge", {0, -half}, Bottom, true, {0, -half, 60000 - half}},
        {"past the end, beyond the band", {41300, 0}, Bottom, false, {}},
        {"beside the truss, beyond the band", {0, half + 250 + 1000.001}, Bottom, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChordSnap> snap = findChordSnap(c.cursor, doc.get(), cache, c.side);
        ASSERT_EQ(snap.has_value(), c.snaps);
        if (!snap)
            continue;
        EXPECT_EQ(snap->memberId, box->id());
        expectVecNear(snap->point, c.point, 1e-6);
    }
}

TEST_F(ChordSnapTest, NearestChordWinsAndTiesKeepTheFirst)
{
    RigMemberObject *north = makePipe(doc.get(), 10000, 500, {0, 1000, 0});
    RigMemberObject *south = makePipe(doc.get(), 10000, 500, {0, -1000, 0});
    // The origin is 1000 from both pipes, so the one added first wins. One unit south the
    // distances are 1001 and 999, and the other takes over.
    EXPECT_EQ(findChordSnap({0, 0}, doc.get(), cache, Top)->memberId, north->id());
    EXPECT_EQ(findChordSnap({0, -1}, doc.get(), cache, Top)->memberId, south->id());

    // A square truss 2000 wide turned a quarter: its top chords run along Y
    // at x = 19000 and x = 21000 (layout order (1000, 1500) first).
    RigMemberObject *box =
        makeTruss(doc.get(), QStringLiteral("Square"), 8000, {20000, 0, 4000}, std::numbers::pi / 2, 2000, 3000);
    // The quarter turn maps local (x, y) to world (20000 - y, x). Local (1000, 1000, 1500) thus
    // lands on (19000, 1000, 5500), the last value being 4000 + 1500. Checking both points catches
    // a turn applied the wrong way round.
    const struct
    {
        QPointF cursor;
        RigMemberObject::ChordSide side;
        glm::dvec3 local;
        glm::dvec3 point;
    } cases[] = {
        {{18700, 1000}, Top, {1000, 1000, 1500}, {19000, 1000, 5500}},
        {{21300, -2000}, Top, {-2000, -1000, 1500}, {21000, -2000, 5500}},
        {{18700, 1000}, Bottom, {1000, 1000, -1500}, {19000, 1000, 2500}},
        // Halfway between the two top chords: the first in layout order.
        {{20000, 0}, Top, {0, 1000, 1500}, {19000, 0, 5500}},
    };
    for (const auto &c : cases) {
        const std::optional<ChordSnap> snap = findChordSnap(c.cursor, doc.get(), cache, c.side);
        ASSERT_TRUE(snap);
        EXPECT_EQ(snap->memberId, box->id());
        expectVecNear(snap->localPoint, c.local, 1e-6);
        expectVecNear(snap->point, c.point, 1e-6);
        EXPECT_EQ(snap->outline.size(), 4);
    }
}

TEST_F(ChordSnapTest, SnapAtAPositionAlongAChord)
{
    RigMemberObject *box = makeTruss(doc.get(), QStringLiteral("Square"), 10000, {0, 0, 3000});
    // The position runs from -5000 at 0 to 5000 at 1, so 0.25 gives -2500. Index -1 leaves the
    // chord open: the first is taken, or the nearest if a point is given. From y = -900 the chord
    // at -1500 is 600 away and the one at 1500 is 2400. Only indices 0 and 1 exist on this side.
    const struct
    {
        const char *name;
        double t;
        int index;
        std::optional<QPointF> near;
        bool snaps;
        glm::dvec3 point;
    } cases[] = {
        {"middle of the first", 0.5, -1, std::nullopt, true, {0, 1500, 4500}},
        {"clamped to the end", 1.7, 0, std::nullopt, true, {5000, 1500, 4500}},
        {"NaN is the start", std::nan(""), 0, std::nullopt, true, {-5000, 1500, 4500}},
        {"second chord", 0.25, 1, std::nullopt, true, {-2500, -1500, 4500}},
        {"nearest to a point", 0.5, -1, QPointF(0, -900), true, {0, -1500, 4500}},
        {"index past the chords", 0.5, 2, std::nullopt, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChordSnap> snap = chordSnapAt(box, c.t, Top, c.index, c.near);
        ASSERT_EQ(snap.has_value(), c.snaps);
        if (!snap)
            continue;
        expectVecNear(snap->point, c.point, 1e-9);
        EXPECT_NEAR(snap->localPoint.x, c.point.x, 1e-9); // unturned: local x is world x
        EXPECT_DOUBLE_EQ(snap->localPoint.z, 1500.0);
    }
    EXPECT_FALSE(chordSnapAt(nullptr, 0.5, Top, 0));
    EXPECT_FALSE(chordSnapAt(add<RigMemberObject>(), 0.5, Top, 0));
}

TEST_F(ChordSnapTest, VerticalMemberHasNoPlanOutline)
{
    RigMemberObject *post = makePipe(doc.get(), 6000, 500, {100, 200, 3000});
    // Turned upright, the pipe's axis shrinks to the single plan point (100, 200). The cursor 200
    // away still snaps to it, but a segment without length has no outline.
    post->setRotation({0, std::numbers::pi / 2, 0});
    const std::optional<ChordSnap> snap = findChordSnap({300, 200}, doc.get(), cache, Top);
    ASSERT_TRUE(snap);
    EXPECT_TRUE(snap->outline.isEmpty());
    EXPECT_NEAR(snap->point.x, 100, 1e-6);
}

TEST_F(ChordSnapTest, CacheRebuildsOnlyForMembersHoistsAndRemovals)
{
    RigMemberObject *first = makePipe(doc.get(), 3000, 500);
    EXPECT_TRUE(cache.isDirty());
    // Asking for the members rebuilds the lists and clears the flag, so each later dirty check
    // starts from a known clean state.
    EXPECT_EQ(cache.members(doc.get()), std::vector<RigMemberObject *>{first});
    EXPECT_FALSE(cache.isDirty());

    add<RectangleObject>();
    EXPECT_FALSE(cache.isDirty());
    first->setLocation({10, 0, 0}); // a move is not a population change
    EXPECT_FALSE(cache.isDirty());

    auto *hoist = add<HoistObject>();
    EXPECT_TRUE(cache.isDirty());
    EXPECT_EQ(cache.hoists(doc.get()), std::vector<HoistObject *>{hoist});
    EXPECT_FALSE(cache.isDirty());

    auto *rect = add<RectangleObject>();
    // A removal marks the cache dirty even for a rectangle, which it does not list, whereas adding
    // a rectangle left it clean.
    doc->removeObject(rect->id());
    EXPECT_TRUE(cache.isDirty());
    doc->removeObject(first->id());
    EXPECT_TRUE(cache.members(doc.get()).empty());

    // The members call just above left the cache clean. A bulk add then dirties it although only a
    // rectangle came in, unlike the same addition made singly.
    doc->beginBulkAdd();
    add<RectangleObject>();
    doc->endBulkAdd();
    EXPECT_TRUE(cache.isDirty());

    // Rebinding: the first document no longer reaches the cache.
    {
        Document other;
        auto *elsewhere = static_cast<RigMemberObject *>(other.addObject(std::make_unique<RigMemberObject>()));
        EXPECT_EQ(cache.members(&other), std::vector<RigMemberObject *>{elsewhere});
        EXPECT_EQ(cache.boundDocument(), &other);
        // Goes into the fixture's document while the cache is bound to the other one, so it must
        // not mark the cache dirty.
        add<HoistObject>();
        EXPECT_FALSE(cache.isDirty());
    }
    // The other document was destroyed at the end of the block, and the cache must have let go of
    // it rather than keep a dangling pointer.
    EXPECT_EQ(cache.boundDocument(), nullptr);
    // Counts the hoist added while the cache was bound elsewhere, so binding again has to rebuild
    // the list in full.
    EXPECT_EQ(cache.hoists(doc.get()).size(), 2u);
    EXPECT_TRUE(cache.members(nullptr).empty());
}

namespace {

class ChordAttachTest : public SceneFixture
{
protected:
    // Counts the connections of the whole document, whereas hangingConnectionsOf is asked about
    // one object. A connection left behind without its hanger would show up only here.
    std::size_t connectionCount() const
    {
        std::size_t count = 0;
        for (const auto &object : doc->objects())
            count += qobject_cast<Connection *>(object.get()) ? 1 : 0;
        return count;
    }

    RigMemberCache cache;
};

} // namespace

TEST_F(ChordAttachTest, HangsThroughOneConnectionAndKeepsWorldPlacement)
{
    RigMemberObject *pipe = makePipe(doc.get(), 10000, 500, {0, 0, 800});
    auto *fixture = add<RectangleObject>();
    fixture->setLocation({1000, 300, 0});

    const std::optional<ChordSnap> snap = findChordSnap({1000, 300}, doc.get(), cache, RigMemberObject::Top);
    ASSERT_TRUE(snap);
    // Each attachment runs in its own transaction, so that one undo further down takes back one
    // attachment as a whole.
    inTransaction([&] { attachToChord(fixture, *snap, doc.get(), true); });

    std::vector<Connection *> hanging = hangingConnectionsOf(doc.get(), fixture);
    ASSERT_EQ(hanging.size(), 1u);
    Connection *connection = hanging.front();
    EXPECT_EQ(connection->connectionType(), QStringLiteral("hanging"));
    EXPECT_EQ(connection->label(), QStringLiteral("Rigging Attachment"));
    EXPECT_EQ(connection->toObject().linkedObject(), pipe);
    // The offset from the fixture at (1000, 300) to the chord point at (1000, 0). The fixture
    // keeps its place in plan and only its height changes.
    expectVecNear(connection->fromPoint(), {0, -300, 0});
    expectVecNear(connection->toPoint(), snap->localPoint);
    // Takes the chord's height and rides on the member from now on.
    EXPECT_EQ(fixture->attachParentLink().linkedObject(), pipe);
    expectVecNear(fixture->worldTransform().location, {1000, 300, 800}, 1e-9);

    // Hanging it again elsewhere reuses the connection.
    const std::optional<ChordSnap> later = chordSnapAt(pipe, 0.9, RigMemberObject::Top, -1);
    ASSERT_TRUE(later);
    inTransaction([&] { attachToChord(fixture, *later, doc.get(), false, glm::dvec3(5, 6, 7)); });
    hanging = hangingConnectionsOf(doc.get(), fixture);
    ASSERT_EQ(hanging.size(), 1u);
    EXPECT_EQ(hanging.front(), connection);
    expectVecNear(connection->fromPoint(), {5, 6, 7});
    EXPECT_EQ(connectionCount(), 1u);

    // The first undo takes back the rehanging and the second the original attachment, which must
    // remove the connection too. Two redos bring back exactly one.
    doc->undo();
    doc->undo();
    EXPECT_EQ(connectionCount(), 0u);
    EXPECT_TRUE(hangingConnectionsOf(doc.get(), fixture).empty());
    doc->redo();
    doc->redo();
    EXPECT_EQ(hangingConnectionsOf(doc.get(), fixture).size(), 1u);
    EXPECT_EQ(connectionCount(), 1u);

    // Taken down: the connection goes and the fixture stays where it is.
    inTransaction([&] { rehostHangingConnection(doc.get(), fixture, RigDropTarget{}, {}, false, {}); });
    EXPECT_EQ(connectionCount(), 0u);
    EXPECT_EQ(fixture->attachParentLink().linkedObject(), nullptr);
    // The height of 800 came from the chord, so the fixture must keep it after losing its parent
    // instead of dropping back to 0.
    expectVecNear(fixture->worldTransform().location, {1000, 300, 800}, 1e-9);
}

TEST_F(ChordAttachTest, RefusesVanishedMembersAndKeepsLooseHangersUnparented)
{
    RigMemberObject *pipe = makePipe(doc.get(), 10000, 500, {0, 0, 800});
    const std::optional<ChordSnap> snap = chordSnapAt(pipe, 0.5, RigMemberObject::Top, 0);
    ASSERT_TRUE(snap);

    auto *hoist = add<HoistObject>();
    // With false as the last argument the hoist gets its connection but no parent link.
    attachToChord(hoist, *snap, doc.get(), false);
    ASSERT_EQ(hangingConnectionsOf(doc.get(), hoist).size(), 1u);
    EXPECT_EQ(hoist->attachParentLink().linkedObject(), nullptr);

    auto *fixture = add<RectangleObject>();
    // The snap names its member by id, so it outlives the pipe. Attaching with it must then leave
    // the fixture without a connection and at its old location, not raised to 800.
    doc->removeObject(pipe->id());
    attachToChord(fixture, *snap, doc.get(), true);
    // A null object is accepted and ignored.
    attachToChord(nullptr, *snap, doc.get(), true);
    EXPECT_TRUE(hangingConnectionsOf(doc.get(), fixture).empty());
    EXPECT_EQ(fixture->location(), glm::dvec3(0, 0, 0));
}
