/*
 * Checks which trusses createTrussOverlapConnections clamps together in a document. Each test
 * places trusses and pipes through setUpStep, runs the function on a member and counts the "clamp"
 * connections that result. The fixture's document is shared by all steps of a test, so clamps left
 * by one call affect the next one; the tests clear the scene, roll back or rely on that
 * deliberately. Distances are in scene units, and a member's location is the middle of its length.
 */
#include "ops/TrussOverlapConnections.h"

#include "tests/ops/OpsTestSupport.h"

#include <glm/gtc/constants.hpp>

#include <functional>

using namespace VRO;
using namespace VRO::testing;

namespace {

class TrussOverlapTest : public OpsTest
{
protected:
    // Height comes before width here, but makeTruss takes width first, so the two are swapped in
    // the call. The length is fixed at 10000, which puts the ends 5000 either side of the
    // location.
    RigMemberObject *truss(const glm::dvec3 &at, double rotation, double height = 3000, double width = 3000)
    {
        return makeTruss(&doc, QStringLiteral("Square"), 10000, at, rotation, width, height);
    }

    std::size_t clamps() const { return connectionsOfType(doc, QStringLiteral("clamp")).size(); }
};

} // namespace

TEST_F(TrussOverlapTest, ClampsWhereTrussesMeetWithinReach)
{
    constexpr double quarter = glm::half_pi<double>();
    struct Case
    {
        const char *name;
        glm::dvec3 otherAt;
        double otherRotation;
        double height; // of both trusses
        bool pipe;
        std::size_t expected;
    };
    // Side by side, two trusses 3000 wide have half widths of 1500 each, so with 500 of slack the
    // limit is 1500 + 1500 + 500 = 3500: an offset of 3400 clamps and 3600 does not. In height, a
    // difference of 4500 (9500 - 5000) still clamps and 10000 does not. The pipe case sits exactly
    // where the first case clamps, so the kind of member alone decides it.
    const Case cases[] = {
        {"crossing at one height", {2000, 0, 5000}, quarter, 3000, false, 1},
        {"crossing 1 m higher, 300 mm high", {2000, 0, 15000}, quarter, 3000, false, 0},
        {"crossing 450 mm higher", {2000, 0, 9500}, quarter, 3000, false, 1},
        {"side by side within half widths + 500", {0, 3400, 5000}, 0, 3000, false, 1},
        {"side by side beyond", {0, 3600, 5000}, 0, 3000, false, 0},
        {"a pipe across", {2000, 0, 5000}, quarter, 3000, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document &d = doc;
        RigMemberObject *member = nullptr;
        setUpStep([&] {
            member = truss({0, 0, 5000}, 0, c.height);
            if (c.pipe)
                makePipe(&d, 10000, 483, c.otherAt, c.otherRotation);
            else
                truss(c.otherAt, c.otherRotation, c.height);
        });
        const std::size_t before = clamps();
        // Where no clamp is expected the function runs with no transaction open, which works as
        // long as it adds nothing to the document.
        expectStep(c.expected ? "Clamp" : nullptr, [&] {
            if (!c.expected) {
                createTrussOverlapConnections(member, &d);
                return;
            }
            d.openTransaction(QStringLiteral("Clamp"));
            createTrussOverlapConnections(member, &d);
            d.commitTransaction();
        });
        EXPECT_EQ(clamps() - before, c.expected);
        // Clear the scene for the next case.
        QList<UniqueId> all;
        // The ids are collected first because removing objects while looping over d.objects()
        // would change the container being walked.
        for (const auto &object : d.objects())
            all.append(object->id());
        setUpStep([&] { d.removeObjects(all); });
    }
}

TEST_F(TrussOverlapTest, ClampPointsLieOnTheCrossingAndPairsAreClampedOnce)
{
    RigMemberObject *a = nullptr, *b = nullptr, *joined = nullptr;
    setUpStep([&] {
        a = truss({0, 0, 5000}, 0);
        // Turned a quarter, b runs along y from -6000 to 4000 at x = -2000, so it crosses a at
        // (-2000, 0), away from the middle of both.
        b = truss({-2000, -1000, 5000}, glm::half_pi<double>());
        joined = truss({10000, 0, 5000}, 0);
        // The joined piece starts at x = 5000, exactly where a ends. It is within reach, so only
        // the existing connection keeps it from being clamped.
        RigMemberObject::connect(a, 1, joined, 0);
    });
    // The second call on a repeats the same pair, and the call on b meets it from the other side.
    // Neither may add a clamp.
    setUpStep([&] {
        createTrussOverlapConnections(a, &doc);
        createTrussOverlapConnections(a, &doc);
        createTrussOverlapConnections(b, &doc);
    });
    const std::vector<Connection *> made = connectionsOfType(doc, QStringLiteral("clamp"));
    ASSERT_EQ(made.size(), 1u) << "a pair was clamped twice, or the joined piece was clamped";
    const Connection *clamp = made[0];
    EXPECT_EQ(clamp->label(), QStringLiteral("Truss Connection"));
    // The clamp runs from the member passed to the call that made it, here a, to the truss it
    // found.
    EXPECT_EQ(clamp->fromObject().linkedId(), a->id());
    EXPECT_EQ(clamp->toObject().linkedId(), b->id());
    // Both points are local to their own member. The crossing lies 2000 before the middle of a,
    // and 1000 past the middle of b, since b is centred at y = -1000.
    expectVec(clamp->fromPoint(), {-2000, 0, 0}, 1e-6);
    expectVec(clamp->toPoint(), {1000, 0, 0}, 1e-6);

    // Any connection between the two counts as joined already.
    RigMemberObject *c = nullptr;
    setUpStep([&] {
        c = truss({5000, -3000, 5000}, glm::half_pi<double>());
        auto *other = doc.addObject<Connection>();
        other->setConnectionType(QStringLiteral("custom"));
        // The link runs from c to a although the clamps are then requested for a, so the check for
        // an existing connection has to work in both directions.
        other->fromObject().setLink(c);
        other->toObject().setLink(a);
        createTrussOverlapConnections(a, &doc);
    });
    EXPECT_EQ(connectionsOfType(doc, QStringLiteral("clamp")).size(), 1u);

    // A pipe across the truss clamps nothing itself; a piece joined at the
    // truss's end 0 is no candidate either.
    setUpStep([&] {
        RigMemberObject *pipe = makePipe(&doc, 10000, 483, {-3000, 0, 5000}, glm::half_pi<double>());
        RigMemberObject *before = truss({-10000, 0, 5000}, 0);
        // Here a is the second argument, while for the earlier joined piece it was the first, so
        // both orders and both ends of a are covered.
        RigMemberObject::connect(before, 1, a, 0);
        createTrussOverlapConnections(pipe, &doc);
        createTrussOverlapConnections(a, &doc);
    });
    EXPECT_EQ(connectionsOfType(doc, QStringLiteral("clamp")).size(), 1u);
    // A null member or document has to be tolerated; returning normally is all that is checked.
    createTrussOverlapConnections(nullptr, &doc);
    createTrussOverlapConnections(a, nullptr);
}

TEST_F(TrussOverlapTest, EditedSizesAndKindsChangeTheClamps)
{
    // Clamps made for `member` now, taken back again.
    const auto clampsFor = [this](RigMemberObject *member) {
        doc.openTransaction(QStringLiteral("Clamp"));
        const std::size_t before = clamps();
        createTrussOverlapConnections(member, &doc);
        const std::size_t made = clamps() - before;
        // Without the rollback the first clamp would remain, the pair would count as joined and
        // every later step would find 0 new clamps.
        doc.rollbackTransaction();
        return made;
    };
    RigMemberObject *member = nullptr, *other = nullptr;
    EquipmentObject *sized = nullptr, *bare = nullptr;
    setUpStep([&] {
        member = truss({0, 0, 5000}, 0);
        // Crosses 4.5 m higher: within reach while it is 3 m high.
        other = truss({2000, 0, 9500}, glm::half_pi<double>());
        sized = other->equipment();
        // A truss without sizes of its own until a schema arrives.
        bare = makeEquipment(&doc, QStringLiteral("Box Truss"), QString());
    });
    ASSERT_NE(sized, nullptr);
    ASSERT_EQ(clampsFor(member), 1u);

    struct Step
    {
        const char *name;
        std::function<void()> edit;
        double expectedHeight;
        std::size_t expected;
    };
    // The steps build on each other, so their order matters. Length 4000 centred at y = 6500
    // begins at 4500, which is 3000 beyond the member's edge at 1500; length 16000 begins at -1500
    // and crosses again. As a pipe the height reads 483, yet turning it back gives 3000, so the
    // stored size survives the change of kind. In the last step the length still reaches across,
    // leaving the height of 1000 as the reason for no clamp.
    const Step steps[] = {
        {"lower", [&] { setSchemaValue(sized, QStringLiteral("height"), 1000); }, 1000, 0},
        {"higher again", [&] { setSchemaValue(sized, QStringLiteral("height"), 3000); }, 3000, 1},
        {"shorter, ending 3 m short",
         [&] {
             setSchemaValue(sized, QStringLiteral("length"), 4000);
             other->setLocation({2000, 6500, 9500});
         },
         3000, 0},
        {"longer, reaching across", [&] { setSchemaValue(sized, QStringLiteral("length"), 16000); }, 3000, 1},
        {"made a pipe",
         [&] { sized->objectTypeLink().setLink(objectTypeNamed(&doc, QStringLiteral("Scaffold Pipe"))); }, 483, 0},
        {"a truss again",
         [&] { sized->objectTypeLink().setLink(objectTypeNamed(&doc, QStringLiteral("Box Truss"))); }, 3000, 1},
        {"rehung on sizeless equipment (defaults, 20 m long)", [&] { other->object2DLink().setLink(bare); }, 3000, 1},
        {"its schema arrives, 1 m high",
         [&] {
             bare->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Straight Truss")));
             setSchemaValue(bare, QStringLiteral("length"), 16000);
             setSchemaValue(bare, QStringLiteral("height"), 1000);
         },
         1000, 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        setUpStep(step.edit);
        // Checking the height first shows whether a wrong clamp count comes from the size that was
        // read or from the reach test.
        EXPECT_DOUBLE_EQ(other->memberHeight(), step.expectedHeight);
        EXPECT_EQ(clampsFor(member), step.expected);
    }
}
