/*
 * Puts hoists through schema edits, chain-end drags, host moves, undo and aborted transactions,
 * then checks that body, hook, schema, mesh and hanging connection still agree. The fixture owns
 * the document, and the hoist and host pointers are borrowed from it. A chain end is an offset
 * from the body in the hoist's own frame, so for an unturned hoist the hook sits at body plus
 * chain end. inTransaction wraps a change as one undoable step, which lets the undo test count its
 * steps. After a redo, a removed host or a hand-made attach link, the tests call
 * syncHostConnection before they look at the result.
 */
#include "tests/scene/data/HoistTestFixtures.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneGroup.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <functional>
#include <limits>
#include <memory>

using namespace VRO;
using namespace VRO::testing;

namespace {

class HoistTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Types are registered before the first document exists, so that the document can already
        // create hoists and equipment by type.
        registerDocumentTypes();
        doc = std::make_unique<Document>();
    }

    // Reads a float attribute of the plan symbol. A missing key or another attribute type gives
    // NaN, which equals nothing, so a lookup that fails cannot pass for a zero value. The hoist
    // must already have its pair, because equipment() is dereferenced unchecked.
    double schema(const HoistObject *hoist, const char *name) const
    {
        auto *attribute = dynamic_cast<AttributeFloat *>(hoist->equipment()->attributeByName(QString::fromLatin1(name)));
        return attribute ? attribute->value() : std::numeric_limits<double>::quiet_NaN();
    }

    // A hoist with its body at (1000, 2000, 80000) and a default 5000 chain
    // hung from a host right under the hook.
    void hangOnHost()
    {
        hoist = addHoist(*doc, {1000, 2000, 80000}, 3000);
        host = addHost(*doc, {1000, 2000, 75000});
        // The default chain puts the hook at 80000 - 5000 = 75000, exactly the host's height, so
        // hanging it changes neither body nor chain length. Later tests can therefore start from
        // round numbers.
        inTransaction(*doc, [&] { hoist->moveRigConnectionPoint(0, targetOn(host), true); });
    }

    std::unique_ptr<Document> doc;
    // Both pointers belong to doc. A test that replaces doc has to fetch them again before using
    // them.
    HoistObject *hoist = nullptr;
    EquipmentObject *host = nullptr;
};

} // namespace

TEST_F(HoistTest, NewHoistHasDefaultChainAndBodyMesh)
{
    // The 3000 is written to the schema before the pair is set, yet the checks below expect 5000:
    // the seeded value does not become the chain.
    hoist = addHoist(*doc, {0, 0, 60000}, 3000);
    EXPECT_EQ(hoist->typeName(), "HoistObject");
    EXPECT_FALSE(hoist->followsHostRigidly());
    // A zero chain end means that none has been set. chainEndLocal() then supplies the default
    // drop, which is why the two differ here.
    EXPECT_EQ(hoist->chainEnd(), glm::dvec3(0.0));
    EXPECT_EQ(hoist->chainEndLocal(), glm::dvec3(0, 0, -5000));
    // The pair's first sync writes the default chain into the schema.
    EXPECT_DOUBLE_EQ(schema(hoist, "chainDrop"), 5000.0);
    EXPECT_DOUBLE_EQ(schema(hoist, "chainLength"), 5000.0);
    EXPECT_DOUBLE_EQ(schema(hoist, "insertHeight"), 60000.0);

    // Box (12 triangles), then a capped six-sided chain tube (12 per side).
    const SceneObject3D *mesh = hoist->threeD();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->meshVertices().size(), 36u + 72u);
    // The box's 12 edges take 24 points, and the last two are the chain's centre line, from 1750
    // below the body centre down to the hook.
    ASSERT_EQ(mesh->meshEdges().size(), 26u);
    EXPECT_EQ(mesh->meshEdges()[24], glm::dvec3(0, 0, -1750));
    EXPECT_EQ(mesh->meshEdges()[25], glm::dvec3(0, 0, -5000));
    // Every box face points away from the body centre.
    for (std::size_t i = 0; i < 36; i += 3) {
        const glm::dvec3 *t = &mesh->meshVertices()[i];
        // The cross product follows the winding order, so a triangle with two corners swapped
        // gives an inward normal and a negative dot product with its own centroid. This works
        // because the box surrounds the local origin.
        const glm::dvec3 normal = glm::cross(t[1] - t[0], t[2] - t[0]);
        EXPECT_GT(glm::dot(normal, (t[0] + t[1] + t[2]) / 3.0), 0.0) << "triangle " << i / 3;
    }

    const std::vector<RigConnectionPoint> points = hoist->rigConnectionPoints();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].objectId, hoist->id());
    EXPECT_EQ(points[0].role, 2);
    EXPECT_TRUE(points[0].connectionId.isNull());
    // The rig point is in world space: 60000 - 5000 = 55000.
    expectNear(points[0].position, {0, 0, 55000});
}

// Each case makes one edit to the plan symbol and expects the result to come back through hook,
// body height and all three schema values. That covers both directions: the schema drives the
// geometry, and the geometry rewrites the schema, so a drop of -8000 reads back as 8000 and a
// cleared drop as 5000.
TEST_F(HoistTest, SchemaEditsDriveGeometry)
{
    struct Case
    {
        const char *name;
        std::function<void(EquipmentObject *)> edit;
        glm::dvec3 hook; // chainEndLocal()
        double bodyZ;
        double chainDrop;
    };
    const Case cases[] = {
        {"chain drop set", [](EquipmentObject *p) { p->setSchemaFloat("chainDrop", 3000); }, {0, 0, -3000}, 60000, 3000},
        {"negative drop counts by size", [](EquipmentObject *p) { p->setSchemaFloat("chainDrop", -8000); },
         {0, 0, -8000}, 60000, 8000},
        {"chain drop cleared", [](EquipmentObject *p) { p->setSchemaFloat("chainDrop", 0); }, {0, 0, -5000}, 60000,
         5000},
        // The hook stays where it was, so the chain grows.
        {"body raised", [](EquipmentObject *p) { p->setSchemaFloat("insertHeight", 62000); }, {0, 0, -7000}, 62000,
         7000},
        {"non-finite height ignored",
         [](EquipmentObject *p) { p->setSchemaFloat("insertHeight", std::numeric_limits<double>::infinity()); },
         {0, 0, -5000}, 60000, 5000},
        {"non-finite drop ignored",
         [](EquipmentObject *p) { p->setSchemaFloat("chainDrop", std::numeric_limits<double>::quiet_NaN()); },
         {0, 0, -5000}, 60000, 5000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case keeps one edit from leaking into the next; a raised body, for
        // instance, would change the chain length the following case starts from.
        doc = std::make_unique<Document>();
        hoist = addHoist(*doc, {0, 0, 60000}, 3000);
        inTransaction(*doc, [&] { c.edit(hoist->equipment()); });
        EXPECT_EQ(hoist->chainEndLocal(), c.hook);
        EXPECT_DOUBLE_EQ(hoist->trimHeight(), c.bodyZ);
        EXPECT_DOUBLE_EQ(schema(hoist, "chainDrop"), c.chainDrop);
        EXPECT_DOUBLE_EQ(schema(hoist, "chainLength"), c.chainDrop);
        EXPECT_DOUBLE_EQ(schema(hoist, "insertHeight"), c.bodyZ);
        // Catches an infinite or NaN input that was kept out of the schema but still reached the
        // vertices.
        EXPECT_TRUE(allFinite(hoist->threeD()->meshVertices()));
    }
}

TEST_F(HoistTest, SymbolWithoutInsertHeightGetsTrimHeight)
{
    auto *plan = doc->addObject<EquipmentObject>();
    // The symbol is built by hand because addHoist works with an insertHeight key, and this one
    // must offer trimHeight in its place.
    for (const char *key : {"trimHeight", "chainDrop", "chainLength"}) {
        AttributeDefinition definition;
        definition.key = QString::fromLatin1(key);
        definition.type = AttributeType::Float;
        plan->addDynamicAttribute(definition);
    }
    auto *mesh = doc->addObject<SceneObject3D>();
    hoist = doc->addObject<HoistObject>();
    hoist->setLocation({0, 0, 45000});
    // The location is set before the pair, so setPair already has the height of 45000 to write
    // into trimHeight.
    hoist->setPair(plan, mesh);
    EXPECT_DOUBLE_EQ(plan->schemaFloat("trimHeight", 0), 45000.0);

    inTransaction(*doc, [&] { plan->setSchemaFloat("trimHeight", 50000); });
    EXPECT_DOUBLE_EQ(hoist->trimHeight(), 50000.0);
    // The hook stays at 45000 - 5000 = 40000 while the body rises to 50000, which leaves a chain
    // of 10000.
    EXPECT_EQ(hoist->chainEnd(), glm::dvec3(0, 0, -10000));
}

TEST_F(HoistTest, FollowsItsHostWithoutBecomingItsChild)
{
    hangOnHost();
    ASSERT_NE(hoist->hangingConnection(), nullptr);
    EXPECT_EQ(hoist->hangingConnection()->label(), "Rigging Attachment");
    EXPECT_EQ(hoist->hangingConnection()->toObject().linkedObject(), host);
    EXPECT_EQ(hoist->rigConnectionPoints()[0].connectionId, hoist->hangingConnection()->id());
    // Following works through the connection alone. The attach parent stays empty, so the hoist
    // does not inherit the host's transform as a child would.
    EXPECT_TRUE(hoist->attachParentLink().linkedId().isNull());

    // Sideways: the body goes along at its elevation, the chain unchanged.
    inTransaction(*doc, [&] { host->setLocation({2000, 2000, 75000}); });
    expectNear(hoist->location(), {2000, 2000, 80000});
    expectNear(hoist->chainEnd(), {0, 0, -5000});

    // Up: the body stays, the chain shortens, and the schema hears of it.
    inTransaction(*doc, [&] { host->setLocation({2000, 2000, 76000}); });
    expectNear(hoist->location(), {2000, 2000, 80000});
    expectNear(hoist->chainEnd(), {0, 0, -4000});
    EXPECT_NEAR(schema(hoist, "chainDrop"), 4000.0, 1e-6);

    // A host at a non-finite place is not followed.
    inTransaction(*doc, [&] { host->setLocation({std::numeric_limits<double>::quiet_NaN(), 0, 0}); });
    expectNear(hoist->location(), {2000, 2000, 80000});
    expectNear(hoist->chainEnd(), {0, 0, -4000});
}

TEST_F(HoistTest, HouseRiggingPointNeverMoves)
{
    hangOnHost();
    hoist->equipment()->setSchemaBool("houseRiggingPoint", true);
    ASSERT_TRUE(hoist->isHouseRiggingPoint());
    inTransaction(*doc, [&] { host->setLocation({2000, 2000, 75000}); });
    expectNear(hoist->location(), {1000, 2000, 80000});
    // With the body fixed, the chain end takes up the host's whole move: it leans 1000 along x,
    // and the hook still reaches (2000, 2000, 75000).
    expectNear(hoist->chainEnd(), {1000, 0, -5000});
}

TEST_F(HoistTest, DraggingTheChainEnd)
{
    hoist = addHoist(*doc, {0, 0, 60000}, 3000);
    host = addHost(*doc, {500, -300, 70000});

    // A hoist has one rig point, at index 0, so index 1 is ignored even though the call asks to
    // commit.
    hoist->moveRigConnectionPoint(1, targetOn(host), true);
    EXPECT_EQ(hoist->chainEnd(), glm::dvec3(0.0));
    EXPECT_EQ(hoist->hangingConnection(), nullptr);

    // Above the body: the hook stops at the body centre's height.
    hoist->moveRigConnectionPoint(0, targetOn(host), false);
    // The target is 10000 above the body. x and y follow it, but z is held at 0, so the chain
    // never points upwards. The false argument makes this a preview: the chain moves and no
    // connection is made.
    expectNear(hoist->chainEnd(), {500, -300, 0});
    EXPECT_EQ(hoist->hangingConnection(), nullptr);
    expectNear(hoist->location(), {0, 0, 60000});

    RigDropTarget nan = freeSpace({std::numeric_limits<double>::quiet_NaN(), 0, 0});
    hoist->moveRigConnectionPoint(0, nan, true);
    expectNear(hoist->chainEnd(), {500, -300, 0});

    // Committing onto free space unhangs and frees the chain end again.
    inTransaction(*doc, [&] { hoist->moveRigConnectionPoint(0, targetOn(host), true); });
    ASSERT_NE(hoist->hangingConnection(), nullptr);
    inTransaction(*doc, [&] { hoist->moveRigConnectionPoint(0, freeSpace({0, 0, 50000}), true); });
    EXPECT_EQ(hoist->hangingConnection(), nullptr);
    EXPECT_TRUE(hoist->rigConnectionPoints()[0].connectionId.isNull());
    EXPECT_EQ(connectionCount(*doc), 0u);
    expectNear(hoist->chainEnd(), {0, 0, -10000});
    inTransaction(*doc, [&] { host->setLocation({0, 0, 0}); });
    expectNear(hoist->location(), {0, 0, 60000});
}

TEST_F(HoistTest, RehangingKeepsOneConnectionThroughUndoAndRedo)
{
    hangOnHost();
    EquipmentObject *other = addHost(*doc, {9000, 2000, 74000});
    // The id is kept to show that hanging elsewhere retargets the existing connection instead of
    // deleting it and adding another.
    const UniqueId firstConnection = hoist->hangingConnection()->id();

    inTransaction(*doc, [&] { hoist->moveRigConnectionPoint(0, targetOn(other), true); });
    ASSERT_EQ(connectionCount(*doc), 1u);
    EXPECT_EQ(hoist->hangingConnection()->id(), firstConnection);
    EXPECT_EQ(hoist->hangingConnection()->toObject().linkedObject(), other);

    // The first undo returns to the old host, the second removes the connection. The second round
    // repeats this on objects that redo has restored, where a duplicate or stale connection would
    // show up.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        doc->undo();
        ASSERT_EQ(connectionCount(*doc), 1u);
        EXPECT_EQ(hoist->hangingConnection()->toObject().linkedObject(), host);
        doc->undo();
        EXPECT_EQ(connectionCount(*doc), 0u);
        EXPECT_EQ(hoist->hangingConnection(), nullptr);
        doc->redo();
        doc->redo();
        ASSERT_EQ(connectionCount(*doc), 1u);
        EXPECT_EQ(hangingConnectionsOf(doc.get(), hoist).size(), 1u);
        EXPECT_EQ(hoist->hangingConnection()->toObject().linkedObject(), other);
    }

    // After redo the hoist follows the re-hung host, and only that one.
    hoist->syncHostConnection();
    const glm::dvec3 before = hoist->location();
    inTransaction(*doc, [&] { host->setLocation({0, 0, 0}); });
    expectNear(hoist->location(), before);
    inTransaction(*doc, [&] { other->setLocation({10000, 2000, 74000}); });
    expectNear(hoist->location(), before + glm::dvec3(1000, 0, 0));
}

TEST_F(HoistTest, AttachParentIsFlattenedKeepingThePlacement)
{
    hoist = addHoist(*doc, {100, 200, 300}, 3000);
    host = addHost(*doc, {5000, 0, 40000});
    host->setRotation({0, 0, 0.5});
    host->setScale({2, 2, 2});
    hoist->attachParentLink().setLink(host);
    // Taken while the link still holds, so it includes the host's turn and its scale of 2. The
    // sync has to fold these into the hoist's own transform before it clears the link.
    const Transform3D world = hoist->worldTransform();
    hoist->syncHostConnection();
    EXPECT_TRUE(hoist->attachParentLink().linkedId().isNull());
    const Transform3D after = hoist->worldTransform();
    expectNear(after.location, world.location);
    expectNear(after.rotation, world.rotation, 1e-9);
    expectNear(after.scale, world.scale, 1e-9);
}

TEST_F(HoistTest, RemovedHostLeavesTheHoistInPlace)
{
    hangOnHost();
    const glm::dvec3 before = hoist->location();
    // The id is copied first, so nothing has to be read through host once the object is being
    // removed.
    const UniqueId hostId = host->id();
    inTransaction(*doc, [&] { doc->removeObject(hostId); });
    hoist->syncHostConnection();
    ASSERT_NE(hoist->hangingConnection(), nullptr);
    // The connection outlives its host with an empty target, so there is nothing left to follow
    // and body and chain keep their values.
    EXPECT_TRUE(hoist->hangingConnection()->toObject().linkedId().isNull());
    expectNear(hoist->location(), before);
    expectNear(hoist->chainEnd(), {0, 0, -5000});
}

TEST_F(HoistTest, CancelledDragRestoresChainAndMesh)
{
    hoist = addHoist(*doc, {0, 0, 60000}, 3000);
    host = addHost(*doc, {3000, 0, 50000});
    const SceneObject3D *mesh = hoist->threeD();
    const std::vector<glm::dvec3> vertices = mesh->meshVertices();
    const quint64 hash = mesh->meshContentHash();

    doc->openTransaction(QStringLiteral("Drag Chain End"));
    hoist->moveRigConnectionPoint(0, targetOn(host), false);
    // Proves that the preview really rebuilt the mesh. Without this, the comparisons after the
    // abort would also pass if the drag had done nothing.
    ASSERT_NE(mesh->meshContentHash(), hash);
    doc->abortTransaction();

    EXPECT_EQ(hoist->chainEnd(), glm::dvec3(0.0));
    EXPECT_EQ(mesh->meshVertices(), vertices);
    EXPECT_EQ(mesh->meshContentHash(), hash);
    EXPECT_DOUBLE_EQ(schema(hoist, "chainDrop"), 5000.0);
    EXPECT_EQ(connectionCount(*doc), 0u);
}

// Inside a turned and raised group "Location" lives in the group's frame:
// every move is worked out in world space and written back in that frame.
TEST_F(HoistTest, InATurnedGroupTheBodyMovesInWorldSpace)
{
    hangOnHost();
    auto *group = doc->addObject<SceneGroup>();
    group->setLocation({5000, -3000, 1000});
    group->setRotation({0, 0, 0.8});
    inTransaction(*doc, [&] {
        // The world position is read before the group links exist and written back after them,
        // since linking alone would make the old coordinates count as group coordinates.
        const glm::dvec3 body(hoist->worldMatrix()[3]);
        group->childrenLink().addLink(hoist);
        hoist->parentGroupLink().setLink(group);
        setWorldLocation(hoist, body);
    });
    const auto world = [&](const glm::dvec3 &local) { return glm::dvec3(hoist->worldMatrix() * glm::dvec4(local, 1.0)); };
    const glm::dvec3 body = world({0, 0, 0});
    const glm::dvec3 hook = world(hoist->chainEndLocal());
    expectNear(body, {1000, 2000, 80000});

    // A new trim height raises the body in the world and keeps the hook.
    inTransaction(*doc, [&] { hoist->setTrimHeight(82000); });
    EXPECT_NEAR(hoist->trimHeight(), 82000, 1e-6);
    expectNear(world({0, 0, 0}), {1000, 2000, 82000});
    expectNear(world(hoist->chainEndLocal()), hook);

    // The host moves 1000 along world x: so does the body, and the hook
    // stays on the hang point.
    inTransaction(*doc, [&] { host->setLocation({2000, 2000, 75000}); });
    expectNear(world({0, 0, 0}), {2000, 2000, 82000});
    expectNear(world(hoist->chainEndLocal()), {2000, 2000, 75000});
}
