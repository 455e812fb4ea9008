/*
 * Exercises rehostHangingConnection, which hangs an object on a host and returns the connection,
 * or returns null when it refuses the host or is given a free-space target. Each test builds a
 * small scene in the fixture's document, links parents by hand, makes the call and then checks the
 * attach parent, the connections and the world placement, plus group membership and the "position"
 * attribute where they matter. Group membership is stored on both sides, so the setup writes the
 * group's children link and the member's parent link together. Placement is read through world
 * matrices, because local values change meaning once the parent changes.
 */
#include "scene/data/document/SceneGroup.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigConnections.h"

#include "tests/scene/data/HoistTestFixtures.h"

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The types are registered once, before the first test's document exists. Every test then gets its
// own document with a transaction open for its edits, and TearDown commits it even when an ASSERT
// leaves the test body early.
class RigRehostTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }
    void SetUp() override { doc.openTransaction(QStringLiteral("Rig")); }
    void TearDown() override { doc.commitTransaction(); }

    Document doc;
};

// Compares with an absolute tolerance, since going through another parent's frame and back leaves
// rounding errors. glm indexes the column first, so actual[3][1] is the y of the translation.
// EXPECT is used so that one run reports every element that differs.
void expectSameMatrix(const glm::dmat4 &actual, const glm::dmat4 &expected)
{
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            EXPECT_NEAR(actual[col][row], expected[col][row], 1e-9) << "column " << col << ", row " << row;
        }
    }
}

} // namespace

// Accepting one of these hosts would close a loop: with child attached to object, hanging object
// on child would make each placement depend on the other.
TEST_F(RigRehostTest, HostsPlacedThroughTheObjectAreRefused)
{
    EquipmentObject *object = addHost(doc, {0, 0, 0});
    EquipmentObject *child = addHost(doc, {100, 0, 0});
    EquipmentObject *grandChild = addHost(doc, {200, 0, 0});
    EquipmentObject *unrelated = addHost(doc, {0, 500, 0});
    child->attachParentLink().setLink(object);
    grandChild->attachParentLink().setLink(child);
    auto *group = doc.addObject<SceneGroup>();
    EquipmentObject *member = addHost(doc, {0, 900, 0});
    group->childrenLink().addLink(member);
    member->parentGroupLink().setLink(group);

    struct Case
    {
        const char *name;
        SceneObject *object;
        SceneObject *host;
        bool accepted;
    };
    // The accepted case comes last because it gives object a new parent, while the refused ones
    // must leave the scene as it was for the next case.
    const Case cases[] = {
        {"itself", object, object, false},
        {"its attached child", object, child, false},
        {"a grandchild", object, grandChild, false},
        {"a group's own member", group, member, false},
        {"an unrelated host", object, unrelated, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const glm::dmat4 before = c.object->worldMatrix();
        const std::size_t connections = connectionCount(doc);
        // The false argument asks for a rigid rehost, one that does not first move the attachment
        // point onto the target.
        Connection *made = rehostHangingConnection(&doc, c.object, targetOn(c.host), glm::dvec3(0.0), false, {});
        EXPECT_EQ(made != nullptr, c.accepted);
        // The predicate is checked next to the result, so the refusal and the test for being
        // placed through the object have to agree in every case.
        EXPECT_EQ(placesThrough(c.host, c.object), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(connectionCount(doc), connections);
            // Exact equality is right here: a refusal must not touch the placement, so no rounding
            // can creep in.
            EXPECT_EQ(c.object->worldMatrix(), before);
            EXPECT_NE(c.object->attachParentLink().linkedObject(), c.host);
        }
    }
}

TEST_F(RigRehostTest, PositionLinkFollowsTheHostAndIsClearedOnDetach)
{
    EquipmentObject *host = addHost(doc, {0, 0, 5000});
    // A fixture carries its hanging position as a "position" link.
    auto *object = doc.addObject<LightingDevice>();
    object->applySchemaFromType(ensureEquipmentObjectType(&doc, QStringLiteral("Lighting Device")));
    object->setLocation({300, 0, 4000});
    auto *positionLink = dynamic_cast<AttributeLink *>(object->attributeByName(QStringLiteral("position")));
    // Stops the test before the reference below is bound to a null pointer, should the schema give
    // no link under this key.
    ASSERT_TRUE(positionLink);
    AttributeLink &position = *positionLink;

    // The target point is relative to the host: (0, 0, 5000) plus (300, 0, -1000) is (300, 0,
    // 4000), where the object already is.
    ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(host, {300, 0, -1000}), glm::dvec3(0.0), false, {}));
    EXPECT_EQ(position.linkedObject(), host);
    expectNear(glm::dvec3(object->worldMatrix()[3]), {300, 0, 4000});

    // A detach that moves the attachment point onto the target first.
    EXPECT_EQ(rehostHangingConnection(&doc, object, freeSpace({-50, 60, 70}), glm::dvec3(0.0), true, {}), nullptr);
    EXPECT_TRUE(position.linkedId().isNull());
    EXPECT_TRUE(object->attachParentLink().linkedId().isNull());
    // The attachment point passed in is the object's own origin, so moving it onto the target puts
    // the origin exactly at (-50, 60, 70).
    expectNear(glm::dvec3(object->worldMatrix()[3]), {-50, 60, 70});
}

TEST_F(RigRehostTest, RigidRehostLeavesAGroupAndKeepsTheWorldPlacement)
{
    EquipmentObject *host = addHost(doc, {1000, 0, 5000});
    auto *group = doc.addObject<SceneGroup>();
    // The group is both shifted and turned, so the object's local placement differs from its world
    // one. Carrying the local values over to the host unchanged would fail the matrix comparison
    // at the end.
    group->setLocation({0, 2000, 0});
    group->setRotation({0, 0, 0.7});
    EquipmentObject *object = addHost(doc, {50, 0, 0});
    group->childrenLink().addLink(object);
    object->parentGroupLink().setLink(group);
    const glm::dmat4 world = object->worldMatrix();

    ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(host), glm::dvec3(0.0), false, {}));
    EXPECT_TRUE(object->parentGroupLink().linkedId().isNull());
    EXPECT_TRUE(group->childrenLink().linkedObjects().empty());
    EXPECT_EQ(object->attachParentLink().linkedObject(), host);
    expectSameMatrix(object->worldMatrix(), world);
}


// A detach must remove the attach parent and any hanging connection, yet keep a plain group. As
// the host and the group both have a rotation, dropping or keeping the wrong one shows up in the
// world matrix.
TEST_F(RigRehostTest, DetachKeepsTheWorldPlacementAndOnlyRigParentsAreLeft)
{
    EquipmentObject *host = addHost(doc, {1000, 0, 5000});
    host->setRotation({0, 0, 0.4});
    auto *plain = doc.addObject<SceneGroup>();
    plain->setLocation({0, 2000, 300});
    plain->setRotation({0, 0, 0.7});

    // Which parents the object starts under before it is detached.
    struct Case
    {
        const char *name;
        bool inPlainGroup;
        bool attached;
        bool hanging; // starts with a hanging connection to the host
    };
    const Case cases[] = {
        {"free, nothing to undo", false, false, false},
        {"in a plain group only", true, false, false},
        {"attached, no connection", false, true, false},
        {"hung rigidly", false, true, true},
        // Grouped after it was hung: the group stays, the host goes.
        {"hung and in a plain group", true, true, true},
        {"attached inside a plain group, no connection", true, true, false},
    };
    // The host and the group are shared by all cases, but each case adds a new object. Objects
    // from earlier cases stay in the document, so the connection count is compared with a fresh
    // reading and not with a fixed number.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EquipmentObject *object = addHost(doc, {250, -40, 80});
        object->setRotation({0.1, 0, 0.3});
        if (c.inPlainGroup) {
            plain->childrenLink().addLink(object);
            object->parentGroupLink().setLink(plain);
        }
        if (c.hanging) {
            ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(host), glm::dvec3(0.0), false, {}));
        }
        // A hung object already has its attach parent from the rehost, so this only acts for cases
        // that are attached without a connection.
        if (c.attached && !object->attachParentLink().linkedObject())
            object->attachParentLink().setLink(host);
        // Hanging takes the object out of its group, so the "hung and in a plain group" case has
        // to be grouped again. Where nothing was hung the link is still set, and the test for null
        // avoids adding the object twice.
        if (c.inPlainGroup && object->parentGroupLink().linkedId().isNull()) {
            plain->childrenLink().addLink(object);
            object->parentGroupLink().setLink(plain);
        }
        // Read only after all parent links are in place, since every link made above can change
        // the world placement.
        const glm::dmat4 world = object->worldMatrix();
        const std::size_t connections = connectionCount(doc);

        // With false the point (9, 9, 9) must have no effect on the placement; the world matrix
        // check below would catch a move to it.
        EXPECT_EQ(rehostHangingConnection(&doc, object, freeSpace({9, 9, 9}), glm::dvec3(0.0), false, {}), nullptr);
        EXPECT_TRUE(object->attachParentLink().linkedId().isNull());
        EXPECT_EQ(object->parentGroupLink().linkedObject(), c.inPlainGroup ? plain : nullptr);
        EXPECT_EQ(connectionCount(doc), connections - (c.hanging ? 1 : 0));
        EXPECT_TRUE(hangingConnectionsOf(&doc, object).empty());
        expectSameMatrix(object->worldMatrix(), world);
    }
}

TEST_F(RigRehostTest, RehostKeepsOneConnectionAndLeavesOtherAttributesAlone)
{
    EquipmentObject *first = addHost(doc, {0, 0, 5000});
    EquipmentObject *second = addHost(doc, {0, 4000, 5000});
    EquipmentObject *object = addHost(doc, {300, 0, 4000});
    // A "position" attribute that is no link is not the hanging position.
    AttributeDefinition text;
    text.key = QStringLiteral("position");
    object->addDynamicAttribute(text);
    // The unchecked cast relies on a definition with nothing but a key producing a string
    // attribute.
    static_cast<AttributeString *>(object->attributeByName(QStringLiteral("position")))->setValue(QStringLiteral("FOH 1"));
    ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(first), glm::dvec3(0.0), false, {}));
    // Made by hand to leave the object with two hanging connections to different hosts while it is
    // attached to the first. The next rehost has to bring them down to one.
    auto *extra = doc.addObject<Connection>();
    extra->setConnectionType(QStringLiteral("hanging"));
    extra->fromObject().setLink(object);
    extra->toObject().setLink(second);
    ASSERT_EQ(hangingConnectionsOf(&doc, object).size(), 2u);

    // Onto the host it already follows: not reparented, only the fields move.
    const Transform3D placed = object->localTransform();
    Connection *kept = rehostHangingConnection(&doc, object, targetOn(first, {10, 20, 0}), {1, 2, 3}, false, {});
    ASSERT_TRUE(kept);
    // The returned connection must be the only one left, whichever of the two it was.
    EXPECT_EQ(hangingConnectionsOf(&doc, object), std::vector<Connection *>{kept});
    EXPECT_EQ(kept->toObject().linkedObject(), first);
    EXPECT_EQ(kept->fromPoint(), glm::dvec3(1, 2, 3));
    EXPECT_EQ(kept->toPoint(), glm::dvec3(10, 20, 0));
    EXPECT_EQ(object->localTransform().location, placed.location);
    EXPECT_EQ(object->attachParentLink().linkedObject(), first);
    EXPECT_EQ(object->attributeByName(QStringLiteral("position"))->toVariant().toString(), QStringLiteral("FOH 1"));

    ASSERT_TRUE(rehostHangingConnection(&doc, object, targetOn(second), glm::dvec3(0.0), false, {}));
    EXPECT_EQ(object->attachParentLink().linkedObject(), second);
    EXPECT_EQ(hangingConnectionsOf(&doc, object).size(), 1u);
    // Detaching clears a "position" link, so this also shows that a plain text under the same key
    // survives that path.
    EXPECT_EQ(rehostHangingConnection(&doc, object, freeSpace({}), glm::dvec3(0.0), false, {}), nullptr);
    EXPECT_EQ(object->attributeByName(QStringLiteral("position"))->toVariant().toString(), QStringLiteral("FOH 1"));
}
