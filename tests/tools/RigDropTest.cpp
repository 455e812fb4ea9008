/*
 * Checks resolveRigDrop, which decides where a dragged rig point lands, against two pipes 50000
 * apart in Y. Role 0 is tried on end faces, while roles 1 and 2 are tried on chords, and hoists
 * come in when the last argument allows them. Calls in the fixture go through drop(), which
 * supplies the document and a cache that lives as long as the test. A miss is as much a result as
 * a hit: it has a null target and hands back the point that was asked for.
 */
#include "tools/RigDrop.h"

#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/RigMemberCache.h"
#include "scene/data/rig/RigMemberObject.h"

#include "tests/scene/data/RigTestFixtures.h"
#include "tests/scene/data/SceneObjectFixtures.h"

#include <gtest/gtest.h>

#include <optional>

using namespace VRO;
using namespace VRO::testing;

namespace {

class RigDropTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // A pipe along X from the origin, 3000 up; a second one far away.
        pipe = makePipe(doc.get(), 10000, 500, {0, 0, 3000});
        other = makePipe(doc.get(), 10000, 500, {0, 50000, 3000});
        faces = pipe->connectionFaces();
    }

    // The defaults exclude nothing and leave hoists out, so a test names just what it varies.
    RigDropTarget drop(const glm::dvec3 &at, RigPointRole role, const UniqueId &excluded = UniqueId::createNull(),
                       bool hoists = false)
    {
        return resolveRigDrop(at, doc.get(), cache, role, excluded, hoists);
    }

    RigMemberObject *pipe = nullptr;
    RigMemberObject *other = nullptr;
    std::vector<ConnectionFace> faces;
    RigMemberCache cache;
};

} // namespace

TEST_F(RigDropTest, MemberEndsJoinFreeFacesWithin3000InSpace)
{
    ASSERT_FALSE(faces.empty());
    const glm::dvec3 face = faces.front().centre;
    struct Case
    {
        const char *name;
        glm::dvec3 at;
        bool excludePipe;
        bool lands;
    };
    // Reach is strict and measured in space: straight above the face, 2999 lands and 3000 does
    // not. With the near pipe excluded, the other one is too far away to catch the point.
    const Case cases[] = {
        {"2999 above the face", face + glm::dvec3(0, 0, 2999), false, true},
        {"3000 above the face", face + glm::dvec3(0, 0, 3000), false, false},
        {"on its own face", face, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RigDropTarget got = drop(c.at, 0, c.excludePipe ? pipe->id() : UniqueId::createNull());
        EXPECT_EQ(got.targetId == pipe->id(), c.lands);
        EXPECT_EQ(got.point, c.lands ? face : c.at);
        EXPECT_EQ(got.face, c.lands ? faces.front().face : -1);
        EXPECT_FALSE(got.chord.has_value());
    }
}

TEST_F(RigDropTest, HangingPointsTakeChordsOrFreeHoists)
{
    HoistObject *hoist = nullptr;
    inTransaction([&] {
        hoist = add<HoistObject>();
        hoist->setLocation({5000, 1500, 4000});
    });
    // A null connectionId on the first point means that the chain is free, which a hoist must be
    // to be offered as a target.
    const std::vector<RigConnectionPoint> chainEnd = hoist->rigConnectionPoints();
    ASSERT_FALSE(chainEnd.empty());
    ASSERT_TRUE(chainEnd.front().connectionId.isNull());
    // In plan the point is 300 from the pipe's axis and 1500 - 300 = 1200 from the hoist, so the
    // hoist case cannot pass by distance alone.
    const glm::dvec3 nearChord(5000, 300, 0); // the chord is nearer than the hoist
    struct Case
    {
        const char *name;
        glm::dvec3 at;
        bool hoists;
        bool excludePipe;
        UniqueId expected;
    };
    const Case cases[] = {
        {"chord, hoists not considered", nearChord, false, false, pipe->id()},
        {"free hoist wins over a nearer chord", nearChord, true, false, hoist->id()},
        {"never on its own chord", nearChord, false, true, UniqueId::createNull()},
        {"height ignored in plan", {5000, 0, -90000}, false, false, pipe->id()},
        {"nothing in reach", {5000, 20000, 3000}, true, false, UniqueId::createNull()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RigDropTarget got = drop(c.at, 1, c.excludePipe ? pipe->id() : UniqueId::createNull(), c.hoists);
        EXPECT_EQ(got.targetId, c.expected);
        // A chord is reported for the pipe alone; a hoist hit leaves it empty and gives the chain
        // end's position instead.
        EXPECT_EQ(got.chord.has_value(), c.expected == pipe->id());
        if (c.expected == hoist->id()) {
            EXPECT_EQ(got.point, chainEnd.front().position);
            EXPECT_EQ(got.localPoint, hoist->chainEndLocal());
        } else if (c.expected.isNull()) {
            EXPECT_EQ(got.point, c.at);
        }
    }
}

// Without a document there is nothing to search, so the call must return the point untouched
// rather than reach for the members.
TEST_F(RigDropTest, NoDocumentLandsNowhere)
{
    const RigDropTarget got = resolveRigDrop({1, 2, 3}, nullptr, cache, 1, UniqueId::createNull(), true);
    EXPECT_TRUE(got.targetId.isNull());
    EXPECT_EQ(got.point, glm::dvec3(1, 2, 3));
}

TEST_F(RigDropTest, AHoistWhoseChainAlreadyHangsIsPassedOver)
{
    HoistObject *hoist = nullptr;
    inTransaction([&] {
        hoist = add<HoistObject>();
        hoist->setLocation({5000, 1500, 4000});
    });
    const glm::dvec3 nearChord(5000, 300, 0);
    // Shows first that this hoist wins while free, so the later change of target can come from
    // nothing but the hung chain.
    ASSERT_EQ(drop(nearChord, 1, UniqueId::createNull(), true).targetId, hoist->id()) << "free, it is taken";
    inTransaction([&] {
        // The hoist excludes itself here, as the object being moved, and the resolved target is
        // then passed straight on to connect its point 0.
        const RigDropTarget onPipe = drop({5000, 0, 3000}, 2, hoist->id());
        ASSERT_EQ(onPipe.targetId, pipe->id());
        hoist->moveRigConnectionPoint(0, onPipe, true);
    });
    ASSERT_FALSE(hoist->rigConnectionPoints().front().connectionId.isNull()) << "the chain hangs on the pipe";
    const RigDropTarget got = drop(nearChord, 1, UniqueId::createNull(), true);
    EXPECT_EQ(got.targetId, pipe->id()) << "the hung hoist is passed over for the chord";
    EXPECT_TRUE(got.chord.has_value());
}
