/*
 * Exercises the rigging operations on a live document: hanging and unhanging objects, placing
 * hoists and truss pieces, ordering connected runs and finding snap faces. Most tests build their
 * objects in one committed setup step. Operations under test often run through expectStep, which
 * undoes and redoes them or, without a label, demands an untouched document. Undo and redo can
 * replace objects, so ids are carried across those calls and pointers are looked up again
 * afterwards. The hoist tests then move or raise the truss in further steps and compare the hoist
 * with the hang point read afresh from the document.
 */
#include "ops/RiggingOps.h"

#include "ops/DeletionOps.h"
#include "ops/OperationTransaction.h"
#include "scene/data/drawing/PointObject.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberCache.h"

#include "tests/ops/OpsTestSupport.h"
#include "tests/scene/data/HoistTestFixtures.h"

#include <glm/gtc/constants.hpp>

#include <functional>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

// Serves two purposes: as bad input that operations must refuse, and in the raise table as a
// marker for a value worked out at run time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Adds a truss builder and a follow check to the undo-aware fixture; both work on the fixture's
// own document.
class RiggingOpsTest : public OpsTest
{
protected:
    // The location is the middle of the piece, so the default truss at x = 0 runs from -5000 to
    // 5000 and fraction 0.25 lies at x = -2500. Offsets expected by the tests rest on the default
    // length of 10000.
    RigMemberObject *truss(const glm::dvec3 &at, double rotation = 0.0, double length = 10000)
    {
        return makeTruss(&doc, QStringLiteral("Square"), length, at, rotation);
    }

    // Moves the truss twice, each as a step of its own: the hoist's hook
    // stays on its hang point.
    void expectFollowsTruss(const UniqueId &hoistId, const UniqueId &trussId)
    {
        // Two moves, so that a follow which works once and is then lost also fails. Both keep the
        // height at 5000, which leaves the body above its chord for callers whose truss starts
        // there.
        for (const glm::dvec3 &to : {glm::dvec3(0, 3000, 5000), glm::dvec3(-2000, 7000, 5000)}) {
            setUpStep([&] { byId<RigMemberObject>(trussId)->setLocation(to); });
            auto *hoist = byId<HoistObject>(hoistId);
            ASSERT_TRUE(hoist);
            // Asked again after each move, because the hang point has moved with the truss.
            const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, hoist);
            ASSERT_TRUE(hang);
            EXPECT_EQ(hang->member->id(), trussId);
            // The chain's end, in the world.
            const glm::dvec3 hook = hoist->rigConnectionPoints().front().position;
            // Only the plan position is compared here; the test that raises the truss checks
            // heights.
            EXPECT_NEAR(hook.x, hang->point.x, 1e-6);
            EXPECT_NEAR(hook.y, hang->point.y, 1e-6);
        }
    }
};

} // namespace

// Covers calls that must be turned down: null arguments, unsuitable hosts, parent cycles, numbers
// that are not finite, and a truss with no length.
TEST_F(RiggingOpsTest, RefusedHangsChangeNothing)
{
    RigMemberObject *t = nullptr;
    RigMemberObject *hungOnFixture = nullptr;
    LightingDevice *fixture = nullptr;
    EquipmentObject *plain = nullptr;
    setUpStep([&] {
        t = truss({0, 0, 5000});
        fixture = makeFixture(&doc, {0, 0, 3000});
        plain = doc.addObject<EquipmentObject>();
        // A truss that itself hangs from the fixture: hanging the fixture
        // there would make the fixture its own parent.
        hungOnFixture = truss({0, 4000, 5000});
        hungOnFixture->attachParentLink().setLink(fixture);
    });
    // Each bad snap starts as a valid one with a single field changed, so a refusal can be put
    // down to that field.
    ChordSnap onPlain = snapOn(t, 0.5);
    onPlain.memberId = plain->id();
    ChordSnap missing = snapOn(t, 0.5);
    missing.memberId = UniqueId();
    ChordSnap notFinite = snapOn(t, 0.5);
    notFinite.point.x = kNaN;
    const ChordSnap cycle = snapOn(hungOnFixture, 0.5);
    struct Case
    {
        const char *name;
        // Placements return a pointer, so their cases compare it with nullptr to fit the same yes
        // or no answer as the hangs.
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"hang null document", [&] { return Ops::hang(nullptr, fixture, snapOn(t, 0.5), true); }},
        {"hang null object", [&] { return Ops::hang(&doc, nullptr, snapOn(t, 0.5), true); }},
        {"hang on a member that is gone", [&] { return Ops::hang(&doc, fixture, missing, true); }},
        {"hang on a host that is no rig member", [&] { return Ops::hang(&doc, fixture, onPlain, true); }},
        {"hangAt on a host that is no rig member", [&] { return Ops::hangAt(&doc, fixture, onPlain); }},
        {"hang on a member hanging from the object", [&] { return Ops::hang(&doc, fixture, cycle, false); }},
        {"hangAt on a member hanging from the object", [&] { return Ops::hangAt(&doc, fixture, cycle); }},
        {"hang with a NaN snap", [&] { return Ops::hang(&doc, fixture, notFinite, false); }},
        {"hang with a NaN attach point",
         [&] { return Ops::hang(&doc, fixture, snapOn(t, 0.5), false, glm::dvec3(kNaN, 0, 0)); }},
        {"unhang a free object", [&] { return Ops::unhang(&doc, fixture); }},
        {"hoist without document", [&] { return Ops::placeHoist(nullptr, {0, 0}, 5000, std::nullopt, 0) != nullptr; }},
        {"hoist NaN height", [&] { return Ops::placeHoist(&doc, {0, 0}, kNaN, std::nullopt, 0) != nullptr; }},
        {"truss NaN angle",
         [&] { return Ops::placeTruss(&doc, {}, 1000, std::nullopt, {0, 0}, 0, false, kNaN) != nullptr; }},
        {"truss without length",
         [&] {
             Ops::TrussProfile profile;
             // A length argument of 0 falls back on the profile's length, as the truss piece test
             // shows with 20000. Both have to be 0 for the piece to have no length at all.
             profile.length = 0;
             return Ops::placeTruss(&doc, profile, 0, std::nullopt, {0, 0}, 0, false, 0) != nullptr;
         }},
    };
    // With a null label expectStep returns before any undo, so the raw pointers captured by the
    // cases stay valid through the whole loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that a call that never ran would not pass for a refusal.
        bool result = true;
        expectStep(nullptr, [&] { result = c.call(); });
        EXPECT_FALSE(result);
    }
}

// Hanging without moving, changing host and unhanging must each leave the fixture where it stood
// in the world, while the links and connections change.
TEST_F(RiggingOpsTest, HangingKeepsThePlacementAndOneConnection)
{
    RigMemberObject *first = nullptr, *second = nullptr;
    LightingDevice *fixture = nullptr;
    setUpStep([&] {
        first = truss({0, 0, 5000});
        // Turned a quarter and set at another height, so keeping the world position takes a real
        // conversion between the two parents' frames.
        second = truss({0, 6000, 7000}, glm::half_pi<double>());
        fixture = makeFixture(&doc, {-2500, 0, 4000});
        fixture->setRotation({0, 0, 0.3});
    });
    const UniqueId fixtureId = fixture->id(), firstId = first->id(), secondId = second->id();
    // Taken before the first hang; the position after each of the three operations is compared
    // with this one.
    const glm::dmat4 world = fixture->worldMatrix();

    expectStep("Hang on Truss", [&] { EXPECT_TRUE(Ops::hang(&doc, fixture, snapOn(first, 0.25), false)); });
    fixture = byId<LightingDevice>(fixtureId);
    EXPECT_EQ(fixture->attachParentLink().linkedId(), firstId);
    expectVec(worldLocation(fixture), glm::dvec3(world[3]), 1e-6);
    std::optional<Ops::HangInfo> info = Ops::hangOf(&doc, fixture);
    ASSERT_TRUE(info);
    // Distance along the member from its end 0: 0.25 of 10000 is 2500.
    EXPECT_NEAR(info->offset, 2500, 1e-6);

    // Rehosting onto another truss: no jump, still one connection.
    expectStep("Hang on Truss", [&] { EXPECT_TRUE(Ops::hang(&doc, fixture, snapOn(byId<RigMemberObject>(secondId), 0.5), false)); });
    // The next step captures this pointer by reference, so it has to be renewed here before it is
    // used again.
    fixture = byId<LightingDevice>(fixtureId);
    EXPECT_EQ(fixture->attachParentLink().linkedId(), secondId);
    expectVec(worldLocation(fixture), glm::dvec3(world[3]), 1e-6);
    EXPECT_EQ(hangingConnectionsOf(&doc, fixture).size(), 1u);
    // The hang is recorded in several places: the parent link, the connection and the equipment's
    // "position" link. All must name the new truss, and the old one must no longer list the
    // fixture.
    EXPECT_EQ(dynamic_cast<AttributeLink *>(fixture->attributeByName("position"))->linkedId(), secondId);
    EXPECT_TRUE(Ops::hungOn(&doc, byId<RigMemberObject>(firstId)).empty());

    expectStep("Unhang", [&] { EXPECT_TRUE(Ops::unhang(&doc, fixture)); });
    fixture = byId<LightingDevice>(fixtureId);
    EXPECT_TRUE(fixture->attachParentLink().linkedId().isNull());
    EXPECT_TRUE(hangingConnectionsOf(&doc, fixture).empty());
    expectVec(worldLocation(fixture), glm::dvec3(world[3]), 1e-6);
}

// Uses an object without equipment data. Unlike a hang that keeps the placement, hangAt brings the
// object's origin to the snap point in world coordinates.
TEST_F(RiggingOpsTest, HangAtMovesAPlainObjectOntoTheChord)
{
    RigMemberObject *t = nullptr;
    PointObject *thing = nullptr;
    setUpStep([&] {
        t = truss({1000, 0, 5000});
        thing = doc.addObject<PointObject>();
    });
    const ChordSnap snap = snapOn(t, 0.5);
    const UniqueId id = thing->id();
    expectStep("Hang on Truss", [&] { EXPECT_TRUE(Ops::hangAt(&doc, thing, snap)); });
    thing = byId<PointObject>(id);
    EXPECT_EQ(thing->attachParentLink().linkedId(), t->id());
    expectVec(worldLocation(thing), snap.point, 1e-6);
}

TEST_F(RiggingOpsTest, HoistsHangLooselyAndNeverBelowTheirChord)
{
    RigMemberObject *t = nullptr;
    setUpStep([&] { t = truss({0, 0, 5000}); });
    const ChordSnap snap = snapOn(t, 0.5);
    // With the chord at height z, asking for z + 3000 gives a drop of 3000. Asking for z - 500
    // gives the default chain, and so does z itself: a body level with its chord counts as too
    // low.
    struct Case
    {
        double insertHeight;
        double expectedDrop;
    };
    // Asked for under its chord, the body goes one default chain above it.
    for (const Case c : {Case{snap.point.z + 3000, 3000}, Case{snap.point.z - 500, HoistObject::kDefaultChain},
                         Case{snap.point.z, HoistObject::kDefaultChain}}) {
        SCOPED_TRACE(c.insertHeight);
        UniqueId id = UniqueId::createNull();
        expectStep("Place Hoist", [&] {
            HoistObject *hoist = Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, c.insertHeight, snap, 0.5);
            // An ASSERT inside a lambda leaves only the lambda, not the test, so the hoist is
            // looked up and asserted again outside.
            ASSERT_TRUE(hoist);
            id = hoist->id();
        });
        auto *hoist = byId<HoistObject>(id);
        ASSERT_TRUE(hoist);
        EXPECT_EQ(hoist->label(), QStringLiteral("Hoist"));
        EXPECT_NEAR(hoist->rotation().z, 0.5, 1e-12);
        EXPECT_TRUE(hoist->attachParentLink().linkedId().isNull()) << "a hoist is never parented";
        // The connection alone ties the hoist to the truss, so it is what has to be checked in
        // place of a parent.
        const std::vector<Connection *> hanging = hangingConnectionsOf(&doc, hoist);
        ASSERT_EQ(hanging.size(), 1u);
        EXPECT_EQ(hanging[0]->toObject().linkedId(), t->id());
        // The chain's end hangs on the chord, one drop below the body.
        expectVec(hanging[0]->fromPoint(), {0, 0, -c.expectedDrop});
        EXPECT_NEAR(worldLocation(hoist).z, snap.point.z + c.expectedDrop, 1e-6) << "the body is above its chord";
        auto *attachments = dynamic_cast<AttributeLinkList *>(hoist->equipment()->attributeByName("attachments"));
        ASSERT_TRUE(attachments);
        // Counted after expectStep has undone and redone the placement, so a replay that added a
        // second entry would show here.
        EXPECT_EQ(attachments->size(), 1);
    }
}

// However a hoist came to hang on a chord, it follows its truss from then on,
// as it does once the document has been read back.
TEST_F(RiggingOpsTest, HungHoistsFollowTheirTruss)
{
    struct Case
    {
        const char *name;
        // Runs inside the open setup step and returns null when the hang is refused.
        std::function<HoistObject *(RigMemberObject *)> hang;
    };
    const Case cases[] = {
        {"placed on the chord",
         [&](RigMemberObject *t) {
             const ChordSnap snap = snapOn(t, 0.6);
             return Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, snap.point.z + 4000, snap, 0);
         }},
        {"hung where it stands",
         [&](RigMemberObject *t) {
             // Fraction 0.6 of the truss is x = 1000, the same x as this body.
             HoistObject *hoist = addHoist(doc, {1000, 200, 9000}, 4000);
             return Ops::hang(&doc, hoist, snapOn(t, 0.6), false) ? hoist : nullptr;
         }},
        {"hung at the snap",
         [&](RigMemberObject *t) {
             HoistObject *hoist = addHoist(doc, {1000, 200, 9000}, 4000);
             return Ops::hangAt(&doc, hoist, snapOn(t, 0.6)) ? hoist : nullptr;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RigMemberObject *t = nullptr;
        HoistObject *hoist = nullptr;
        setUpStep([&] {
            t = truss({0, 0, 5000});
            hoist = c.hang(t);
        });
        // Stops here on a refused hang, before the null pointer is asked for its id.
        ASSERT_TRUE(hoist);
        expectFollowsTruss(hoist->id(), t->id());
    }
}

// A rig is often built on the floor and flown to its trim afterwards: a hoist
// placed there keeps lifting its truss from above however far the truss goes
// up, while a short raise only takes up chain.
TEST_F(RiggingOpsTest, HoistsStayAboveTheTrussTheyLiftWhenItIsRaised)
{
    struct Case
    {
        const char *name;
        // How far the truss goes up; NaN: until its hook is level with the body.
        double raise;
        bool housePoint;
        // Body height over the hang point once raised; NaN: where it was.
        double bodyOverHook;
    };
    // The hoist is asked for at height 10000 over a truss on the floor. Raising by 1000 leaves the
    // hook below the body, so only the chain shortens. Raising by 90000 takes the hook far past
    // the old body height, so the body must end one default chain above it. The 9 m in that case
    // name shows that 10000 units make a metre.
    const Case cases[] = {
        {"a short raise takes up chain", 1000, false, kNaN},
        {"raised until the hook meets the body", kNaN, false, HoistObject::kDefaultChain},
        {"flown from the floor to 9 m", 90000, false, HoistObject::kDefaultChain},
        {"a house rigging point never moves", 90000, true, kNaN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UniqueId hoistId = UniqueId::createNull(), trussId = UniqueId::createNull();
        double hookZ = 0.0;
        setUpStep([&] {
            RigMemberObject *t = truss({0, 0, 0});
            const ChordSnap snap = snapOn(t, 0.4);
            // The hoist tool's own insert height.
            HoistObject *hoist = Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, 10000, snap, 0);
            ASSERT_TRUE(hoist);
            // Set in the same step as the placement, so the hoist is already a house point when
            // the truss goes up.
            if (c.housePoint)
                hoist->equipment()->setSchemaBool(QStringLiteral("houseRiggingPoint"), true);
            hoistId = hoist->id();
            trussId = t->id();
            hookZ = snap.point.z;
        });
        const glm::dvec3 bodyBefore = worldLocation(byId<HoistObject>(hoistId));
        // Precondition of the short raise: the body must start more than 1000 above the hook, or
        // that case would reach the body too.
        ASSERT_LT(hookZ + 1000, bodyBefore.z);
        // For the level case the raise is the present gap: a body at 10000 and a hook at h give
        // 10000 - h. The truss starts at height 0, so the raise is also its new height.
        const double raise = std::isnan(c.raise) ? bodyBefore.z - hookZ : c.raise;
        setUpStep([&] { byId<RigMemberObject>(trussId)->setLocation({0, 0, raise}); });
        auto *hoist = byId<HoistObject>(hoistId);
        ASSERT_TRUE(hoist);
        const std::optional<Ops::HangInfo> hang = Ops::hangOf(&doc, hoist);
        ASSERT_TRUE(hang);
        // The hang point rises by the full amount whether or not the body moves.
        EXPECT_NEAR(hang->point.z, hookZ + raise, 1e-6);
        const glm::dvec3 body = worldLocation(hoist);
        if (std::isnan(c.bodyOverHook)) {
            EXPECT_NEAR(body.z, bodyBefore.z, 1e-6) << "the body stayed where it hangs";
            // A house point stays put while the truss passes it, so no chain hangs down to be
            // measured. Leaving early also skips the undo, which does no harm because each case
            // builds its own truss and hoist.
            if (c.housePoint)
                continue;
        } else {
            EXPECT_NEAR(body.z, hang->point.z + c.bodyOverHook, 1e-6) << "the body went up with its truss";
        }
        const glm::dvec3 hook = hoist->rigConnectionPoints().front().position;
        EXPECT_NEAR(hook.z, hang->point.z, 1e-6) << "the chain reaches the truss";
        // The stored chain length and body height must match the geometry, as anything that reads
        // these values would otherwise show the state before the raise.
        EXPECT_NEAR(hoist->equipment()->schemaFloat(QStringLiteral("chainDrop"), 0), body.z - hook.z, 1e-6);
        EXPECT_NEAR(hoist->equipment()->schemaFloat(QStringLiteral("insertHeight"), 0), body.z, 1e-6);
        // Undoing the raise lowers the truss and its hoist together.
        doc.undo();
        // One undo is enough only if the hoist's adjustment was recorded in the same step as the
        // truss move.
        EXPECT_NEAR(worldLocation(byId<HoistObject>(hoistId)).z, bodyBefore.z, 1e-6);
    }
}

// Objects that undo or redo bring back are new objects: a hoist, or the truss
// it hangs from, must find its follow again without being recomputed.
TEST_F(RiggingOpsTest, HoistsBroughtBackByUndoOrRedoFollowTheirTruss)
{
    struct Case
    {
        const char *name;
        // Takes ids, because the objects behind them are destroyed and made anew while it runs. It
        // returns nothing, which the ASSERT macros in the cases require.
        std::function<void(const UniqueId &hoist, const UniqueId &truss)> history;
    };
    const Case cases[] = {
        {"placing step undone and redone",
         [&](const UniqueId &, const UniqueId &) {
             // Truss and hoist were made in one setup step, so both vanish and both come back.
             doc.undo();
             doc.redo();
         }},
        {"hoist deleted and undone",
         [&](const UniqueId &hoist, const UniqueId &) {
             // The deletion has to be a single undo step, since one undo must bring everything
             // back.
             ASSERT_GT(Ops::deleteObjects(&doc, {hoist}), 0);
             doc.undo();
         }},
        {"truss deleted and undone",
         [&](const UniqueId &, const UniqueId &truss) {
             ASSERT_GT(Ops::deleteObjects(&doc, {truss}), 0);
             doc.undo();
         }},
        {"truss deleted, undone, redone and undone",
         [&](const UniqueId &, const UniqueId &truss) {
             ASSERT_GT(Ops::deleteObjects(&doc, {truss}), 0);
             doc.undo();
             // Redo deletes the truss a second time, so the last undo has to restore the follow on
             // yet another truss object.
             doc.redo();
             doc.undo();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UniqueId hoistId = UniqueId::createNull(), trussId = UniqueId::createNull();
        setUpStep([&] {
            RigMemberObject *t = truss({0, 0, 5000});
            const ChordSnap snap = snapOn(t, 0.6);
            HoistObject *hoist = Ops::placeHoist(&doc, {snap.point.x, snap.point.y}, snap.point.z + 4000, snap, 0);
            ASSERT_TRUE(hoist);
            hoistId = hoist->id();
            trussId = t->id();
        });
        c.history(hoistId, trussId);
        ASSERT_TRUE(byId<HoistObject>(hoistId));
        ASSERT_TRUE(byId<RigMemberObject>(trussId));
        expectFollowsTruss(hoistId, trussId);
        // Its plan symbol still drives it.
        auto *hoist = byId<HoistObject>(hoistId);
        // Changing the equipment's value must reach the hoist: a drop of 2500 puts the chain's end
        // at -2500 below the body.
        setUpStep([&] { hoist->equipment()->setSchemaFloat(QStringLiteral("chainDrop"), 2500); });
        EXPECT_NEAR(hoist->chainEndLocal().z, -2500, 1e-6);
    }
}

// A fixture hung on a truss passes the truss's changes on, so that what shows
// it hears of them; also once undo and redo have brought it back.
TEST_F(RiggingOpsTest, HungFixturesPassTheirTrussChangesOnAfterUndoAndRedo)
{
    UniqueId fixtureId = UniqueId::createNull(), trussId = UniqueId::createNull();
    setUpStep([&] {
        RigMemberObject *t = truss({0, 0, 5000});
        LightingDevice *fixture = makeFixture(&doc, {0, 0, 3000});
        ASSERT_TRUE(Ops::hang(&doc, fixture, snapOn(t, 0.5), false));
        fixtureId = fixture->id();
        trussId = t->id();
    });
    // Both passes share one document. The second undoes and redoes the whole setup step, which
    // recreates the truss along with the fixture.
    for (const bool replayed : {false, true}) {
        SCOPED_TRACE(replayed ? "after undo and redo" : "as hung");
        if (replayed) {
            doc.undo();
            doc.redo();
        }
        auto *fixture = byId<LightingDevice>(fixtureId);
        ASSERT_TRUE(fixture);
        int heard = 0;
        // The counter is a local captured by reference, so the connection must be cut before the
        // pass ends.
        const QMetaObject::Connection counting =
            QObject::connect(fixture, &DocumentObject::objectChanged, [&heard] { ++heard; });
        byId<RigMemberObject>(trussId)->notifyChanged();
        QObject::disconnect(counting);
        // Not an exact count, as one truss change may reach the fixture more than once.
        EXPECT_GT(heard, 0);
    }
}

// The first piece is placed freely with default values, the second against an end face of the
// first.
TEST_F(RiggingOpsTest, TrussPiecesTakeTheProfileLengthAndButtOntoFaces)
{
    UniqueId firstId = UniqueId::createNull();
    expectStep("Insert Truss", [&] {
        // Length 0 takes the default profile's 20000; the label comes from the profile's name.
        RigMemberObject *m = Ops::placeTruss(&doc, Ops::TrussProfile{}, 0, std::nullopt, {1000, 2000}, 3000, false, 0);
        ASSERT_TRUE(m);
        firstId = m->id();
    });
    auto *first = byId<RigMemberObject>(firstId);
    EXPECT_NEAR(first->memberLength(), 20000, 1e-9);
    EXPECT_EQ(first->label(), QStringLiteral("Straight Truss"));
    expectVec(first->location(), {1000, 2000, 3000});

    // Face 1 is the end towards positive x: the centre 1000 plus half of 20000 gives x = 11000.
    const ConnectionFace end = first->connectionFaces().at(1);
    Ops::TrussProfile profile;
    profile.name = QStringLiteral("Ladder 12");
    profile.shape = RigMesh::Ladder;
    UniqueId secondId = UniqueId::createNull();
    expectStep("Insert Truss", [&] {
        // The point, height and angle given here must all lose to the face: the piece ends up at
        // the face's height with rotation 0, not 1.0.
        RigMemberObject *m = Ops::placeTruss(&doc, profile, 5000, end, {0, 0}, 0, false, 1.0);
        ASSERT_TRUE(m);
        secondId = m->id();
    });
    auto *second = byId<RigMemberObject>(secondId);
    first = byId<RigMemberObject>(firstId);
    EXPECT_EQ(second->label(), QStringLiteral("Ladder 12"));
    EXPECT_EQ(second->crossSectionShape(), RigMesh::Ladder);
    // The join is recorded on both members: end 0 of the new piece against end 1 of the first.
    EXPECT_EQ(second->connectedMember(0), first);
    EXPECT_EQ(first->connectedMember(1), second);
    expectVec(second->location(), {1000 + 10000 + 2500, 2000, 3000}, 1e-6);
    EXPECT_NEAR(second->rotation().z, 0.0, 1e-12);
}

// A failing operation rolls back its own transaction, but leaves one opened by its caller for the
// caller to settle.
TEST_F(RiggingOpsTest, LateFailureUndoesOnlyWhatTheOperationOpened)
{
    {
        // The inner block ends the guard's lifetime before the document is checked.
        Ops::OperationTransaction transaction(&doc, QStringLiteral("Op"));
        EXPECT_TRUE(transaction.owned());
        doc.addObject<PointObject>();
        transaction.fail();
    }
    EXPECT_TRUE(doc.objects().empty()) << "creations survived the rollback";
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
    EXPECT_FALSE(doc.hasActiveTransaction());

    doc.openTransaction(QStringLiteral("Caller"));
    {
        Ops::OperationTransaction transaction(&doc, QStringLiteral("Op"));
        // The caller's transaction is already open, so the guard joins it and has nothing of its
        // own to roll back.
        EXPECT_FALSE(transaction.owned());
        doc.addObject<PointObject>();
        transaction.fail();
    }
    EXPECT_TRUE(doc.hasActiveTransaction());
    doc.commitTransaction();
    // The point added by the failed inner operation is kept, because the caller committed.
    EXPECT_EQ(doc.objects().size(), 1u);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Caller")});
}

TEST_F(RiggingOpsTest, RunsAreOrderedFromTheirEndZeroSide)
{
    RigMemberObject *m1 = nullptr, *m2 = nullptr, *m3 = nullptr;
    setUpStep([&] {
        // All three lie at the origin, so the order can come only from the connections. Their
        // different lengths make each offset recognisable.
        m1 = truss({0, 0, 0}, 0, 1000);
        m2 = truss({0, 0, 0}, 0, 2000);
        m3 = truss({0, 0, 0}, 0, 4000);
        RigMemberObject::connect(m1, 1, m2, 1);
        RigMemberObject::connect(m2, 0, m3, 0);
    });
    // The run starts on the side of m2's end 0, which is m3. m3 is joined by its own end 0, so it
    // is passed from end 1 to end 0 and counts as reversed. The offsets add up the lengths before
    // each piece: 0, 4000, then 4000 + 2000 = 6000.
    const std::vector<Ops::SpanPiece> run = Ops::orderedSpan(&doc, m2);
    ASSERT_EQ(run.size(), 3u);
    const struct
    {
        RigMemberObject *member;
        bool reversed;
        double offset;
    } expected[] = {{m3, true, 0}, {m2, false, 4000}, {m1, true, 6000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(run[i].member, expected[i].member);
        EXPECT_EQ(run[i].reversed, expected[i].reversed);
        EXPECT_EQ(run[i].offset, expected[i].offset);
    }

    struct LocateCase
    {
        double distance;
        RigMemberObject *member;
        double parameter;
    };
    // The parameter counts from the member's own end 0. At 1000 the reversed m3 gives 1 -
    // 1000/4000 = 0.75; at 5000 m2 gives (5000 - 4000)/2000 = 0.5. The joint at 4000 belongs to
    // the earlier piece, and distances outside the run are clamped to its first or last end.
    const LocateCase locate[] = {
        {-5, m3, 1.0}, {1000, m3, 0.75}, {4000, m3, 0.0}, {5000, m2, 0.5}, {6500, m1, 0.5}, {9e9, m1, 0.0},
    };
    for (const LocateCase &c : locate) {
        SCOPED_TRACE(c.distance);
        RigMemberObject *member = nullptr;
        // Lies outside 0 to 1, so an output that was never written cannot match.
        double parameter = -1;
        ASSERT_TRUE(Ops::spanLocate(run, c.distance, member, parameter));
        EXPECT_EQ(member, c.member);
        EXPECT_NEAR(parameter, c.parameter, 1e-12);
    }
    RigMemberObject *none = nullptr;
    double p = 0;
    EXPECT_FALSE(Ops::spanLocate({}, 0, none, p));
    // A piece without length answers its end 0, whatever the distance.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        RigMemberObject *member = nullptr;
        double parameter = -1;
        ASSERT_TRUE(Ops::spanLocate({Ops::SpanPiece{m1, reversed, 100, 0}}, 100, member, parameter));
        EXPECT_EQ(member, m1);
        // With no length to divide by, the answer is the piece's start in the run: parameter 1
        // when reversed, otherwise 0.
        EXPECT_EQ(parameter, reversed ? 1.0 : 0.0);
    }
    EXPECT_TRUE(Ops::orderedSpan(nullptr, m2).empty());

    // A closed ring lists each member once and ends with the one asked for.
    RigMemberObject::connect(m1, 0, m3, 1);
    // From m2's end 0 the walk goes through m3 to m1 and would then return to m2, where it must
    // stop. Listed from the far side, that gives m1, m3, m2.
    const std::vector<Ops::SpanPiece> ring = Ops::orderedSpan(&doc, m2);
    ASSERT_EQ(ring.size(), 3u);
    EXPECT_EQ(ring.front().member, m1);
    EXPECT_EQ(ring.back().member, m2);
}

// The search works in plan: the points have no height, although the truss hangs at 5000.
TEST_F(RiggingOpsTest, SnapFacesComeFromTheNearestTrussWithinReach)
{
    RigMemberObject *t = nullptr;
    setUpStep([&] {
        t = truss({0, 0, 5000});
        makePipe(&doc, 10000, 483, {0, 20000, 5000});
    });
    RigMemberCache cache(nullptr);
    // Half the truss width plus 5000, measured from the centre line. The cases at reach - 1 and at
    // reach sit on either side of this limit.
    const double reach = t->memberWidth() / 2.0 + 5000.0;
    struct Case
    {
        QPointF point;
        bool found;
        int face;
    };
    // The truss ends at x = -5000 and 5000, so a point at x = 4000 picks face 1 and one at -4000
    // picks face 0. The face number is not read where nothing is to be found.
    const Case cases[] = {
        {{4000, 100}, true, 1},
        {{-4000, reach - 1}, true, 0},
        {{0, reach}, false, 0},       // the reach is strict
        {{0, 20000}, false, 0},       // pipes are no snap candidates
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.point.y());
        const std::optional<ConnectionFace> face = Ops::findTrussSnapFace(&doc, c.point, cache);
        ASSERT_EQ(face.has_value(), c.found);
        if (face) {
            EXPECT_EQ(face->memberId, t->id());
            EXPECT_EQ(face->face, c.face);
        }
    }
    EXPECT_FALSE(Ops::findTrussSnapFace(nullptr, {0, 0}, cache));
}

// The list must follow the distance from the member's end 0, not the order in which the objects
// were hung.
TEST_F(RiggingOpsTest, HungObjectsAreListedAlongTheMember)
{
    RigMemberObject *t = nullptr;
    LightingDevice *far = nullptr, *near = nullptr;
    setUpStep([&] {
        t = truss({0, 0, 5000});
        far = makeFixture(&doc);
        near = makeFixture(&doc);
        // The far fixture is made and hung first, so a list in creation order would fail.
        ASSERT_TRUE(Ops::hang(&doc, far, snapOn(t, 0.9), true));
        ASSERT_TRUE(Ops::hang(&doc, near, snapOn(t, 0.1), true));
    });
    const std::vector<Ops::HangInfo> hung = Ops::hungOn(&doc, t);
    ASSERT_EQ(hung.size(), 2u);
    EXPECT_EQ(hung[0].object, near);
    EXPECT_EQ(hung[1].object, far);
    EXPECT_NEAR(hung[0].offset, 1000, 1e-6);
    EXPECT_NEAR(hung[1].offset, 9000, 1e-6);

    // Hanging from a host that is no rig member is no hang on a member.
    LightingDevice *onPlain = nullptr;
    setUpStep([&] {
        EquipmentObject *plain = makeEquipment(&doc, QStringLiteral("Box Truss"), QString());
        onPlain = makeFixture(&doc);
        RigDropTarget target;
        target.targetId = plain->id();
        // Calls the connection function directly, because Ops::hang refuses a host that is no rig
        // member.
        ASSERT_TRUE(rehostHangingConnection(&doc, onPlain, target, glm::dvec3(0.0), false, {}));
    });
    // The connection does exist, so the empty answer from hangOf is due to the kind of host and
    // not to a missing hang.
    EXPECT_EQ(hangingConnectionsOf(&doc, onPlain).size(), 1u);
    EXPECT_FALSE(Ops::hangOf(&doc, onPlain));
    EXPECT_EQ(Ops::hungOn(&doc, t).size(), 2u);
}
